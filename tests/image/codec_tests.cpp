// The scanline codecs of the native kind: round trips of every format through the method
// table, the stored bytes of each encoding, and damaged or bad input.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "ImageTest.h"

namespace {

const rgba8 A = px(0x10203040), B = px(0xFFFEFD00), C = px(0x01020304);

// Scanlines with long and short runs, top one first.
std::vector<std::vector<rgba8>> testRows(int w) {
  std::vector<std::vector<rgba8>> rows;
  std::vector<rgba8> r0(w, A), r1, r2(w, B);
  for (int x = 0; x < w; ++x) r1.push_back(x % 3 == 0 ? C : x % 2 ? A : B);
  r2[w - 1] = C;
  rows.push_back(r0), rows.push_back(r1), rows.push_back(r2);
  return rows;
}

std::vector<sbrun> runsOf(const std::vector<rgba8>& row, bool split) {
  std::vector<sbrun> out;
  for (const rgba8& p : row) {
    if (!split && !out.empty() && colorWord(&out.back()) == colorWord(&p)) {
      ++out.back().count;
    } else {
      out.push_back(sbrun{p.r, p.g, p.b, p.a, 1});
    }
  }
  return out;
}

std::vector<rgba8> expand(const sbrun* runs, int n) {
  std::vector<rgba8> out;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < runs[i].count; ++k) out.push_back(rgba8{runs[i].r, runs[i].g, runs[i].b, runs[i].a});
  return out;
}

std::vector<FixPixel> flat(const std::vector<std::vector<rgba8>>& rows) {
  std::vector<FixPixel> out;
  for (const auto& r : rows)
    for (const rgba8& p : r) out.push_back(fix(p));
  return out;
}

class CodecTest : public ImageTest {
 protected:
  // Reads every scanline back as pixels and as runs, with compact on and off, and checks them
  // against the rows.
  void readBack(const std::string& name, const std::vector<std::vector<rgba8>>& rows) {
    int w = static_cast<int>(rows[0].size());
    for (int mode = 0; mode < 3; ++mode) {
      Image* img = openNativeFile(name);
      ASSERT_NE(img, nullptr) << openErr;
      ASSERT_EQ(img->prepReadImage(img, 0), 0);
      ASSERT_EQ(img->xRes, w);
      ASSERT_EQ(img->yRes, static_cast<int>(rows.size()));
      img->compact = mode == 2 ? 0 : 1;
      for (const auto& row : rows) {
        if (mode == 0) {
          std::vector<rgba8> got(w);
          ASSERT_GT(img->fstrm2rgba8(img, w, got.data()), 0);
          ASSERT_EQ(fixPixels(got), fixPixels(row));
        } else {
          std::vector<sbrun> runs(w);
          int n = img->fstrm2sbrun(img, w, runs.data());
          ASSERT_GT(n, 0);
          ASSERT_EQ(fixPixels(expand(runs.data(), n)), fixPixels(row));
          if (mode == 1) {
            ASSERT_EQ(n, static_cast<int>(runsOf(row, false).size()));
          }
        }
      }
      dropObj(img);
    }
  }
};

