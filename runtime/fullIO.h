// Whole transfers on a descriptor: going on after partial transfers and interrupted calls.
#pragma once

#include <cstddef>

// Reads until n bytes or the end of the file; the bytes read, or -1 when reading fails.
long readFull(int fd, void* buf, size_t n);

// Writes all n bytes; the bytes written, fewer only when the descriptor refuses.
long writeFull(int fd, const void* buf, size_t n);
