// The kind-independent image routines, newImage and the PIX kind.
#include <cstdio>

#include "ImageTest.h"

namespace {

using ImageBasics = ImageTest;

TEST_F(ImageBasics, TitleDefaultsToTheProductLineAndKeeps127Characters) {
  Image* img = takeObj(newImage(IMAGE_KIND_PIX));
  setTitle(img, "pic2mip", "");
  EXPECT_STREQ(img->title, "Korvane V3.20 -- pic2mip output");
  // 200 characters exceed what the title can hold, so the call cuts the text and still ends it
  // properly. It also replaces the title set before.
  std::string longTitle(200, 'x');
  setTitle(img, "pic2mip", longTitle.c_str());
  EXPECT_EQ(std::string(img->title), longTitle.substr(0, 127));
  dropObj(img);
}

TEST_F(ImageBasics, FormatNames) {
  const std::pair<int, const char*> names[] = {
      {0, "IMG_UNDEFINED"},   {1, "IMG_RGBA8PIX"},   {2, "IMG_RGBA8RUN"},
      {3, "IMG_INDEXPIX"},    {4, "IMG_INDEXPIXMAP"}, {5, "IMG_INDEXRUN"},
      {6, "IMG_INDEXRUNMAP"}, {7, "IMG_COLORMAP"},   {8, "IMG_MIPMAP"},
      {9, "IMG_1DBYTE"},      {10, "IMG_1DRGBA8"},   {20, "IMG_TXTRONLY"},
      {11, "FORMAT UNKNOWN"}, {19, "FORMAT UNKNOWN"}, {21, "FORMAT UNKNOWN"},
      {-1, "FORMAT UNKNOWN"}};
  // Codes 11 and 19 are the two ends of the gap between 10 and 20, while 21 and -1 lie just
  // outside the range, so a lookup that only checked its bounds would fail here.
  for (auto [code, name] : names) EXPECT_STREQ(imgFormatName(code), name) << code;
}

TEST_F(ImageBasics, NewImagesOfBothKinds) {
  // An unknown kind gives a null pointer, so callers have to test the result before they take a
  // reference.
  EXPECT_EQ(newImage(3), nullptr);
  EXPECT_EQ(newImage(0), nullptr);
  for (int kind : {IMAGE_KIND_TAV, IMAGE_KIND_PIX}) {
    Image* img = newImage(kind);
    ASSERT_NE(img, nullptr);
    // A new image has no holder yet. The caller takes the first reference with takeObj, and the
    // dropObj that matches it frees the image, as the last line of this loop does.
    EXPECT_EQ(img->refKnt, 0);
    EXPECT_EQ(img->compact, 1);
    EXPECT_EQ(img->fd, -1);
    EXPECT_EQ(img->imgFlag, 1);
    EXPECT_EQ(img->mode, 0);
    std::string date = img->date;
    EXPECT_FALSE(date.empty());
    // The date text has its trailing blanks removed, and it is set at creation, not when a file is
    // opened.
    EXPECT_NE(date.back(), ' ');
    EXPECT_EQ(img->mipTable != nullptr, kind == IMAGE_KIND_TAV);
    // The native kind has format -1 until a file is opened or created, while the PIX kind starts
    // with a usable pixel format. Likewise just the native kind comes with a mip table.
    EXPECT_EQ(img->format, kind == IMAGE_KIND_TAV ? -1 : IMG_RGBA8PIX);
    dropObj(takeObj(img));
  }
}

TEST_F(ImageBasics, DumpOfFreshImages) {
  Image* pix = takeObj(newImage(IMAGE_KIND_PIX));
  // The date differs from run to run, so it is taken from the image itself; the remaining text is
  // fixed, down to its column widths.
  EXPECT_EQ(dumpOf(pix), std::string("\n\nImage '' is not swapped\n"
                                     "level      :     0\n"
                                     "resolution :     0     0\n"
                                     "offset     :     0     0\n"
                                     "format     : 'IMG_RGBA8PIX'\n"
                                     "title      : ''\n"
                                     "date       : '") +
                             pix->date + "'\n");
  dropObj(pix);
  Image* tav = takeObj(newImage(IMAGE_KIND_TAV));
  // This is the -1 of a new native image, which has no entry among the format names.
  EXPECT_NE(dumpOf(tav).find("format     : 'FORMAT UNKNOWN'\n"), std::string::npos);
  dropObj(tav);
}

TEST_F(ImageBasics, MissingMethodsSayNotDefinedAndReportZero) {
  Image* img = takeObj(newImage(IMAGE_KIND_PIX));
  tbrun runs[4];
  capture();
  // These four methods are not provided by the PIX kind, yet they can be called: each points to a
  // routine that prints a message and returns 0. A caller can't tell that 0 from the 0 of a
  // successful call by the number alone.
  EXPECT_EQ(img->fstrm2tbrun(img, 4, runs), 0);
  EXPECT_EQ(img->tbrun2fstrm(img, 4, runs), 0);
  EXPECT_EQ(img->pathOpen(img, "PATH", "x", 0), 0);
  img->chagImage(img);
  EXPECT_EQ(messages(), "ImageNullRtn: Function not defined\n"
                            "ImageNullRtn: Function not defined\n"
                            "ImageNullRtn: Function not defined\n"
                            "ImageNullRtn: Function not defined\n");
  flushImage(img);   // no stream: nothing happens
  dropObj(img);
}

// Whatever the kind, the release of the last reference hands on the result of its free method,
// and dropObj runs the same method. A kind that sets none gets the plain one, which flushes.
TEST_F(ImageBasics, ReleaseGivesTheResultOfTheKindsFreeMethod) {
  // The counter is static so that the free method below can reach it without a capture. A lambda
  // with captures would not convert to the plain function pointer that freeImage holds.
  static int freed = 0;
  auto failingKind = [] {
    Image* img = static_cast<Image*>(newObject(sizeof(Image)));
    initImage(img);
    img->freeImage = [](Image* self) {
      ++freed;
      // The base routine does the real freeing and returns 0 here, so adding 1 gives a result that
      // can be recognised when releaseImage passes it on.
      return freeImageBase(self) + 1;
    };
    return takeObj(img);
  };
  // failingKind already returns one reference and this takes a second. The first release leaves
  // one holder and returns 0; the second is the last, runs the free method and returns its 1.
  Image* img = takeObj(failingKind());
  EXPECT_EQ(releaseImage(img), 0);   // a holder is left: nothing is freed
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(releaseImage(img), 1);
  EXPECT_EQ(freed, 1);
  // dropObj on a single reference reaches the same free method, which the counter shows since its
  // result is not looked at.
  dropObj(failingKind());
  EXPECT_EQ(freed, 2);

  Image* pix = takeObj(newImage(IMAGE_KIND_PIX));
  ASSERT_EQ(pix->creatImage(pix, path("out.pix").c_str(), 0, IMG_RGBA8PIX), 0);
  rgba8 row[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  ASSERT_EQ(pix->rgba82fstrm(pix, 2, row), 0);
  // The two pixels may still wait in the stream when the image is released. The file is complete
  // afterwards only because the free method flushes; \10 is octal for the eighth byte, 8.
  EXPECT_EQ(releaseImage(pix), 0);
  EXPECT_EQ(readFile(path("out.pix")), std::string("\1\2\3\4\5\6\7\10"));
}

class PixTest : public ImageTest {
 protected:
  // Four pixels for a 2 by 2 image: the first row has two equal pixels, which would make one run,
  // and the second has two different ones.
  const std::vector<rgba8> quad = {px(0x01020304), px(0x01020304), px(0x05060708), px(0x090A0B0C)};
};

TEST_F(PixTest, WrittenPixelsAreTheFileAndReadBackAsPixelsAndRuns) {
  Image* out = takeObj(newImage(IMAGE_KIND_PIX));
  out->xRes = out->yRes = 2;
  ASSERT_EQ(out->creatImage(out, path("a.pix").c_str(), 0, IMG_RGBA8RUN), 0);
  // The image remembers the run format it was asked for, but the bytes compared below are plain
  // pixels, four bytes each, with no header.
  EXPECT_EQ(out->format, IMG_RGBA8RUN);
  ASSERT_EQ(out->prepWriteImage(out, 0), 0);
  EXPECT_EQ(out->rgba82fstrm(out, 2, quad.data()), 0);
  EXPECT_EQ(out->rgba82fstrm(out, 2, quad.data() + 2), 0);
  dropObj(out);
  EXPECT_EQ(readFile(path("a.pix")), makePixImage(fixPixels(quad)));

  Image* in = takeObj(newImage(IMAGE_KIND_PIX));
  ASSERT_EQ(in->openImage(in, path("a.pix").c_str(), 0), 0);
  EXPECT_EQ(in->prepReadImage(in, 3), 0);   // any level reads from the start
  EXPECT_EQ(in->level, 3);
  rgba8 row[2];
  // The result counts pixels: the two are equal and would be a single run, yet 2 comes back.
  EXPECT_EQ(in->fstrm2rgba8(in, 2, row), 2);
  EXPECT_TRUE(row[0] == quad[0] && row[1] == quad[1]);
  sbrun runs[2];
  // Reading goes on where the last call stopped, at the third pixel. The two remaining colours
  // differ, so they give two runs of one pixel each.
  EXPECT_EQ(in->fstrm2sbrun(in, 2, runs), 2);
  EXPECT_TRUE(colorWord(&runs[0]) == colorWord(&quad[2]) && runs[0].count == 1);
  EXPECT_TRUE(colorWord(&runs[1]) == colorWord(&quad[3]) && runs[1].count == 1);
  dropObj(in);
}

TEST_F(PixTest, RunsAreWrittenAsPixelsAndTheListIsLeftAsItWas) {
  Image* out = takeObj(newImage(IMAGE_KIND_PIX));
  ASSERT_EQ(out->creatImage(out, path("r.pix").c_str(), 0, IMG_RGBA8PIX), 0);
  // Two runs of the same colour, 2 and 3 long, become five pixels in the file. Their counts are
  // checked afterwards because the caller's list must not be used up while it is expanded.
  sbrun runs[2] = {{1, 2, 3, 4, 2}, {1, 2, 3, 4, 3}};
  EXPECT_EQ(out->sbrun2fstrm(out, 2, runs), 0);
  EXPECT_EQ(runs[0].count, 2);
  EXPECT_EQ(runs[1].count, 3);
  dropObj(out);
  EXPECT_EQ(readFile(path("r.pix")), makePixImage(fixFill(5, fixPx(0x01020304))));

  Image* in = takeObj(newImage(IMAGE_KIND_PIX));
  ASSERT_EQ(in->openImage(in, path("r.pix").c_str(), 0), 0);
  // Room for five runs, since five pixels of different colours would need that many. Here the
  // equal pixels join, and the border between the two written runs is gone: one run of 5 comes
  // back.
  sbrun back[5];
  EXPECT_EQ(in->fstrm2sbrun(in, 5, back), 1);
  EXPECT_EQ(back[0].count, 5);
  dropObj(in);
}

TEST_F(PixTest, FailuresReportTheirMessages) {
  // Ten bytes are two whole pixels and two bytes over. Asking for three pixels needs 12, so the
  // read meets the end of the file inside a pixel and fails as a whole, without returning the two
  // good ones.
  writeFile(path("odd.pix"), std::string(10, '\x11'));
  Image* in = takeObj(newImage(IMAGE_KIND_PIX));
  ASSERT_EQ(in->openImage(in, path("odd.pix").c_str(), 0), 0);   // nothing to check
  rgba8 row[3];
  capture();
  EXPECT_EQ(in->fstrm2rgba8(in, 3, row), -1);
  EXPECT_EQ(messages(), "fileFill: extra bytes at EOF\nPIXfstrm2rgba8: Error in file read\n");
  dropObj(in);

  Image* img = takeObj(newImage(IMAGE_KIND_PIX));
  std::string missing = path("none/x.pix");
  capture();
  // The open and the create both fail, so the image has no stream for the calls further down. They
  // must report an error and not touch a missing stream.
  EXPECT_EQ(img->openImage(img, missing.c_str(), 0), 1);
  EXPECT_EQ(img->creatImage(img, missing.c_str(), 0, 1), 1);
  // Called by name, not through the image, because a null image has no method pointers to go
  // through.
  EXPECT_EQ(PIXopenImage(nullptr, "n", 0), 1);
  EXPECT_EQ(creatPIXImage(nullptr, "n", 0, 1), 1);
  EXPECT_EQ(img->prepReadImage(img, 0), 1);
  // A read returns -1 on failure, since its other results are counts. The other methods here
  // return 1 for failure and 0 for success.
  EXPECT_EQ(img->fstrm2rgba8(img, 3, row), -1);
  EXPECT_EQ(img->rgba82fstrm(img, 3, row), 1);
  // A count of 0 is refused before the write is tried, which is why its message differs from the
  // one for 3 pixels.
  EXPECT_EQ(img->rgba82fstrm(img, 0, row), 1);
  EXPECT_EQ(messages(), "PIXopenImage: Error opening '" + missing + "'\n" +
                            "PIXopenImage: No such file or directory\n"
                            "creatPIXImage: Error opening '" + missing + "'\n" +
                            "creatPIXImage: No such file or directory\n"
                            "PIXopenImage: NULL image 'n'\n"
                            "creatPIXImage: NULL image 'n'\n"
                            "PIXprepReadImage: Error seek\n"
                            "PIXfstrm2rgba8: Error in file read\n"
                            "PIXrgba82fstrm: Error in file write\n"
                            "PIXrgba82fstrm: Error bad pixel count (0)\n");
  dropObj(img);
}

}  // namespace
