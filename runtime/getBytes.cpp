// The accounted allocator: a size header before every block, running totals of bytes in use.
#include "runtime/getBytes.h"

#include <cstdlib>

#include "runtime/Error.h"

int32_t byteCnt = 0;
int32_t highCnt = 0;

namespace {

uint64_t maxBlock = 65500;

// The header keeps the caller's bytes aligned for any type.
struct alignas(alignof(max_align_t)) BlockHead {
  size_t size;
};

}  // namespace

void setMaxBlockSize(uint64_t max) { maxBlock = max; }
uint64_t maxBlockSize() { return maxBlock; }

void* getBytesAccounted(size_t size, size_t room) {
  // The header holds any size_t; sizes that overflow together with the header fail like an
  // exhausted heap.
  void* raw = room <= SIZE_MAX - sizeof(BlockHead) ? malloc(room + sizeof(BlockHead)) : nullptr;
  if (!raw) {
    Error("getBytes: error allocating %u byte buffer\n", static_cast<unsigned>(size));
    Error("getBytes: %ld bytes are currently allocated\n", static_cast<long>(byteCnt));
    ourExit(EXIT_RESOURCE);
  }
  BlockHead* head = static_cast<BlockHead*>(raw);
  head->size = size;
  byteCnt = static_cast<int32_t>(static_cast<uint32_t>(byteCnt) + static_cast<uint32_t>(size));
  if (byteCnt > highCnt) highCnt = byteCnt;
  return head + 1;
}

void* getBytes(size_t size) { return getBytesAccounted(size, size); }

void freeBytes(void* block) {
  BlockHead* head = static_cast<BlockHead*>(block) - 1;
  byteCnt = static_cast<int32_t>(static_cast<uint32_t>(byteCnt) - static_cast<uint32_t>(head->size));
  free(head);
}

int getBytesTrap(const char* caller, const char* kind, uint64_t size) {
  if (size > maxBlock) {
    Error("%s: %ld byte %s exceeds %u byte maximum!\n", caller, static_cast<long>(size), kind,
          static_cast<unsigned>(maxBlock));
    ourExit(EXIT_RESOURCE);
  }
  return 0;
}

void* getLBytes(uint64_t size) {
  getBytesTrap("getLBytes", "buffer", size);
  return getBytes(static_cast<size_t>(size));
}
