// The merge where the runs lie: both inputs' runs taken from their streams' buffers and the
// output's runs put into its stream's buffer, with no run list in between. A detailed picture
// has a run for nearly every pixel, and copying each into a list, composing into another and
// copying that into the output's buffer cost as much again as reading and writing the files.
//
// What the files get is what the list merge gives: the output's runs are the longest runs of
// one colour of the composed pixels, as the writer's merging makes them from any list of runs.
// A damaged input is reported as reading whole lines reports it: a foreground line is read
// before the background line it meets, so where both are damaged the foreground's fault is the
// one reported. That is why a fault found in the background waits until the foreground line
// has been taken to its end, and why the background is not loaded past the end of its file
// (where the load itself would report) before the foreground line has been read.
#include "tools/fusepic/streamMerge.h"

#include <algorithm>

#include "image/RunStream.h"
#include "runtime/runtimeLib.h"
#include "tools/fusepic/blend.h"

namespace {

constexpr int ITEM = 6;

inline int itemCount(const uint8_t* p) { return p[4] | p[5] << 8; }

inline void putItemBytes(uint8_t* slot, uint32_t col, int count) {
  storePix(slot, col);
  slot[4] = static_cast<uint8_t>(count);
  slot[5] = static_cast<uint8_t>(count >> 8);
}

// One input line's runs as they come: from its stream's buffer, or, once read ahead, from a
// list of records (the same bytes as items).
struct Source {
  FileStream* s;          // the stream; null while the rest of the line is in a list
  const uint8_t* at;      // next item in hand
  int32_t n;              // items in hand
  int32_t left;           // pixels of the line in items not yet taken
  uint32_t col;           // colour of the run in use
  int32_t k;              // its pixels not yet used
  int32_t badCount;       // the fault: the count of a run that does not fit, or
  bool ended;             //   the end of the data
  int32_t badLeft;        //   with the pixels then left of the line

  void begin(FileStream* stream, int width) {
    s = stream, at = nullptr, n = 0, left = width, k = 0, ended = false;
  }
  // The next run into col and k; false at a fault, noted for report().
  bool next() {
    if (n == 0) {
      at = takeSpan(s, left, &n);
      if (!at) {
        n = 0, ended = true, badLeft = left;
        return false;
      }
    }
    const int c = itemCount(at);
    if (static_cast<unsigned>(c - 1) >= static_cast<unsigned>(left)) {
      badCount = c, badLeft = left, ended = false;
      return false;
    }
    col = loadPix(at);
    k = c;
    left -= c;
    at += ITEM;
    --n;
    return true;
  }
  // Whether the next run needs a load of the stream.
  bool needsLoad() const { return n == 0 && s && s->left <= 0; }
  void report() const {
    if (ended)
      reportRunsEnd();
    else
      reportBadRun(badCount, badLeft);
  }
  // The line is done: the items of the span not used go back to the stream.
  void finish() {
    if (s && n > 0) giveBack(s, n);
    n = 0;
  }
};

// The output line: runs merged with the one before while their colour is the same, put into the
// stream's slots as each is closed.
struct Sink {
  FileStream* s;
  uint8_t* at;            // next slot in hand
  int32_t n;              // slots in hand
  int32_t left;           // pixels of the line not yet in a slot
  uint32_t col;           // the open run: colour
  int32_t k;              //   and pixels; 0: none

  void begin(int width) { at = nullptr, n = 0, left = width, k = 0; }
  bool put(uint32_t c, int count) {
    if (n == 0) {
      at = putSpan(s, left, &n);
      if (!at) {
        n = 0;
        reportRunsUnwritten();
        return false;
      }
    }
    putItemBytes(at, c, count);
    at += ITEM;
    --n;
    left -= count;
    return true;
  }
  bool emit(uint32_t c, int count) {
    if (k > 0 && c == col) {
      k += count;
      return true;
    }
    if (k > 0 && !put(col, k)) return false;
    col = c, k = count;
    return true;
  }
  bool finish() {
    const bool ok = k == 0 || put(col, k);
    if (n > 0) giveBack(s, n);
    n = 0;
    return ok;
  }
};

enum class Fault { NONE, FORE, BACK, OUT };

// One output line: the background line, with the foreground line (when fg is not null) laid
// over it from column dX.
class Line {
 public:
  Line(Source& b, Source* f, Sink& o, Image* fgImg, std::span<sbrun> fList, int64_t bData)
      : b_(b), f_(f), o_(o), fgImg_(fgImg), fList_(fList), bData_(bData) {}

  Fault compose(int dX, int fgX, int bgX) {
    const int from = f_ ? std::max(dX, 0) : bgX;
    const int to = f_ ? std::min(dX + fgX, bgX) : bgX;
    int x = 0;
    // The background left of the foreground.
    while (x < from) {
      if (b_.k == 0 && !nextBack()) return fault_;
      const int m = std::min(b_.k, from - x);
      if (!o_.emit(b_.col, m)) return Fault::OUT;
      b_.k -= m, x += m;
    }
    // The foreground left of the background.
    if (f_) {
      for (int skip = dX < 0 ? -dX : 0; skip > 0;) {
        if (f_->k == 0 && !f_->next()) return foreFault();
        const int m = std::min(f_->k, skip);
        f_->k -= m, skip -= m;
      }
    }
    // Where both lie.
    while (x < to) {
      if (wait_ > 0) {
        --wait_;
      } else if (b_.k == 0 && f_->k == 0 && o_.k > 0) {
        const int done = dense(to - x);
        x += done;
        if (done > 0) continue;
        // Runs of several pixels, or merging ones: a few steps one pair at a time.
        wait_ = 8;
      }
      if (f_->k == 0 && !f_->next()) return foreFault();
      if (b_.k == 0 && !nextBack()) return fault_;
      const int m = std::min(b_.k, f_->k);
      if (!o_.emit(blendColour(b_.col, f_->col), m)) return Fault::OUT;
      b_.k -= m, f_->k -= m, x += m;
    }
    // The background right of the foreground, and the rest of the foreground line.
    while (x < bgX) {
      if (b_.k == 0 && !nextBack()) return fault_;
      if (!o_.emit(b_.col, b_.k)) return Fault::OUT;
      x += b_.k;
      b_.k = 0;
    }
    if (f_ && !restOfFore()) return foreFault();
    b_.finish();
    if (f_) f_->finish();
    return o_.finish() ? Fault::NONE : Fault::OUT;
  }

