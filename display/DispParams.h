// The user's display preferences from the text file "display.par": the picture window, its
// physical size, the shrink factor, dithering and a few switches for other display uses.
#pragma once

#include <cstdint>

#include "display/Display.h"

// The first eight fields have the layout of the display's window record (DispArea).
struct DispParams {
  int16_t screenxres;     // window width in pixels
  int16_t screenyres;     // window height in pixels
  int16_t screenxoffset;  // window's left edge from the screen's left edge
  int16_t screenyoffset;  // window's lower edge from the screen's lower edge
  int16_t lastcol;        // not set here
  int16_t lastrow;        // not set here
  float screenxsize;      // physical width of the window
  float screenysize;      // physical height of the window
  int16_t screenflag;     // show on the screen
  int16_t filtertype;     // colour filter code
  int16_t diskflag;       // also write to disk
  char* diskname;         // disk output name: one static 100-byte buffer
  int16_t reconsflag;     // reconstruction switch
  int16_t ditherflag;     // dither on the display
  int16_t shrinkfactor;   // display shrink factor, 0 to 13
};

// Fills the record from the display's window and shrink factor and the defaults, reads
// "display.par" (current directory, then the PRMSPATH directory) over it, and writes the window
// and the shrink factor back into the display. A missing file is not an error; a null display
// ends the run (92).
void getDispParams(Display* d, DispParams* p);

// Applies one keyword and its value; unknown keywords and filter names are reported and ignored.
void setDispParams(DispParams* p, const char* keyword, const char* value);
