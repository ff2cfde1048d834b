// Reference-counted objects: a count of holders and a free method.
#pragma once

#include <cstddef>
#include <cstdint>

struct Object {
  int32_t refKnt;                 // number of holders; 0 when made
  void (*freeMth)(Object* obj);   // the type's free operation
};

// A new object of size bytes (Object head included), refKnt 0, freeMth = freeObject.
Object* newObject(size_t size);

// newObject(head + elem * (count - 1)) after the maximum block size check; for an object whose
// head declares the first element of a trailing array. A count of 0 gives head - elem.
Object* newObjectIIV(size_t headSize, size_t elemSize, int64_t count);

// The default free method: warns when refKnt is not 0, and frees the block in every case.
void freeObject(Object* obj);

// The holder rule: whoever keeps an object adds 1; whoever lets go subtracts 1 and calls the
// free method at 0 or below.
template <class T> inline T* takeObj(T* obj) {
  if (obj) ++static_cast<Object*>(obj)->refKnt;
  return obj;
}
template <class T> inline void dropObj(T* obj) {
  if (!obj) return;
  Object* o = static_cast<Object*>(obj);
  if (--o->refKnt <= 0) o->freeMth(o);
}

// A holder for a main program's variable: takes on construction, drops on destruction.
template <class T> class ObjHolder {
 public:
  ObjHolder() = default;
  explicit ObjHolder(T* obj) : obj_(takeObj(obj)) {}
  ~ObjHolder() { reset(); }
  ObjHolder(const ObjHolder&) = delete;
  ObjHolder& operator=(const ObjHolder&) = delete;
  void reset(T* obj = nullptr) {
    takeObj(obj);
    dropObj(obj_);
    obj_ = obj;
  }
  T* get() const { return obj_; }
  T* operator->() const { return obj_; }
  explicit operator bool() const { return obj_ != nullptr; }

 private:
  T* obj_ = nullptr;
};
