// mksample: writes two sample pictures as PNG files: a background (sky, sun-lit horizon and a
// chequered ground) and a foreground (a glowing disc whose edge fades out in alpha, colours not
// multiplied by alpha), for trying the tools on.
#include <cmath>

#include "runtime/runtimeLib.h"
#include "pngio/PngWriter.h"

namespace {

uint8_t mix(int a, int b, double t) { return static_cast<uint8_t>(a + (b - a) * t + 0.5); }

void backgroundRow(uint8_t* px, int w, int h, int y) {
  const int horizon = h * 3 / 5;
  for (int x = 0; x < w; ++x, px += 4) {
    if (y < horizon) {
      // sky in bands of 8 rows, dark blue at the top to a pale haze at the horizon
      double t = static_cast<double>((y / 8) * 8) / horizon;
      px[0] = mix(20, 200, t);
      px[1] = mix(40, 210, t);
      px[2] = mix(120, 230, t);
    } else {
      bool dark = (((x * 8) / w) + ((y - horizon) * 8 / (h - horizon + 1))) % 2;
      px[0] = dark ? 60 : 110;
      px[1] = dark ? 110 : 170;
      px[2] = dark ? 50 : 80;
    }
    px[3] = 255;
  }
}

void foregroundRow(uint8_t* px, int w, int h, int y) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double r1 = (w < h ? w : h) / 2.0, r0 = r1 * 0.6;
  for (int x = 0; x < w; ++x, px += 4) {
    double d = std::hypot(x - cx, y - cy);
    double t = d / r1;
    px[0] = 255;
    px[1] = mix(240, 120, t > 1 ? 1 : t);
    px[2] = mix(160, 20, t > 1 ? 1 : t);
    // fully opaque inside r0, fading to nothing at r1
    double a = d <= r0 ? 1.0 : d >= r1 ? 0.0 : (r1 - d) / (r1 - r0);
    px[3] = static_cast<uint8_t>(a * 255 + 0.5);
  }
}

void writePicture(const char* name, int w, int h, void (*row)(uint8_t*, int, int, int)) {
  uint8_t* line = static_cast<uint8_t*>(getLBytes(static_cast<uint64_t>(w) * 4));
  PngWriter* out = pngOpenWrite("mksample", name, static_cast<uint32_t>(w),
                                static_cast<uint32_t>(h), nullptr);
  for (int y = 0; y < h; ++y) {
    row(line, w, h, y);
    pngWriteRow(out, line);
  }
  pngEndWrite(out);
  freeBytes(line);
}

}  // namespace

constexpr ProgramInfo MKSAMPLE = {
    .name = "mksample", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   mksample [-r xRes yRes] backPngFile forePngFile\n",
    .required = 2, .files = {FILE_OUT, FILE_OUT}};

int main(int argc, char** argv) {
  startProgram(MKSAMPLE, argc, argv);
  Resolution res{320, 240};
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r':
        res = uncheckedResolution();
        break;
      default:
        unknownOption();
    }
  }
  if (res.x < 8 || res.y < 8 || res.x > 8192 || res.y > 8192) {
    Error("mksample: resolution must be 8 to 8192 pixels each way\n");
    usage();
  }

  const char* const* names = beginWork();
  writePicture(names[0], res.x, res.y, backgroundRow);
  writePicture(names[1], res.x / 2, res.y / 2, foregroundRow);
  endProgram(EXIT_OK);
}
