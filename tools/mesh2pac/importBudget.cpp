// The memory budget of the model library. The library allocates through operator new, which
// this program replaces: each block counts against the budget, and one that would pass it is
// refused with std::bad_alloc, which the library reports as a failed import. Without it, a
// model of a few bytes whose header claims a billion vertices takes tens of GB before its data
// is found missing. The program's own records come from the accounted allocator instead and do
// not count here.
#include "tools/mesh2pac/importBudget.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

size_t live = 0;             // bytes of the blocks handed out, as the C library sized them
size_t budget = SIZE_MAX;    // no budget until one is set
bool refused = false;

void* allocate(size_t n) {
  if (live > budget || n > budget - live) {
    refused = true;
    throw std::bad_alloc();
  }
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  live += malloc_usable_size(p);
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  live -= malloc_usable_size(p);
  free(p);
}

}  // namespace

void setAllocBudget(size_t bytes) {
  budget = bytes;
  refused = false;
}

bool allocBudgetPassed() { return refused; }

void* operator new(size_t n) { return allocate(n); }
void* operator new[](size_t n) { return allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocate(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

// Under the leak checker of a sanitizer build: the model library leaves a few blocks behind
// on some of its failure paths (a broken LightWave or AMF file, an Irrlicht scene without
// meshes). They are the library's, not this program's; the hooks keep them out of the report,
// and the report of what was kept out off standard error.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
