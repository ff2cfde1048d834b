// The native kind's 6-byte-run streams opened to a tool that walks the items itself.
#include "image/RunStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include "image/TAVcodec.h"
#include "runtime/Error.h"

namespace {

FileStream* runStream(Image* img, FileStream* (*check)(Image*)) {
  if (!RUN_ITEMS_ARE_RECORDS || !img) return nullptr;
  return check(img);
}

FileStream* readable(Image* img) {
  if (img->fstrm2sbrun != TAVfstrm2sbrun || img->mode != IMAGE_MODE_READ) return nullptr;
  const int fmt = tavImage(img)->header->format;
  return tavItems(fmt) == ITEMS_RUN6 && tavHas(fmt, FMT_READ) ? codecStream(img, fmt) : nullptr;
}

FileStream* writable(Image* img) {
  if (img->sbrun2fstrm != TAVsbrun2fstrm || img->mode != IMAGE_MODE_WRITE || !img->compact) return nullptr;
  const int fmt = tavImage(img)->header->format;
  return tavItems(fmt) == ITEMS_RUN6 && tavHas(fmt, FMT_PUT_RUNS) ? codecStream(img, fmt) : nullptr;
}

}  // namespace

FileStream* runReadStream(Image* img) { return runStream(img, readable); }
FileStream* runWriteStream(Image* img) { return runStream(img, writable); }

void reportBadRun(int run, int left) { badRun(run, left, "TAVfstrm2sbrun"); }
void reportRunsEnd() { Error("TAVfstrm2sbrun: Error in file read\n"); }
void reportRunsUnwritten() { Error("TAVsbrun2fstrm: Error in file write\n"); }

int64_t streamDataBytes(const FileStream* s) {
  struct stat st{};
  if (fstat(s->fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const off_t at = lseek(s->fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  // What the stream has read so far: the items it delivered and the partial one it holds.
  const int64_t read = static_cast<int64_t>(s->done) * s->itemSize + s->nCarry;
  return static_cast<int64_t>(st.st_size) - (static_cast<int64_t>(at) - read);
}
