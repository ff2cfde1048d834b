// Creating a native image for writing.
#include "image/TAVImage.h"

#include "image/TAVcodec.h"
#include "runtime/Error.h"
#include "runtime/ourOpen.h"

int creatTAVImage(Image* img, const char* name, int flags, int format) {
  if (!img) {
    Error("creatTAVImage: NULL image '%s'\n", name);
    return 1;
  }
  int fd = ourOpen(name, flags | O_RDWR | O_CREAT | O_TRUNC | O_BINARY, PERM_RW);
  if (fd < 0) {
    img->fd = -1;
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
