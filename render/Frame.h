// The picture being made and the buffers beside it: the depth of the nearest surface, one
// shadow count per light and pixel, and the projection that maps the viewer's coordinates onto
// the pixels. These are the whole memory of a run; the scene itself is only ever read a packet
// group at a time.
#pragma once

#include <cstdint>

#include "image/Image.h"

// Lights that shade the picture; a scene's further lights are left out (with a warning), since
// every light adds a count buffer and three colour channels to each vertex.
constexpr int MAX_LIGHTS = 16;

struct Frame {
  int xRes, yRes;              // picture size in pixels
  double cx, cy;               // the image centre, in pixels from the top left corner
  double focal;                // pixels per unit of x / z: (xRes / 2) / tan(fov / 2)
  float* depth;                // per pixel 1 / z of the nearest surface; 0 where there is none
  int16_t* counts[MAX_LIGHTS]; // per light and pixel the shadow count; null until the light's
                               // first shadow polygon
  rgba8* picture;              // top row first; alpha 0 marks a pixel nothing has been drawn on
  uint64_t budget;             // the bytes the buffers may take in all (0: no limit), which a
                               // count buffer is refused before it would pass
  uint64_t held;               // the bytes they take
};

// The bytes of a frame's picture and depth buffer, and of each count buffer.
inline uint64_t frameBytes(int xRes, int yRes) {
  return static_cast<uint64_t>(xRes) * static_cast<uint64_t>(yRes) * (sizeof(float) + sizeof(rgba8));
}
inline uint64_t countBytes(int xRes, int yRes) {
  return static_cast<uint64_t>(xRes) * static_cast<uint64_t>(yRes) * sizeof(int16_t);
}

// A frame of the given size with an empty depth buffer and a transparent black picture, whose
// buffers may take budget bytes in all (0: no limit; the caller has checked frameBytes).
void initFrame(Frame& f, int xRes, int yRes, double fovDegrees, uint64_t budget = 0);

// The count buffer of a light, made (all 0) on first use. One that would take the buffers past
// the budget ends the run (1) before it is made: "pac2pic: the shadows of light <n> need <m> MiB
// more, above the <limit> MiB limit (PICMEM_KORV)\n".
int16_t* lightCounts(Frame& f, int light);

void freeFrame(Frame& f);
