// The native kind: opening, creating, colour maps in the file and in a file of their own,
// levels and mip tables, and the header completed when a written image is released.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "ImageTest.h"

namespace {

using NativeTest = ImageTest;

NativeDesc rgbaDesc(int w, int h) {
  NativeDesc s;
  s.width = w, s.height = h;
  // The width is widened before the multiplication, so the pixel count is worked out in size_t and
  // not in int.
  s.pixels = fixFill(static_cast<size_t>(w) * h, fixPx(0x0A0B0C0D));
  return s;
}

TEST_F(NativeTest, ColorMapFileOfTenEntries) {
  std::string bytes = makeColorMapFile(fixFill(10, fixPx(0x01020304)));
  // The 1024-byte header is followed by ten entries of four bytes, 40 in all.
  ASSERT_EQ(bytes.size(), 1024u + 40);
  writeFile(path("m.tav"), bytes);
  Image* img = openNativeFile("m.tav");
  ASSERT_NE(img, nullptr) << openErr;
  EXPECT_EQ(tavImage(img)->cmapCount, 10);
  EXPECT_EQ(img->format, IMG_COLORMAP);
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  // A map is read as an image one pixel wide with one entry per scanline, so its ten entries give
  // a height of 10.
  EXPECT_EQ(img->xRes, 1);
  EXPECT_EQ(img->yRes, 10);
  dropObj(img);
}

TEST_F(NativeTest, ExternalColorMapIsTakenOver) {
  for (bool swapped : {false, true}) {
    // Just the map file changes its byte order; the image that names it stays in the plain one.
    writeFile(path("map.tav"), makeColorMapFile({fixPx(0x01020304), fixPx(0x05060708)}, swapped));
    NativeDesc desc;
    desc.width = 3, desc.height = 1, desc.format = fixfmt::RUN2;
    desc.cmapname = path("map.tav");
    // One scanline of two runs, written as length and map entry: two pixels of entry 1, then one
    // of entry 0, which fills the width of 3.
    desc.mapRuns = {{{2, 1}, {1, 0}}};
    Image* img = openNative(desc);
    ASSERT_NE(img, nullptr) << openErr;
    EXPECT_EQ(openErr, "");
    // The flag belongs to the image's own file. Opening a swapped map must not leave its order
    // behind, or the image's runs would be read the wrong way round.
    EXPECT_EQ(img->swapped, 0);
    EXPECT_EQ(tavImage(img)->cmapCount, 2);
    EXPECT_EQ(img->format, IMG_INDEXRUN);
    ASSERT_EQ(img->prepReadImage(img, 0), 0);
    rgba8 row[3];
    // The result counts the runs read, 2, although three pixels are filled in. The colours looked
    // up are the same for both orders of the map file.
    ASSERT_EQ(img->fstrm2rgba8(img, 3, row), 2);
    EXPECT_TRUE(row[0] == px(0x05060708) && row[1] == px(0x05060708) && row[2] == px(0x01020304));
    dropObj(img);
  }
}

TEST_F(NativeTest, ExternalColorMapFailures) {
  writeNativeImage(path("rgba.tav"), rgbaDesc(2, 2));
  NativeDesc selfRef;
  // A 2-byte-run file that names itself as its colour map. Following the name would open the same
  // file again without end.
  selfRef.width = 1, selfRef.height = 1, selfRef.format = fixfmt::RUN2;
  selfRef.cmapname = path("self.tav");
  writeNativeImage(path("self.tav"), selfRef);
  struct Case {
    std::string cmapname;
    std::string message;
  };
  // The messages show how far each case gets. The pixel file opens and fails just the check of its
  // format, so it gives one message. A map file that can't be opened first reports its own error,
  // and then the image adds that its colour map could not be opened.
  const Case cases[] = {
      {"", "TAVgetCMap: no colormap for file\n"},
      {path("rgba.tav"), "TAVgetCMap: error in colormap format 'TAVIMG_RGBA8PIX'\n"},
      {path("none.tav"), "TAVopenImage: Error opening '" + path("none.tav") +
                             "'\nTAVopenImage: No such file or directory\nTAVgetCMap: error opening colormap\n"},
      // A colour-map file that asks for a colour-map file of its own is not followed.
      {path("self.tav"), "TAVgetCMap: error in colormap format 'TAVIMG_2RUN'\n"
                         "TAVgetCMap: error opening colormap\n"},
  };
  for (const Case& c : cases) {
    NativeDesc desc;
    desc.width = 1, desc.height = 1, desc.format = fixfmt::RUN2;
    desc.cmapname = c.cmapname;
    desc.mapRuns = {{{1, 0}}};
    EXPECT_EQ(openNative(desc), nullptr) << c.cmapname;
    EXPECT_EQ(openErr, c.message);
  }
}

TEST_F(NativeTest, ColourMapsCutShortOfTheirLength) {
  // A colour-map file holds the length its header gives (none given: what is there); an image
  // with its map holds all 512 entries, since its scanlines follow them. Cut shorter, the map
  // does not read, in the file and as the colour-map file of a 2-byte-run image alike.
  auto colourMap = [](int entries, int32_t cmaplen, int keep, bool swapped = false) {
    NativeDesc d;
    d.format = fixfmt::COLORMAP;
    d.cmap = fixPattern(entries, 1);
    d.cmaplen = cmaplen;
    d.swapped = swapped;
    return makeNativeImage(d).substr(0, 1024 + size_t(keep));
  };
  // An image with its map inside. One colour is given, yet 512 entries are expected from the file,
  // because the map has a fixed size of 512 * 4 = 2048 bytes before the scanlines.
  NativeDesc withMap;
  withMap.width = 2, withMap.height = 1, withMap.format = fixfmt::RUN2MAP;
  withMap.cmap = {fixPx(0x11111111)};
  withMap.pixels = fixFill(2, withMap.cmap[0]);
  const std::string mapImage = makeNativeImage(withMap);
  struct Case {
    const char* what;
    std::string bytes;
    int entries;   // read, or -1 when the map fails
  };
  // Ten entries need 40 bytes: 41 leaves one unused, while 36 and 38 are too few for a stated
  // length of 10. With no length stated, 36 bytes give 36 / 4 = 9 entries. A length of 600 is held
  // to 512 entries, or 2048 bytes, so 2044 is one entry short. The map image cut at 3000 has 1976
  // of its 2048 map bytes.
  const Case cases[] = {
      {"whole", colourMap(10, 10, 40), 10},
      {"and a spare byte", colourMap(10, 10, 41), 10},
      {"an entry short", colourMap(10, 10, 36), -1},
      {"two bytes short", colourMap(10, 10, 38), -1},
      {"swapped, an entry short", colourMap(10, 10, 36, true), -1},
      {"no length given", colourMap(10, 0, 36), 9},
      {"longer than a map", colourMap(512, 600, 2048), 512},
      {"longer than a map, cut", colourMap(512, 600, 2044), -1},
      {"map image whole", mapImage, 512},
      {"map image cut in its map", mapImage.substr(0, 3000), -1},
  };
  for (const Case& c : cases) {
    // Adds the name of the case to a failure, since the checks in this loop are shared by all
    // cases.
    SCOPED_TRACE(c.what);
    writeFile(path("m.tav"), c.bytes);
    Image* img = openNativeFile("m.tav");
    if (c.entries < 0) {
      EXPECT_EQ(img, nullptr);
      EXPECT_EQ(openErr, "TAVgetCMap: Error reading colormap\n");
    } else {
      ASSERT_NE(img, nullptr) << openErr;
      EXPECT_EQ(tavImage(img)->cmapCount, c.entries);
      dropObj(img);
    }
    if (c.bytes.size() < 1024 + 40 || c.entries == 512) continue;
    // The same file as the colour map of a 2-byte-run image.
    NativeDesc runs;
    runs.width = 1, runs.height = 1, runs.format = fixfmt::RUN2;
    runs.cmapname = path("m.tav");
    runs.mapRuns = {{{1, 0}}};
    img = openNative(runs);
    if (c.entries < 0) {
      EXPECT_EQ(img, nullptr);
      // The first message comes from reading the map file, the second from the image that wanted
      // it, so the failure can be followed from the map to its user.
      EXPECT_EQ(openErr, "TAVgetCMap: Error reading colormap\nTAVgetCMap: error opening colormap\n");
    } else {
      ASSERT_NE(img, nullptr) << openErr;
      EXPECT_EQ(tavImage(img)->cmapCount, c.entries);
      dropObj(img);
    }
  }
}

TEST_F(NativeTest, InputsThatAreNoRegularFiles) {
  // Images are read with seeks: a directory is refused by name, as an image, a PIX file and a
  // colour-map file.
  const std::string sub = path("sub");
  // A directory can be opened for reading like a file on POSIX systems, so a successful open is
  // not enough to tell the two apart. The refusal needs a check of its own, and each way of
  // opening gets one.
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  const std::string says = "'" + sub + "' is a directory, not a regular file\n";
  EXPECT_EQ(openNativeFile("sub"), nullptr);
  EXPECT_EQ(openErr, "TAVopenImage: " + says);
  NativeDesc runs;
  runs.width = 1, runs.height = 1, runs.format = fixfmt::RUN2;
  runs.cmapname = sub;
  runs.mapRuns = {{{1, 0}}};
  // The image itself is well formed. Its open fails because the map it names is the directory, and
  // the error is passed up with a second message.
  EXPECT_EQ(openNative(runs), nullptr);
  EXPECT_EQ(openErr, "TAVopenImage: " + says + "TAVgetCMap: error opening colormap\n");
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  capture();
  // The test's own directory becomes the place to search, where sub exists. The variable is
  // removed again right after the call, so other tests don't inherit it.
  setenv("KORV_TEST_IMGPATH", dir.path().c_str(), 1);
  EXPECT_EQ(img->pathOpen(img, "KORV_TEST_IMGPATH", "sub", 0), 1);
  unsetenv("KORV_TEST_IMGPATH");
  dropObj(img);
  img = takeObj(newImage(IMAGE_KIND_PIX));
  EXPECT_EQ(img->openImage(img, sub.c_str(), 0), 1);
  dropObj(img);
  // One capture gathers the messages of both images. The path search names the file as the caller
  // gave it, sub, while the PIX kind was given the full path and prints that.
  EXPECT_EQ(messages(), "TAVpathOpen: 'sub' is a directory, not a regular file\nPIXopenImage: " + says);
}

TEST_F(NativeTest, OpenFailures) {
  NativeDesc five = rgbaDesc(1, 1);
  // Code 5 has no entry in the native format table, so the header passes its checks and the format
  // is refused after them.
  five.format = 5;
  EXPECT_EQ(openNative(five), nullptr);
  EXPECT_EQ(openErr, "TAVopenImage: Unsupported image format 'UNKNOWN TYPE'\n");

  NativeDesc noMap;
  noMap.width = 1, noMap.height = 1, noMap.format = fixfmt::RUN2MAP;
  // Cut right behind the header, so nothing of the map that this format must have is left.
  writeFile(path("nomap.tav"), makeNativeImage(noMap).substr(0, 1024));
  EXPECT_EQ(openNativeFile("nomap.tav"), nullptr);
  EXPECT_EQ(openErr, "TAVgetCMap: Error reading colormap\n");

  NativeDesc noTable = rgbaDesc(1, 1);
  noTable.format = fixfmt::MIPMAP;
  // Leaves 76 bytes after the header. The level data of a mip map starts at byte 1156, so the
  // table takes 132 bytes and this file ends inside it.
  writeFile(path("notable.tav"), makeNativeImage(noTable).substr(0, 1100));
  EXPECT_EQ(openNativeFile("notable.tav"), nullptr);
  EXPECT_EQ(openErr, "TAVgetMipTable: Error reading miptable\n");

  capture();
  // The three functions are called by name, as a null image has no methods. Each reports the name
  // it was given and returns 1.
  EXPECT_EQ(TAVopenImage(nullptr, "n", 0), 1);
  EXPECT_EQ(TAVpathOpen(nullptr, "P", "n", 0), 1);
  EXPECT_EQ(creatTAVImage(nullptr, "n", 0, 1), 1);
  // One image goes through a failed open and then a failed create. It stays valid after each and
  // is still released in the usual way.
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  EXPECT_EQ(img->openImage(img, path("absent").c_str(), 0), 1);
  EXPECT_EQ(img->creatImage(img, path("no/dir").c_str(), 0, 1), 1);
  dropObj(img);
  EXPECT_EQ(messages(), "TAVopenImage: NULL image 'n'\n"
                        "TAVpathOpen: NULL image 'n'\n"
                        "creatTAVImage: NULL image 'n'\n"
                        "TAVopenImage: Error opening '" + path("absent") + "'\n" +
                        "TAVopenImage: No such file or directory\n"
                        "creatTAVImage: Error opening '" + path("no/dir") + "'\n" +
                        "creatTAVImage: No such file or directory\n");
}

TEST_F(NativeTest, PathOpenRetriesInTheSettingsDirectory) {
  writeNativeImage(path("p.tav"), rgbaDesc(2, 1));
  setenv("KORV_TEST_IMGPATH", dir.path().c_str(), 1);
  Image* img = takeObj(newImage(IMAGE_KIND_TAV));
  // The bare name is looked up in the directory that the variable holds. The image keeps the name
  // as it was given, without the directory it was found in.
  EXPECT_EQ(img->pathOpen(img, "KORV_TEST_IMGPATH", "p.tav", 0), 0);
  EXPECT_STREQ(img->fileName, "p.tav");
  dropObj(img);
  img = takeObj(newImage(IMAGE_KIND_TAV));
  capture();
  EXPECT_EQ(img->pathOpen(img, "KORV_TEST_IMGPATH", "q.tav", 0), 1);
  // Both places may have been tried, but one failure is reported, with the short name.
  EXPECT_EQ(messages(), "TAVpathOpen: Error opening 'q.tav'\nTAVpathOpen: No such file or directory\n");
  dropObj(img);
  unsetenv("KORV_TEST_IMGPATH");
}

TEST_F(NativeTest, LevelsOfReading) {
  Image* img = openNative(rgbaDesc(3, 2));
  ASSERT_NE(img, nullptr);
  capture();
  // An image of plain pixels has level 0 only. Level 1 needs a mip table and level -1 needs a
  // colour map, and this image has neither.
  EXPECT_EQ(img->prepReadImage(img, 1), 1);
  EXPECT_EQ(img->prepReadImage(img, -1), 1);
  EXPECT_EQ(messages(), "TAVprepReadImage: Illegal level selection (1)\n"
                        "TAVprepReadImage: Illegal level selection (-1)\n");
  dropObj(img);

  // Level -1 of a colour-index image reads its map, one entry per scanline.
  NativeDesc desc;
  // The format keeps its map in the file, which is what makes level -1 readable. The offsets and
  // the label are set to show that they still reach the image record when the map is read.
  desc.width = 2, desc.height = 1, desc.format = fixfmt::RUN2MAP;
  desc.label = "indexed";
  desc.xoffset = 4, desc.yoffset = -5;
  desc.cmap = {fixPx(0x11111111), fixPx(0x22222222)};
  desc.pixels = fixFill(2, desc.cmap[1]);
  img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  ASSERT_EQ(img->prepReadImage(img, -1), 0);
  EXPECT_EQ(img->xRes, 1);
  // Two colours were given, but the map in such a file always has 512 entries, and each becomes a
  // scanline.
  EXPECT_EQ(img->yRes, 512);
  EXPECT_EQ(img->xOffset, 4);
  EXPECT_EQ(img->yOffset, -5);
  EXPECT_STREQ(img->title, "indexed");
  // Choosing the map changes the format in the header in memory, so the reads that follow treat
  // the data as map entries and not as runs.
  EXPECT_EQ(tavImage(img)->header->format, TAVIMG_COLORMAP);
  // The map starts right after the header. The position is checked before the first read, since
  // reading moves it.
  EXPECT_EQ(lseek(img->fd, 0, SEEK_CUR), 1024);
  rgba8 e[1];
  ASSERT_EQ(img->fstrm2rgba8(img, 1, e), 1);
  EXPECT_TRUE(e[0] == px(0x11111111));
  ASSERT_EQ(img->fstrm2rgba8(img, 1, e), 1);
  EXPECT_TRUE(e[0] == px(0x22222222));
  dropObj(img);
}

TEST_F(NativeTest, MipLevelsAreReadFromTheTable) {
  NativeDesc desc;
  desc.width = 4, desc.height = 4, desc.format = fixfmt::MIPMAP;
  // The offsets count from the start of the level data: level 0 takes 4 * 4 * 4 = 64 bytes, level
  // 1 adds 2 * 2 * 4 = 16 to reach 80, and level 2 is one pixel. The pixel list holds 16 + 4 + 1
  // entries in that order.
  desc.mipLevels = {{4, 4, 0}, {2, 2, 64}, {1, 1, 80}};
  desc.pixels = fixFill(16, fixPx(0x01010101));
  for (uint32_t c : {0x02020202u, 0x02020202u, 0x02020202u, 0x02020202u, 0x03030303u})
    desc.pixels.push_back(fixPx(c));
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  // Going from the smallest level back to the largest shows that each call seeks by the table and
  // not onward from where the last one stopped.
  for (int level : {2, 1, 0}) {
    ASSERT_EQ(img->prepReadImage(img, level), 0);
    EXPECT_EQ(img->xRes, 4 >> level);
    // 1156 is the 1024-byte header plus the 132 bytes of the table. Level 1, for example, starts
    // at 1156 + 64 = 1220.
    EXPECT_EQ(lseek(img->fd, 0, SEEK_CUR), 1156 + desc.mipLevels[level].offset);
  }
  capture();
  EXPECT_EQ(img->prepReadImage(img, 3), 1);
  EXPECT_EQ(messages(), "TAVprepReadImage: Illegal level selection (3)\n");
  dropObj(img);

  // Levels beyond the table's room are refused whatever the file claims.
  desc.mipNLevels = 40;
  img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  capture();
  // The file claims 40 levels, so 15 would pass a check against that number alone. The check must
  // also know how many entries the table in memory has, or it would read beyond them.
  EXPECT_EQ(img->prepReadImage(img, 15), 1);
  EXPECT_EQ(messages(), "TAVprepReadImage: Illegal level selection (15)\n");
  dropObj(img);

  // A table without levels gives an empty level 0.
  desc.mipNLevels = 0;
  img = openNative(desc);
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  EXPECT_EQ(img->xRes, 0);
  EXPECT_EQ(lseek(img->fd, 0, SEEK_CUR), 1156);
  dropObj(img);
}

TEST_F(NativeTest, MipLevelsArePreparedForWriting) {
  // Creating the image prepares level 0 as well: the table already has one level of 64 * 32 * 4 =
  // 8192 bytes at offset 0.
  Image* out = createNative(64, 32, IMG_MIPMAP);
  MipTable* mt = out->mipTable;
  EXPECT_EQ(mt->nLevels, 1);
  EXPECT_EQ(mt->levels[0].xRes, 64);
  EXPECT_EQ(mt->levels[0].yRes, 32);
  EXPECT_EQ(mt->levels[0].offset, 0);
  EXPECT_EQ(mt->total, 8192);
  std::vector<rgba8> row(64, px(0x01010101));
  for (int y = 0; y < 32; ++y) ASSERT_EQ(out->rgba82fstrm(out, 64, row.data()), 0);
  // Writes out the rows of level 0 before the next prepare call moves the position to level 1.
  flushImage(out);
  // The size of the next level is taken from the image record, so it has to be set before the
  // prepare call.
  out->xRes = 32, out->yRes = 16;
  ASSERT_EQ(out->prepWriteImage(out, 1), 0);
  EXPECT_EQ(mt->nLevels, 2);
  // Level 1 starts where level 0 ends and adds 32 * 16 * 4 = 2048 bytes, for a total of 10240. In
  // the file that is 1156 + 8192 = 9348.
  EXPECT_EQ(mt->levels[1].offset, 8192);
  EXPECT_EQ(mt->total, 10240);
  EXPECT_EQ(lseek(out->fd, 0, SEEK_CUR), 9348);
  std::fill(row.begin(), row.end(), px(0x02020202));
  for (int y = 0; y < 16; ++y) ASSERT_EQ(out->rgba82fstrm(out, 32, row.data()), 0);
  capture();
  // The refused level leaves the image usable: the table read back below still holds the two good
  // levels.
  EXPECT_EQ(out->prepWriteImage(out, -1), 1);
  EXPECT_EQ(messages(), "TAVprepWriteImage: Illegal level selection (-1)\n");
  out->xRes = 64, out->yRes = 32;   // the header keeps level 0's size
  dropObj(out);

  NativeFile f = readNativeImage(readFile(path("out.tav")));
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.width, 64);
  EXPECT_EQ(f.height, 32);
  EXPECT_EQ(f.nLevels, 2);
  EXPECT_EQ(f.mipTotal, 10240);
  EXPECT_EQ(f.mipSize, 0);
  ASSERT_EQ(f.mipLevels.size(), 2u);
  EXPECT_EQ(f.mipLevels[1], (FixMipLevel{32, 16, 8192}));
  ASSERT_EQ(f.pixels.size(), 64u * 32 + 32 * 16);
  // These two pixels lie on either side of the border between the levels: 64 * 32 = 2048 pixels
  // belong to level 0, so number 2047 is its last and 2048 is the first of level 1.
  EXPECT_EQ(f.pixels[2048 - 1], fixPx(0x01010101));
  EXPECT_EQ(f.pixels[2048], fixPx(0x02020202));
}