 private:
  // Runs of one pixel on both sides, eight pairs a step, while the output runs do not merge.
  // The open output run is put first; the last run made is left open. The pixels done.
  int dense(int room) {
    const int most = std::min({b_.n, f_->n, o_.n - 1, room, b_.left, f_->left}) / 8;
    if (most <= 0) return 0;
    uint32_t last = o_.col;
    const int g = blendSingleItems(b_.at, f_->at, o_.at + ITEM, most, &last);
    if (g == 0) return 0;
    const int runs = 8 * g;
    putItemBytes(o_.at, o_.col, o_.k);
    o_.left -= o_.k;
    // All but the last of the runs made are closed; the last stays open, in its slot.
    o_.at += ITEM * runs, o_.n -= runs, o_.left -= runs - 1;
    o_.col = last, o_.k = 1;
    b_.at += ITEM * runs, b_.n -= runs, b_.left -= runs;
    f_->at += ITEM * runs, f_->n -= runs, f_->left -= runs;
    return runs;
  }

  // The next background run. Before a load that would report the end of the background's data,
  // the foreground line is read to its end: its fault, if it has one, is the one reported.
  bool nextBack() {
    if (f_ && f_->s && f_->left > 0 && b_.needsLoad() && !nextLoadHasItem(b_.s, bData_) && !readForeAhead()) {
      fault_ = Fault::FORE;
      return false;
    }
    if (b_.next()) return true;
    // A background fault waits for the rest of the foreground line.
    if (f_) {
      while (f_->left > 0) {
        f_->k = 0;
        if (!f_->next()) {
          fault_ = foreFault();
          return false;
        }
      }
    }
    b_.report();
    fault_ = Fault::BACK;
    return false;
  }

  // The rest of the foreground line read through the image's own reader into the list, which
  // reports any fault of it; the line's runs then come from the list.
  bool readForeAhead() {
    f_->finish();
    const int n = fgImg_->fstrm2sbrun(fgImg_, f_->left, fList_.data());
    if (n <= 0) return false;
    f_->s = nullptr;
    f_->at = reinterpret_cast<const uint8_t*>(fList_.data());
    f_->n = n;
    return true;
  }

  bool restOfFore() {
    f_->k = 0;
    while (f_->left > 0) {
      if (!f_->next()) return false;
    }
    return true;
  }

  Fault foreFault() {
    f_->report();
    return Fault::FORE;
  }

  Source& b_;
  Source* f_;
  Sink& o_;
  Image* fgImg_;
  std::span<sbrun> fList_;
  int64_t bData_;
  Fault fault_ = Fault::NONE;
  int wait_ = 0;   // steps before the next try of the eight-pair blend
};

}  // namespace

bool mergeInStreams(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY) {
  FileStream* const bs = runReadStream(bg);
  FileStream* const fs = runReadStream(fg);
  FileStream* const os = runWriteStream(out);
  if (!bs || !fs || !os) return false;

  const int bgX = bg->xRes, bgY = bg->yRes;
  const int fgX = fg->xRes, fgY = fg->yRes;
  // The foreground's lines above the background, and a foreground line read ahead.
  sbrun* const fBuf = static_cast<sbrun*>(getLBytes(6ull * static_cast<size_t>(fgX)));
  const std::span<sbrun> fList(fBuf, static_cast<size_t>(fgX));
  const int64_t bData = streamDataBytes(bs);

  Source b{}, f{};
  Sink o{};
  o.s = os;
  int fLine = fgY - 1;
  int bLine = bgY - 1;

  for (int i = 0; i < -dY; ++i, --fLine) {
    if (fg->fstrm2sbrun(fg, fgX, fBuf) <= 0) {
      Error("fusepic: Error in foreground at scanline %d\n", fLine);
      ourExit(EXIT_READ);
    }
  }

  const int meetEnd = std::min(static_cast<int>(dY) + fgY, bgY);
  for (int row = 0; row < bgY; ++row, --bLine) {
    const bool meets = row >= dY && row < meetEnd;
    b.begin(bs, bgX);
    if (meets) f.begin(fs, fgX);
    o.begin(bgX);
    Line line(b, meets ? &f : nullptr, o, fg, fList, bData);
    switch (line.compose(dX, fgX, bgX)) {
      case Fault::NONE:
        break;
      case Fault::FORE:
        Error("fusepic: Error in foreground at scanline %d\n", fLine);
        ourExit(EXIT_READ);
      case Fault::BACK:
        Error("fusepic: Error in background at scanline %d\n", bLine);
        ourExit(EXIT_READ);
      case Fault::OUT:
        Error(row < dY ? "fusepic: Error in output scanline %d\n" : "fusepic: Error in scanline %d\n", bLine);
        ourExit(EXIT_WRITE);
    }
    if (meets) --fLine;
  }
  freeBytes(fBuf);
  return true;
}
