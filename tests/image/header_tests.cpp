// The native header and mip table in the file: byte order, checks, format tables, the dump
// and the console editor.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "ImageTest.h"

namespace {

using HeaderTest = ImageTest;

// The field values show up a lost sign, width or byte order: -7 and -2 are negative, 300 needs
// more than one byte, and 70000 needs more than 16 bits. The pixel list holds 15 entries because
// the size is 5 by 3, so a test that changes the size has to replace the pixels too if it reads
// them.
NativeDesc smallDesc(int format = fixfmt::RGBA8PIX) {
  NativeDesc s;
  s.width = 5;
  s.height = 3;
  s.format = format;
  s.xoffset = -7;
  s.yoffset = 300;
  s.label = "a label";
  s.date = "Jan  2 03:04:05 1999";
  s.cmaplen = 70000;
  s.cmapptr = -2;
  s.pixels = fixFill(15, fixPx(0x10203040));
  return s;
}

TEST_F(HeaderTest, BothByteOrdersAreRead) {
  for (bool swapped : {false, true}) {
    NativeDesc desc = smallDesc();
    desc.swapped = swapped;
    std::string bytes = makeNativeImage(desc);
    // The magic number 0x0000E880 sits in the file low byte first in the plain case and high byte
    // first in the swapped one. This checks the fixture itself, so that the second pass really
    // reads a file in the other order.
    EXPECT_EQ(hexBytes(bytes.substr(0, 4)), swapped ? "00 00 E8 80" : "80 E8 00 00");
    writeFile(path("h.tav"), bytes);
    Image* img = openNativeFile("h.tav");
    ASSERT_NE(img, nullptr) << openErr;
    TAVHeader* h = tavImage(img)->header;
    EXPECT_EQ(img->swapped, swapped ? 1 : 0);
    // From here the expected values no longer depend on the order: the header in memory is already
    // converted, and just img->swapped remembers how the file was laid out.
    EXPECT_EQ(h->magic, TAV_MAGIC);
    EXPECT_EQ(h->version, 2);
    EXPECT_EQ(h->width, 5);
    EXPECT_EQ(h->height, 3);
    EXPECT_EQ(h->format, TAVIMG_RGBA8PIX);
    EXPECT_EQ(h->xoffset, -7);
    EXPECT_EQ(h->yoffset, 300);
    // 70000 is 65536 + 4464, so a field read or swapped as 16 bits would give 4464 here.
    EXPECT_EQ(h->cmaplen, 70000);
    EXPECT_EQ(h->cmapptr, -2);
    EXPECT_STREQ(h->label, "a label");
    EXPECT_EQ(img->format, IMG_RGBA8PIX);
    dropObj(img);
  }
}

// The header written back is the fixture's header byte for byte, in either order.
TEST_F(HeaderTest, HeaderIsWrittenFieldByFieldInTheFilesOrder) {
  for (bool swapped : {false, true}) {
    NativeDesc desc = smallDesc();
    desc.swapped = swapped;
    desc.cmapname = "colours.map";
    Image* img = openNative(desc);
    ASSERT_NE(img, nullptr) << openErr;
    // The image was opened for reading, so its descriptor is exchanged for one on an empty file
    // that can be written. The old one is closed first because the image keeps just one
    // descriptor. The cast is there because fd is a 16-bit field.
    close(img->fd);
    img->fd = static_cast<int16_t>(open(path("copy").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644));
    ASSERT_EQ(TAVputHeader(img), 0);
    EXPECT_EQ(tavImage(img)->header->width, 5);   // the copy in memory keeps this order
    dropObj(img);
    // The copy holds the header alone, so it is compared with the first 1024 bytes of the fixture
    // and not with its pixels.
    EXPECT_EQ(readFile(path("copy")), makeNativeImage(desc).substr(0, 1024));
  }
}

TEST_F(HeaderTest, BadHeadersAreRefused) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  NativeDesc badMagic = smallDesc();
  // The low 16 bits are those of the right number and one higher bit is added, so a check that
  // looked at the low half alone would let this file through.
  badMagic.magic = 0x0001E880;
  NativeDesc noHeight = smallDesc();
  noHeight.height = 0;
  NativeDesc negWidth = smallDesc();
  negWidth.width = -4;
  // Each file has one defect. The size message gives the height before the width: a zero height
  // with width 5 reads (0) (5), and a width of -4 with height 3 reads (3) (-4). The short file
  // ends 24 bytes before the end of the 1024-byte header, so it fails before a field is looked at.
  const Case cases[] = {
      {"magic", makeNativeImage(badMagic),
       "TAVgetHeader: Error bad magic number 0001e880 - 0000e880\n"},
      {"height", makeNativeImage(noHeight), "TAVgetHeader: Error bad image size (0) (5)\n"},
      {"width", makeNativeImage(negWidth), "TAVgetHeader: Error bad image size (3) (-4)\n"},
      {"short", makeNativeImage(smallDesc()).substr(0, 1000),
       "TAVgetHeader: Error reading header\n"},
  };
  for (const Case& c : cases) {
    writeFile(path(c.name), c.bytes);
    EXPECT_EQ(openNativeFile(c.name), nullptr) << c.name;
    EXPECT_EQ(openErr, c.message) << c.name;
  }
  // The first two bytes equal those of a good file; the third carries the extra bit. That proves
  // the fixture wrote the number asked for.
  EXPECT_EQ(hexBytes(makeNativeImage(badMagic).substr(0, 4)), "80 E8 01 00");
}

