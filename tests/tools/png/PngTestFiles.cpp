// PNG files for the interchange tests, through libpng's plain row interface.
#include "tests/tools/png/PngTestFiles.h"

#include <png.h>

#include <cstring>
#include <ostream>
#include <stdexcept>

#include "tests/support/Subprocess.h"

// Turns image descriptions into PNG bytes, works out the pixels a reader should get from them, and
// decodes RGBA results for comparison. patternPng fills a description; pngBytes packs its rows
// with packRow and has libpng write them into a string. expectedRgba works from the same samples
// but never calls libpng, so a decoding error cannot hide in both sides of a comparison. The
// libpng error handler throws, and both the writer and the reader catch that to free their libpng
// structs: the writer rethrows, while the reader reports through ok and what.
std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

namespace {

int channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
  }
}

// libpng requires its error handler not to return. Throwing meets that without setjmp and lands in
// the catch blocks of pngBytes and readRgbaPng.
[[noreturn]] void fail(png_structp, png_const_charp msg) { throw std::runtime_error(msg); }
void quiet(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}
void noFlush(png_structp) {}

struct Source {
  const std::string* bytes;
  size_t pos;
};
void takeBytes(png_structp png, png_bytep out, size_t n) {
  Source* s = static_cast<Source*>(png_get_io_ptr(png));
  // A read callback must deliver all n bytes or not return. png_error ends in fail, so the copy
  // below cannot run past the string.
  if (s->pos + n > s->bytes->size()) png_error(png, "unexpected end of file");
  memcpy(out, s->bytes->data() + s->pos, n);
  s->pos += n;
}

// One row of samples packed at the file's depth (big-endian 16-bit, bits from the top).
std::vector<uint8_t> packRow(const PngDesc& d, int y) {
  const int n = d.width * channels(d.colorType);
  const uint16_t* s = d.samples.data() + static_cast<size_t>(y) * n;
  // Rounded up to whole bytes: 13 one-bit samples give (13 + 7) / 8 = 2. The zero fill matters
  // because the sub-byte branch only ORs bits in.
  std::vector<uint8_t> row((static_cast<size_t>(n) * d.bitDepth + 7) / 8, 0);
  for (int i = 0; i < n; ++i) {
    if (d.bitDepth == 16) {
      row[2 * i] = static_cast<uint8_t>(s[i] >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(s[i]);
    } else if (d.bitDepth == 8) {
      row[i] = static_cast<uint8_t>(s[i]);
    } else {
      int bit = i * d.bitDepth;
      // At depth 2, sample 5 starts at bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 =
      // 4.
      row[bit / 8] |= static_cast<uint8_t>(s[i] << (8 - d.bitDepth - bit % 8));
    }
  }
  return row;
}

uint8_t to8(uint16_t v, int depth) {
  // Rounds v / 257 to the nearest integer without a division: 128 gives 65535 >> 16 = 0, 129 gives
  // 65790 >> 16 = 1, and 65535 gives 255.
  if (depth == 16) return static_cast<uint8_t>((v * 255u + 32895u) >> 16);
  // Exact for depths 1, 2, 4 and 8, since 1, 3, 15 and 255 all divide 255; the 2-bit sample 2
  // becomes 170.
  return static_cast<uint8_t>(v * 255u / ((1u << depth) - 1));
}

}  // namespace

PngDesc patternPng(const std::string& name, int colorType, int bitDepth, int width, int height,
                   bool interlace) {
  PngDesc d;
  d.name = name;
  d.width = width;
  d.height = height;
  d.colorType = colorType;
  d.bitDepth = bitDepth;
  d.interlace = interlace;
  const int n = channels(colorType);
  const uint32_t maxV = colorType == PNG_COLOR_TYPE_PALETTE ? 0 : (1u << bitDepth) - 1;
  int entries = 1 << (bitDepth > 8 ? 8 : bitDepth);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // An 8-bit palette stops at 200 entries, so it is shorter than the depth allows. Samples are
    // taken modulo this count and stay valid indices.
    if (entries > 200) entries = 200;
    for (int i = 0; i < entries; ++i)
      d.palette.push_back({static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                           static_cast<uint8_t>(i * 5 + 1), 255});
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < n; ++c) {
        // A multiplicative hash modulo 2^32. The shift drops the lowest bits, which depend only on
        // the low bits of the position and would repeat quickly.
        uint32_t v = static_cast<uint32_t>(x * 7 + y * 13 + c * 101) * 2654435761u >> 7;
        d.samples.push_back(static_cast<uint16_t>(colorType == PNG_COLOR_TYPE_PALETTE
                                                      ? v % static_cast<uint32_t>(entries)
                                                      : v % (maxV + 1)));
      }
  return d;
}

