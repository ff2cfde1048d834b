// Selecting a level of a native image and positioning the file at its first scanline, for
// reading or for writing.
#include "image/TAVImage.h"

#include "image/imageIO.h"
#include "runtime/Error.h"

int TAVprepReadImage(Image* img, int level) {
  TAVImage* tav = tavImage(img);
  TAVHeader* hdr = tav->header;
  MipTable* mt = img->mipTable;
  img->level = static_cast<int16_t>(level);
  img->xOffset = hdr->xoffset;
  img->yOffset = hdr->yoffset;
  imgCopyText(img->title, hdr->label, sizeof img->title);
  imgCopyText(img->date, hdr->date, sizeof img->date);

  int64_t offset = -1;
  int fmt = hdr->format;
  if (tavItems(fmt) == ITEMS_MAPRUN && level == -1) {
    // Level -1 of a map-run image is its colour map, read as a colour-map image.
    img->xRes = 1;
    img->yRes = tav->cmapCount;
    offset = TAV_CMAP_OFFSET;
    hdr->format = TAVIMG_COLORMAP;
  } else if (tavHas(fmt, FMT_MIPMAP)) {
    if (level == 0 && mt->nLevels == 0) {
      img->xRes = img->yRes = 0;
      offset = TAV_MIPDATA_OFFSET;
    } else if (level >= 0 && level < mt->nLevels && level < MIP_MAX_LEVELS) {
      img->xRes = mt->levels[level].xRes;
      img->yRes = mt->levels[level].yRes;
      offset = TAV_MIPDATA_OFFSET + static_cast<int64_t>(mt->levels[level].offset);
    }
  } else if (level == 0) {
    // A colour-map image is one entry wide, a scanline per entry.
    img->xRes = fmt == TAVIMG_COLORMAP ? 1 : hdr->width;
    img->yRes = fmt == TAVIMG_COLORMAP ? tav->cmapCount : hdr->height;
    offset = TAVdataOffset(fmt);
  }
  if (offset < 0) {
    Error("TAVprepReadImage: Illegal level selection (%d)\n", level);
    return 1;
  }
  if (seekTo(img->fd, offset)) {
    Error("TAVprepReadImage: Error seek\n");
    return 1;
  }
  return 0;
}

int TAVprepWriteImage(Image* img, int level) {
  TAVImage* tav = tavImage(img);
  TAVHeader* hdr = tav->header;
  MipTable* mt = img->mipTable;
  img->level = static_cast<int16_t>(level);
  hdr->format = static_cast<int16_t>(IMGformat2TAV(img->format));
  hdr->xoffset = img->xOffset;
  hdr->yoffset = img->yOffset;
  imgCopyText(hdr->label, img->title, sizeof hdr->label);
  imgCopyText(hdr->date, img->date, sizeof hdr->date);

  int64_t offset = -1;
  int fmt = hdr->format;
  const bool mip = tavHas(fmt, FMT_MIPMAP);
  if (mip) {
    if (level == 0) {
      hdr->width = img->xRes;
      hdr->height = img->yRes;
      mt->nLevels = 1;
      mt->levels[0] = MipLevel{img->xRes, img->yRes, 0};
      mt->total = mipBytes(hdr->width, hdr->height);
      mt->size = 0;
      offset = TAV_MIPDATA_OFFSET;
    } else if (level > 0 && level < MIP_MAX_LEVELS) {
      mt->nLevels = static_cast<int16_t>(mt->nLevels + 1);
      // Each level prepared goes after all that the table holds so far.
      mt->levels[level] = MipLevel{img->xRes, img->yRes, mt->total};
      mt->total = mipLevelEnd(mt->levels[level]);
      offset = TAV_MIPDATA_OFFSET + static_cast<int64_t>(mt->levels[level].offset);
    }
  } else if (level == 0) {
    // A colour map's size is its length; the header's resolution stays as it is.
    if (fmt == TAVIMG_COLORMAP) {
      hdr->cmaplen = img->yRes;
    } else {
      hdr->width = img->xRes;
      hdr->height = img->yRes;
    }
    offset = TAVdataOffset(fmt);
  }
  if (offset < 0) {
    Error("TAVprepWriteImage: Illegal level selection (%d)\n", level);
    return 1;
  }
  if (TAVputHeader(img)) return 1;
  if (mip && TAVputMipTable(img)) return 1;
  if (tavHas(fmt, FMT_MAP_IN_FILE) && TAVputCMap(img)) return 1;
  if (seekTo(img->fd, offset)) {
    Error("TAVprepWriteImage: Error seek\n");
    return 1;
  }
  return 0;
}
