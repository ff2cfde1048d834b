// Native and PIX image files written and read byte by byte, independently of the image
// library.
#include "tests/support/ImageFixture.h"

#include <fstream>
#include <stdexcept>

namespace {

// Appends numbers in the file's byte order: low byte first, or high byte first when swapped. The
// number 0xE880 in 32 bits is 80 E8 00 00 unswapped and 00 00 E8 80 swapped.
struct Out {
  std::string bytes;
  bool swapped;
  void u8(int v) { bytes.push_back(static_cast<char>(v & 0xFF)); }
  void u16(uint32_t v) {
    if (swapped) u8(v >> 8), u8(v);
    else u8(v), u8(v >> 8);
  }
  void u32(uint32_t v) {
    if (swapped) u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v);
    else u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24);
  }
  // Always writes exactly room bytes, so the fields after it keep their places. A longer text is
  // cut, and one that fills the room has no null byte after it.
  void text(const std::string& s, size_t room) {
    for (size_t i = 0; i < room; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  void px(const FixPixel& p) { u8(p.r), u8(p.g), u8(p.b), u8(p.a); }
  void entry(const FixPixel& p) {   // a map entry: reversed as one number when swapped
    if (swapped) u8(p.a), u8(p.b), u8(p.g), u8(p.r);
    else px(p);
  }
};

// Reads what Out writes. It only refers to the bytes, so the string must outlive it. Reading a
// number past the end throws, which is why the reader below asks has() before data whose length is
// not yet certain.
struct In {
  const std::string& bytes;
  bool swapped = false;
  size_t pos = 0;
  bool has(size_t n) const { return pos + n <= bytes.size(); }
  int u8() { return static_cast<uint8_t>(bytes.at(pos++)); }
  uint32_t u16() {
    // Separate declarators are evaluated from left to right. With both calls in one expression,
    // the order of the two reads would not be fixed.
    uint32_t a = u8(), b = u8();
    return swapped ? (a << 8) | b : a | (b << 8);
  }
  uint32_t u32() {
    uint32_t a = u8(), b = u8(), c = u8(), d = u8();
    return swapped ? (a << 24) | (b << 16) | (c << 8) | d : a | (b << 8) | (c << 16) | (d << 24);
  }
  std::string text(size_t room) {
    std::string s = bytes.substr(pos, room);
    // Moves on by the whole field, however short the text in it is.
    pos += room;
    return s.substr(0, s.find('\0'));
  }
  FixPixel px() {
    FixPixel p;
    p.r = u8(), p.g = u8(), p.b = u8(), p.a = u8();
    return p;
  }
  FixPixel entry() {
    FixPixel p = px();
    return swapped ? FixPixel{p.a, p.b, p.g, p.r} : p;
  }
};

bool isPixFormat(int f) {
  using namespace fixfmt;
  return f == RGBA8PIX || f == TXRMAP || f == MIPMAP || f == ONEDRGBA8 || f == MIPMAP_TXTR;
}
bool isMip(int f) { return f == fixfmt::MIPMAP || f == fixfmt::MIPMAP_TXTR; }

// The fields add up to exactly 1024 bytes, with zeros in those that a description cannot set. The
// reader depends on this total, as it continues at byte 1024.
void putHeader(Out& o, const NativeDesc& s) {
  o.u32(s.magic);
  o.u16(static_cast<uint32_t>(s.version));
  o.text(s.label, 128);
  o.text(s.date, 26);
  o.u16(static_cast<uint32_t>(s.height));
  o.u16(static_cast<uint32_t>(s.width));
  o.text("", 4);
  o.u16(static_cast<uint32_t>(s.format));
  o.text("", 2);
  o.u32(0);
  o.u16(0);
  o.u16(static_cast<uint32_t>(s.xoffset));
  o.u16(static_cast<uint32_t>(s.yoffset));
  o.u32(static_cast<uint32_t>(s.cmaplen));
  o.u32(static_cast<uint32_t>(s.cmapptr));
  o.text(s.cmapname, 576);
  o.text("", 258);
}

// Gives the first match, so with a colour twice in the map the lower entry is always used. A
// colour that is missing throws, as it cannot be written in a mapped format.
int mapIndex(const std::vector<FixPixel>& cmap, const FixPixel& p) {
  for (size_t i = 0; i < cmap.size(); ++i)
    if (cmap[i] == p) return static_cast<int>(i);
  throw std::runtime_error("fixture: pixel colour not in the colour map");
}

}  // namespace

