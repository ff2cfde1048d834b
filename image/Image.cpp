// The kind-independent part of an image: defaults, title, final flush, names and the dump.
// It knows no kind: the kinds and their constructor are in imageKinds.cpp.
#include "image/Image.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "runtime/Timer.h"
#include "runtime/version.h"

void imgCopyText(char* dst, const char* src, size_t size) {
  if (size == 0) return;
  // strnlen looks at no more than size - 1 bytes, so a long src is cut without being scanned to
  // its end; null counts as empty text.
  size_t n = src ? strnlen(src, size - 1) : 0;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

namespace {

// A holder that drops an image without asking (dropObj) gets the same completion; only the
// result goes unseen.
void freeImageObject(Object* obj) {
  Image* img = static_cast<Image*>(obj);
  img->freeImage(img);
}

}  // namespace

int releaseImage(Image* img) {
  // An image nobody has taken a reference to goes from 0 to -1 and is freed as well.
  if (--img->refKnt > 0) return 0;
  return img->freeImage(img);
}

// Nothing buffered is written here, so a written stream must be flushed first. Resetting both
// fields makes a second call do nothing.
void closeImageFile(Image* img) {
  freeFileStream(img->stream);
  img->stream = nullptr;
  if (img->fd != -1) close(img->fd);
  img->fd = -1;
}

int freeImageBase(Image* img) {
  // The flush needs both the stream and the open descriptor, so it comes before they go; the
  // record that holds them is freed last.
  flushImage(img);
  closeImageFile(img);
  freeObject(img);
  return 0;
}

// A constructor must install its own methods after this call, since every slot is overwritten
// here.
void initImage(Image* img) {
  img->freeMth = freeImageObject;
  img->freeImage = freeImageBase;
  img->fd = -1;
  img->stream = nullptr;
  img->compact = 1;
  img->level = 0;
  img->swapped = 0;
  img->mode = IMAGE_MODE_NONE;
  img->format = 0;
  img->xRes = img->yRes = 0;
  img->xOffset = img->yOffset = 0;
  img->title[0] = '\0';
  img->fileName[0] = '\0';
  img->mipTable = nullptr;

  imgCopyText(img->date, asciiDate(), sizeof img->date);
  // Trailing white space is trimmed so the date stays on one line inside the quotes of the dump.
  // The cast keeps isspace within its valid range for characters above 127.
  size_t n = strlen(img->date);
  while (n > 0 && isspace(static_cast<unsigned char>(img->date[n - 1]))) img->date[--n] = '\0';

  img->openImage = ImageNullRtn;
  img->pathOpen = ImageNullRtn;
  img->creatImage = ImageNullRtn;
  img->prepReadImage = ImageNullRtn;
  img->prepWriteImage = ImageNullRtn;
  img->fstrm2rgba8 = ImageNullRtn;
  img->fstrm2sbrun = ImageNullRtn;
  img->fstrm2tbrun = ImageNullRtn;
  img->rgba82fstrm = ImageNullRtn;
  img->sbrun2fstrm = ImageNullRtn;
  img->tbrun2fstrm = ImageNullRtn;
  img->chagImage = ImageNullRtn;
  img->dumpImage = ImageNullRtn;
}

void setTitle(Image* img, const char* pgmName, const char* title) {
  // Null and empty titles both select the default text, which snprintf also cuts to fit the field.
  if (!title || !*title)
    snprintf(img->title, sizeof img->title, "Korvane %s -- %s output", VERSION_IMAGE,
             pgmName ? pgmName : "");
  else
    imgCopyText(img->title, title, sizeof img->title);
}

// Only a stream that is being written holds anything to write out; flushing a reading
// stream would write its buffered input back over the file.
void flushImage(Image* img) {
  // Flushing twice is harmless, because the first final flush leaves no used slots. A null image
  // is accepted too.
  if (img && img->stream && img->mode == IMAGE_MODE_WRITE) fileFlush(img->stream, 1);
}

void dmpImage(Image* img, FILE* out) {
  fprintf(out, "\n\nImage '%s' is %s\n", img->fileName, img->swapped ? "swapped" : "not swapped");
  fprintf(out, "level      : %5d\n", img->level);
  fprintf(out, "resolution : %5d %5d\n", img->xRes, img->yRes);
  fprintf(out, "offset     : %5d %5d\n", img->xOffset, img->yOffset);
  // A code without a row yields "FORMAT UNKNOWN" rather than null, so %s has text to print.
  fprintf(out, "format     : '%s'\n", imgFormatName(img->format));
  fprintf(out, "title      : '%s'\n", img->title);
  fprintf(out, "date       : '%s'\n", img->date);
}
