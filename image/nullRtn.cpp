// The method of a slot that a kind does not provide: it says so and reports 0.
#include "image/Image.h"

#include "runtime/Error.h"

// Every overload below ends up here and ignores its arguments, so calling an unprovided method
// gives one message through Error. The int forms then return 0, which a caller cannot tell from a
// genuine result of 0; the two void forms return nothing.
int ImageNullRtn() {
  Error("ImageNullRtn: Function not defined\n");
  return 0;
}

int ImageNullRtn(Image*, const char*, int) { return ImageNullRtn(); }
int ImageNullRtn(Image*, const char*, const char*, int) { return ImageNullRtn(); }
int ImageNullRtn(Image*, const char*, int, int) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int, rgba8*) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int, sbrun*) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int, tbrun*) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int, const rgba8*) { return ImageNullRtn(); }
int ImageNullRtn(Image*, int, const tbrun*) { return ImageNullRtn(); }
void ImageNullRtn(Image*) { ImageNullRtn(); }
void ImageNullRtn(Image*, FILE*) { ImageNullRtn(); }