// Every format that can be created, written as pixels and as runs (merged or not), is the
// fixture's reading of the file and reads back the same through every read method.
TEST_F(CodecTest, RoundTripsOfEveryWritableFormat) {
  struct Case {
    int format;
    bool runsWritable;
  };
  const Case cases[] = {{IMG_RGBA8PIX, true},  {IMG_RGBA8RUN, true}, {IMG_1DRGBA8, false},
                        {IMG_MIPMAP, false},   {IMG_TXTRONLY, false}};
  const int w = 300;
  auto rows = testRows(w);
  for (const Case& c : cases) {
    for (int how = 0; how < (c.runsWritable ? 3 : 1); ++how) {
      SCOPED_TRACE(testing::Message() << "format " << c.format << " how " << how);
      Image* out = createNative(w, 3, c.format);
      out->compact = how == 2 ? 0 : 1;
      for (const auto& row : rows) {
        if (how == 0) {
          ASSERT_EQ(out->rgba82fstrm(out, w, row.data()), 0);
        } else {
          std::vector<sbrun> runs = runsOf(row, true);
          ASSERT_EQ(out->sbrun2fstrm(out, static_cast<int>(runs.size()), runs.data()), 0);
        }
      }
      dropObj(out);
      NativeFile f = readNativeImage(readFile(path("out.tav")));
      ASSERT_EQ(f.error, "");
      EXPECT_EQ(f.format, IMGformat2TAV(c.format));
      EXPECT_EQ(f.width, w);
      EXPECT_EQ(f.height, 3);
      EXPECT_EQ(f.pixels, flat(rows));
      if (c.format == IMG_RGBA8RUN) {
        // Runs are maximal, unless the caller's unmerged runs were written as they came.
        for (int y = 0; y < 3; ++y) {
          std::vector<FixRun> stored = fixRuns(fixPixels(rows[y]));
          if (how == 2) {
            stored.clear();
            for (const rgba8& p : rows[y]) stored.push_back({fix(p), 1});
          }
          EXPECT_EQ(f.runs[y], stored);
        }
      }
      readBack("out.tav", rows);
    }
  }
}

// Files made by the fixture in every readable format, in both byte orders.
TEST_F(CodecTest, EveryReadableFormatReadsAsTheFixtureWroteIt) {
  const int w = 140;   // longer than a 2-byte run
  auto rows = testRows(w);
  std::vector<FixPixel> map = {fix(C), fix(A), fix(B)};
  for (int format : {fixfmt::RGBA8PIX, fixfmt::TXRMAP, fixfmt::ONEDRGBA8, fixfmt::RUN6,
                     fixfmt::RUN2MAP, fixfmt::RUN2, fixfmt::MIPMAP, fixfmt::MIPMAP_TXTR}) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " swapped " << swapped);
      NativeDesc desc;
      desc.width = w, desc.height = 3, desc.format = format, desc.swapped = swapped;
      desc.pixels = flat(rows);
      desc.cmap = map;
      if (format == fixfmt::RUN2) {
        desc.cmapname = path("map.tav");
        writeFile(desc.cmapname, makeColorMapFile(map, !swapped));
      }
      writeNativeImage(path("in.tav"), desc);
      readBack("in.tav", rows);
    }
  }
}

TEST_F(CodecTest, OneByteGreyFormat) {
  NativeDesc desc;
  desc.width = 4, desc.height = 1, desc.format = fixfmt::ONEDBYTE;
  desc.pixels = {fixPx(0x80000000), fixPx(0x80000000), fixPx(0x07000000), fixPx(0x80000000)};
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  EXPECT_EQ(img->format, IMG_1DBYTE);
  sbrun runs[4];
  ASSERT_EQ(img->fstrm2sbrun(img, 4, runs), 3);
  rgba8 grey = px(0x80808080);
  EXPECT_TRUE(colorWord(&runs[0]) == colorWord(&grey) && runs[0].count == 2);
  EXPECT_EQ(runs[1].r, 7);
  dropObj(img);
  img = openNativeFile("in.tav");
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  rgba8 row[4];
  ASSERT_EQ(img->fstrm2rgba8(img, 4, row), 4);
  EXPECT_TRUE(row[0] == px(0x80808080));
  EXPECT_TRUE(row[2] == px(0x07070707));
  dropObj(img);
}

// Grey scanlines longer than the stream's buffer, read as pixels and as runs.
TEST_F(CodecTest, OneByteGreyScanlinesAcrossBufferLoads) {
  std::vector<std::vector<rgba8>> rows(2);
  for (int x = 0; x < 600; ++x) {
    uint8_t g = static_cast<uint8_t>(x / 7);
    rows[0].push_back(rgba8{g, g, g, g});
    rows[1].push_back(rgba8{static_cast<uint8_t>(255 - g), static_cast<uint8_t>(255 - g),
                            static_cast<uint8_t>(255 - g), static_cast<uint8_t>(255 - g)});
  }
  NativeDesc desc;
  desc.width = 600, desc.height = 2, desc.format = fixfmt::ONEDBYTE;
  desc.pixels = flat(rows);
  writeNativeImage(path("grey.tav"), desc);
  EXPECT_EQ(readNativeImage(readFile(path("grey.tav"))).pixels, flat(rows));
  readBack("grey.tav", rows);
}

