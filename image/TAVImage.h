// The native image kind: the Image record with its header, mip table and colour map, and the
// codecs between the native scanline encodings and rgba8, sbrun and tbrun scanlines.
#pragma once

#include <cstdio>

#include "image/Image.h"
#include "image/TAVHeader.h"

// A native image record.
struct TAVImage : Image {
  TAVHeader* header;   // the file's header record
  int16_t cmapCount;   // colour-map entries held; 512 at construction
  int16_t cmapIndex;   // next entry a colour-map image delivers as a scanline
  rgba8* cmap;         // 512 entries; all zero at construction
};

inline TAVImage* tavImage(Image* img) { return static_cast<TAVImage*>(img); }

// Constructor and free method (the freeImage of the record). freeTAVImage completes a written
// file (final flush, header, tables) and frees the image; 0, or 1 when completing the file failed.
Image* newTAVImage();
int freeTAVImage(Image* img);
void TAVinitMths(Image* img);

// Methods 0 to 4: 0, or 1 after a message.
int TAVopenImage(Image* img, const char* name, int flags);
int TAVpathOpen(Image* img, const char* pathEnv, const char* name, int flags);
int creatTAVImage(Image* img, const char* name, int flags, int format);
int TAVprepReadImage(Image* img, int level);
int TAVprepWriteImage(Image* img, int level);

// Colour map in the file, or for TAVIMG_2RUN in the colour-map file named by cmapname.
int TAVgetCMap(Image* img);
int TAVputCMap(Image* img);

// Scanline codecs, methods 5 to 10.
int TAVfstrm2rgba8(Image* img, int count, rgba8* pixels);
int TAVfstrm2sbrun(Image* img, int count, sbrun* runs);
int TAVfstrm2tbrun(Image* img, int count, tbrun* runs);
int TAVrgba82fstrm(Image* img, int count, const rgba8* pixels);
int TAVsbrun2fstrm(Image* img, int count, sbrun* runs);
int TAVtbrun2fstrm(Image* img, int count, const tbrun* runs);

// Merges neighbouring records of equal colour in place; *n becomes the number kept.
void compactsbrun(sbrun* runs, int* n);
void compactsbrun(sbrun* runs, int16_t* n);

// Header dump and console editor (answers from standard input).
void TAVdumpImage(const TAVHeader* hdr, FILE* out);
void TAVchagImage(Image* img);
// Method 12 of the native kind: dmpImage, then TAVdumpImage of the header.
void TAVdmpImage(Image* img, FILE* out);
