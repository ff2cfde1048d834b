// Converting vertex values between the numeric forms, and floats to fixed point by their bits.
#include <cmath>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/VertList.h"

int32_t fastFix(const float* f) {
  uint32_t bits;
  memcpy(&bits, f, sizeof bits);
  if (bits == 0) return 0;
  const bool negative = bits >> 31;
  const uint32_t e = bits >> 23 & 0xff;
  const uint32_t m = (bits & 0x7fffff) | 0x800000;
  if (e == 0xff && (bits & 0x7fffff)) return 0;  // NaN
  const int s = 134 - static_cast<int>(e);
  uint64_t r;
  if (s >= 24)
    r = 0;
  else if (s >= 0)
    r = m >> s;
  else if (-s > 8)
    r = UINT64_MAX;  // far beyond the 16.16 range, infinities too
  else
    r = static_cast<uint64_t>(m) << -s;
  if (negative) return r >= 0x80000000ull ? INT32_MIN : -static_cast<int32_t>(r);
  return r > 0x7fffffffull ? INT32_MAX : static_cast<int32_t>(r);
}

namespace {

// The low 16 bits of a float truncated toward zero; exact for every float (a double holds the
// truncated value and its remainder exactly). NaNs and infinities give 0.
int16_t floatToShort(float f) {
  if (!std::isfinite(f)) return 0;
  double r = std::fmod(std::trunc(static_cast<double>(f)), 65536.0);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(r)));
}

}  // namespace

int convVertList(VertList* vl, int newType) {
  const int to = newType & 0xff;
  const int from = vl->type;
  if (to == from) return 0;
  const bool known = (from == VL_FIXED && (to == VL_FLOAT || to == VL_SHORT)) ||
                     (from == VL_FLOAT && (to == VL_FIXED || to == VL_SHORT)) || (from == VL_SHORT && to == VL_FLOAT);
  if (!known) {
    Error("convVertList: unknown conversion (%d -> %d)\n", from, to);
    return 1;
  }
  if (vl->varSize != (from == VL_SHORT ? 2 : 4)) {
    Error("convVertList: varSize (%d) does not fit type (%d)\n", vl->varSize, from);
    return 1;
  }
  const int64_t n = static_cast<int64_t>(vl->numVerts) * vl->numVars;
  uint8_t* b = static_cast<uint8_t*>(vl->data);
  // The values change form in place, so each is moved through memcpy, never read through a
  // pointer of the other type.
  if (n > 0 && to != VL_SHORT && from != VL_SHORT) {
    for (int64_t i = 0; i < n; ++i) {
      uint8_t* p = b + i * 4;
      if (from == VL_FIXED) {
        int32_t v;
        memcpy(&v, p, 4);
        float x = static_cast<float>(v) * 1.52587890625e-05f;
        memcpy(p, &x, 4);
      } else {
        float x;
        memcpy(&x, p, 4);
        int32_t v = fastFix(&x);
        memcpy(p, &v, 4);
      }
    }
  } else if (n > 0 && to == VL_SHORT) {
    // Packed to the front of the same buffer: value i goes to byte 2i, behind every value still
    // to be read.
    for (int64_t i = 0; i < n; ++i) {
      int16_t s;
      if (from == VL_FLOAT) {
        float x;
        memcpy(&x, b + i * 4, 4);
        s = floatToShort(x);
      } else {
        int32_t v;
        memcpy(&v, b + i * 4, 4);
        s = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v >> 16)));
      }
      memcpy(b + i * 2, &s, 2);
    }
  } else if (n > 0) {
    // 16-bit to float needs twice the room: a new buffer.
    uint8_t* f = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(n) * 4));
    for (int64_t i = 0; i < n; ++i) {
      int16_t s;
      memcpy(&s, b + i * 2, 2);
      float x = static_cast<float>(s);
      memcpy(f + i * 4, &x, 4);
    }
    freeBytes(vl->data);
    vl->data = f;
  }
  vl->type = static_cast<int16_t>(to);
  vl->varSize = to == VL_SHORT ? 2 : 4;
  return 0;
}
