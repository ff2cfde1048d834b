// Whole-block reads, writes and seeks for the header and table routines; image streams.
#include "image/imageIO.h"

#include <cerrno>
#include <unistd.h>

long readFull(int fd, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, static_cast<char*>(buf) + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

long writeFull(int fd, const void* buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    ssize_t w = write(fd, static_cast<const char*>(buf) + put, n - put);
    if (w < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (w == 0) break;
    put += static_cast<size_t>(w);
  }
  return static_cast<long>(put);
}

int seekTo(int fd, int64_t offset) {
  if (fd < 0 || offset < 0) return -1;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

void attachStream(Image* img, int itemSize) {
  img->stream = newFileStream(imageStreamItems(itemSize), static_cast<int16_t>(itemSize));
  openFileStream(img->stream, img->fd, 0);
}
