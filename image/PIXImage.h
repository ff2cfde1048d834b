// The PIX kind: a headerless file of rgba8 scanlines.
#pragma once

#include "image/Image.h"

// Declares the constructor, the method set-up and the scanline calls of a kind streamed as 4-byte
// items; on failure the two readers return -1 and the two writers 1.
Image* newPIXImage();
void PIXinitMths(Image* img);

int PIXopenImage(Image* img, const char* name, int flags);
int creatPIXImage(Image* img, const char* name, int flags, int format);
int PIXprepReadImage(Image* img, int level);
int PIXprepWriteImage(Image* img, int level);
int PIXfstrm2rgba8(Image* img, int count, rgba8* pixels);
int PIXfstrm2sbrun(Image* img, int count, sbrun* runs);
int PIXrgba82fstrm(Image* img, int count, const rgba8* pixels);
int PIXsbrun2fstrm(Image* img, int count, sbrun* runs);