// The table's byte counts are 32-bit numbers: a level too large for them wraps.
TEST_F(NativeTest, MipTableByteCountsWrapIn32Bits) {
  Image* big = createNative(32767, 32767, IMG_MIPMAP);
  // 32767 * 32767 * 4 is 4294705156, which fits 32 bits without a sign and reads as -262140 with
  // one. The expected value is worked out in unsigned numbers because an overflow of int is
  // undefined in C++.
  EXPECT_EQ(big->mipTable->total, static_cast<int32_t>(32767u * 32767u * 4u));
  dropObj(big);

  Image* out = createNative(32767, 16384, IMG_MIPMAP, "sum.tav");
  MipTable* mt = out->mipTable;
  // 32767 * 16384 * 4 falls 65536 short of 2147483648, so level 0 alone still fits. Level 1 adds
  // 536870912 bytes: its offset is still positive, but the total wraps to -1610678272. No pixels
  // are written, so the test needs no large file.
  EXPECT_EQ(mt->total, 2147418112);
  out->xRes = 16384, out->yRes = 8192;
  ASSERT_EQ(out->prepWriteImage(out, 1), 0);
  EXPECT_EQ(mt->levels[1].offset, 2147418112);
  EXPECT_EQ(mt->total, static_cast<int32_t>(2147418112u + 536870912u));
  dropObj(out);
}

