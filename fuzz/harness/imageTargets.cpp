// Native and PIX images read entirely through the method table, as the image programs read
// them, with checks of what every scanline call delivers: counts within the scanline, runs
// that add up to it, merged runs that really are merged, and the same pixels whichever shape
// the scanlines are read in.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/harness/Targets.h"
#include "image/imageLib.h"
#include "runtime/Object.h"
#include "runtime/fullIO.h"

namespace fuzzh {

namespace {

constexpr const char* IMAGE_NAME = "img.pic";

// The shapes a scanline is read in.
enum Shape { SHAPE_RGBA8, SHAPE_SBRUN, SHAPE_TBRUN };

struct Pass {
  Shape shape;
  int compact;
};

const Pass PASSES[] = {{SHAPE_RGBA8, 1}, {SHAPE_SBRUN, 1}, {SHAPE_SBRUN, 0}, {SHAPE_TBRUN, 1}};

// A digest of one scanline's pixels, so passes can be compared without keeping the image.
uint64_t digest(const rgba8* px, int n) {
  uint64_t h = 1469598103934665603ull;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(px);
  for (int i = 0; i < 4 * n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// What one pass read of a level: the digest of each scanline it delivered.
using Rows = std::vector<uint64_t>;

// Scanline buffers for the largest scanline, made once. A scanline of n takes the last n
// entries, so a call that writes past its count runs off the end of the block, where the
// address sanitizer sees it.
constexpr int MAX_SCANLINE = 32767;
template <class T> struct ScanBuf {
  T* block = new T[MAX_SCANLINE];
};
ScanBuf<rgba8> pixelBuf;
ScanBuf<sbrun> runBuf;
ScanBuf<tbrun> mapRunBuf;
template <class T> T* tailOf(ScanBuf<T>& b, int n) { return b.block + (MAX_SCANLINE - n); }

FILE* dumpFile() {
  static FILE* f = fopen("dump.out", "w");
  return f;
}

// Reads all scanlines of a prepared level in one shape; the digests of the scanlines read
// before the first failure.
Rows readLevel(Image* img, Pass pass) {
  Rows rows;
  const int x = img->xRes, y = img->yRes;
  if (x <= 0 || y <= 0) {
    // An empty level: no scanline to read; a call must refuse the count, not read.
    rgba8 px[1];
    if (x <= 0 && img->fstrm2rgba8(img, x, px) >= 0) finding("a read of %d pixels succeeded", x);
    return rows;
  }
  rgba8* px = tailOf(pixelBuf, x);
  sbrun* sb = tailOf(runBuf, x);
  tbrun* tb = tailOf(mapRunBuf, x);
  const rgba8* cmap = tavImage(img)->cmap;
  for (int row = 0; row < y; ++row) {
    if (pass.shape == SHAPE_RGBA8) {
      int r = img->fstrm2rgba8(img, x, px);
      if (r < 0) break;
      if (r == 0 || r > x) finding("rgba8 read of %d pixels gave %d", x, r);
    } else if (pass.shape == SHAPE_SBRUN) {
      int n = img->fstrm2sbrun(img, x, sb);
      if (n < 0) break;
      if (n == 0 || n > x) finding("run read of %d pixels gave %d records", x, n);
      int at = 0;
      for (int i = 0; i < n; ++i) {
        const sbrun& r = sb[i];
        if (r.count == 0 || r.count > x - at)
          finding("run %d of %d pixels at pixel %d of %d", i, r.count, at, x);
        if (pass.compact && i > 0 && memcmp(&sb[i - 1], &r, 4) == 0)
          finding("merged runs %d and %d have the same colour", i - 1, i);
        for (int k = 0; k < r.count; ++k) px[at + k] = rgba8{r.r, r.g, r.b, r.a};
        at += r.count;
      }
      if (at != x) finding("runs of %d pixels for a scanline of %d", at, x);
    } else {
      int n = img->fstrm2tbrun(img, x, tb);
      if (n < 0) break;
      if (n == 0 || n > x) finding("map run read of %d pixels gave %d records", x, n);
      int at = 0;
      for (int i = 0; i < n; ++i) {
        const tbrun& r = tb[i];
        if (r.count == 0 || r.count > x - at || r.index > 511)
          finding("map run %d (%d, %d) at pixel %d of %d", i, r.count, r.index, at, x);
        // The colours as the run readers look them up; an entry outside the map leaves the
        // digest apart from theirs, and they refuse it.
        const rgba8 col = cmap ? cmap[r.index] : rgba8{0, 0, 0, 0};
        for (int k = 0; k < r.count; ++k) px[at + k] = col;
        at += r.count;
      }
      if (at != x) finding("map runs of %d pixels for a scanline of %d", at, x);
    }
    rows.push_back(digest(px, x));
  }
  return rows;
}

Image* openImage(int compact) {
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  img->compact = static_cast<int16_t>(compact);
  if (img->openImage(img, IMAGE_NAME, 0)) {
    dropObj(img);
    return nullptr;
  }
  return img;
}

bool isIndexRun(const Image* img) {
  return tavItems(tavImage(const_cast<Image*>(img))->header->format) == ITEMS_MAPRUN;
}

// Every pass over one level that prepares. The first image is already prepared at the level;
// the others are opened anew, since an image is prepared once.
void readAllPasses(Image* first, int level) {
  const bool indexRun = isIndexRun(first);
  Rows rows[4];
  bool done[4] = {};
  for (int p = 0; p < 4; ++p) {
    const Pass& pass = PASSES[p];
    if (pass.shape == SHAPE_TBRUN && !indexRun) {
      // Refused without touching the stream.
      tbrun tb[1];
      if (first->fstrm2tbrun(first, 1, tb) >= 0) finding("map runs read from a non-map format");
      continue;
    }
    Image* img = first;
    if (p > 0) {
      img = openImage(pass.compact);
      if (!img) finding("the image opened once but not a second time");
      if (img->prepReadImage(img, level)) finding("level %d prepared once but not again", level);
    }
    img->compact = static_cast<int16_t>(pass.compact);
    rows[p] = readLevel(img, pass);
    done[p] = true;
    if (p > 0) dropObj(img);
  }
  // Pixels and runs are two views of the same scanlines.
  for (int p = 1; p < 3; ++p) {
    if (rows[p].size() != rows[0].size())
      finding("level %d: %zu scanlines as pixels, %zu as runs (pass %d)", level, rows[0].size(),
              rows[p].size(), p);
    for (size_t r = 0; r < rows[0].size(); ++r)
      if (rows[p][r] != rows[0][r]) finding("level %d scanline %zu differs in pass %d", level, r, p);
  }
  // Map runs carry no check of their entries, so they may read on where the others stopped.
  if (done[3]) {
    size_t n = rows[3].size() < rows[0].size() ? rows[3].size() : rows[0].size();
    if (rows[3].size() < rows[0].size())
      finding("level %d: %zu scanlines as map runs, %zu as pixels", level, rows[3].size(),
              rows[0].size());
    for (size_t r = 0; r < n; ++r)
      if (rows[3][r] != rows[0][r]) finding("level %d scanline %zu differs as map runs", level, r);
  }
}

char lastMapName[TAV_CMAPNAME_SIZE];

bool reservedName(const char* name) {
  static const char* const names[] = {"prms", "pacpath", "korv.env", "empty", "dump.out"};
  for (const char* n : names)
    if (strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

void fuzzNativeImage(const uint8_t* data, size_t size) {
  if (lastMapName[0]) dropFile(lastMapName);
  lastMapName[0] = 0;
  auto parts = splitInput(data, size, FILE_SEP, 2);
  std::string file(parts[0]);

  // The header may name a colour-map file: the second part of the input is that file, under
  // the name kept inside the directory.
  constexpr size_t NAME_AT = 190;
  if (file.size() >= TAV_HEADER_SIZE) {
    char name[TAV_CMAPNAME_SIZE];
    memcpy(name, file.data() + NAME_AT, sizeof name);
    name[sizeof name - 1] = 0;
    confineName(name, sizeof name);
    memcpy(file.data() + NAME_AT, name, strlen(name));
    if (name[0] && parts.size() > 1 && !reservedName(name)) {
      int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        if (writeFull(fd, parts[1].data(), parts[1].size()) != static_cast<long>(parts[1].size()))
          finding("cannot write the colour-map file");
        close(fd);
        memcpy(lastMapName, name, sizeof name);
      }
    }
  }
  putFile(IMAGE_NAME, file);

  Image* img = openImage(1);
  if (!img) return;
  if (FILE* f = dumpFile()) {
    rewind(f);
    img->dumpImage(img, f);
    fflush(f);
  }
  const int fmt = tavImage(img)->header->format;
  const bool mip = tavHas(fmt, FMT_MIPMAP);
  int maxLevel = 1;
  if (mip) {
    int n = img->mipTable->nLevels;
    maxLevel = n < 0 ? 0 : n > MIP_MAX_LEVELS ? MIP_MAX_LEVELS : n;
  }
  // Level -1 (the colour map of a map-run image), 0, every mip level, and one past the last.
  for (int level = -1; level <= maxLevel; ++level) {
    if (!img) img = openImage(1);
    if (img->prepReadImage(img, level)) continue;   // refused: the image is still unprepared
    readAllPasses(img, level);
    dropObj(img);
    img = nullptr;
  }
  dropObj(img);
}

void fuzzPixImage(const uint8_t* data, size_t size) {
  putFile("img.pix", std::string_view(reinterpret_cast<const char*>(data), size));
  static const int16_t RESOLUTIONS[][3] = {{1, 1, 0}, {3, 2, 0}, {5, 7, 3}, {64, 2, 0}, {700, 1, 1}};
  for (const auto& res : RESOLUTIONS) {
    Rows rows[2];
    for (int p = 0; p < 2; ++p) {
      Image* img = takeObj(newImage(IMAGE_KIND_PIX));
      if (img->openImage(img, "img.pix", 0)) finding("a PIX file did not open");
      img->xRes = res[0];
      img->yRes = res[1];
      if (img->prepReadImage(img, res[2])) finding("a PIX file did not prepare");
      Rows r;
      rgba8* px = tailOf(pixelBuf, res[0]);
      sbrun* sb = tailOf(runBuf, res[0]);
      for (int row = 0; row < res[1]; ++row) {
        if (p == 0) {
          int n = img->fstrm2rgba8(img, res[0], px);
          if (n < 0) break;
          if (n != res[0]) finding("PIX read of %d pixels gave %d", res[0], n);
        } else {
          int n = img->fstrm2sbrun(img, res[0], sb);
          if (n < 0) break;
          if (n == 0 || n > res[0]) finding("PIX run read of %d pixels gave %d", res[0], n);
          int at = 0;
          for (int i = 0; i < n; ++i) {
            const sbrun& s = sb[i];
            if (s.count == 0 || s.count > res[0] - at) finding("PIX run of %d at %d", s.count, at);
            for (int k = 0; k < s.count; ++k) px[at + k] = rgba8{s.r, s.g, s.b, s.a};
            at += s.count;
          }
          if (at != res[0]) finding("PIX runs of %d pixels for %d", at, res[0]);
        }
        r.push_back(digest(px, res[0]));
      }
      rows[p] = r;
      dropObj(img);
    }
    if (rows[0] != rows[1]) finding("PIX pixels and runs differ at %d x %d", res[0], res[1]);
  }
}

}  // namespace fuzzh
