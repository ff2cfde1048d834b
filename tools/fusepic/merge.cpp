// The merge of fusepic: background and foreground read as run lists, composed run against run
// and written a line at a time, so a uniform area costs one step whatever its width.
#include "tools/fusepic/merge.h"

#include <algorithm>

#include "runtime/runtimeLib.h"
#include "tools/fusepic/streamMerge.h"

namespace {

inline void copyRun(sbrun* o, const sbrun& r, int count) {
  *o = r;
  o->count = static_cast<uint16_t>(count);
}

// A line buffer of room records, from the accounted allocator.
std::span<sbrun> lineBuffer(int room) {
  const size_t n = static_cast<size_t>(std::max(room, 0));
  return {static_cast<sbrun*>(getLBytes(6ull * n)), n};
}

// Reads one line of img into buf; the number of runs, 0 or less when the read failed. The image
// kinds refuse runs of no pixels and runs past the line's end, so the runs cover the line
// exactly and fit a buffer of the line's pixels.
inline int readLine(Image* img, std::span<sbrun> buf) { return img->fstrm2sbrun(img, img->xRes, buf.data()); }

// The runs of a line that was read.
inline std::span<sbrun> runsOf(std::span<sbrun> buf, int n) { return buf.first(static_cast<size_t>(n)); }

// The one place every output line leaves the merge: handed to the sink, then written. Non-zero
// when the write failed.
int emitLine(Image* out, const LineSink& sink, int line, std::span<sbrun> runs) {
  if (sink.put) sink.put(sink.ctx, line, runs);
  return out->sbrun2fstrm(out, static_cast<int>(runs.size()), runs.data());
}

}  // namespace

int composeRuns(std::span<sbrun> bRuns, std::span<sbrun> fRuns, std::span<sbrun> oRuns, int dX,
                int fgXRes, int bgXRes) {
  const int nb = static_cast<int>(bRuns.size()), nf = static_cast<int>(fRuns.size());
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
    // A dense stretch (runs of one length on both sides, as in a detailed picture, where
    // nearly every pixel is a run) goes through the kernel, several pairs at a time.
    if (b.count == f.count) {
      int pixels;
      const int k = blendEqualRuns(&b, &f, &oRuns[no], std::min(nb - bi, nf - fi), end - bpos, &pixels);
      if (k > 0) {
        bi += k, fi += k, no += k, bpos += pixels;
        continue;
      }
    }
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

void mergeImages(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY, LineSink sink) {
  // Without a sink no line is needed as a list: the runs are merged where they lie.
  if (!sink.put && mergeInStreams(bg, fg, out, dX, dY)) return;
  const int bgX = bg->xRes, bgY = bg->yRes;
  const int fgX = fg->xRes, fgY = fg->yRes;

  // One line of each image, sized once for the whole merge: memory stays that of a line.
  const std::span<sbrun> fBuf = lineBuffer(fgX);
  const std::span<sbrun> bBuf = lineBuffer(bgX);
  const std::span<sbrun> oBuf = lineBuffer(bgX);

  int fLine = fgY - 1;   // number of the next foreground line
  int bLine = bgY - 1;   // number of the next background line, which is also the output's

  // Foreground lines above the background.
  for (int i = 0; i < -dY; ++i, --fLine) {
    if (readLine(fg, fBuf) <= 0) {
      Error("fusepic: Error in foreground at scanline %d\n", fLine);
      ourExit(EXIT_READ);
    }
  }

  // Background lines above the foreground.
  int row = 0;
  for (; row < dY; ++row, --bLine) {
    const int nb = readLine(bg, bBuf);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    if (emitLine(out, sink, bLine, runsOf(bBuf, nb))) {
      Error("fusepic: Error in output scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  // Lines where the two meet.
  const int meetEnd = std::min(static_cast<int>(dY) + fgY, bgY);
  for (; row < meetEnd; ++row, --bLine, --fLine) {
    const int nf = readLine(fg, fBuf);
    if (nf <= 0) {
      Error("fusepic: Error in foreground at scanline %d\n", fLine);
      ourExit(EXIT_READ);
    }
    const int nb = readLine(bg, bBuf);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    const int no = composeRuns(runsOf(bBuf, nb), runsOf(fBuf, nf), oBuf, dX, fgX, bgX);
    if (emitLine(out, sink, bLine, runsOf(oBuf, no))) {
      Error("fusepic: Error in scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  // Background lines below the foreground; the foreground's lower lines are never read.
  for (; row < bgY; ++row, --bLine) {
    const int nb = readLine(bg, bBuf);
    if (nb <= 0) {
      Error("fusepic: Error in background at scanline %d\n", bLine);
      ourExit(EXIT_READ);
    }
    if (emitLine(out, sink, bLine, runsOf(bBuf, nb))) {
      Error("fusepic: Error in scanline %d\n", bLine);
      ourExit(EXIT_WRITE);
    }
  }

  freeBytes(oBuf.data());
  freeBytes(bBuf.data());
  freeBytes(fBuf.data());
}
