// Seeks for the header and table routines; image streams.
#include "image/imageIO.h"

#include <unistd.h>

int seekTo(int fd, int64_t offset) {
  if (fd < 0 || offset < 0) return -1;
  return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

void attachStream(Image* img, int itemSize) {
  img->stream = newFileStream(imageStreamItems(itemSize), static_cast<int16_t>(itemSize));
  openFileStream(img->stream, img->fd, 0);
}
