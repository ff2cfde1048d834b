// Items: runs of bytes of known length moved between caller memory and a stream, and copied
// from one stream to another.
//
// Items up to the stream's cut-off are gathered in the stream buffer; larger ones go straight
// between caller memory and the descriptor, so big vertex and polygon arrays are not copied
// twice.
//
// Record images in payloads: a payload begins with its record's fixed-size image (the fields in
// declaration order without padding, little-endian, IEEE single floats; 4-byte slots of no
// meaning for the object header and for each reference or array field), followed by the
// record's arrays. A reader fetches the image into a local buffer, makes the record from the
// counts in it, fetches the arrays into the record and tests STREAM_ERROR once at its end; a
// writer puts the header (putPacketHeader), stores the image and the non-empty arrays and
// returns the stream's STREAM_ERROR bit.
#pragma once

#include <cstdint>

#include "packet/Stream.h"

// Copies the next n input bytes to dst; 0, or 1 when not all of them can be had. The input
// ending exactly where the item would start is a clean end: 1 with only STREAM_EOF set and no
// message. Ending inside the item is reported and sets STREAM_ERROR.
int fetchItem(Stream* s, void* dst, uint32_t n);

// Writes n bytes from src; 0, or 1 on failure.
int storeItem(Stream* s, const void* src, uint32_t n);

// Copies the next n bytes of in to out; 0, or 1 on failure. A count of 0 or less copies nothing.
int copyItem(Stream* in, Stream* out, int32_t n);