// A header format changed after opening (as the header editor can) no longer fits the stream's
// items: the codecs refuse it rather than read past them.
TEST_F(CodecTest, FormatThatNoLongerFitsTheStreamIsRefused) {
  NativeDesc desc;
  desc.width = 2, desc.height = 1;
  desc.pixels = fixFill(2, fixPx(0x01020304));
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  tavImage(img)->header->format = TAVIMG_6LHRUN;
  rgba8 row[2];
  capture();
  EXPECT_EQ(img->fstrm2rgba8(img, 2, row), -1);
  EXPECT_EQ(messages(), "TAVfstrm2rgba8: Unsupported image format 'TAVIMG_6LHRUN'\n");
  dropObj(img);
}

TEST_F(CodecTest, SixByteRunsAsStored) {
  Image* out = createNative(305, 1, IMG_RGBA8RUN);
  std::vector<rgba8> row = {A, A, B, B, B};
  row.resize(305, C);
  ASSERT_EQ(out->rgba82fstrm(out, 305, row.data()), 0);
  dropObj(out);
  std::string data = readFile(path("out.tav")).substr(1024);
  EXPECT_EQ(hexBytes(data), "10 20 30 40 02 00 FF FE FD 00 03 00 01 02 03 04 2C 01");

  Image* in = openNativeFile("out.tav");
  ASSERT_EQ(in->prepReadImage(in, 0), 0);
  sbrun runs[305];
  ASSERT_EQ(in->fstrm2sbrun(in, 305, runs), 3);
  EXPECT_EQ(runs[0].count, 2);
  EXPECT_EQ(runs[1].count, 3);
  EXPECT_EQ(runs[2].count, 300);
  dropObj(in);
}

// The run format moves whole spans of items: scanlines of every shape (noise, flat, runs of a
// few pixels, a long run ending a line), some wider than one buffer load, so that runs start
// and end on every side of a span's end. Written as pixels and as records (with runs of no
// pixels and repeated colours, merged or not; or each run one record, as the run maker gives
// them, on every other line with a run of no pixels before the last), the file holds what the
// fixture's encoder makes of the same pixels, and reads back the same as pixels and as records.
TEST_F(CodecTest, SixByteRunsOfEveryShapeAcrossBufferLoads) {
  const int w = 5461 + 7;   // a buffer load holds 5461 items
  std::mt19937 rng(3);
  std::vector<std::vector<rgba8>> rows;
  for (int shape = 0; shape < 5; ++shape) {
    for (int rep = 0; rep < 3; ++rep) {
      std::vector<rgba8> row(w);
      uint32_t col = rng();
      for (int x = 0; x < w; ++x) {
        bool change = shape == 0 ? true : shape == 1 ? false : shape == 2 ? rng() % 3 == 0 : x % 4 == 0;
        if (shape == 4) change = x < w - 300 && (x < 4 || rng() % 2);
        if (change) col = rng();
        row[x] = px(col);
      }
      rows.push_back(row);
    }
  }
  std::vector<FixPixel> all = flat(rows);
  const int h = static_cast<int>(rows.size());
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(testing::Message() << "how " << how);
    Image* out = createNative(w, h, IMG_RGBA8RUN);
    out->compact = how == 2 ? 0 : 1;
    std::vector<std::vector<FixRun>> expected;
    for (const auto& row : rows) {
      if (how == 0) {
        ASSERT_EQ(out->rgba82fstrm(out, w, row.data()), 0);
        expected.push_back(fixRuns(fixPixels(row)));
        continue;
      }
      if (how == 3) {
        std::vector<sbrun> runs = runsOf(row, false);
        if (expected.size() % 2) runs.insert(runs.end() - 1, sbrun{1, 2, 3, 4, 0});
        ASSERT_EQ(out->sbrun2fstrm(out, static_cast<int>(runs.size()), runs.data()), 0);
        expected.push_back(fixRuns(fixPixels(row)));
        continue;
      }
      // Records split at random, with empty ones between.
      std::vector<sbrun> runs;
      for (const sbrun& r : runsOf(row, false)) {
        for (int left = r.count; left > 0;) {
          int n = std::min(left, static_cast<int>(rng() % 3) + 1);
          runs.push_back(sbrun{r.r, r.g, r.b, r.a, static_cast<uint16_t>(n)});
          if (rng() % 5 == 0) runs.push_back(sbrun{uint8_t(rng()), 1, 2, 3, 0});
          left -= n;
        }
      }
      // What is stored: the records merged as the rule says (a run of no pixels between two
      // of one colour keeps them apart), then those of no pixels left out.
      std::vector<sbrun> kept;
      for (const sbrun& r : runs) {
        if (how == 1 && !kept.empty() && colorWord(&kept.back()) == colorWord(&r))
          kept.back().count = static_cast<uint16_t>(kept.back().count + r.count);
        else
          kept.push_back(r);
      }
      std::vector<FixRun> want;
      for (const sbrun& r : kept)
        if (r.count) want.push_back({fix(rgba8{r.r, r.g, r.b, r.a}), r.count});
      expected.push_back(want);
      ASSERT_EQ(out->sbrun2fstrm(out, static_cast<int>(runs.size()), runs.data()), 0);
      if (how == 1) {
        // The caller's list is left merged.
        for (size_t i = 0; i < kept.size(); ++i) {
          ASSERT_EQ(colorWord(&runs[i]), colorWord(&kept[i]));
          ASSERT_EQ(runs[i].count, kept[i].count);
        }
      }
    }
    dropObj(out);
    NativeFile f = readNativeImage(readFile(path("out.tav")));
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.pixels, all);
    for (int y = 0; y < h; ++y) ASSERT_EQ(f.runs[y], expected[y]) << "row " << y;
    readBack("out.tav", rows);
  }
}

