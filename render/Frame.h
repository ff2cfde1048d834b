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
};

// A frame of the given size with an empty depth buffer and a transparent black picture.
void initFrame(Frame& f, int xRes, int yRes, double fovDegrees);

// The count buffer of a light, made (all 0) on first use.
int16_t* lightCounts(Frame& f, int light);

void freeFrame(Frame& f);
