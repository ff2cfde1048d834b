// The accounted allocator: every block of the system comes from here.
#pragma once

#include <cstddef>
#include <cstdint>

extern int32_t byteCnt;  // bytes currently handed out (requested sizes of live blocks)
extern int32_t highCnt;  // the largest byteCnt of the run

// A new block of size bytes, not initialised. Never returns null: exhaustion ends the run (1).
void* getBytes(size_t size);

// getBytes that counts size bytes but makes room for at least room bytes (objects whose declared
// size is smaller than their head on this platform).
void* getBytesAccounted(size_t size, size_t room);

// getBytes after checking size against the program's maximum block size.
void* getLBytes(uint64_t size);

// Returns a block from getBytes, getLBytes, newObject or newObjectIIV.
void freeBytes(void* block);

// 0 when size fits the maximum block size; otherwise the maximum message and exit 1.
int getBytesTrap(const char* caller, const char* kind, uint64_t size);

// The program's maximum block size (65500 for 16-bit programs, 4294967258 for 32-bit ones).
void setMaxBlockSize(uint64_t max);
uint64_t maxBlockSize();

// Typed helpers over getBytes/getLBytes for arrays of n elements.
template <class T> inline T* getArray(size_t n) { return static_cast<T*>(getBytes(n * sizeof(T))); }