TEST_F(CodecTest, MergingTheCallersRunsBeforeWriting) {
  for (int compact : {1, 0}) {
    Image* out = createNative(5, 1, IMG_RGBA8RUN);
    out->compact = static_cast<int16_t>(compact);
    sbrun runs[2] = {{A.r, A.g, A.b, A.a, 2}, {A.r, A.g, A.b, A.a, 3}};
    ASSERT_EQ(out->sbrun2fstrm(out, 2, runs), 0);
    dropObj(out);
    std::string data = readFile(path("out.tav")).substr(1024);
    if (compact) {
      EXPECT_EQ(hexBytes(data), "10 20 30 40 05 00");
      EXPECT_EQ(runs[0].count, 5);   // the caller's list was merged in place
    } else {
      EXPECT_EQ(hexBytes(data), "10 20 30 40 02 00 10 20 30 40 03 00");
      EXPECT_EQ(runs[0].count, 2);
    }
  }
  sbrun list[5] = {{1, 1, 1, 1, 2}, {1, 1, 1, 1, 3}, {2, 2, 2, 2, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 4}};
  int n = 5;
  compactsbrun(list, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list[0].count, 5);
  EXPECT_EQ(list[1].r, 2);
  EXPECT_EQ(list[2].count, 5);
}

// A 2-byte-run image with the map in the file, in both byte orders.
TEST_F(CodecTest, TwoByteRunsAsStored) {
  for (bool swapped : {false, true}) {
    NativeDesc desc;
    desc.width = 5, desc.height = 1, desc.format = fixfmt::RUN2MAP, desc.swapped = swapped;
    desc.cmap = fixFill(6, fixPx(0));
    desc.cmap[5] = fixPx(0x0A0B0C0D);
    desc.pixels = fixFill(5, desc.cmap[5]);
    std::string bytes = makeNativeImage(desc);
    EXPECT_EQ(hexBytes(bytes.substr(3072)), swapped ? "0A 05" : "05 0A");
    writeFile(path("in.tav"), bytes);
    Image* img = openNativeFile("in.tav");
    ASSERT_NE(img, nullptr) << openErr;
    ASSERT_EQ(img->prepReadImage(img, 0), 0);
    rgba8 row[5];
    EXPECT_EQ(img->fstrm2rgba8(img, 5, row), 1);   // runs read
    for (const rgba8& p : row) EXPECT_TRUE(p == px(0x0A0B0C0D));
    dropObj(img);
    img = openNativeFile("in.tav");
    ASSERT_EQ(img->prepReadImage(img, 0), 0);
    tbrun t[5];
    ASSERT_EQ(img->fstrm2tbrun(img, 5, t), 1);
    EXPECT_EQ(t[0].count, 5);
    EXPECT_EQ(t[0].index, 5);
    dropObj(img);
  }
}

