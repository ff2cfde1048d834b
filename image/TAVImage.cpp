// The native image kind: constructor, method table and the free method that completes a
// written file.
#include "image/TAVImage.h"

#include "runtime/Error.h"

Image* newTAVImage() {
  TAVImage* img = static_cast<TAVImage*>(newObject(sizeof(TAVImage)));
  initImage(img);
  img->freeImage = freeTAVImage;
  img->imgFlag = 1;
  img->format = -1;
  TAVinitMths(img);
  img->header = TAVnewHeader();
  img->mipTable = newMipTable();
  img->cmap = TAVnewCMap();
  img->cmapCount = TAV_CMAP_ENTRIES;
  img->cmapIndex = 0;
  return img;
}

void TAVinitMths(Image* img) {
  img->openImage = TAVopenImage;
  img->pathOpen = TAVpathOpen;
  img->creatImage = creatTAVImage;
  img->prepReadImage = TAVprepReadImage;
  img->prepWriteImage = TAVprepWriteImage;
  img->fstrm2rgba8 = TAVfstrm2rgba8;
  img->fstrm2sbrun = TAVfstrm2sbrun;
  img->fstrm2tbrun = TAVfstrm2tbrun;
  img->rgba82fstrm = TAVrgba82fstrm;
  img->sbrun2fstrm = TAVsbrun2fstrm;
  img->tbrun2fstrm = TAVtbrun2fstrm;
  img->chagImage = TAVchagImage;
  img->dumpImage = TAVdmpImage;
}

void TAVdmpImage(Image* img, FILE* out) {
  dmpImage(img, out);
  TAVdumpImage(tavImage(img)->header, out);
}

// Completing a written file: the items still buffered, then the header with the final
// resolution and the tables once more. Whatever happens there, the image is freed: nobody
// holds it any more, so keeping it would only leak its memory and its descriptor.
int freeTAVImage(Image* img) {
  TAVImage* tav = tavImage(img);
  int failed = 0;
  if (img->mode == IMAGE_MODE_WRITE) {
    flushImage(img);
    tav->header->width = img->xRes;
    tav->header->height = img->yRes;
    int fmt = tav->header->format;
    failed = TAVputHeader(img);
    if (!failed && tavHas(fmt, FMT_MIPMAP)) failed = TAVputMipTable(img);
    if (!failed && tavHas(fmt, FMT_MAP_IN_FILE)) failed = TAVputCMap(img);
  }
  closeImageFile(img);
  TAVfreeHeader(tav->header);
  freeMipTable(img->mipTable);
  TAVfreeCMap(tav->cmap);
  freeObject(img);
  return failed;
}
