// The whole display library.
//
// A tool that shows its pictures on the screen opens the display, keeps a reference to it, and
// makes sure that every way out of the run releases it (the screen file is written then):
//
//   Display* disp = takeObj(newDisplay());
//   if (!disp) { Error("tool: Error opening display\n"); ourExit(EXIT_DISPLAY); }
//   addExitHook(releaseDisp);              // drops disp, once, if it is still held
//   DispParams prm;
//   getDispParams(disp, &prm);             // "display.par": window, shrink, ditherflag ...
//   disp->setMode(disp, DISP_MODE, DISP_COLOR_MODE);
//   disp->setMode(disp, DISP_DITHER, 1);             // when dithering: before the filter type
//   disp->setMode(disp, DISP_FILTER, FILTER_NHNV);   // loads the palette
//   disp->window.xres = ...;               // window size and offset as the tool wants them
//   disp->viewportOk = static_cast<int16_t>(clipScreen(&disp->screen, &disp->window, &disp->viewport));
//
// and then draws each scanline y (counted from the bottom) as runs of one colour, given as 4 bytes
// r, g, b, a (an sbrun's first four bytes), with the window's shrink, offset and screen clip applied:
//
//   disp->fillRow(disp, x, y, count, &run.r);
//
// or reads them back with getRow. At the end: removeExitHook(releaseDisp) and dropObj(disp).
// The video mode is never reset: the picture stays on the screen, and in the screen file.
#pragma once

#include "display/DispParams.h"
#include "display/Display.h"
#include "display/colorMap.h"
#include "display/diInitMths.h"
#include "display/vbe.h"