TEST_F(CodecTest, TwoByteRunsOfOneColourMergeWhenCompactIsSet) {
  NativeDesc desc;
  desc.width = 127, desc.height = 1, desc.format = fixfmt::RUN2MAP;
  desc.cmap = {fixPx(0x11111111), fixPx(0x22222222), fixPx(0x11111111)};
  desc.mapRuns = {{{100, 0}, {27, 2}}};
  for (int compact : {1, 0}) {
    Image* img = openNative(desc);
    ASSERT_NE(img, nullptr) << openErr;
    ASSERT_EQ(img->prepReadImage(img, 0), 0);
    img->compact = static_cast<int16_t>(compact);
    sbrun runs[127];
    int n = img->fstrm2sbrun(img, 127, runs);
    if (compact) {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(runs[0].count, 127);
    } else {
      ASSERT_EQ(n, 2);
      EXPECT_EQ(runs[1].count, 27);
    }
    dropObj(img);
  }
}

// tbrun records written to both 2-byte-run formats, in the file's byte order.
TEST_F(CodecTest, TbrunWritesAndReadsBack) {
  for (bool swapped : {false, true}) {
    Image* out = takeObj(newImage(IMAGE_KIND_TAV));
    out->xRes = 130, out->yRes = 1;
    ASSERT_EQ(out->creatImage(out, path("out.tav").c_str(), 0, IMG_INDEXRUNMAP), 0);
    out->swapped = swapped;
    tavImage(out)->cmap[7] = px(0x01020304);
    tavImage(out)->cmap[300] = px(0x05060708);
    ASSERT_EQ(out->prepWriteImage(out, 0), 0);
    tbrun runs[2] = {{127, 7}, {3, 300}};
    ASSERT_EQ(out->tbrun2fstrm(out, 2, runs), 0);
    dropObj(out);
    std::string bytes = readFile(path("out.tav"));
    ASSERT_EQ(bytes.size(), 3072u + 4);
    EXPECT_EQ(hexBytes(bytes.substr(3072)), swapped ? "FE 07 07 2C" : "07 FE 2C 07");
    NativeFile f = readNativeImage(bytes);
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.swapped, swapped);
    EXPECT_EQ(f.mapRuns[0], (std::vector<FixMapRun>{{127, 7}, {3, 300}}));
    EXPECT_EQ(f.pixels[129], fixPx(0x05060708));

    Image* in = openNativeFile("out.tav");
    ASSERT_NE(in, nullptr) << openErr;
    ASSERT_EQ(in->prepReadImage(in, 0), 0);
    tbrun back[130];
    ASSERT_EQ(in->fstrm2tbrun(in, 130, back), 2);
    EXPECT_EQ(back[1].count, 3);
    EXPECT_EQ(back[1].index, 300);
    dropObj(in);
  }
}

TEST_F(CodecTest, ColorMapImageDeliversOneEntryPerScanline) {
  writeFile(path("m.tav"), makeColorMapFile({fixPx(0x01010101), fixPx(0x02020202), fixPx(0x03030303)}));
  Image* img = openNativeFile("m.tav");
  ASSERT_NE(img, nullptr) << openErr;
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  EXPECT_EQ(img->xRes, 1);
  EXPECT_EQ(img->yRes, 3);
  for (uint32_t e : {0x01010101u, 0x02020202u, 0x03030303u}) {
    rgba8 row[4];
    ASSERT_EQ(img->fstrm2rgba8(img, 4, row), 1);
    for (const rgba8& p : row) EXPECT_TRUE(p == px(e));
  }
  rgba8 row[4];
  capture();
  EXPECT_EQ(img->fstrm2rgba8(img, 4, row), -1);   // no fourth entry
  EXPECT_EQ(messages(), "TAVfstrm2rgba8: Error colormap row 3 beyond 3 entries\n");
  dropObj(img);
}

