// Creating a native image for writing.
#include "image/TAVImage.h"

#include <cerrno>

#include "image/TAVcodec.h"
#include "runtime/Error.h"
#include "runtime/ourOpen.h"
#include "runtime/runFiles.h"

int creatTAVImage(Image* img, const char* name, int flags, int format) {
  if (!img) {
    Error("creatTAVImage: NULL image '%s'\n", name);
    return 1;
  }
  // The header is completed in place at the end, so the file must be one that can be positioned.
  int fd = openOutput(name, flags | O_RDWR | O_CREAT | O_TRUNC | O_BINARY, PERM_RW, OUTPUT_SEEK);
  if (fd < 0) {
    img->fd = -1;
    if (errno == ESPIPE)
      Error("creatTAVImage: Cannot write '%s': a native image needs a file that can be positioned\n",
            name);
    else
      Error("creatTAVImage: Error opening '%s'\n", name);
    return 1;
  }
  img->fd = static_cast<int16_t>(fd);
  img->format = static_cast<int16_t>(format);
  int code = IMGformat2TAV(format);
  // A format without a native form gets a header but no stream: every scanline write then
  // reports the format as unsupported.
  if (code != TAVIMG_UNDEFINED && openTAVStream(img, code, "creatTAVImage")) return 1;
  img->mode = IMAGE_MODE_WRITE;
  imgCopyText(img->fileName, name, sizeof img->fileName);
  return 0;
}
