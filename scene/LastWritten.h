// Holding lists by the holder rule: the writer side of the current-list rule that attribute and
// vertex lists share, and the slot of a bound list.
#pragma once

#include "runtime/Object.h"

namespace scene {

// Stores obj in slot with one reference and releases what the slot held, so that binding again
// keeps the counts right.
template <class T>
void rebind(T*& slot, T* obj) {
  T* old = slot;
  slot = takeObj(obj);
  dropObj(old);
}

// The list written last (one reference held for it) and the write-all switch.
template <class T>
class LastWritten {
 public:
  // Releases the list written last and sets the switch.
  void reset(bool writeAll) {
    writeAll_ = writeAll;
    release();
  }
  void release() {
    T* old = last_;
    last_ = nullptr;
    dropObj(old);
  }
  // Calls write() unless list is the one written last and the switch is off; with the switch
  // off, list becomes the one written last. write()'s result, or 0 when nothing was written.
  template <class Write>
  int put(T* list, Write write) {
    if (writeAll_) return write();
    if (list == last_) return 0;
    int r = write();
    T* old = last_;
    last_ = takeObj(list);
    dropObj(old);
    return r;
  }

 private:
  T* last_ = nullptr;
  bool writeAll_ = false;
};

}  // namespace scene
