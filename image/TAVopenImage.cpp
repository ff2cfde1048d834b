// Opening a native image for reading, by name or through a path setting.
#include "image/TAVImage.h"

#include "image/TAVcodec.h"
#include "image/imageIO.h"
#include "runtime/Error.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"
#include "runtime/regularFile.h"

namespace {

// The steps after the descriptor is open; who names the routine in the messages.
int readTables(Image* img, int fd, const char* who, const char* name) {
  TAVImage* tav = tavImage(img);
  // An image is read with seeks.
  if (keepPositionedInput(img, fd, who, name)) return 1;
  imgCopyText(img->fileName, name, sizeof img->fileName);
  if (TAVgetHeader(img)) return 1;
  int fmt = tav->header->format;
  img->format = static_cast<int16_t>(TAVformat2IMG(fmt));
  if (tavHas(fmt, FMT_MIPMAP)) {
    if (TAVgetMipTable(img)) return 1;
  } else if (tavHas(fmt, FMT_MAP_IN_FILE | FMT_MAP_FILE)) {
    if (TAVgetCMap(img)) return 1;
  }
  if (openTAVStream(img, fmt, who)) return 1;
  img->mode = IMAGE_MODE_READ;
  imgCopyText(img->fileName, name, sizeof img->fileName);
  return 0;
}

}  // namespace

int TAVopenImage(Image* img, const char* name, int flags) {
  if (!img) {
    Error("TAVopenImage: NULL image '%s'\n", name);
    return 1;
  }
  return readTables(img, ourOpen(name, flags | O_BINARY | O_REGULAR_CHECK), "TAVopenImage", name);
}

int TAVpathOpen(Image* img, const char* pathEnv, const char* name, int flags) {
  if (!img) {
    Error("TAVpathOpen: NULL image '%s'\n", name);
    return 1;
  }
  return readTables(img, path_open(pathEnv, name, flags | O_BINARY | O_REGULAR_CHECK), "TAVpathOpen", name);
}