TEST_F(CodecTest, ColorMapRowsWrittenThroughTheCodecs) {
  for (bool swapped : {false, true}) {
    Image* out = takeObj(newImage(IMAGE_KIND_TAV));
    out->xRes = 2, out->yRes = 1;
    ASSERT_EQ(out->creatImage(out, path("out.tav").c_str(), 0, IMG_COLORMAP), 0);
    out->swapped = swapped;
    ASSERT_EQ(out->prepWriteImage(out, 0), 0);
    rgba8 row[2] = {px(0x01020304), px(0x05060708)};
    ASSERT_EQ(out->rgba82fstrm(out, 2, row), 0);
    sbrun runs[1] = {{9, 8, 7, 6, 1}};
    ASSERT_EQ(out->sbrun2fstrm(out, 1, runs), 0);
    dropObj(out);
    std::string bytes = readFile(path("out.tav"));
    ASSERT_EQ(bytes.size(), 3072u + 12);
    EXPECT_EQ(hexBytes(bytes.substr(3072)), swapped ? "04 03 02 01 08 07 06 05 06 07 08 09"
                                                    : "01 02 03 04 05 06 07 08 09 08 07 06");
    EXPECT_EQ(readNativeImage(bytes).cmaplen, 1);
  }
}

TEST_F(CodecTest, UnsupportedFormatsAreNamed) {
  NativeDesc desc;
  desc.width = 2, desc.height = 1, desc.format = fixfmt::RUN2MAP;
  desc.cmap = {fixPx(0)};
  desc.pixels = fixFill(2, fixPx(0));
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  rgba8 row[2] = {};
  sbrun runs[1] = {{0, 0, 0, 0, 2}};
  capture();
  EXPECT_EQ(img->rgba82fstrm(img, 2, row), 1);
  EXPECT_EQ(img->sbrun2fstrm(img, 1, runs), 1);
  dropObj(img);

  Image* rgb = createNative(2, 1, IMG_RGBA8PIX);
  tbrun t[1] = {{2, 0}};
  EXPECT_EQ(rgb->tbrun2fstrm(rgb, 1, t), -1);
  EXPECT_EQ(rgb->fstrm2tbrun(rgb, 2, t), -1);
  dropObj(rgb);

  Image* mip = createNative(2, 1, IMG_MIPMAP);
  EXPECT_EQ(mip->sbrun2fstrm(mip, 1, runs), 1);
  dropObj(mip);

  Image* none = createNative(2, 1, IMG_INDEXPIX);   // no native form: no stream
  EXPECT_EQ(none->stream, nullptr);
  EXPECT_EQ(none->rgba82fstrm(none, 2, row), 1);
  EXPECT_EQ(none->fstrm2rgba8(none, 2, row), -1);
  dropObj(none);
  EXPECT_EQ(messages(),
            "TAVrgba82fstrm: Unsupported image format 'TAVIMG_2RUNMAP'\n"
            "TAVsbrun2fstrm: Unsupported image format 'TAVIMG_2RUNMAP'\n"
            "TAVtbrun2fstrm: Unsupported image format 'TAVIMG_RGBA8PIX'\n"
            "TAVfstrm2tbrun: Unsupported image format 'TAVIMG_RGBA8PIX'\n"
            "TAVsbrun2fstrm: Unsupported image format 'TAVIMG_MIPMAP'\n"
            "TAVrgba82fstrm: Unsupported image format 'TAVIMG_UNDEFINED'\n"
            "TAVfstrm2rgba8: Unsupported image format 'TAVIMG_UNDEFINED'\n");
  EXPECT_EQ(readNativeImage(readFile(path("out.tav"))).format, -1);
}

