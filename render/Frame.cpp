// The frame buffers and the projection of a run.
#include "render/Frame.h"

#include <cmath>
#include <cstring>

#include "runtime/getBytes.h"

void initFrame(Frame& f, int xRes, int yRes, double fovDegrees) {
  f.xRes = xRes;
  f.yRes = yRes;
  f.cx = xRes / 2.0;
  f.cy = yRes / 2.0;
  f.focal = (xRes / 2.0) / std::tan(fovDegrees * M_PI / 360.0);
  const uint64_t n = static_cast<uint64_t>(xRes) * static_cast<uint64_t>(yRes);
  f.depth = static_cast<float*>(getLBytes(n * sizeof(float)));
  f.picture = static_cast<rgba8*>(getLBytes(n * sizeof(rgba8)));
  for (uint64_t i = 0; i < n; ++i) f.depth[i] = 0.0f;
  memset(f.picture, 0, n * sizeof(rgba8));
  for (int16_t*& c : f.counts) c = nullptr;
}

int16_t* lightCounts(Frame& f, int light) {
  if (!f.counts[light]) {
    const uint64_t n = static_cast<uint64_t>(f.xRes) * static_cast<uint64_t>(f.yRes);
    f.counts[light] = static_cast<int16_t*>(getLBytes(n * sizeof(int16_t)));
    memset(f.counts[light], 0, n * sizeof(int16_t));
  }
  return f.counts[light];
}

void freeFrame(Frame& f) {
  for (int16_t*& c : f.counts) {
    if (c) freeBytes(c);
    c = nullptr;
  }
  freeBytes(f.picture);
  freeBytes(f.depth);
  f.picture = nullptr;
  f.depth = nullptr;
}
