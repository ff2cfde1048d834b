// Private helpers shared by the PNG reader and writer: libpng's memory from the accounted
// allocator, and the size of the file buffers under libpng's read and write callbacks.
#pragma once

#include <png.h>

// Bytes moved per read or write system call.
enum { PNG_IO_SIZE = 16384 };

// The largest block libpng is given. The largest that a sound file makes it ask for is a row
// buffer of the widest row libpng accepts, a million 64-bit pixels: 8 MB.
enum : png_alloc_size_t { PNG_MAX_BLOCK = 16u << 20 };

// libpng's allocations go through getBytes, so the end stamp counts them too; exhaustion ends
// the run with the allocator's own message. Requests above PNG_MAX_BLOCK are refused.
png_voidp pngMalloc(png_structp png, png_alloc_size_t size);
void pngFree(png_structp png, png_voidp block);

// libpng's warnings (unknown chunks, odd colour profiles) say nothing the user can act on.
void pngQuiet(png_structp png, png_const_charp msg);

// "-" (or no name) is a standard stream.
inline bool isStdName(const char* name) { return !name || (name[0] == '-' && name[1] == 0); }
