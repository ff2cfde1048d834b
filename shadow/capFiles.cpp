// Writing to the cap files a write at a time, reading them back, removing them.
#include "shadow/capFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include "packet/Packet.h"
#include "runtime/Error.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"
#include "shadow/capDir.h"
#include "shadow/shdRun.h"

void capFileName(int i) { capFilePath(shd.capFileNameBuf, CAPFILE_NAME_SIZE, i); }

Stream* openCapWrite(int i) {
  if (shd.initCaps) {
    if (makeCapDir()) ourExit(EXIT_OPEN_OUT);
    noteCapFiles(shd.lightKnt);
  }
  capFileName(i);
  int fd;
  if (shd.initCaps) {
    fd = ourOpen(shd.capFileNameBuf, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, PERM_RW);
  } else {
    fd = ourOpen(shd.capFileNameBuf, O_WRONLY | O_BINARY, PERM_RW);
    if (fd >= 0 && lseek(fd, 0, SEEK_END) < 0) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) {
    Error("setShdw: couldn't open cap temp file\n");
    ourExit(EXIT_OPEN_OUT);
  }
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE);
  if (!s) {
    // Writing on without a stream would lose the cap polygons.
    Error("setShdw: couldn't open a stream on cap temp file\n");
    close(fd);
    ourExit(EXIT_CAPSTREAM);
  }
  return s;
}

int closeCapWrite(Stream* s) {
  int fd = s->fd;
  int bad = alignDstStream(s);
  // The last buffer is written here, where a failure can still be told; closing would drop it.
  if (flushStream(s)) bad = 1;
  closeStream(s);
  if (close(fd) != 0) bad = 1;
  return bad;
}

Stream* openCapRead(int i) {
  capFileName(i);
  int fd = openFD(nullptr, shd.capFileNameBuf, O_RDONLY | O_BINARY);
  if (fd < 0) {
    Error("Cap file pass 2: couldn't re-open cap temp file\n");
    ourExit(EXIT_OPEN_IN);
  }
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_READ);
  if (!s) {
    Error("Cap file pass 2: couldn't re-open cap temp file\n");
    close(fd);
    ourExit(EXIT_CAPSTREAM);
  }
  return s;
}

void removeCapFiles() { removeCapDir(); }
