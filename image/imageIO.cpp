// Seeks for the header and table routines; image streams; the output file of a positioned kind.
#include "image/imageIO.h"

#include <unistd.h>

#include <cerrno>

#include "runtime/Error.h"
#include "runtime/ourOpen.h"
#include "runtime/regularFile.h"
#include "runtime/runFiles.h"

// The position lseek returns is reduced to 0 or -1, so callers can test for nonzero. A negative
// descriptor or offset fails before lseek is reached, leaving errno as it was.
int seekTo(int fd, int64_t offset) {
  if (fd < 0 || offset < 0) return -1;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

// img->fd must already be set, because the stream is opened on it here.
void attachStream(Image* img, int itemSize) {
  img->stream = newFileStream(imageStreamItems(itemSize), static_cast<int16_t>(itemSize));
  openFileStream(img->stream, img->fd, 0);
  img->stream->name = img->fileName;   // filled in by the open or create that attaches it
}

// The descriptor is stored before it is checked: a failed open leaves -1 in img->fd, while a file
// refused as not regular stays open there.
int keepPositionedInput(Image* img, int fd, const char* who, const char* name) {
  img->fd = static_cast<int16_t>(fd < 0 ? -1 : fd);
  if (fd < 0) {
    Error("%s: Error opening '%s'\n", who, name);
    errorReason(who, errno);
    return 1;
  }
  if (const char* kind = notRegular(fd)) {
    Error("%s: '%s' is %s, not a regular file\n", who, name, kind);
    return 1;
  }
  return 0;
}

// On success only fd and format are set; creatTAVImage adds the stream, mode and file name
// afterwards. O_TRUNC empties an existing file.
int createPositioned(Image* img, const char* name, int flags, int format, const char* who, const char* kindName) {
  if (!img) {
    Error("%s: NULL image '%s'\n", who, name);
    return 1;
  }
  int fd = openOutput(name, flags | O_RDWR | O_CREAT | O_TRUNC | O_BINARY, PERM_RW, OUTPUT_SEEK);
  if (fd < 0) {
    img->fd = -1;
    // ESPIPE is the error of seeking on a pipe or socket, so it gets a message stating the
    // requirement instead of the system's reason.
    if (errno == ESPIPE) {
      Error("%s: Cannot write '%s': a %s needs a file that can be positioned\n", who, name, kindName);
    } else {
      Error("%s: Error opening '%s'\n", who, name);
      errorReason(who, errno);
    }
    return 1;
  }
  img->fd = static_cast<int16_t>(fd);
  img->format = static_cast<int16_t>(format);
  return 0;
}