// Which write method each format that can be created takes: pixels, runs of colour, runs of map
// entries. A write the format cannot hold is refused before anything reaches the file.
TEST_F(CodecTest, EachCreatedFormatTakesItsWrites) {
  struct Case {
    int format;
    bool pixels, runs, mapRuns;
    size_t fileSize;   // the data start and the items of the writes taken
  };
  const Case cases[] = {{IMG_RGBA8PIX, true, true, false, 1024 + 2 * 4},
                        {IMG_RGBA8RUN, true, true, false, 1024 + 2 * 6},
                        {IMG_INDEXRUN, false, false, true, 1024 + 2},
                        {IMG_INDEXRUNMAP, false, false, true, 3072 + 2},
                        {IMG_COLORMAP, true, true, false, 3072 + 2 * 4},
                        {IMG_MIPMAP, true, false, false, 1156 + 4},
                        {IMG_1DBYTE, false, false, false, 1024},
                        {IMG_1DRGBA8, true, false, false, 1024 + 4},
                        {IMG_TXTRONLY, true, false, false, 1156 + 4}};
  for (const Case& c : cases) {
    Image* out = createNative(1, 3, c.format);
    rgba8 pixel[1] = {px(0x01020304)};
    sbrun runs[1] = {{1, 2, 3, 4, 1}};
    tbrun mapRuns[1] = {{1, 7}};
    capture();
    EXPECT_EQ(out->rgba82fstrm(out, 1, pixel) == 0, c.pixels) << c.format;
    EXPECT_EQ(out->sbrun2fstrm(out, 1, runs) == 0, c.runs) << c.format;
    EXPECT_EQ(out->tbrun2fstrm(out, 1, mapRuns) == 0, c.mapRuns) << c.format;
    messages();
    dropObj(out);
    EXPECT_EQ(readFile(path("out.tav")).size(), c.fileSize) << c.format;
  }
}

// Damaged scanlines: each read method refuses what would overrun the caller's buffer or
// give a wrong scanline, with its message and -1; nothing is written past the count.
TEST_F(CodecTest, DamagedScanlinesAreRefused) {
  struct Case {
    const char* what;
    int format;
    std::vector<std::vector<FixRun>> runs;
    std::vector<std::vector<FixMapRun>> mapRuns;
    std::string tail;
    const char* message;   // %s is the method's name
  };
  const Case cases[] = {
      {"run past the end", fixfmt::RUN6, {{{fixPx(1), 3}, {fixPx(2), 3}}}, {}, "",
       "%s: Error run of 3 pixels past the scanline end (1 left)\n"},
      {"run of 0", fixfmt::RUN6, {{{fixPx(1), 0}}}, {}, "", "%s: Error run of length 0\n"},
      {"truncated", fixfmt::RUN6, {{{fixPx(1), 2}}}, {}, "", "%s: Error in file read\n"},
      {"partial item", fixfmt::RUN6, {{{fixPx(1), 2}}}, {}, "xyz",
       "fileFill: extra bytes at EOF\n%s: Error in file read\n"},
      {"map run past the end", fixfmt::RUN2MAP, {}, {{{2, 0}, {9, 0}}}, "",
       "%s: Error run of 9 pixels past the scanline end (2 left)\n"},
      {"map run of 0", fixfmt::RUN2MAP, {}, {{{0, 0}}}, "", "%s: Error run of length 0\n"},
  };
  for (const Case& c : cases) {
    for (const char* method : {"TAVfstrm2rgba8", "TAVfstrm2sbrun", "TAVfstrm2tbrun"}) {
      std::string m = method;
      if (m == "TAVfstrm2tbrun" && c.format != fixfmt::RUN2MAP) continue;
      SCOPED_TRACE(testing::Message() << c.what << " " << m);
      NativeDesc desc;
      desc.width = 4, desc.height = 1, desc.format = c.format;
      desc.runs = c.runs, desc.mapRuns = c.mapRuns, desc.tail = c.tail;
      Image* img = openNative(desc);
      ASSERT_NE(img, nullptr) << openErr;
      ASSERT_EQ(img->prepReadImage(img, 0), 0);
      // A guard after the 4 items the call may fill.
      rgba8 pixels[5];
      sbrun runs[5];
      tbrun tb[5];
      pixels[4] = px(0xDEADBEEF);
      runs[4] = sbrun{0xDE, 0xAD, 0xBE, 0xEF, 0xBEEF};
      tb[4] = tbrun{0x55, 0x5555};
      capture();
      int rc = m == "TAVfstrm2rgba8" ? img->fstrm2rgba8(img, 4, pixels)
               : m == "TAVfstrm2sbrun" ? img->fstrm2sbrun(img, 4, runs)
                                       : img->fstrm2tbrun(img, 4, tb);
      std::string expect = c.message;
      expect.replace(expect.find("%s"), 2, m);
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(messages(), expect);
      EXPECT_TRUE(pixels[4] == px(0xDEADBEEF));
      EXPECT_EQ(runs[4].count, 0xBEEF);
      EXPECT_EQ(tb[4].index, 0x5555);
      dropObj(img);
    }
  }
}