// Joins equal neighbours in a single row; callers pass one row at a time, so no run crosses a
// row's end. Counts are not limited here, and an empty row gives no runs.
std::vector<FixRun> fixRuns(const std::vector<FixPixel>& row) {
  std::vector<FixRun> runs;
  for (const FixPixel& p : row) {
    if (!runs.empty() && runs.back().col == p) ++runs.back().count;
    else runs.push_back({p, 1});
  }
  return runs;
}

std::vector<FixPixel> fixFill(size_t n, FixPixel p) { return std::vector<FixPixel>(n, p); }

// Red is in the highest byte: 0x11223344 gives r = 0x11 and a = 0x44.
FixPixel fixPx(uint32_t rgba) {
  return FixPixel{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                  static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

std::string makeNativeImage(const NativeDesc& s) {
  using namespace fixfmt;
  Out o{{}, s.swapped};
  putHeader(o, s);

  if (s.format == RUN2MAP || s.format == COLORMAP) {
    for (const FixPixel& e : s.cmap) o.entry(e);
    // Pads the map to 512 entries of 4 bytes, so that the scanlines start at 1024 + 2048 = 3072,
    // where the reader looks for them. A map file of its own is not padded.
    if (s.format == RUN2MAP)
      for (size_t i = s.cmap.size(); i < 512; ++i) o.entry({});
  }
  if (isMip(s.format)) {
    std::vector<FixMipLevel> levels = s.mipLevels;
    // Without levels of its own, a mipmap gets one level of the image's full size at offset 0.
    if (levels.empty()) levels.push_back({s.width, s.height, 0});
    int32_t total = 0;
    for (const FixMipLevel& l : levels) total += l.xRes * l.yRes * 4;
    // A level count or total of zero or more in the description is written as given, even if it
    // disagrees with the levels; a negative one means the computed value.
    o.u16(static_cast<uint32_t>(s.mipNLevels >= 0 ? s.mipNLevels : int(levels.size())));
    o.u16(static_cast<uint32_t>(s.mipSize));
    o.u32(static_cast<uint32_t>(s.mipBias));
    o.u32(static_cast<uint32_t>(s.mipTotal >= 0 ? s.mipTotal : total));
    // All 15 slots are written, the unused ones as default levels. The table takes 12 + 15 x 8 =
    // 132 bytes, so the level data starts at 1024 + 132 = 1156.
    for (size_t i = 0; i < 15; ++i) {
      FixMipLevel l = i < levels.size() ? levels[i] : FixMipLevel{};
      o.u16(static_cast<uint32_t>(l.xRes));
      o.u16(static_cast<uint32_t>(l.yRes));
      o.u32(static_cast<uint32_t>(l.offset));
    }
  }

  // Scanlines. Only the byte order of 2-byte runs follows the file's order.
  Out data{{}, false};
  // Runs given explicitly win over map runs, and those over pixels. They are written as they
  // stand, without a check against the width, so a description can also hold runs that do not fill
  // their rows.
  if (!s.runs.empty()) {
    for (const auto& row : s.runs)
      for (const FixRun& r : row) data.px(r.col), data.u16(static_cast<uint32_t>(r.count));
  } else if (!s.mapRuns.empty()) {
    data.swapped = s.swapped;
    for (const auto& row : s.mapRuns)
      for (const FixMapRun& r : row)
        data.u16(static_cast<uint32_t>((r.count << 9) | (r.entry & 0x1FF)));
  } else if (isPixFormat(s.format)) {
    // The pixels of all levels follow one another here, so the caller has to list them in an order
    // that agrees with the level offsets.
    for (const FixPixel& p : s.pixels) data.px(p);
  } else if (s.format == ONEDBYTE) {
    for (const FixPixel& p : s.pixels) data.u8(p.r);
  } else if (s.format == RUN6 || s.format == RUN2 || s.format == RUN2MAP) {
    // The run counts of RUN6 stay low byte first even in a swapped file; only the mapped formats
    // swap their words.
    data.swapped = s.swapped && s.format != RUN6;
    size_t w = static_cast<size_t>(s.width);
    // A width of zero would never move past the first pixel, so it writes no rows. The pixels have
    // to make up whole rows, since each row is taken as w pixels.
    for (size_t y = 0; w && y * w < s.pixels.size(); ++y) {
      std::vector<FixPixel> row(s.pixels.begin() + y * w, s.pixels.begin() + (y + 1) * w);
      for (const FixRun& r : fixRuns(row)) {
        if (s.format == RUN6) {
          data.px(r.col), data.u16(static_cast<uint32_t>(r.count));
          continue;
        }
        int entry = mapIndex(s.cmap, r.col);
        // A word has 7 bits for the count above 9 bits for the entry, so longer runs are split:
        // 300 pixels become 127, 127 and 46 with the same entry.
        for (int left = r.count; left > 0; left -= 127)
          data.u16(static_cast<uint32_t>(((left > 127 ? 127 : left) << 9) | entry));
      }
    }
  }
  return o.bytes + data.bytes + s.tail;
}

void writeNativeImage(const std::string& path, const NativeDesc& desc) {
  std::string bytes = makeNativeImage(desc);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened is caught here too, because writing to it leaves the stream in
  // a failed state.
  if (!f) throw std::runtime_error("fixture: cannot write " + path);
}

std::string makeColorMapFile(const std::vector<FixPixel>& entries, bool swapped) {
  NativeDesc s;
  s.format = fixfmt::COLORMAP;
  s.cmap = entries;
  s.cmaplen = static_cast<int32_t>(entries.size());
  s.swapped = swapped;
  return makeNativeImage(s);
}

std::string makePixImage(const std::vector<FixPixel>& pixels) {
  Out o{{}, false};
  for (const FixPixel& p : pixels) o.px(p);
  return o.bytes;
}

// Damage is reported in error and not thrown, with the fields read up to then left in place.
// extMap supplies the colours for RUN2, which has no map inside the file.
NativeFile readNativeImage(const std::string& bytes, const std::vector<FixPixel>& extMap) {
  using namespace fixfmt;
  NativeFile f;
  // With the whole header known to be present, none of the header reads below can run past the
  // end.
  if (bytes.size() < 1024) {
    f.error = "short header";
    return f;
  }
  In in{bytes};
  // Tried low byte first. A swapped file gives 0x80E80000 here, so the reader goes back to the
  // start and reads again with the order reversed before it gives up.
  uint32_t le = in.u32();
  if (le != 0xE880) {
    in.swapped = true;
    in.pos = 0;
    if (in.u32() != 0xE880) {
      f.error = "bad magic";
      f.magic = le;
      return f;
    }
  }
  f.swapped = in.swapped;
  f.magic = 0xE880;
  // The cast to 16 bits brings back the sign: 0xFFFF is read as -1.
  f.version = static_cast<int16_t>(in.u16());
  f.label = in.text(128);
  f.date = in.text(26);
  f.height = static_cast<int16_t>(in.u16());
  f.width = static_cast<int16_t>(in.u16());
  in.pos += 4;
  f.format = static_cast<int16_t>(in.u16());
  in.pos += 2 + 4 + 2;
  f.xoffset = static_cast<int16_t>(in.u16());
  f.yoffset = static_cast<int16_t>(in.u16());
  f.cmaplen = static_cast<int32_t>(in.u32());
  f.cmapptr = static_cast<int32_t>(in.u32());
  f.cmapname = in.text(576);
  in.pos = 1024;

  std::vector<FixPixel> map = extMap;
  if (f.format == RUN2MAP || f.format == COLORMAP) {
    // Stops at the end of the bytes, since a map file may hold fewer than 512 entries. For RUN2MAP
    // the scanlines start at a fixed place, whatever was read here.
    for (int i = 0; i < 512 && in.has(4); ++i) f.cmap.push_back(in.entry());
    if (f.format == COLORMAP) return f;
    map = f.cmap;
    in.pos = 3072;
  }
  if (isMip(f.format)) {
    if (!in.has(132)) {
      f.error = "short mip table";
      return f;
    }
    f.nLevels = static_cast<int16_t>(in.u16());
    f.mipSize = static_cast<int16_t>(in.u16());
    f.mipBias = static_cast<int32_t>(in.u32());
    f.mipTotal = static_cast<int32_t>(in.u32());
    for (int i = 0; i < 15; ++i) {
      FixMipLevel l;
      l.xRes = static_cast<int16_t>(in.u16());
      l.yRes = static_cast<int16_t>(in.u16());
      l.offset = static_cast<int32_t>(in.u32());
      // Every slot is read to keep the position right, but only the first nLevels are kept.
      if (i < f.nLevels) f.mipLevels.push_back(l);
    }
  }

  // Must come after the header, map and level table, which follow the file's order in every
  // format. From here on only the 16-bit words of the mapped formats do, just as in the writer.
  in.swapped = in.swapped && (f.format == RUN2 || f.format == RUN2MAP);
  // Reads h rows of w pixels from the current position and appends them to the results. It returns
  // false at the first damage, and the pixels read before it stay.
  auto rows = [&](int w, int h) {
    for (int y = 0; y < h; ++y) {
      if (f.format == RUN6) {
        std::vector<FixRun> row;
        for (int left = w; left > 0;) {
          if (!in.has(6)) return false;
          FixRun r;
          r.col = in.px();
          r.count = static_cast<int>(in.u16());
          // A count of zero would leave left unchanged and could repeat without progress, and a
          // run may not go past its row's end.
          if (r.count == 0 || r.count > left) return false;
          for (int i = 0; i < r.count; ++i) f.pixels.push_back(r.col);
          left -= r.count;
          row.push_back(r);
        }
        f.runs.push_back(row);
      } else if (f.format == RUN2 || f.format == RUN2MAP) {
        std::vector<FixMapRun> row;
        for (int left = w; left > 0;) {
          if (!in.has(2)) return false;
          uint32_t word = in.u16();
          // The word 0x0605 is a run of 3 pixels of entry 5.
          FixMapRun r{static_cast<int>(word >> 9), static_cast<int>(word & 0x1FF)};
          // The entry is checked before it is used as an index. With no outside map, a RUN2 file
          // is therefore damaged at its first run.
          if (r.count == 0 || r.count > left || r.entry >= static_cast<int>(map.size()))
            return false;
          for (int i = 0; i < r.count; ++i) f.pixels.push_back(map[r.entry]);
          left -= r.count;
          row.push_back(r);
        }
        f.mapRuns.push_back(row);
      } else if (f.format == ONEDBYTE) {
        for (int x = 0; x < w; ++x) {
          if (!in.has(1)) return false;
          uint8_t g = static_cast<uint8_t>(in.u8());
          // The single byte fills all four components, alpha too, so these pixels compare equal
          // only to others with four equal components.
          f.pixels.push_back({g, g, g, g});
        }
      } else {
        for (int x = 0; x < w; ++x) {
          if (!in.has(4)) return false;
          f.pixels.push_back(in.px());
        }
      }
    }
    return true;
  };

  bool ok = true;
  if (isMip(f.format)) {
    for (const FixMipLevel& l : f.mipLevels) {
      // Offsets count from the end of the level table at byte 1156. The position is set anew for
      // each level, so levels may lie in the file in another order than in the table.
      in.pos = 1156 + static_cast<size_t>(l.offset);
      if (!(ok = rows(l.xRes, l.yRes))) break;
    }
  } else if (isPixFormat(f.format) || f.format == RUN6 || f.format == RUN2 ||
             f.format == RUN2MAP || f.format == ONEDBYTE) {
    ok = rows(f.width, f.height);
  } else {
    // ok stays true here, so the message is not replaced by the one for damaged scanlines.
    f.error = "unknown format";
  }
  if (!ok) f.error = "damaged scanlines";
  return f;
}

// The values wrap at 8 bits, and the same arguments always give the same pixels. For x = 1, y = 1
// and seed 0 the pixel is 48, 228, 36, 211. The seed changes only red and blue.
std::vector<FixPixel> fixPattern(int w, int h, int seed) {
  std::vector<FixPixel> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px.push_back({uint8_t(37 * x + 11 * y + seed), uint8_t(250 - 29 * x + 7 * y),
                    uint8_t((x * 53) ^ (y * 17) ^ seed), uint8_t(255 - 3 * x - 41 * y)});
  return px;
}

NativeDesc fixImage(int w, int h, std::vector<FixPixel> px, int format) {
  NativeDesc s;
  s.width = w;
  s.height = h;
  s.format = format;
  s.pixels = std::move(px);
  return s;
}
