// Creating a native image for writing.
#include "image/TAVImage.h"

#include "image/TAVcodec.h"
#include "image/imageIO.h"

int creatTAVImage(Image* img, const char* name, int flags, int format) {
  // The header is completed in place at the end, so the file must be one that can be positioned.
  if (createPositioned(img, name, flags, format, "creatTAVImage", "native image")) return 1;
  int code = IMGformat2TAV(format);
  // A format without a native form gets a header but no stream: every scanline write then
  // reports the format as unsupported.
  if (code != TAVIMG_UNDEFINED && openTAVStream(img, code, "creatTAVImage")) return 1;
  img->mode = IMAGE_MODE_WRITE;
  imgCopyText(img->fileName, name, sizeof img->fileName);
  return 0;
}
