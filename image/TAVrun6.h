// The 6-byte-run encoding a whole scanline at a time: the stream's slots or items taken as
// spans, each run moved in one step, and room checked once a span instead of once a run.
//
// On a detailed picture nearly every pixel is a run of its own, so a stream call per run would
// cost more than the pixels themselves. These routines are the native codecs' path for the
// run format; they give exactly the items and records the one-run-at-a-time rules give.
#pragma once

#include <cstdint>

#include "image/FileStream.h"
#include "image/Image.h"

// Writes count pixels (1 or more) as one item per run of equal neighbours. False when the
// stream yields no slot.
bool TAVputPixelRuns(FileStream* s, int32_t count, const rgba8* pixels);

// Writes count records (1 or more), leaving out those of no pixels. With merge, neighbouring
// records of one colour are first merged in place, as compactsbrun does, and the merged list
// is what is written. False when the stream yields no slot.
bool TAVputRecordRuns(FileStream* s, int32_t count, sbrun* runs, bool merge);

// Reads the runs of a scanline of count pixels (1 or more) as records, merging neighbours of
// one colour as compactsbrun does when merge is set: the number of records; 0 at the end of
// the data (the caller reports it); -1 after who's message for a run of no pixels or one past
// the scanline's end. The stream is left after the last item used.
int TAVtakeRecordRuns(FileStream* s, int32_t count, sbrun* runs, bool merge, const char* who);

// The same scanline expanded into count pixels: count, 0 or -1 as above.
int TAVtakePixelRuns(FileStream* s, int32_t count, rgba8* pixels, const char* who);
