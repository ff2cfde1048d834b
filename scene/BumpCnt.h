// Bump counts: a 12-byte record (an object head and 4 bytes of count data) that the system
// passes on without looking into it. Packet: major 15.
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"

constexpr uint32_t BUMPCNT_SIZE = 12;

struct BumpCnt : Object {  // freeMth is freeBumpCnt
  uint8_t data[4];         // count data, carried unchanged
};

// A new record; its count data is not initialised.
BumpCnt* newBumpCnt();
void freeBumpCnt(BumpCnt* bc);

// Reads a bump-count payload of numBytes bytes (12); a new record, or null after a message.
BumpCnt* getBumpCntPac(Stream* in, int32_t numBytes);
// Writes the packet (major 15, 12 bytes, the object slots zero); the STREAM_ERROR bit.
int putBumpCntPac(Stream* out, BumpCnt* bc, int minor, int value);
