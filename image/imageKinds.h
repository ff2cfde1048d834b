// The image kinds and the one constructor that makes an image of any of them. The base record
// (Image.h) knows no kind; each kind's constructor is listed here, beside the kinds.
#pragma once

#include "image/Image.h"

// Kinds given to newImage.
enum { IMAGE_KIND_TAV = 1, IMAGE_KIND_PIX = 2 };

// newImage(IMAGE_KIND_TAV) is a native image, newImage(IMAGE_KIND_PIX) a PIX image; any
// other kind gives null. The reference count is 0: the caller that keeps it adds 1.
Image* newImage(int kind);
