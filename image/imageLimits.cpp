// The sizes an image may have.
#include "image/imageLimits.h"

#include <cstdint>

#include "image/Image.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "runtime/pgmName.h"

namespace {

struct LineFormInfo {
  uint64_t itemBytes;   // bytes a pixel takes in the form
  const char* buffer;   // what the messages call the block
};

constexpr LineFormInfo LINE_FORMS[] = {
    {sizeof(rgba8), "line buffer"},   // LINE_PIXELS
    {sizeof(sbrun), "run buffer"},    // LINE_RUNS
};

}  // namespace

void checkLineWidth(const char* what, long width, LineForm form, unsigned long block) {
  if (block == 0) block = static_cast<unsigned long>(maxBlockSize());
  const long limit = static_cast<long>(block / LINE_FORMS[form].itemBytes);
  if (width <= limit) return;
  Error("%s: %s width %ld exceeds the %ld-pixel limit of a %lu-byte %s\n", getPgmName(), what, width, limit, block,
        LINE_FORMS[form].buffer);
  ourExit(EXIT_RESOURCE);
}
