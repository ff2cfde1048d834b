// The merge of fusepic: background and foreground read as run lists, composed run against run
// and written a line at a time, so a uniform area costs one step whatever its width.
#include "tools/fusepic/merge.h"

#include <algorithm>

#include "runtime/runtimeLib.h"
#include "tools/fusepic/show.h"

namespace {

inline void copyRun(sbrun* o, const sbrun& r, int count) {
  *o = r;
  o->count = static_cast<uint16_t>(count);
}

// Reads one line of img into runs; the number of runs, 0 or less when the read failed. The
// image kinds refuse runs of no pixels and runs past the line's end, so the runs cover the
// line exactly.
inline int readLine(Image* img, sbrun* runs) { return img->fstrm2sbrun(img, img->xRes, runs); }

// The one place every output line leaves the merge: drawn on the display when it is shown,
// then written. Non-zero when the write failed.
int emitLine(Image* out, int line, sbrun* runs, int n) {
  showScanline(line, runs, n);
  return out->sbrun2fstrm(out, n, runs);
}

}  // namespace

int composeRuns(sbrun* bRuns, int nb, sbrun* fRuns, int nf, sbrun* oRuns, int dX, int fgXRes,
                int bgXRes) {
  int bi = 0, fi = 0, no = 0;
  int bpos = 0;

  // Background left of the foreground: whole runs, then the part of the run crossing dX.
  if (dX > 0) {
    for (; bi < nb && bpos + bRuns[bi].count <= dX; ++bi) {
      if (bRuns[bi].count) oRuns[no++] = bRuns[bi];
      bpos += bRuns[bi].count;
    }
    if (bpos < dX && bi < nb) {
      const int part = dX - bpos;
      copyRun(&oRuns[no++], bRuns[bi], part);
      bRuns[bi].count = static_cast<uint16_t>(bRuns[bi].count - part);
      bpos = dX;
    }
  }

  // Foreground left of the background: skipped, the crossing run cut to start at -dX.
  if (dX < 0) {
    const int skip = -dX;
    int fpos = 0;
    for (; fi < nf && fpos + fRuns[fi].count <= skip; ++fi) fpos += fRuns[fi].count;
    if (fpos < skip && fi < nf) fRuns[fi].count = static_cast<uint16_t>(fRuns[fi].count - (skip - fpos));
  }

  // Where both lie: one output run per stretch over which neither colour changes.
  const int end = std::min(dX + fgXRes, bgXRes);
  while (bpos < end && bi < nb && fi < nf) {
    sbrun& b = bRuns[bi];
    sbrun& f = fRuns[fi];
    if (b.count < f.count) {
      if (b.count) {
        blendOver(&oRuns[no], b, f);
        oRuns[no++].count = b.count;
      }
      bpos += b.count;
      f.count = static_cast<uint16_t>(f.count - b.count);
      ++bi;
    } else if (f.count < b.count) {
      if (f.count) {
        blendOver(&oRuns[no], b, f);
        oRuns[no++].count = f.count;
      }
      bpos += f.count;
      b.count = static_cast<uint16_t>(b.count - f.count);
      ++fi;
    } else {
      if (b.count) {
        blendOver(&oRuns[no], b, f);
        oRuns[no++].count = b.count;
      }
      bpos += b.count;
      ++bi;
      ++fi;
    }
  }

  // Background right of the foreground; the rest of the foreground line is not used.
  for (; bi < nb; ++bi) {
    if (bRuns[bi].count) oRuns[no++] = bRuns[bi];
  }
  return no;
}

void mergeImages(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY) {
  const int bgX = bg->xRes, bgY = bg->yRes;
  const int fgX = fg->xRes, fgY = fg->yRes;

  // One line of each image, sized once for the whole merge: memory stays that of a line.
  sbrun* fRuns = static_cast<sbrun*>(getLBytes(6ull * static_cast<uint64_t>(std::max(fgX, 0))));
  sbrun* bRuns = static_cast<sbrun*>(getLBytes(6ull * static_cast<uint64_t>(std::max(bgX, 0))));
  sbrun* oRuns = static_cast<sbrun*>(getLBytes(6ull * static_cast<uint64_t>(std::max(bgX, 0))));

  int fLine = fgY - 1;   // number of the next foreground line
  int bLine = bgY - 1;   // number of the next background line, which is also the output's

  // Foreground lines above the background.
  for (int i = 0; i < -dY; ++i, --fLine) {
    if (readLine(fg, fRuns) <= 0) {
      Error("fusepic: Error in foreground at scanline %d\n", fLine);
      ourExit(EXIT_READ);
    }
  }

  // Background lines above the foreground.
  int row = 0;
  for (; row < dY; ++row, --bLine) {
    const int nb = readLine(bg, bRuns);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    if (emitLine(out, bLine, bRuns, nb)) {
      Error("fusepic: Error in output scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  // Lines where the two meet.
  const int meetEnd = std::min(static_cast<int>(dY) + fgY, bgY);
  for (; row < meetEnd; ++row, --bLine, --fLine) {
    const int nf = readLine(fg, fRuns);
    if (nf <= 0) {
      Error("fusepic: Error in foreground at scanline %d\n", fLine);
      ourExit(EXIT_READ);
    }
    const int nb = readLine(bg, bRuns);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    const int no = composeRuns(bRuns, nb, fRuns, nf, oRuns, dX, fgX, bgX);
    if (emitLine(out, bLine, oRuns, no)) {
      Error("fusepic: Error in scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  // Background lines below the foreground; the foreground's lower lines are never read.
  for (; row < bgY; ++row, --bLine) {
    const int nb = readLine(bg, bRuns);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    if (emitLine(out, bLine, bRuns, nb)) {
      Error("fusepic: Error in scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  freeBytes(oRuns);
  freeBytes(bRuns);
  freeBytes(fRuns);
}