// Level rows go to and come from where the table places them, whatever the stream's position;
// reading back first writes out what the stream holds. Rows the table does not hold are refused.
TEST_F(NativeTest, MipRowsMoveWhereTheTablePlacesThem) {
  Image* out = createNative(4, 4, IMG_MIPMAP);
  // Row y is filled with the byte y + 1, so a row read back tells where it came from: rows 2 and 3
  // show 3 and 4.
  for (uint32_t y = 0; y < 4; ++y) {
    std::vector<rgba8> row(4, px(0x01010101 * (y + 1)));
    ASSERT_EQ(out->rgba82fstrm(out, 4, row.data()), 0);
  }
  // Room for two rows of four pixels, the most that is read at once here.
  rgba8 back[8];
  ASSERT_EQ(TAVreadMipRows(out, 0, 2, 2, back), MIP_ROWS_OK);
  EXPECT_EQ(colorWord(&back[0]), 0x03030303u);   // rows 2 and 3, still in the stream until now
  EXPECT_EQ(colorWord(&back[7]), 0x04040404u);
  // Remembers the position after the read, so that the row writes below can be shown to leave it
  // alone.
  const off_t streamAt = lseek(out->fd, 0, SEEK_CUR);

  MipTable* mt = out->mipTable;
  // Enters a 2 by 2 level in the table without preparing the image for it. Its offset follows from
  // level 0: 4 * 4 * 4 = 64.
  setMipLevel(mt, 1, 2, 2);
  EXPECT_EQ(mt->levels[1].offset, 64);
  const rgba8 level1[4] = {px(0x10), px(0x11), px(0x12), px(0x13)};
  // The lower row goes first and the upper one second. The result is right only if each is placed
  // by its row number and not after the one before.
  ASSERT_EQ(TAVwriteMipRows(out, 1, 1, 1, level1 + 2), MIP_ROWS_OK);
  ASSERT_EQ(TAVwriteMipRows(out, 1, 0, 1, level1), MIP_ROWS_OK);
  EXPECT_EQ(lseek(out->fd, 0, SEEK_CUR), streamAt);

  mt->levels[2] = MipLevel{1, 1, -4};   // a wrapped offset: before the level data
  struct Refused {
    int w, row, nRows;
  } refused[] = {{1, 1, 2}, {1, -1, 1}, {-1, 0, 1}, {MIP_MAX_LEVELS, 0, 1}, {2, 0, 1}, {3, 0, 1}};
  for (const Refused& r : refused) {
    EXPECT_EQ(TAVreadMipRows(out, r.w, r.row, r.nRows, back), MIP_ROWS_NO_PLACE) << r.w << r.row;
    EXPECT_EQ(TAVwriteMipRows(out, r.w, r.row, r.nRows, back), MIP_ROWS_NO_PLACE) << r.w << r.row;
  }
  // Clears the level with the bad offset and sets the counts by hand to match what was written:
  // two levels of 64 and 16 bytes, 80 in total. The release then writes a table that can be read
  // back.
  mt->levels[2] = MipLevel{};
  mt->nLevels = 2;
  mt->total = 80;
  dropObj(out);

  NativeFile f = readNativeImage(readFile(path("out.tav")));
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.pixels.size(), 20u);
  EXPECT_EQ(f.pixels[15], fixPx(0x04040404));
  EXPECT_EQ(std::vector<FixPixel>(f.pixels.begin() + 16, f.pixels.end()),
            fixPixels({level1[0], level1[1], level1[2], level1[3]}));
}

