// A growable array of plain records in accounted memory (AccVector) whose records are found
// again by key: an open-addressing table of record indices beside it, with linear probing, at
// least twice as large as the array's room, so that a lookup takes a few probes whatever the
// count, and nothing is allocated per lookup. The records stay in the order they were added.
//
// Key says what a record's key is:
//   static uint32_t hash(const T&)           spread over all 32 bits (the low ones pick the slot)
//   static bool same(const T&, const T&)     the two records have equal keys
//   static bool indexed(const T&)            false for a record no lookup may find (a key with a
//                                            NaN, which equals nothing): kept, never in the table
// The caller hashes a key once and hands the hash to find and add.
//
// When the array is full it doubles, and the table is made again for the new room: the old
// records' block is given back after the new one is made, then the old table before the new one
// (so the peak count holds both arrays and one table). The same additions always ask for the
// same blocks.
#pragma once

#include <cstdint>

#include "runtime/AccVector.h"
#include "runtime/getBytes.h"

template <class T, class Key> struct HashedVector {
  AccVector<T> rec;          // the records, in the order they were added
  int32_t* slots = nullptr;  // a record index, or -1 for an empty slot
  uint32_t mask = 0;         // slots - 1; the slot count is a power of two

  // Empty, with room for room records (at least 1) and their table.
  void begin(int32_t room) {
    release();
    rec.reserve(room > 0 ? room : 1);
    makeSlots();
  }

  // The first record with the key of probe (hash its Key::hash), or -1.
  int32_t find(const T& probe, uint32_t hash) const {
    for (uint32_t k = hash & mask; slots[k] >= 0; k = (k + 1) & mask)
      if (Key::same(rec.items[slots[k]], probe)) return slots[k];
    return -1;
  }

  // Appends v (hash its Key::hash, unused when it is not indexed) and returns its index.
  int32_t add(const T& v, uint32_t hash) {
    if (rec.count == rec.cap) {
      rec.reserve(rec.cap > 0 ? rec.cap * 2 : 16);
      if (slots) freeBytes(slots);
      makeSlots();
      for (int32_t i = 0; i < rec.count; ++i)
        if (Key::indexed(rec.items[i])) insert(i, Key::hash(rec.items[i]));
    }
    const int32_t i = rec.count;
    rec.items[rec.count++] = v;
    if (Key::indexed(v)) insert(i, hash);
    return i;
  }

  // Gives both blocks back; empty and without room again.
  void release() {
    rec.release();
    if (slots) freeBytes(slots);
    slots = nullptr;
    mask = 0;
  }

 private:
  void makeSlots() {
    uint32_t size = 16;
    while (size < 2u * static_cast<uint32_t>(rec.cap)) size <<= 1;
    slots = static_cast<int32_t*>(getLBytes(sizeof(int32_t) * static_cast<uint64_t>(size)));
    for (uint32_t k = 0; k < size; ++k) slots[k] = -1;
    mask = size - 1;
  }

  void insert(int32_t i, uint32_t hash) {
    uint32_t k = hash & mask;
    while (slots[k] >= 0) k = (k + 1) & mask;
    slots[k] = i;
  }
};
