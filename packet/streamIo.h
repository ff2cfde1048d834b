// End-of-input handling shared by the stream modules.
#pragma once

#include <cstdint>

#include "packet/Stream.h"

namespace streamio {

// The input of s ended where an item would start. Normally a clean end (STREAM_EOF only, no
// message); but when an earlier skip carried a file stream past the end of its file, the bytes
// skipped were never there, and who reports the premature end.
void endOfInput(Stream* s, const char* who);

}  // namespace streamio
