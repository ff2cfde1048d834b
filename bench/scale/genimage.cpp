// genimage: writes one test picture three ways, for the resizing and mip-map benchmarks: as a
// native image of rgba8 pixels, as a PAM file and as raw rgba bytes, the same pixels in each.
//
//   genimage [-n | -p] [-s seed] [-R] width height native.img [pic.pam [pic.rgba]]
//
// Neighbouring pixels always differ, so no run-length encoding can shorten the pixels: the
// resized images cost their full size to write. With -n every byte is random (a fixed seed,
// or the one given with -s), the worst case for every tool: no two neighbours alike, no
// pattern a branch can learn. With -p the picture is like a photograph instead: smooth fields of
// colour with a little noise in every pixel (as a camera's), opaque, so that neighbours differ
// by a few steps: what a PNG encoder's filters and deflate see in a real picture. With -R the native image holds 6-byte runs (one a pixel, then)
// instead of rgba8 pixels, as fusepic's inputs do.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

uint64_t noiseState = 0x9E3779B97F4A7C15ull;

// xorshift64*: fast, and good enough that no tool finds a pattern in it.
uint32_t noiseWord() {
  noiseState ^= noiseState >> 12;
  noiseState ^= noiseState << 25;
  noiseState ^= noiseState >> 27;
  return static_cast<uint32_t>((noiseState * 0x2545F4914F6CDD1Dull) >> 32);
}

void makeNoiseRow(rgba8* row, int width) {
  for (int x = 0; x < width; ++x) storePix(row + x, noiseWord());
}

void makeRow(rgba8* row, int width, int y) {
  for (int x = 0; x < width; ++x) {
    row[x].r = static_cast<uint8_t>(3 * x + y);
    row[x].g = static_cast<uint8_t>(x + 5 * y);
    row[x].b = static_cast<uint8_t>((x * 7) ^ (y * 3));
    row[x].a = static_cast<uint8_t>(255 - ((x + y) & 63));
  }
}

// Smooth waves of colour, and up to 3 steps of noise on each channel.
void makePhotoRow(rgba8* row, int width, int y) {
  auto wave = [](double x, double y, double a, double b, double c) {
    return 110.0 * std::sin(x * a + y * b + c) + 30.0 * std::sin(x * b * 7.1) * std::cos(y * a * 6.3 + c);
  };
  for (int x = 0; x < width; ++x) {
    const uint32_t n = noiseWord();
    auto ch = [&](double v, int k) {
      const int c = static_cast<int>(128.0 + v) + static_cast<int>((n >> (8 * k)) % 7) - 3;
      return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
    };
    row[x].r = ch(wave(x, y, 0.0041, 0.0029, 0.0), 0);
    row[x].g = ch(wave(x, y, 0.0023, 0.0037, 1.3), 1);
    row[x].b = ch(wave(x, y, 0.0031, 0.0019, 2.1), 2);
    row[x].a = 255;
  }
}

FILE* openOut(const char* name) {
  FILE* f = fopen(name, "wb");
  if (!f) {
    Error("genimage: cannot create '%s'\n", name);
    ourExit(EXIT_OPEN_OUT);
  }
  return f;
}

void writeAll(FILE* f, const void* p, size_t n, const char* name) {
  if (fwrite(p, 1, n, f) != n) {
    Error("genimage: error writing '%s'\n", name);
    ourExit(EXIT_WRITE);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setProgram(PROGRAM_16BIT, "Usage: genimage [-n | -p] [-s seed] [-R] width height native.img [pic.pam [pic.rgba]]\n");
  bool noise = false, photo = false, runs = false;
  for (; argc > 1 && argv[1][0] == '-'; --argc, ++argv) {
    if (strcmp(argv[1], "-n") == 0) {
      noise = true;
    } else if (strcmp(argv[1], "-p") == 0) {
      photo = true;
    } else if (strcmp(argv[1], "-R") == 0) {
      runs = true;
    } else if (strcmp(argv[1], "-s") == 0 && argc > 2) {
      // Any seed but 0, which xorshift never leaves.
      noiseState = strtoull(argv[2], nullptr, 10) * 0x9E3779B97F4A7C15ull | 1;
      --argc;
      ++argv;
    } else {
      usage();
    }
  }
  if (argc < 4 || argc > 6) usage();
  const int width = atoi(argv[1]), height = atoi(argv[2]);
  if (width < 1 || height < 1 || width > 16375 || height > 32767) usage();
  const char* pamName = argc > 4 ? argv[4] : nullptr;
  const char* rawName = argc > 5 ? argv[5] : nullptr;

  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  img->xRes = static_cast<int16_t>(width);
  img->yRes = static_cast<int16_t>(height);
  setTitle(img, "genimage", "");
  if (img->creatImage(img, argv[3], 0, runs ? IMG_RGBA8RUN : IMG_RGBA8PIX) || img->prepWriteImage(img, 0))
    ourExit(EXIT_OPEN_OUT);
  FILE* pam = pamName ? openOut(pamName) : nullptr;
  FILE* raw = rawName ? openOut(rawName) : nullptr;
  if (pam)
    fprintf(pam, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
            width, height);

  auto* row = static_cast<rgba8*>(getLBytes(4ull * width));
  for (int y = 0; y < height; ++y) {
    if (noise)
      makeNoiseRow(row, width);
    else if (photo)
      makePhotoRow(row, width, y);
    else
      makeRow(row, width, y);
    if (img->rgba82fstrm(img, width, row)) ourExit(EXIT_WRITE);
    if (pam) writeAll(pam, row, 4ull * width, pamName);
    if (raw) writeAll(raw, row, 4ull * width, rawName);
  }
  freeBytes(row);
  if (pam && fclose(pam)) ourExit(EXIT_WRITE);
  if (raw && fclose(raw)) ourExit(EXIT_WRITE);
  if (--img->refKnt <= 0 && freeTAVImage(img)) ourExit(EXIT_WRITE);
  ourExit(EXIT_OK);
}
