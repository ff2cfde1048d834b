// Reference-counted objects on the accounted allocator.
#include "runtime/Object.h"

#include <cstdint>

#include "runtime/Error.h"
#include "runtime/getBytes.h"

Object* newObject(size_t size) {
  // The head is wider here than where the sizes of some callers were worked out; the block
  // always holds it, and the totals count the size asked for.
  Object* obj = static_cast<Object*>(getBytesAccounted(size, size < sizeof(Object) ? sizeof(Object) : size));
  obj->refKnt = 0;
  obj->freeMth = freeObject;
  return obj;
}

Object* newObjectIIV(size_t headSize, size_t elemSize, int64_t count) {
  // Computed exactly in 64 bits: a count from a damaged file can neither wrap the size to a small
  // block nor make it negative unnoticed. A count of 0 gives head - elem, as the head declares one
  // element; a size below zero or above the maximum ends the run.
  __int128 size = static_cast<__int128>(headSize) +
                  static_cast<__int128>(elemSize) * (static_cast<__int128>(count) - 1);
  if (size < 0 || size > static_cast<__int128>(maxBlockSize())) {
    long shown = size < 0 ? static_cast<long>(size)
                 : size > INT64_MAX ? static_cast<long>(INT64_MAX) : static_cast<long>(size);
    Error("%s: %ld byte %s exceeds %u byte maximum!\n", "newObjectIIV", shown, "object",
          static_cast<unsigned>(maxBlockSize()));
    ourExit(EXIT_RESOURCE);
  }
  return newObject(static_cast<size_t>(size));
}

void freeObject(Object* obj) {
  if (obj->refKnt != 0) {
    Error("freeObject: object (0x%x) has non-zero reference count (%d)\n",
          static_cast<unsigned>(reinterpret_cast<uintptr_t>(obj)), static_cast<int>(obj->refKnt));
  }
  freeBytes(obj);
}
