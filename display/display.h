// The whole display library.
#pragma once

#include "display/DispParams.h"
#include "display/Display.h"
#include "display/colorMap.h"
#include "display/diInitMths.h"
#include "display/vbe.h"
