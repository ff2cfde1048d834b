// The PIX kind: rgba8 scanlines one after the other from the start of the file, nothing
// else. Whoever opens one sets the resolution.
#include "image/PIXImage.h"

#include "image/imageIO.h"
#include "runtime/Error.h"
#include "runtime/ourOpen.h"
#include "runtime/regularFile.h"

Image* newPIXImage() {
  Image* img = static_cast<Image*>(newObject(sizeof(Image)));
  initImage(img);   // the free method is the kind-independent one: there is nothing else to free
  img->imgFlag = 1;
  img->format = IMG_RGBA8PIX;
  PIXinitMths(img);
  return img;
}

void PIXinitMths(Image* img) {
  img->openImage = PIXopenImage;
  img->pathOpen = ImageNullRtn;
  img->creatImage = creatPIXImage;
  img->prepReadImage = PIXprepReadImage;
  img->prepWriteImage = PIXprepWriteImage;
  img->fstrm2rgba8 = PIXfstrm2rgba8;
  img->fstrm2sbrun = PIXfstrm2sbrun;
  img->fstrm2tbrun = ImageNullRtn;
  img->rgba82fstrm = PIXrgba82fstrm;
  img->sbrun2fstrm = PIXsbrun2fstrm;
  img->tbrun2fstrm = ImageNullRtn;
  img->chagImage = ImageNullRtn;
  img->dumpImage = dmpImage;
}

int PIXopenImage(Image* img, const char* name, int flags) {
  if (!img) {
    Error("PIXopenImage: NULL image '%s'\n", name);
    return 1;
  }
  // Preparing a level seeks to the start of the file.
  if (keepPositionedInput(img, ourOpen(name, flags | O_BINARY | O_REGULAR_CHECK), "PIXopenImage", name)) return 1;
  attachStream(img, 4);
  imgCopyText(img->fileName, name, sizeof img->fileName);
  img->mode = IMAGE_MODE_READ;
  return 0;
}

int creatPIXImage(Image* img, const char* name, int flags, int format) {
  // Preparing a level positions the file at its start.
  if (createPositioned(img, name, flags, format, "creatPIXImage", "PIX image")) return 1;
  attachStream(img, 4);
  imgCopyText(img->fileName, name, sizeof img->fileName);
  img->mode = IMAGE_MODE_WRITE;
  return 0;
}

int PIXprepReadImage(Image* img, int level) {
  img->level = static_cast<int16_t>(level);
  if (seekTo(img->fd, 0)) {
    Error("PIXprepReadImage: Error seek\n");
    return 1;
  }
  return 0;
}

int PIXprepWriteImage(Image* img, int level) {
  img->level = static_cast<int16_t>(level);
  if (seekTo(img->fd, 0)) {
    Error("PIXprepWriteImage: Error seek\n");
    return 1;
  }
  return 0;
}
