// A growable array of plain values in accounted memory, for records that gather an unknown
// number of entries: it starts at a capacity its user chooses and doubles when full.
//
// The growth is explicit (not that of a standard container) because the end stamp shows the
// accounted totals: the same run must always ask for the same blocks. Growing asks for the new
// block before the old one is given back, so the peak count includes both, as it should. A
// vector with static storage is usable before any constructor runs: all its fields start at 0.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/getBytes.h"

template <class T> struct AccVector {
  static_assert(std::is_trivially_copyable_v<T>, "entries are moved as bytes");

  T* items = nullptr;   // count entries, room for cap
  int32_t count = 0;
  int32_t cap = 0;

  // Room for exactly room entries, when there is less.
  void reserve(int32_t room) {
    if (room <= cap) return;
    T* grown = static_cast<T*>(getBytes(sizeof(T) * static_cast<size_t>(room)));
    if (count > 0) memcpy(grown, items, sizeof(T) * static_cast<size_t>(count));
    if (items) freeBytes(items);
    items = grown;
    cap = room;
  }

  // Room for at least room entries, for a vector used as scratch space that grows with the
  // largest need: one with less room doubles it, or takes room when that is more.
  void grow(int32_t room) {
    if (room > cap) reserve(room > 2 * cap ? room : 2 * cap);
  }

  // Appends v; a full vector doubles, an empty one without room gets firstCap entries.
  void push(T v, int32_t firstCap) {
    if (count == cap) reserve(cap > 0 ? cap * 2 : firstCap);
    items[count++] = v;
  }

  // Gives the block back; the vector is empty and without room again.
  void release() {
    if (items) freeBytes(items);
    items = nullptr;
    count = cap = 0;
  }
};