// The header is written when the image is prepared and again when it is released, then with
// the record's resolution as it is at that time.
TEST_F(NativeTest, HeaderIsWrittenTwice) {
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  out->xRes = 3, out->yRes = 2, out->xOffset = 9, out->yOffset = -9;
  setTitle(out, "scalepic", "");
  ASSERT_EQ(out->creatImage(out, path("out.tav").c_str(), 0, IMG_RGBA8RUN), 0);
  ASSERT_EQ(out->prepWriteImage(out, 0), 0);
  // Read while the image is still open and before a pixel is written, so what is found here comes
  // from the prepare call.
  NativeFile first = readNativeImage(readFile(path("out.tav")));
  EXPECT_EQ(first.width, 3);
  EXPECT_EQ(first.height, 2);
  EXPECT_EQ(first.format, TAVIMG_6LHRUN);
  EXPECT_EQ(first.label, "Korvane V3.20 -- scalepic output");
  EXPECT_EQ(first.date, std::string(out->date));
  EXPECT_EQ(first.xoffset, 9);
  EXPECT_EQ(first.yoffset, -9);
  rgba8 row[3] = {px(1), px(1), px(2)};
  ASSERT_EQ(out->rgba82fstrm(out, 3, row), 0);
  ASSERT_EQ(out->rgba82fstrm(out, 3, row), 0);
  dropObj(out);
  std::string bytes = readFile(path("out.tav"));
  // Each row is two runs, two pixels of one colour and one of another. Two rows make four runs of
  // 6 bytes, 24 bytes after the header.
  EXPECT_EQ(bytes.size(), 1024u + 4 * 6);
  NativeFile f = readNativeImage(bytes);
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.width, 3);
  EXPECT_EQ(f.height, 2);
  // Builds the expected header from a description and compares all 1024 bytes. The label and date
  // come from the first header, which shows that the second write kept them as well.
  EXPECT_EQ(bytes.substr(0, 1024), makeNativeImage([&] {
              NativeDesc s;
              s.width = 3, s.height = 2, s.format = TAVIMG_6LHRUN, s.xoffset = 9, s.yoffset = -9;
              s.label = first.label, s.date = first.date;
              return s;
            }()).substr(0, 1024));

  // A resolution changed after the prepare call reaches the final header.
  out = createNative(3, 2, IMG_RGBA8PIX, "grown.tav");
  // The size is read from the record at release, whatever was prepared. A caller that changes it
  // for other levels has to put it back before letting go of the image.
  out->yRes = 7;
  dropObj(out);
  EXPECT_EQ(readNativeImage(readFile(path("grown.tav"))).height, 7);
}

