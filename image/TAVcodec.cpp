// The native kind's stream set-up and the checks its scanline readers share.
#include "image/TAVcodec.h"

#include "image/imageIO.h"
#include "runtime/Error.h"

// Attaches a stream whose item size follows the native format, then serves the scanline readers
// with that stream, with colour-map rows and with error reports. openTAVStream comes first, since
// readerStream fails on an image without a stream.
int openTAVStream(Image* img, int fmt, const char* who) {
  int itemSize = TAVitemSize(fmt);
  if (itemSize == 0) {
    Error("%s: Unsupported image format '%s'\n", who, TAVputAsc(fmt));
    return 1;
  }
  attachStream(img, itemSize);
  return 0;
}

FileStream* readerStream(Image* img, int fmt, const char* who) {
  FileStream* s = tavHas(fmt, FMT_READ) ? codecStream(img, fmt) : nullptr;
  if (!s) Error("%s: Unsupported image format '%s'\n", who, TAVputAsc(fmt));
  return s;
}

const rgba8* nextCmapRow(TAVImage* tav, const char* who) {
  const rgba8* e = cmapEntry(tav, tav->cmapIndex);
  if (!e) {
    Error("%s: Error colormap row %d beyond %d entries\n", who, tav->cmapIndex, tav->cmapCount);
    return nullptr;
  }
  // Advances only on success, so a repeated call past the end reports the same row.
  ++tav->cmapIndex;
  return e;
}

const rgba8* entryBeyondMap(const TAVImage* tav, int entry, const char* who) {
  Error("%s: Error colormap entry %d beyond %d entries\n", who, entry, tav->cmapCount);
  return nullptr;
}

// Returns false so runFits can pass it on; a run of 12 with 10 left gets the second message.
bool badRun(int run, int left, const char* who) {
  if (run == 0)
    Error("%s: Error run of length 0\n", who);
  else
    Error("%s: Error run of %d pixels past the scanline end (%d left)\n", who, run, left);
  return false;
}
