// The native format codes: their generic codes, names and stream item sizes.
#include "image/TAVHeader.h"

// Plain switches over format codes that keep no state and report no errors: an unlisted code gets
// a fallback value that the caller has to recognise. Opening an image turns the header's native
// code into the generic one, and preparing a write goes the other way.
int TAVformat2IMG(int tavFormat) {
  switch (tavFormat) {
    case TAVIMG_RGBA8PIX: return IMG_RGBA8PIX;
    case TAVIMG_6LHRUN: return IMG_RGBA8RUN;
    case TAVIMG_2RUN: return IMG_INDEXRUN;
    case TAVIMG_2RUNMAP: return IMG_INDEXRUNMAP;
    case TAVIMG_COLORMAP: return IMG_COLORMAP;
    // Shares its generic code with TAVIMG_RGBA8PIX, so a round trip through IMGformat2TAV gives
    // TAVIMG_RGBA8PIX, not this code.
    case TAVIMG_TXRMAP: return IMG_RGBA8PIX;
    case TAVIMG_MIPMAP: return IMG_MIPMAP;
    case TAVIMG_ONEDRGBA8: return IMG_1DRGBA8;
    case TAVIMG_ONEDBYTE: return IMG_1DBYTE;
    case TAVIMG_MIPMAP_R_TXTR_ONLY: return IMG_TXTRONLY;
    default: return IMG_UNDEFINED;
  }
}

// Texture maps (21) are read, never created: no generic code leads to them.
int IMGformat2TAV(int imgFormat) {
  switch (imgFormat) {
    case IMG_RGBA8PIX: return TAVIMG_RGBA8PIX;
    case IMG_RGBA8RUN: return TAVIMG_6LHRUN;
    case IMG_INDEXRUN: return TAVIMG_2RUN;
    case IMG_INDEXRUNMAP: return TAVIMG_2RUNMAP;
    case IMG_COLORMAP: return TAVIMG_COLORMAP;
    case IMG_MIPMAP: return TAVIMG_MIPMAP;
    case IMG_1DBYTE: return TAVIMG_ONEDBYTE;
    case IMG_1DRGBA8: return TAVIMG_ONEDRGBA8;
    case IMG_TXTRONLY: return TAVIMG_MIPMAP_R_TXTR_ONLY;
    default: return TAVIMG_UNDEFINED;
  }
}

// Gives string literals and never null, so the result can go straight into a %s message and must
// not be freed.
const char* TAVputAsc(int tavFormat) {
  switch (tavFormat) {
    case TAVIMG_UNDEFINED: return "TAVIMG_UNDEFINED";
    case TAVIMG_RGBA8PIX: return "TAVIMG_RGBA8PIX";
    case TAVIMG_6LHRUN: return "TAVIMG_6LHRUN";
    case TAVIMG_2RUN: return "TAVIMG_2RUN";
    case TAVIMG_2RUNMAP: return "TAVIMG_2RUNMAP";
    case TAVIMG_COLORMAP: return "TAVIMG_COLORMAP";
    case TAVIMG_TXRMAP: return "TAVIMG_TXRMAP";
    case TAVIMG_MIPMAP: return "TAVIMG_MIPMAP";
    case TAVIMG_ONEDRGBA8: return "TAVIMG_ONEDRGBA8";
    case TAVIMG_ONEDBYTE: return "TAVIMG_ONEDBYTE";
    case TAVIMG_MIPMAP_R_TXTR_ONLY: return "TAVIMG_MIPMAP_R_TXTR_ONLY";
    default: return "UNKNOWN TYPE";
  }
}

// An item is a run in the run formats, so this is not bytes per pixel: 100 equal pixels take one
// 6-byte item in TAVIMG_6LHRUN.
int TAVitemSize(int tavFormat) {
  switch (tavFormat) {
    case TAVIMG_RGBA8PIX:
    case TAVIMG_COLORMAP:
    case TAVIMG_TXRMAP:
    case TAVIMG_MIPMAP:
    case TAVIMG_ONEDRGBA8:
    case TAVIMG_MIPMAP_R_TXTR_ONLY: return 4;
    case TAVIMG_6LHRUN: return 6;
    case TAVIMG_2RUN:
    case TAVIMG_2RUNMAP: return 2;
    case TAVIMG_ONEDBYTE: return 1;
    // TAVIMG_UNDEFINED ends here too; test for 0 before dividing by the size.
    default: return 0;
  }
}