std::string pngBytes(const PngDesc& d) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
  png_infop info = png_create_info_struct(png);
  try {
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, d.width, d.height, d.bitDepth, d.colorType,
                 d.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (d.colorType == PNG_COLOR_TYPE_PALETTE) {
      std::vector<png_color> pal;
      std::vector<png_byte> alpha;
      bool anyAlpha = false;
      for (const Rgba& e : d.palette) {
        pal.push_back({e.r, e.g, e.b});
        alpha.push_back(e.a);
        anyAlpha |= e.a != 255;
      }
      png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
      if (anyAlpha) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    } else if (!d.trns.empty()) {
      // The transparent colour is given at the file's own depth, not scaled to 8 bits.
      png_color_16 c{};
      if (d.colorType == PNG_COLOR_TYPE_GRAY) {
        c.gray = d.trns[0];
      } else {
        c.red = d.trns[0];
        c.green = d.trns[1];
        c.blue = d.trns[2];
      }
      png_set_tRNS(png, info, nullptr, 0, &c);
    }
    if (!d.title.empty()) {
      png_text t{};
      t.compression = PNG_TEXT_COMPRESSION_NONE;
      t.key = const_cast<char*>("Title");
      t.text = const_cast<char*>(d.title.c_str());
      png_set_text(png, info, &t, 1);
    }
    png_write_info(png, info);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < d.height; ++y) rows.push_back(packRow(d, y));
    // libpng gets all row pointers at once so that it can make the Adam7 passes itself. They point
    // into rows, which must live until the image is written.
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) ptrs.push_back(r.data());
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
  } catch (...) {
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

void writePng(const std::string& path, const PngDesc& d) { writeFile(path, pngBytes(d)); }

std::vector<Rgba> expectedRgba(const PngDesc& d) {
  std::vector<Rgba> px;
  const int n = channels(d.colorType);
  for (size_t i = 0; i + n <= d.samples.size(); i += n) {
    const uint16_t* s = &d.samples[i];
    Rgba p{};
    switch (d.colorType) {
      case PNG_COLOR_TYPE_PALETTE:
        p = d.palette[s[0]];
        break;
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        uint8_t v = to8(s[0], d.bitDepth);
        // Compared before scaling: two 16-bit samples may become the same 8-bit grey, yet only the
        // exact one is transparent.
        bool clear = !d.trns.empty() && s[0] == d.trns[0];
        p = {v, v, v, n == 2 ? to8(s[1], d.bitDepth) : static_cast<uint8_t>(clear ? 0 : 255)};
        break;
      }
      default: {
        bool clear = !d.trns.empty() && s[0] == d.trns[0] && s[1] == d.trns[1] && s[2] == d.trns[2];
        p = {to8(s[0], d.bitDepth), to8(s[1], d.bitDepth), to8(s[2], d.bitDepth),
             n == 4 ? to8(s[3], d.bitDepth) : static_cast<uint8_t>(clear ? 0 : 255)};
      }
    }
    px.push_back(p);
  }
  return px;
}

DecodedPng readRgbaPng(const std::string& bytes) {
  DecodedPng r;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
  png_infop info = png_create_info_struct(png);
  Source src{&bytes, 0};
  try {
    png_set_read_fn(png, &src, takeBytes);
    png_read_info(png, info);
    // No libpng transformations are set, so only this layout lets png_read_row store four bytes
    // per pixel straight into the Rgba vector.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA || png_get_bit_depth(png, info) != 8 ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
      throw std::runtime_error("not a plain 8-bit RGBA file");
    r.width = static_cast<int>(png_get_image_width(png, info));
    r.height = static_cast<int>(png_get_image_height(png, info));
    png_textp text;
    // png_read_info stops at the first image data, so a title stored after the pixels is not seen.
    // If there are several, the last one wins.
    int nText = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < nText; ++i)
      if (strcmp(text[i].key, "Title") == 0) r.title = text[i].text;
    r.pixels.resize(static_cast<size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(&r.pixels[static_cast<size_t>(y) * r.width]), nullptr);
    png_read_end(png, nullptr);
    // Reading has reached the end chunk here, so a different position means trailing bytes. The
    // pixels stay filled in although ok is false.
    r.ok = src.pos == bytes.size();
    if (!r.ok) r.what = "bytes after the end";
  } catch (const std::exception& e) {
    r.ok = false;
    r.what = e.what();
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return r;
}
