// Makes the benchmark's input images: the same pixels as a native run-length image (for
// fusepic) and as raw rgba bytes (for the other tools). Colours change every runLen pixels,
// so runLen 1 is noise and runLen = width a flat image.
//
//   fusegen width height runLen seed back|fore name  ->  name.tav, name.rgba
//
// "back" pixels are opaque; "fore" pixels carry an alpha (0, 255 or in between) and colours
// already multiplied by it, as a renderer's foreground layer does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t rng;
uint32_t next() {
  rng = rng * 1664525u + 1013904223u;
  return rng >> 8;
}

void put16(uint8_t* p, unsigned v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: fusegen width height runLen seed back|fore name\n");
    return 2;
  }
  const int w = atoi(argv[1]), h = atoi(argv[2]), runLen = atoi(argv[3]);
  rng = uint32_t(atoi(argv[4]));
  const bool fore = strcmp(argv[5], "fore") == 0;
  if (w <= 0 || w > 10000 || h <= 0 || h > 32767 || runLen <= 0) {
    fprintf(stderr, "fusegen: bad size\n");
    return 2;
  }
  std::string base = argv[6];
  FILE* tav = fopen((base + ".tav").c_str(), "wb");
  FILE* raw = fopen((base + ".rgba").c_str(), "wb");
  if (!tav || !raw) {
    perror("fusegen");
    return 1;
  }

  uint8_t hdr[1024] = {};
  put16(hdr + 0, 0xE880);
  put16(hdr + 4, 2);
  snprintf(reinterpret_cast<char*>(hdr + 6), 128, "fusegen %s %d", argv[5], runLen);
  put16(hdr + 160, unsigned(h));
  put16(hdr + 162, unsigned(w));
  put16(hdr + 168, 11);   // 6-byte runs
  fwrite(hdr, 1, sizeof hdr, tav);

  std::vector<uint8_t> runs, pixels(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    runs.clear();
    for (int x = 0; x < w; x += runLen) {
      const int n = x + runLen <= w ? runLen : w - x;
      const uint32_t v = next();
      uint8_t c[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
      if (fore) {
        const uint32_t s = next() % 4;
        const unsigned a = s == 0 ? 0 : s == 1 ? 255 : next() % 254 + 1;
        for (int k = 0; k < 3; ++k) c[k] = uint8_t(c[k] * a / 255);
        c[3] = uint8_t(a);
      }
      const uint8_t run[6] = {c[0], c[1], c[2], c[3], uint8_t(n), uint8_t(n >> 8)};
      runs.insert(runs.end(), run, run + 6);
      for (int k = 0; k < n; ++k) memcpy(&pixels[size_t(x + k) * 4], c, 4);
    }
    fwrite(runs.data(), 1, runs.size(), tav);
    fwrite(pixels.data(), 1, pixels.size(), raw);
  }
  if (fclose(tav) || fclose(raw)) {
    perror("fusegen");
    return 1;
  }
  return 0;
}