TEST_F(NativeTest, ImageWithoutANativeFormatGetsAHeaderOnly) {
  // This image format has no native counterpart, so the conversion gives -1. The header is written
  // with that format, and without a stream there is no way to add pixels.
  Image* out = createNative(5, 4, IMG_INDEXPIX);
  EXPECT_EQ(out->stream, nullptr);
  EXPECT_EQ(out->mode, 2);
  dropObj(out);
  std::string bytes = readFile(path("out.tav"));
  ASSERT_EQ(bytes.size(), 1024u);
  NativeFile f = readNativeImage(bytes);
  EXPECT_EQ(f.format, -1);
  EXPECT_EQ(f.width, 5);
}

TEST_F(NativeTest, SwappedImageIsWrittenInItsOwnOrder) {
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  out->xRes = 2, out->yRes = 1;
  ASSERT_EQ(out->creatImage(out, path("out.tav").c_str(), 0, IMG_MIPMAP), 0);
  // Has to come after the create and before the prepare call, because the prepare call already
  // writes the header. That is also why the image is set up step by step here.
  out->swapped = 1;
  ASSERT_EQ(out->prepWriteImage(out, 0), 0);
  rgba8 row[2] = {px(0x01020304), px(0x05060708)};
  ASSERT_EQ(out->rgba82fstrm(out, 2, row), 0);
  dropObj(out);
  NativeFile f = readNativeImage(readFile(path("out.tav")));
  ASSERT_EQ(f.error, "");
  EXPECT_TRUE(f.swapped);
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.nLevels, 1);
  // One level of 2 * 1 * 4 = 8 bytes. It reads as 8 only if the table was written in the same
  // order as the header.
  EXPECT_EQ(f.mipTotal, 8);
  EXPECT_EQ(f.pixels, fixPixels({row[0], row[1]}));   // pixels are bytes in either order

  Image* in = openNativeFile("out.tav");
  ASSERT_NE(in, nullptr) << openErr;
  // The reader finds the order out from the file itself, and the flag it sets agrees with the one
  // used for writing.
  EXPECT_EQ(in->swapped, 1);
  ASSERT_EQ(in->prepReadImage(in, 0), 0);
  EXPECT_EQ(in->xRes, 2);
  dropObj(in);
}

