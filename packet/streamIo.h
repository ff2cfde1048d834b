// Descriptor transfers and end-of-input handling shared by the stream modules.
#pragma once

#include <cstdint>

#include "packet/Stream.h"

namespace streamio {

// Writes all n bytes to fd, going on after partial writes and interrupted calls; false when the
// descriptor refuses.
bool writeAll(int fd, const uint8_t* p, uint64_t n);

// The input of s ended where an item would start. Normally a clean end (STREAM_EOF only, no
// message); but when an earlier skip carried a file stream past the end of its file, the bytes
// skipped were never there, and who reports the premature end.
void endOfInput(Stream* s, const char* who);

}  // namespace streamio
