// libpng's memory and warning callbacks.
#include "pngio/pngCommon.h"

#include "runtime/getBytes.h"

png_voidp pngMalloc(png_structp, png_alloc_size_t size) {
  // A damaged chunk length would otherwise decide the size of the block libpng takes for the
  // chunk before its data is read. Refused, libpng skips an ancillary chunk with a warning and
  // ends the read of anything else with "Out of memory".
  if (size > PNG_MAX_BLOCK) return nullptr;
  return getBytes(static_cast<size_t>(size));
}

void pngFree(png_structp, png_voidp block) {
  if (block) freeBytes(block);
}

void pngQuiet(png_structp, png_const_charp) {}
