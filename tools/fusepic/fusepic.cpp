// fusepic: lays a foreground image over a background image, each at its own position, and
// writes the composite (the background's size and position) as a new run-length image;
// with -s it shows the result on the screen while it is made.
#include "image/imageLib.h"
#include "runtime/runtimeLib.h"
#include "tools/fusepic/merge.h"
#include "tools/fusepic/show.h"

namespace {

// A position given on the command line: x and y, and whether it was given.
struct Place {
  int16_t given = 0;
  int16_t x = 0, y = 0;
};

void takePair(Place* p) {
  const char* const* v = optionValues(2);
  p->given = 1;
  p->x = static_cast<int16_t>(uncheckedInt(v[0]));
  p->y = static_cast<int16_t>(uncheckedInt(v[1]));
}

// Opens an input image and prepares its level 0; either failure ends the run.
void openInput(Image* img, const char* name) {
  if (img->openImage(img, name, 0)) ourExit(EXIT_OPEN_IN);
  if (img->prepReadImage(img, 0)) ourExit(EXIT_READ);
}

}  // namespace

constexpr ProgramInfo FUSEPIC = {
    .name = "fusepic", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   fusepic [options] backImgFile foreImgFile outImgFile\n"
             "options: [-Ff x y] [-Bb x y] [-s] [-T title]\n"
             "         [-r xRes yRes] [-o xOff yOff] [-k shrink] [-d] [-D]\n",
    .required = 3, .files = {FILE_IN, FILE_IN, FILE_OUT}, .bannerLine = "VESA SVGA"};

int main(int argc, char** argv) {
  startProgram(FUSEPIC, argc, argv);
  Place foreAt, foreBy, backAt, backBy;   // -F, -f, -B, -b
  const char* title = "";
  ShowOpts show{};
  Place winRes, winOff;
  while (char letter = nextOption()) {
    switch (letter) {
      case 'F':
        takePair(&foreAt);
        break;
      case 'f':
        takePair(&foreBy);
        break;
      case 'B':
        takePair(&backAt);
        break;
      case 'b':
        takePair(&backBy);
        break;
      case 's':
        // The screen file is written too: none of the run's other files.
        if (!show.on) addSideOutput(getDefault("SCREEN_KORV", "korvscreen.png"));
        show.on = 1;
        break;
      case 'T':
        title = optionValue();
        break;
      case 'r':
        takePair(&winRes);
        break;
      case 'o':
        takePair(&winOff);
        break;
      case 'k':
        show.hasShrink = 1;
        show.shrink = clampShrink(uncheckedInt(optionValue()));
        break;
      case 'd':
        show.dither = 1;
        break;
      case 'D':
        show.noParams = 1;
        break;
      default:
        unknownOption();
    }
  }
  show.hasRes = winRes.given, show.xRes = winRes.x, show.yRes = winRes.y;
  show.hasOff = winOff.given, show.xOff = winOff.x, show.yOff = winOff.y;

  const char* const* names = beginWork();
  Image* fore = takeObj(newImage(IMAGE_KIND_TAV));
  Image* back = takeObj(newImage(IMAGE_KIND_TAV));
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));

  openInput(back, names[0]);
  openInput(fore, names[1]);

  // Placement, in the 16 bits the images' own offsets have.
  const int16_t Bx = static_cast<int16_t>((backAt.given ? backAt.x : back->xOffset) + backBy.x);
  const int16_t By = static_cast<int16_t>((backAt.given ? backAt.y : back->yOffset) + backBy.y);
  const int16_t Fx = static_cast<int16_t>((foreAt.given ? foreAt.x : fore->xOffset) + foreBy.x);
  const int16_t Fy = static_cast<int16_t>((foreAt.given ? foreAt.y : fore->yOffset) + foreBy.y);
  const int16_t dX = static_cast<int16_t>(Fx - Bx);
  const int16_t dY = static_cast<int16_t>((back->yRes - fore->yRes) + (By - Fy));

  if (!(dX < back->xRes && dX + fore->xRes > 0)) {
    Error("fusepic: ERROR images do not overlap in X direction\n");
    ourExit(EXIT_GEOMETRY);
  }
  if (!(dY < back->yRes && dY + fore->yRes > 0)) {
    Error("fusepic: ERROR images do not overlap in Y direction\n");
    ourExit(EXIT_GEOMETRY);
  }
  // The merge holds one line of runs of each image (the output's is the background's width).
  checkLineWidth("background", back->xRes, LINE_RUNS);
  checkLineWidth("foreground", fore->xRes, LINE_RUNS);

  // The display opens before the output exists: a display that cannot be opened or a window of
  // no size ends the run with nothing written.
  const LineSink onScreen = show.on ? openShow(&show, back->xRes, back->yRes) : LineSink{};

  setTitle(out, "fusepic", title);
  out->xRes = back->xRes;
  out->yRes = back->yRes;
  out->xOffset = Bx;
  out->yOffset = By;
  if (out->creatImage(out, names[2], 0, IMG_RGBA8RUN)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);

  mergeImages(back, fore, out, dX, dY, onScreen);

  // Releasing the output completes its file; one left incomplete is a write error.
  if (releaseImage(out)) ourExit(EXIT_WRITE);
  dropObj(back);
  dropObj(fore);
  // The screen is written when the display is let go: a screen not kept is a failed write.
  if (closeShow()) ourExit(EXIT_WRITE);
  endProgram(EXIT_OK);
}
