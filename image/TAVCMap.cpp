// The colour map of a native image: in the file after the header, or for 2-byte-run images
// without a map in a colour-map file of its own, named in the header.
#include "image/TAVImage.h"

#include <cerrno>

#include "image/imageIO.h"
#include "runtime/Error.h"

namespace {

// Set while a colour-map file is being opened: a colour-map file that itself asks for a
// colour-map file is refused rather than followed, so a file naming itself cannot recurse.
int externalDepth = 0;

int getExternalCMap(TAVImage* tav) {
  if (tav->header->cmapname[0] == '\0') {
    Error("TAVgetCMap: no colormap for file\n");
    return 1;
  }
  if (externalDepth > 0) {
    Error("TAVgetCMap: error in colormap format '%s'\n", TAVputAsc(TAVIMG_2RUN));
    return 1;
  }
  Image* mapImg = takeObj(newTAVImage());
  ++externalDepth;
  int failed = mapImg->openImage(mapImg, tav->header->cmapname, 0);
  --externalDepth;
  if (failed) {
    Error("TAVgetCMap: error opening colormap\n");
    dropObj(mapImg);
    return 1;
  }
  TAVImage* map = tavImage(mapImg);
  if (map->header->format != TAVIMG_COLORMAP) {
    Error("TAVgetCMap: error in colormap format '%s'\n", TAVputAsc(map->header->format));
    dropObj(mapImg);
    return 1;
  }
  TAVfreeCMap(tav->cmap);
  tav->cmap = map->cmap;
  tav->cmapCount = map->cmapCount;
  map->cmap = nullptr;
  dropObj(mapImg);
  return 0;
}

int cmapEntries(const TAVImage* tav) {
  if (!tav->cmap || tav->cmapCount < 0) return 0;
  return tav->cmapCount > TAV_CMAP_ENTRIES ? TAV_CMAP_ENTRIES : tav->cmapCount;
}

// The entries a map in the file must hold, of the entries asked for: a colour-map file holds
// the length its header gives (none given: whatever is there), an image with its map holds the
// whole map, since its scanlines begin after it.
int cmapNeeded(const TAVImage* tav, int entries) {
  if (tav->header->format != TAVIMG_COLORMAP) return entries;
  const int32_t len = tav->header->cmaplen;
  return len <= 0 ? 0 : len < entries ? static_cast<int>(len) : entries;
}

}  // namespace

int TAVgetCMap(Image* img) {
  TAVImage* tav = tavImage(img);
  if (tavHas(tav->header->format, FMT_MAP_FILE)) return getExternalCMap(tav);

  if (seekTo(img->fd, TAV_CMAP_OFFSET)) {
    Error("TAVgetCMap: Error seek\n");
    return 1;
  }
  if (!tav->cmap) tav->cmap = TAVnewCMap();
  // A read error is not taken for a short map: it fails like a map that is missing, and so
  // does a map cut short of what the file says it holds.
  const int entries = cmapEntries(tav);
  errno = 0;
  long got = readFull(img->fd, tav->cmap, static_cast<size_t>(entries) * 4);
  if (got <= 0 || got / 4 < cmapNeeded(tav, entries)) {
    const int e = got < 0 ? errno : 0;
    Error("TAVgetCMap: Error reading colormap\n");
    errorReason("TAVgetCMap", e);
    TAVfreeCMap(tav->cmap);
    tav->cmap = nullptr;
    tav->cmapCount = 0;
    return 1;
  }
  tav->cmapCount = static_cast<int16_t>(got / 4);
  if (img->swapped) TAVswapCMap(tav->cmap);
  return 0;
}

int TAVputCMap(Image* img) {
  TAVImage* tav = tavImage(img);
  if (seekTo(img->fd, TAV_CMAP_OFFSET)) {
    Error("TAVputCMap: Error seek\n");
    return 1;
  }
  int n = cmapEntries(tav);
  uint8_t raw[TAV_CMAP_SIZE];
  for (int i = 0; i < n; ++i) {
    const rgba8& e = tav->cmap[i];
    uint8_t* p = raw + 4 * i;
    if (img->swapped) {
      p[0] = e.a, p[1] = e.b, p[2] = e.g, p[3] = e.r;
    } else {
      p[0] = e.r, p[1] = e.g, p[2] = e.b, p[3] = e.a;
    }
  }
  if (writeFull(img->fd, raw, static_cast<size_t>(n) * 4) != n * 4) {
    const int e = errno;
    Error("TAVputCMap: Error writing colormap\n");
    errorReason("TAVputCMap", e, img->fileName);
    return 1;
  }
  return 0;
}