TEST_F(HeaderTest, ColorMapHeaderNeedsNoSize) {
  writeFile(path("m.tav"), makeColorMapFile(fixFill(3, fixPx(0x11223344))));
  Image* img = openNativeFile("m.tav");
  ASSERT_NE(img, nullptr) << openErr;
  EXPECT_EQ(tavImage(img)->cmapCount, 3);
  dropObj(img);
}

TEST_F(HeaderTest, TextFieldsFillingTheirRoomAreCut) {
  NativeDesc desc = smallDesc();
  // 128 characters fill the label and 26 fill the date with no room for a terminating null. Copied
  // into the image they must still end in one, so the last character is given up and 127 and 25
  // remain.
  desc.label = std::string(128, 'L');
  desc.date = std::string(26, 'D');
  Image* img = openNative(desc);
  ASSERT_NE(img, nullptr) << openErr;
  // The title and date are compared after this call, which makes the header's text available in
  // the image record.
  ASSERT_EQ(img->prepReadImage(img, 0), 0);
  EXPECT_EQ(std::string(img->title), std::string(127, 'L'));
  EXPECT_EQ(std::string(img->date), std::string(25, 'D'));
  dropObj(img);
}

TEST_F(HeaderTest, SwapRoutines) {
  EXPECT_EQ(TAVswapShort(uint16_t{0x1234}), 0x3412);
  EXPECT_EQ(TAVswapLong(uint32_t{0x12345678}), 0x78563412u);
  rgba8* cmap = TAVnewCMap();
  // Entry 5 stands for the whole map: its four bytes come back reversed, so 0x01020304 turns into
  // 0x04030201.
  cmap[5] = px(0x01020304);
  TAVswapCMap(cmap);
  EXPECT_TRUE(cmap[5] == px(0x04030201));
  TAVfreeCMap(cmap);
  TAVHeader* h = TAVnewHeader();
  h->width = 0x0102;
  h->cmaplen = 0x01020304;
  // The swap works in place on every width of field: the magic number a new header already has,
  // 0x0000E880, becomes 0x80E80000, a 16-bit width swaps two bytes and the 32-bit cmaplen swaps
  // four.
  TAVswapHeader(h);
  EXPECT_EQ(h->magic, 0x80E80000u);
  EXPECT_EQ(h->width, 0x0201);
  EXPECT_EQ(h->cmaplen, 0x04030201);
  TAVfreeHeader(h);
  // Freeing a null pointer is allowed for all three, so cleanup code may call them without a test.
  TAVfreeHeader(nullptr);
  TAVfreeCMap(nullptr);
  freeMipTable(nullptr);
}

