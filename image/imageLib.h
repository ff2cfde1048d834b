// The whole image library.
#pragma once

#include "image/FileStream.h"
#include "image/Image.h"
#include "image/ImageFormat.h"
#include "image/imageKinds.h"
#include "image/MipTable.h"
#include "image/imageLimits.h"
#include "image/PIXImage.h"
#include "image/TAVHeader.h"
#include "image/TAVImage.h"
