// The merge of mergeImages done in the streams' buffers, for inputs and output of 6-byte runs.
#pragma once

#include <cstdint>

#include "image/Image.h"

// mergeImages without a sink, where both inputs are read and the output written as 6-byte run
// items (runReadStream, runWriteStream): the same output bytes, messages and exits. False, with
// nothing read or written, for images of any other kind or format.
bool mergeInStreams(Image* bg, Image* fg, Image* out, int16_t dX, int16_t dY);