TEST_F(HeaderTest, FormatTables) {
  struct Row {
    int tav, img;
    const char* name;
    int item;
  };
  // Each row gives a native format code, the image format it maps to, its name and its item size
  // in bytes. The last three rows are codes without an image format: they map to 0 and have size
  // 0.
  const Row rows[] = {{2, 1, "TAVIMG_RGBA8PIX", 4},
                      {11, 2, "TAVIMG_6LHRUN", 6},
                      {12, 5, "TAVIMG_2RUN", 2},
                      {13, 6, "TAVIMG_2RUNMAP", 2},
                      {20, 7, "TAVIMG_COLORMAP", 4},
                      {21, 1, "TAVIMG_TXRMAP", 4},
                      {22, 8, "TAVIMG_MIPMAP", 4},
                      {23, 10, "TAVIMG_ONEDRGBA8", 4},
                      {24, 9, "TAVIMG_ONEDBYTE", 1},
                      {27, 20, "TAVIMG_MIPMAP_R_TXTR_ONLY", 4},
                      {-1, 0, "TAVIMG_UNDEFINED", 0},
                      {5, 0, "UNKNOWN TYPE", 0},
                      {0, 0, "UNKNOWN TYPE", 0}};
  for (const Row& r : rows) {
    EXPECT_EQ(TAVformat2IMG(r.tav), r.img) << r.tav;
    EXPECT_STREQ(TAVputAsc(r.tav), r.name);
    EXPECT_EQ(TAVitemSize(r.tav), r.item) << r.tav;
    // Native codes 2 and 21 both map to image format 1, and the way back can give just one of
    // them, 2. Code 21 is therefore left out, as are the rows that map to 0.
    if (r.img && r.tav != 21) {
      EXPECT_EQ(IMGformat2TAV(r.img), r.tav);
    }
  }
  for (int img : {0, 3, 4, 11, -1}) EXPECT_EQ(IMGformat2TAV(img), -1) << img;
  for (int img : {0, 1, 2, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(imgIsMipMap(img), false) << img;
  for (int img : {8, 20}) EXPECT_EQ(imgIsMipMap(img), true) << img;
}

TEST_F(HeaderTest, MipTableInBothByteOrders) {
  for (bool swapped : {false, true}) {
    NativeDesc desc = smallDesc(fixfmt::MIPMAP);
    desc.width = 4, desc.height = 2;
    desc.swapped = swapped;
    // Level 0 takes 4 * 2 * 4 = 32 bytes, which is where level 1 starts; level 1 adds 2 * 1 * 4 =
    // 8, so the total checked below is 40. The ten pixels are the 8 and 2 of the two levels.
    desc.mipLevels = {{4, 2, 0}, {2, 1, 32}};
    desc.mipSize = 2;
    desc.mipBias = -65536;
    desc.pixels = fixFill(10, fixPx(0x01010101));
    Image* img = openNative(desc);
    ASSERT_NE(img, nullptr) << openErr;
    MipTable* mt = img->mipTable;
    EXPECT_EQ(mt->nLevels, 2);
    EXPECT_EQ(mt->size, 2);
    EXPECT_EQ(mt->bias, -65536);
    EXPECT_EQ(mt->total, 40);
    EXPECT_EQ(mt->levels[1].xRes, 2);
    EXPECT_EQ(mt->levels[1].offset, 32);
    // Written back in the file's order, unchanged in memory.
    capture();
    ASSERT_EQ(TAVputMipTable(img), 1);   // opened read-only: the write fails
    EXPECT_EQ(messages(), "TAVputMipTable: Error writing miptable\nTAVputMipTable: '" + path("in.tav") +
                              "': Bad file descriptor\n");
    close(img->fd);
    // Opened without truncation, so the write replaces the table and leaves the header and pixels
    // around it as they were.
    img->fd = static_cast<int16_t>(open(path("in.tav").c_str(), O_RDWR));
    // The new value tells the rewritten table from the old one. In the swapped pass it also shows
    // that the routine leaves the table in memory in its usable order, where 9 must still read as
    // 9.
    mt->size = 9;
    ASSERT_EQ(TAVputMipTable(img), 0);
    EXPECT_EQ(mt->size, 9);
    dropObj(img);
    desc.mipSize = 9;
    EXPECT_EQ(readFile(path("in.tav")), makeNativeImage(desc));
  }
}

TEST_F(HeaderTest, DumpOfANewHeader) {
  TAVHeader* h = TAVnewHeader();
  EXPECT_EQ(printed([h](FILE* f) { TAVdumpImage(h, f); }),
            "\n"
            "    magic           e880   version            2\n"
            "\n"
            "    label     ''\n"
            "    date      ''\n"
            "\n"
            "    format             0  'UNKNOWN TYPE'\n"
            "\n"
            "    width              0   height             0\n"
            "    xoffset            0   yoffset            0\n"
            "    cmaplen            0   cmapptr            0\n"
            "    cmapname  ''\n"
            "\n");
  TAVfreeHeader(h);
}

// The editor reads its answers from standard input.
class ChagTest : public ImageTest {
 protected:
  // Puts a file in the place of descriptor 0 for the length of one chagImage call and returns what
  // the editor printed. The original descriptor is kept in a duplicate and put back at the end, so
  // later tests have their standard input again.
  std::string edit(Image* img, const std::string& answers) {
    writeFile(path("answers"), answers);
    int saved = dup(0);
    int in = open(path("answers").c_str(), O_RDONLY);
    dup2(in, 0);
    close(in);
    // The end-of-file mark on stdin outlasts a change of the descriptor beneath it. Without
    // clearing it, an edit after one that ran out of input could find no answers.
    clearerr(stdin);
    testing::internal::CaptureStdout();
    img->chagImage(img);
    std::string out = testing::internal::GetCapturedStdout();
    dup2(saved, 0);
    close(saved);
    clearerr(stdin);
    return out;
  }
  // Encodes the whole header, so one comparison covers all its fields, including those the editor
  // never asks about.
  std::string headerBytes(Image* img) {
    uint8_t raw[TAV_HEADER_SIZE];
    TAVencodeHeader(tavImage(img)->header, raw);
    return std::string(reinterpret_cast<char*>(raw), sizeof raw);
  }
};

TEST_F(ChagTest, EmptyAnswersKeepEveryField) {
  Image* img = openNative(smallDesc());
  ASSERT_NE(img, nullptr);
  std::string before = headerBytes(img);
  // Nine newlines answer the nine prompts, from the label to cmapname. The prompt for cmaplen
  // shows just 4464, yet the unchanged bytes prove that an empty answer leaves the full 70000 in
  // place.
  std::string out = edit(img, std::string(9, '\n'));
  EXPECT_EQ(headerBytes(img), before);
  EXPECT_EQ(out,
            "Enter label (end with CR)\n[ a label ]\n"
            "Enter image X size [          5 ]  "
            "Enter image Y size [          3 ]  "
            "Enter X offset     [         -7 ]  "
            "Enter Y offset     [        300 ]  "
            "Legal formats \n"
            "  2 character  r g b a\n"
            " 11 6-byte run r g b a lo hi\n"
            " 12 2-byte run (len<<9) | cmapentry\n"
            " 13 2-byte run (len<<9) | cmapentry and Maps \n"
            " 20 color map \n"
            " 21 texture map \n"
            " 22 mip map \n"
            " 23 1D-rgba8 \n"
            " 24 1D-byte \n"
            "Enter format       [          2 ]  "
            "Enter cmaplen      [       4464 ]  "   // the low 16 bits of 70000
            "Enter cmapptr      [         -2 ]  "
            "Enter cmapname     [  ]  ");
  dropObj(img);
}

TEST_F(ChagTest, AnswersSetTheirFields) {
  Image* img = openNative(smallDesc());
  ASSERT_NE(img, nullptr);
  std::string label(200, 'q');
  // The answers go in prompt order: label, X size, an empty Y size, a word for the X offset, Y
  // offset, format, cmaplen, cmapptr and cmapname. One answer more or less would shift all that
  // follow it.
  edit(img, label + "\n640\n\nabc\n-3\n11\n-1\n65535\nmap.tav\n");
  TAVHeader* h = tavImage(img)->header;
  EXPECT_EQ(std::string(h->label), label.substr(0, 127));
  EXPECT_EQ(h->width, 640);
  EXPECT_EQ(h->height, 3);
  EXPECT_EQ(h->xoffset, -7);   // not a number: kept
  EXPECT_EQ(h->yoffset, -3);
  EXPECT_EQ(h->format, 11);
  EXPECT_EQ(h->cmaplen, -1);
  EXPECT_EQ(h->cmapptr, -1);   // 16 bits, sign-extended
  EXPECT_STREQ(h->cmapname, "map.tav");
  dropObj(img);
}

TEST_F(ChagTest, LongAnswerLinesAreCutAndTheEndOfInputKeepsTheRest) {
  Image* img = openNative(smallDesc());
  ASSERT_NE(img, nullptr);
  // The 300 digits answer the X size and 12 answers the Y size; then the input ends. If the rest
  // of the long line were left unread, it would be taken as the Y size instead of 12.
  edit(img, "x\n" + std::string(300, '7') + "\n12\n");
  TAVHeader* h = tavImage(img)->header;
  EXPECT_STREQ(h->label, "x");
  EXPECT_EQ(h->height, 12);   // the long line was one answer
  EXPECT_EQ(h->xoffset, -7);
  EXPECT_STREQ(h->cmapname, "");
  dropObj(img);
}

}  // namespace