TEST_F(CodecTest, MapEntriesBeyondTheMapAreRefused) {
  writeFile(path("map.tav"), makeColorMapFile(fixFill(4, fixPx(0x01020304))));
  NativeDesc desc;
  desc.width = 4, desc.height = 1, desc.format = fixfmt::RUN2;
  desc.cmapname = path("map.tav");
  desc.mapRuns = {{{4, 10}}};
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  EXPECT_EQ(tavImage(img)->cmapCount, 4);
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  rgba8 row[4];
  capture();
  EXPECT_EQ(img->fstrm2rgba8(img, 4, row), -1);
  EXPECT_EQ(messages(), "TAVfstrm2rgba8: Error colormap entry 10 beyond 4 entries\n");
  dropObj(img);
}

TEST_F(CodecTest, BadCountsAndRecordsAreRefused) {
  Image* out = createNative(4, 1, IMG_RGBA8RUN);
  rgba8 row[4] = {};
  sbrun runs[1] = {};
  capture();
  EXPECT_EQ(out->rgba82fstrm(out, 0, row), 1);
  EXPECT_EQ(out->rgba82fstrm(out, -3, row), 1);
  EXPECT_EQ(out->sbrun2fstrm(out, 0, runs), 1);
  EXPECT_EQ(out->fstrm2rgba8(out, 0, row), -1);
  EXPECT_EQ(out->fstrm2sbrun(out, -1, runs), -1);
  EXPECT_EQ(messages(),
            "TAVrgba82fstrm: Error bad pixel count (0)\n"
            "TAVrgba82fstrm: Error bad pixel count (-3)\n"
            "TAVsbrun2fstrm: Error bad record count (0)\n"
            "TAVfstrm2rgba8: Error bad pixel count (0)\n"
            "TAVfstrm2sbrun: Error bad pixel count (-1)\n");
  // A run of no pixels is left out rather than stored as damage.
  sbrun withEmpty[3] = {{1, 1, 1, 1, 2}, {2, 2, 2, 2, 0}, {3, 3, 3, 3, 2}};
  EXPECT_EQ(out->sbrun2fstrm(out, 3, withEmpty), 0);
  dropObj(out);
  EXPECT_EQ(readNativeImage(readFile(path("out.tav"))).runs[0].size(), 2u);

  Image* map = createNative(4, 1, IMG_INDEXRUN);
  tbrun bad[3] = {{2, 1}, {128, 1}, {1, 512}};
  capture();
  EXPECT_EQ(map->tbrun2fstrm(map, 0, bad), -1);
  EXPECT_EQ(map->tbrun2fstrm(map, 2, bad), -1);
  EXPECT_EQ(map->tbrun2fstrm(map, 1, bad + 2), -1);
  EXPECT_EQ(messages(),
            "TAVtbrun2fstrm: Error bad record count (0)\n"
            "TAVtbrun2fstrm: Error bad run (128 1)\n"
            "TAVtbrun2fstrm: Error bad run (1 512)\n");
  dropObj(map);
}

}  // namespace
