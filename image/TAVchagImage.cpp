// Editing a native header from the console: each field is shown and a new value read from
// standard input; an empty answer keeps the field.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/TAVImage.h"

namespace {

// Answers are used up to 131 characters; the rest of a longer line is read and dropped, so
// the next prompt gets the next line. The end of the input answers every prompt with an
// empty line.
constexpr int ANSWER_SIZE = 132;

void readAnswer(char* line) {
  fflush(stdout);
  size_t n = 0;
  int c;
  while ((c = getchar()) != EOF && c != '\n')
    if (n < ANSWER_SIZE - 1) line[n++] = static_cast<char>(c);
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = '\0';
}

// A number answer: a decimal integer at the start of the line, as "%d" reads it; an answer
// that does not start with a number leaves the field as it was. Numbers beyond the range of a
// long stop at its limit. Returns 1 when a number was read.
int readNumber(long* value) {
  char line[ANSWER_SIZE];
  readAnswer(line);
  char* end = nullptr;
  long v = strtol(line, &end, 10);
  if (end == line) return 0;
  *value = v;
  return 1;
}

void askShort(const char* prompt, int16_t* field) {
  printf(prompt, *field);
  long v;
  if (readNumber(&v)) *field = static_cast<int16_t>(v);
}

// The colour-map numbers are entered as 16-bit values and stored sign-extended.
void askLong16(const char* prompt, int32_t* field) {
  printf(prompt, static_cast<int>(static_cast<int16_t>(*field)));
  long v;
  if (readNumber(&v)) *field = static_cast<int16_t>(v);
}

void askText(const char* prompt, char* field, size_t keep) {
  printf(prompt, field);
  char line[ANSWER_SIZE];
  readAnswer(line);
  if (line[0] == '\0') return;
  size_t n = strnlen(line, keep);
  memcpy(field, line, n);
  field[n] = '\0';
}

}  // namespace

void TAVchagImage(Image* img) {
  TAVHeader* hdr = tavImage(img)->header;
  askText("Enter label (end with CR)\n[ %s ]\n", hdr->label, 127);
  askShort("Enter image X size [ %10d ]  ", &hdr->width);
  askShort("Enter image Y size [ %10d ]  ", &hdr->height);
  askShort("Enter X offset     [ %10d ]  ", &hdr->xoffset);
  askShort("Enter Y offset     [ %10d ]  ", &hdr->yoffset);
  printf("Legal formats \n");
  for (const ImageFormat& f : IMAGE_FORMATS)
    if (f.legend) printf(" %2d %s\n", f.native, f.legend);
  askShort("Enter format       [ %10d ]  ", &hdr->format);
  askLong16("Enter cmaplen      [ %10d ]  ", &hdr->cmaplen);
  askLong16("Enter cmapptr      [ %10d ]  ", &hdr->cmapptr);
  askText("Enter cmapname     [ %s ]  ", hdr->cmapname, 128);
  fflush(stdout);
}
