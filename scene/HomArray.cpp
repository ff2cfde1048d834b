// Homogeneous arrays and facet arrays: construction, packets and the current facet array.
#include "scene/HomArray.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/PayloadIO.h"
#include "scene/listCount.h"

namespace {

// Reads, builds and writes arrays of equal-sized entries, and keeps one facet array current
// between packets. Both payload readers go through readArray, which checks the counts in the image
// before newHomArray allocates for them. getFAPac then makes the array it read current and passes
// it to the handler set by initGetFA. The current array is held by one reference, which the next
// successful read or clearCurrFA gives up.
FacetArrayHandler faHandler = nullptr;
HomArray* currFA = nullptr;

void freeHomArrayMth(Object* obj) { freeHomArray(static_cast<HomArray*>(obj)); }

HomArray* readArray(Stream* in, int32_t numBytes, const char* routine, const char* kind, int minEntry) {
  scene::PayloadReader rd(in, routine, kind, numBytes);
  uint8_t img[HA_IMAGE_SIZE];
  if (!rd.image(img, sizeof img)) return nullptr;
  const int16_t entrySize = getLE16s(img + 12), count = getLE16s(img + 14);
  const int32_t total = getLE32s(img + 16);
  if (count < 0 || entrySize < 0) {
    rd.damaged("count %d, entrySize %d", count, entrySize);
    return nullptr;
  }
  const int64_t size = static_cast<int64_t>(count) * entrySize;
  // The stored total must agree with the counts: 3 entries of 10 bytes need a total of 30, and the
  // payload must then be 74 + 30 = 104 bytes.
  if (total != size) {
    rd.damaged("total bytes %ld for %d entries of %d bytes", static_cast<long>(total), count, entrySize);
    return nullptr;
  }
  // An empty array passes with entries of whatever size, since no entry of it is read. With a
  // minimum of 4, one entry of 3 bytes is refused, because facetKind reads bytes 2 and 3.
  if (count > 0 && entrySize < minEntry) {
    rd.damaged("entries of %d bytes, shorter than %d", entrySize, minEntry);
    return nullptr;
  }
  // Both checks come before newHomArray, so a count the input cannot back costs no allocation and
  // leaves nothing to free.
  if (!rd.size(HA_IMAGE_SIZE + size) || !rd.fits(size)) return nullptr;
  HomArray* a = newHomArray(count, entrySize, getLE16s(img + 8), getLE16s(img + 10));
  if (!rd.fetch(a->data, size)) {
    freeHomArray(a);
    return nullptr;
  }
  return a;
}

}  // namespace

HomArray* newHomArray(int count, int entrySize, int type, int flags) {
  if (count < 0 || entrySize < 0 || count > LIST_COUNT_MAX || entrySize > INT16_MAX) {
    Error("newHomArray: illegal count (%d) or entrySize (%d)\n", count, entrySize);
    return nullptr;
  }
  HomArray* a = static_cast<HomArray*>(newObject(sizeof(HomArray)));
  a->freeMth = freeHomArrayMth;
  a->type = static_cast<int16_t>(type);
  a->flags = static_cast<int16_t>(flags);
  a->entrySize = static_cast<int16_t>(entrySize);
  a->count = static_cast<int16_t>(count);
  a->totBytes = count * entrySize;
  a->data = a->totBytes > 0 ? static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(a->totBytes))) : nullptr;
  return a;
}

void freeHomArray(HomArray* a) {
  if (a->data) freeBytes(a->data);
  freeObject(a);
}

HomArray* getHomArray(Stream* in, int32_t numBytes) {
  return readArray(in, numBytes, "getHomArray", "homogeneous array", 0);
}

HomArray* getFacetArray(Stream* in, int32_t numBytes) {
  return readArray(in, numBytes, "getFacetArray", "facet array", FACET_MIN_ENTRY);
}

int putHomArrayPac(Stream* out, HomArray* a, int minor, int value) {
  // Bytes 0 to 7 and 20 to 73 of the image are not set below and go out as zero.
  uint8_t img[HA_IMAGE_SIZE] = {};
  putLE16s(img + 8, a->type);
  putLE16s(img + 10, a->flags);
  putLE16s(img + 12, a->entrySize);
  putLE16s(img + 14, a->count);
  putLE32s(img + 16, a->totBytes);
  // A failed header ends the write here, so entries are not stored without a packet in front of
  // them.
  if (scene::putImage(out, "putHomArrayPac", makeTag(PAC_HOMARRAY, minor, value), HA_IMAGE_SIZE + a->totBytes, img,
                      sizeof img))
    return 1;
  if (a->totBytes > 0) storeItem(out, a->data, static_cast<uint32_t>(a->totBytes));
  return scene::streamResult(out);
}

int putFacetArrayPac(Stream* out, HomArray* a, int value) { return putHomArrayPac(out, a, HA_FACETS, value); }

int putFAPac(Stream* out, HomArray* a, int value) { return putFacetArrayPac(out, a, value); }

void initGetFA(FacetArrayHandler handler) {
  faHandler = handler;
  clearCurrFA();
}

int getFAPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  HomArray* a = getFacetArray(in, hdr->numBytes);
  // A failed read returns before currFA is touched, so the earlier array stays current.
  if (!a) return 1;
  HomArray* old = currFA;
  // The new array is referenced and made current before the old one is dropped, so currFA does not
  // point at a freed array while dropObj runs. The handler is given no reference of its own and
  // must take one to keep the array beyond the next replacement.
  currFA = takeObj(a);
  dropObj(old);
  return faHandler ? faHandler(currFA, out, hdr, arg) : 0;
}

HomArray* getCurrFA() { return currFA; }

void clearCurrFA() {
  HomArray* old = currFA;
  currFA = nullptr;
  dropObj(old);
}

void freeGetFA() { clearCurrFA(); }
void initPutFA() {}
void freePutFA() {}