TEST_F(NativeTest, CompletingTheFileCanFailAndTheImageIsStillFreed) {
  Image* out = createNative(2, 2, IMG_RGBA8PIX);
  close(out->fd);
  int ro = open(path("out.tav").c_str(), O_RDONLY);
  // The image now holds a descriptor that can't be written to, so the header write at release must
  // fail. The number is also kept in ro for the check at the end.
  out->fd = static_cast<int16_t>(ro);
  capture();
  // The failed write comes back as the result of the release. The image is gone all the same, so
  // the pointer must not be used or released again.
  EXPECT_EQ(releaseImage(out), 1);
  EXPECT_EQ(messages(), "TAVputHeader: Error writing header\nTAVputHeader: '" + path("out.tav") + "': Bad file descriptor\n");
  // fcntl fails on a number that is no open descriptor, so -1 proves that the release closed it in
  // spite of the error.
  EXPECT_EQ(fcntl(ro, F_GETFD), -1);   // closed
}

TEST_F(NativeTest, NativeDumpShowsTheRecordAndTheHeader) {
  NativeDesc desc = rgbaDesc(2, 1);
  desc.label = "dumped";
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  const std::string out = dumpOf(img);
  // Everything before the word level is the heading, with the file's name and its byte order. The
  // checks after it look for single lines: the format line comes from the general image dump, the
  // label and size lines from the dump of the native header.
  EXPECT_EQ(out.substr(0, out.find("level")), "\n\nImage '" + path("in.tav") + "' is not swapped\n");
  EXPECT_NE(out.find("format     : 'IMG_RGBA8PIX'\n"), std::string::npos);
  EXPECT_NE(out.find("    label     'dumped'\n"), std::string::npos);
  EXPECT_NE(out.find("    width              2   height             1\n"), std::string::npos);
  dropObj(img);
}

}  // namespace
