// The frame buffers and the projection of a run.
#include "render/Frame.h"

#include <cmath>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/getBytes.h"

// Sets up, extends and releases a frame's pixel buffers against one running byte total, held.
// initFrame overwrites the buffer pointers without freeing them, so a frame in use must go through
// freeFrame first. Count buffers are made later by lightCounts, which indexes counts without
// checking light against MAX_LIGHTS.
void initFrame(Frame& f, int xRes, int yRes, double fovDegrees, uint64_t budget) {
  f.xRes = xRes;
  f.yRes = yRes;
  f.cx = xRes / 2.0;
  f.cy = yRes / 2.0;
  // The angle is halved and turned into radians in one step: 640 pixels at 90 degrees give 320 /
  // tan(45°) = 320.
  f.focal = (xRes / 2.0) / std::tan(fovDegrees * M_PI / 360.0);
  const uint64_t n = static_cast<uint64_t>(xRes) * static_cast<uint64_t>(yRes);
  f.depth = static_cast<float*>(getLBytes(n * sizeof(float)));
  f.picture = static_cast<rgba8*>(getLBytes(n * sizeof(rgba8)));
  for (uint64_t i = 0; i < n; ++i) f.depth[i] = 0.0f;
  memset(f.picture, 0, n * sizeof(rgba8));
  for (int16_t*& c : f.counts) c = nullptr;
  f.budget = budget;
  f.held = frameBytes(xRes, yRes);
}

int16_t* lightCounts(Frame& f, int light) {
  if (!f.counts[light]) {
    const uint64_t more = countBytes(f.xRes, f.yRes);
    if (f.budget && f.held + more > f.budget) {
      // The request is rounded up to whole MiB, so 4147200 bytes for 1920 x 1080 are reported as
      // 4.
      Error("pac2pic: the shadows of light %d need %ld MiB more, above the %ld MiB limit (PICMEM_KORV)\n", light,
            static_cast<long>((more + (1 << 20) - 1) >> 20), static_cast<long>(f.budget >> 20));
      ourExit(EXIT_RESOURCE);
    }
    f.held += more;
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
