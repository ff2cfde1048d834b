// One input of a target. In the fuzzers (KORV_FUZZ_INPROCESS) the process must survive the
// inputs that end the program by design, so an exit of the code under test is turned into the
// end of this input only: the link wraps exit(), and the wrapper unwinds back to runInput,
// which then does what the end of the process would have done. Everything else about the run
// is what the programs do; the library code is the same.
#include <fcntl.h>
#include <unistd.h>

#include "fuzz/harness/Harness.h"
#include "runtime/getBytes.h"

#ifndef KORV_FUZZ_INPROCESS

namespace fuzzh {

int runInput(Body body, Cleanup, const uint8_t* data, size_t size) {
  body(data, size);
  return -1;
}

}  // namespace fuzzh

#else

#include <sanitizer/allocator_interface.h>

#include <cstdlib>

extern "C" [[noreturn]] void __real_exit(int code);

namespace {

// Thrown by the exit wrapper inside a run; caught by runInput.
struct ExitCalled {
  int code;
};

bool inRun = false;

// The blocks made during the current input and not yet given back, found through the
// sanitizer's allocation hooks: the end of a process gives their memory back, so an input
// that ends the program must give it back too. An open-addressing table in static memory,
// since the hooks must not allocate.
constexpr size_t TABLE_SIZE = size_t(1) << 20;
constexpr size_t MAX_LIVE = TABLE_SIZE / 2;
const volatile void* const TOMBSTONE = reinterpret_cast<const volatile void*>(1);
struct Block {
  const volatile void* ptr;
  size_t size;
};
Block table[TABLE_SIZE];
size_t used[MAX_LIVE];   // the slots taken during this input, so clearing costs what was used
size_t usedCount = 0;
bool tracking = false;
bool overflow = false;
thread_local bool mainThread = false;

size_t slotOf(const volatile void* p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  v ^= v >> 17;
  v *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(v >> 40) & (TABLE_SIZE - 1);
}

void onMalloc(const volatile void* ptr, size_t size) {
  if (!tracking || !mainThread || !ptr) return;
  if (usedCount >= MAX_LIVE) {
    overflow = true;
    return;
  }
  size_t i = slotOf(ptr);
  while (table[i].ptr && table[i].ptr != TOMBSTONE) i = (i + 1) & (TABLE_SIZE - 1);
  if (!table[i].ptr) used[usedCount++] = i;
  table[i] = Block{ptr, size};
}

void onFree(const volatile void* ptr) {
  if (!tracking || !mainThread || !ptr) return;
  size_t i = slotOf(ptr);
  while (table[i].ptr) {
    if (table[i].ptr == ptr) {
      table[i] = Block{TOMBSTONE, 0};
      return;
    }
    i = (i + 1) & (TABLE_SIZE - 1);
  }
}

void clearTable() {
  for (size_t k = 0; k < usedCount; ++k) table[used[k]] = Block{nullptr, 0};
  usedCount = 0;
  overflow = false;
}

// A block of the accounted allocator: its header holds the caller's size, which is the block's
// size less the header, or, for an object smaller than the object head, less than the head.
// Other blocks (state the C library makes on first use, say) are left alone: the leak check
// names them if they ever stay behind.
constexpr size_t ACCOUNTED_HEAD = alignof(max_align_t);
constexpr size_t OBJECT_HEAD = 16;

bool accounted(const Block& b) {
  if (b.size < ACCOUNTED_HEAD) return false;
  size_t head = *static_cast<const size_t*>(const_cast<const void*>(b.ptr));
  return head == b.size - ACCOUNTED_HEAD || (b.size == ACCOUNTED_HEAD + OBJECT_HEAD && head < OBJECT_HEAD);
}

void giveBack() {
  tracking = false;
  for (size_t k = 0; k < usedCount; ++k) {
    const Block& b = table[used[k]];
    if (b.ptr == TOMBSTONE) continue;
    if (accounted(b)) freeBytes(static_cast<char*>(const_cast<void*>(b.ptr)) + ACCOUNTED_HEAD);
  }
  clearTable();
}

int lowestFreeFd() {
  int fd = fcntl(0, F_DUPFD, 0);
  if (fd >= 0) close(fd);
  return fd;
}

struct Hooks {
  Hooks() {
    mainThread = true;
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  }
} hooks;

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int code) {
  if (inRun) {
    inRun = false;
    throw ExitCalled{code};
  }
  __real_exit(code);
}

namespace fuzzh {

int runInput(Body body, Cleanup cleanup, const uint8_t* data, size_t size) {
  const int32_t bytesBefore = byteCnt;
  const int fdBase = lowestFreeFd();
  int code = -1;
  clearTable();
  tracking = true;
  inRun = true;
  try {
    body(data, size);
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  inRun = false;
  if (code < 0) {
    tracking = false;
    clearTable();
    if (byteCnt != bytesBefore)
      finding("the input keeps %ld accounted bytes", static_cast<long>(byteCnt - bytesBefore));
    if (lowestFreeFd() != fdBase) finding("the input leaves descriptor %d open", fdBase);
    return -1;
  }

  if (!isSystemExitCode(code)) finding("the run ended with exit code %d", code);
  if (cleanup) cleanup();
  if (overflow) finding("too many blocks live at the end of the run");
  giveBack();
  close_range(static_cast<unsigned>(fdBase), ~0u, 0);
  if (byteCnt != bytesBefore)
    finding("%ld accounted bytes remain after the end of the run",
            static_cast<long>(byteCnt - bytesBefore));
  return code;
}

}  // namespace fuzzh

#endif
