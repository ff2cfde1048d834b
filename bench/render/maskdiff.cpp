// The shadow masks of two pictures of one scene compared on its ground: the scene's first light
// red and its second green, the ground white under an ambient light that alone gives its blue
// channel (bench/shadow/shadowgen with "rg"). A pixel is ground in a picture when its blue lies
// within 16 of ground, and lit by a light when that light's channel lies more than 32 above its
// blue. Prints the pixels that are ground in both pictures and, for each light, how many of
// them one picture lights and the other does not; then the pixels ground in one picture only.
//
//   maskdiff a.png b.png [ground blue]     (default 96: 255 times shadowgen's ambient share)
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pngio/PngReader.h"
#include "runtime/runtimeLib.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: maskdiff a.png b.png [ground blue]\n");
    return 90;
  }
  setProgram(PROGRAM_32BIT, nullptr);
  const int blue = argc > 3 ? atoi(argv[3]) : 96;
  PngReader* a = pngOpenRead("maskdiff", argv[1]);
  PngReader* b = pngOpenRead("maskdiff", argv[2]);
  if (a->width != b->width || a->height != b->height) {
    fprintf(stderr, "maskdiff: the pictures are %ux%u and %ux%u\n", a->width, a->height, b->width, b->height);
    return 1;
  }
  std::vector<uint8_t> rowA(4 * size_t(a->width)), rowB(4 * size_t(b->width));
  long ground = 0, oneOnly = 0, differ[2] = {0, 0};
  auto isGround = [blue](const uint8_t* p) { return p[2] >= blue - 16 && p[2] <= blue + 16; };
  for (uint32_t y = 0; y < a->height; ++y) {
    const uint8_t* pa = pngReadRow(a, rowA.data());
    const uint8_t* pb = pngReadRow(b, rowB.data());
    for (uint32_t x = 0; x < a->width; ++x, pa += 4, pb += 4) {
      const bool ga = isGround(pa), gb = isGround(pb);
      if (ga != gb) ++oneOnly;
      if (!ga || !gb) continue;
      ++ground;
      for (int l = 0; l < 2; ++l)
        if ((pa[l] > pa[2] + 32) != (pb[l] > pb[2] + 32)) ++differ[l];
    }
  }
  pngEndRead(a);
  pngEndRead(b);
  printf("%ld %ld %ld %ld\n", ground, differ[0], differ[1], oneOnly);
  return 0;
}
