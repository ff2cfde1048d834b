// libpng's memory and warning callbacks.
#include "tools/pngio/pngCommon.h"

#include "runtime/getBytes.h"

// Pairs with pngFree, which returns the block through freeBytes.
png_voidp pngMalloc(png_structp, png_alloc_size_t size) {
  return getBytes(static_cast<size_t>(size));
}

void pngFree(png_structp, png_voidp block) {
  if (block) freeBytes(block);
}

// Returning normally lets libpng carry on after a warning.
void pngQuiet(png_structp, png_const_charp) {}
