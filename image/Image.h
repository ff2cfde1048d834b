// The image record: one open image file read or written a scanline at a time through the
// thirteen methods its kind fills in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "image/FileStream.h"
#include "image/ImageFormat.h"
#include "image/MipTable.h"
#include "runtime/Object.h"

// Image modes.
enum { IMAGE_MODE_NONE = 0, IMAGE_MODE_READ = 1, IMAGE_MODE_WRITE = 2 };

// One pixel: 4 bytes red, green, blue, alpha.
struct rgba8 {
  uint8_t r, g, b, a;
};

// A run of one colour: red, green, blue, alpha and a pixel count (6 bytes).
struct sbrun {
  uint8_t r, g, b, a;
  uint16_t count;
};

// A run of one colour-map entry: a pixel count (0..127) and an entry (0..511).
struct tbrun {
  uint8_t count;
  uint16_t index;
};

static_assert(sizeof(rgba8) == 4, "rgba8 is 4 bytes");
static_assert(sizeof(sbrun) == 6, "sbrun is 6 bytes");

// The four colour bytes of a pixel, a run or a stream item as one word in this machine's order,
// for comparing and moving whole pixels and for arithmetic that treats every byte alike.
inline uint32_t loadPix(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void storePix(void* p, uint32_t v) { memcpy(p, &v, 4); }

struct Image;

// Method signatures, one per slot.
using OpenImageMth = int (*)(Image* img, const char* name, int flags);
using PathOpenMth = int (*)(Image* img, const char* pathEnv, const char* name, int flags);
using CreatImageMth = int (*)(Image* img, const char* name, int flags, int format);
using PrepImageMth = int (*)(Image* img, int level);
using Fstrm2rgba8Mth = int (*)(Image* img, int count, rgba8* pixels);
using Fstrm2sbrunMth = int (*)(Image* img, int count, sbrun* runs);
using Fstrm2tbrunMth = int (*)(Image* img, int count, tbrun* runs);
using Rgba82fstrmMth = int (*)(Image* img, int count, const rgba8* pixels);
using Sbrun2fstrmMth = int (*)(Image* img, int count, sbrun* runs);  // may merge runs in place
using Tbrun2fstrmMth = int (*)(Image* img, int count, const tbrun* runs);
using ChagImageMth = void (*)(Image* img);
using DumpImageMth = void (*)(Image* img, FILE* out);
using FreeImageMth = int (*)(Image* img);

constexpr int IMAGE_TITLE_SIZE = 128;
constexpr int IMAGE_DATE_SIZE = 28;
constexpr int IMAGE_NAME_SIZE = 128;
constexpr int IMAGE_NUM_MTHS = 13;

// The image record. The free method in the Object head is the same for every kind: it runs the
// kind's own, freeImage, which says whether completing the file worked.
struct Image : Object {
  int16_t fd;                       // file descriptor; -1 when none is open
  FileStream* stream;               // buffered stream over fd; null when there is none
  int16_t imgFlag;                  // 1 once constructed
  int16_t format;                   // generic format code
  int16_t xRes, yRes;               // pixels per scanline, scanlines of the selected level
  int16_t xOffset, yOffset;         // position of the image, carried to and from the file
  char title[IMAGE_TITLE_SIZE];     // title (the native header's label)
  char date[IMAGE_DATE_SIZE];       // date text
  char fileName[IMAGE_NAME_SIZE];   // name the file was opened or created under
  int16_t compact;                  // non-zero: run lists are merged on reading and writing
  int16_t level;                    // level given to the last prepare call
  int16_t swapped;                  // 1: the file is in the opposite byte order
  int16_t mode;                     // IMAGE_MODE_NONE, _READ or _WRITE
  MipTable* mipTable;               // level table of native images; null in PIX images
  FreeImageMth freeImage;           // the kind's free method: completes a written file (what is
                                    // buffered, the kind's header and tables) and frees the image
                                    // with all it holds -> 0, or 1 when completing the file failed

  // The method table, slots 0 to 12.
  OpenImageMth openImage;           // 0: file name, open flags -> 0 ok, 1 failed
  PathOpenMth pathOpen;             // 1: path setting, file name, open flags -> 0 / 1
  CreatImageMth creatImage;         // 2: file name, open flags, generic format -> 0 / 1
  PrepImageMth prepReadImage;       // 3: level -> 0 / 1
  PrepImageMth prepWriteImage;      // 4: level -> 0 / 1
  Fstrm2rgba8Mth fstrm2rgba8;       // 5: pixel count, buffer -> positive count, -1 failed
  Fstrm2sbrunMth fstrm2sbrun;       // 6: pixel count, buffer -> records, -1 failed
  Fstrm2tbrunMth fstrm2tbrun;       // 7: pixel count, buffer -> records, -1 failed
  Rgba82fstrmMth rgba82fstrm;       // 8: pixel count, pixels -> 0 ok, 1 failed
  Sbrun2fstrmMth sbrun2fstrm;       // 9: record count, records -> 0 ok, 1 failed
  Tbrun2fstrmMth tbrun2fstrm;       // 10: record count, records -> 0 ok, -1 failed
  ChagImageMth chagImage;           // 11: edits the header from the console
  DumpImageMth dumpImage;           // 12: prints the image to a stream
};

// Lets go of one reference (the holder rule). When it was the last, the image is freed, and a
// written native file is completed: the result is 1 when that failed (its message is out), else
// 0. Programs release their output with it, so a file left incomplete never ends in success.
int releaseImage(Image* img);

// Kind-independent defaults; called by the constructors right after allocation. The free
// method is freeImageBase until the kind sets its own.
void initImage(Image* img);

// The free method of a kind that holds nothing beyond the record, its stream and its descriptor
// (the PIX kind): the final flush of a written stream, then stream, descriptor and record; 0.
int freeImageBase(Image* img);

// What every free method lets go of: the stream (freed) and the descriptor (closed).
void closeImageFile(Image* img);

// An empty title gives "Korvane V3.20 -- <pgmName> output"; a longer one keeps 127 characters.
void setTitle(Image* img, const char* pgmName, const char* title);

// Writes out what the stream holds (a final flush); an image without a stream is left alone.
void flushImage(Image* img);

// The method of a slot the kind does not provide: "ImageNullRtn: Function not defined\n",
// result 0. One overload per slot signature, so every slot can hold it.
int ImageNullRtn();
int ImageNullRtn(Image* img, const char* name, int flags);
int ImageNullRtn(Image* img, const char* pathEnv, const char* name, int flags);
int ImageNullRtn(Image* img, const char* name, int flags, int format);
int ImageNullRtn(Image* img, int level);
int ImageNullRtn(Image* img, int count, rgba8* pixels);
int ImageNullRtn(Image* img, int count, sbrun* runs);
int ImageNullRtn(Image* img, int count, tbrun* runs);
int ImageNullRtn(Image* img, int count, const rgba8* pixels);
int ImageNullRtn(Image* img, int count, const tbrun* runs);
void ImageNullRtn(Image* img);
void ImageNullRtn(Image* img, FILE* out);

// Prints the kind-independent fields.
void dmpImage(Image* img, FILE* out);

// Copies at most size - 1 characters of src and terminates dst.
void imgCopyText(char* dst, const char* src, size_t size);
