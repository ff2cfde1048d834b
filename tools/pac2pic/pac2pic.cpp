// pac2pic: renders a scene packet file, in the viewer's coordinates, into a native image of
// 6-byte runs: the ordinary polygons with a depth buffer, flat or Gouraud-shaded under the
// scene's lights, and the shadow polygons counted per light so that a pixel inside a shadow
// volume gets no direct light from that volume's light. With -V the shadow polygons' edges
// are drawn over the picture.
//
// Memory is the picture, its depth buffer and one count buffer per light that casts shadows;
// the scene is read a packet group at a time (three times over, see walks.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "image/imageLib.h"
#include "render/Frame.h"
#include "render/walks.h"
#include "runtime/regularFile.h"
#include "runtime/runtimeLib.h"

namespace {

constexpr ProgramInfo PAC2PIC = {
    .name = "pac2pic", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   pac2pic [-r xRes yRes] [-f fov] [-a ambient] [-V] [-T title] inPacFile outImgFile\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

// The name the scene is read by, three times over: a regular file, or for "-" standard input
// kept whole in a private file (a FIFO or a pipe would give its bytes only once, and a FIFO
// without a writer would hold the run up for ever). A file that cannot be opened is left to the
// scene reader, which says so.
const char* sceneFile(const char* name) {
  if (strcmp(name, "-") == 0) {
    const char* kept = stdinFileName();
    if (!kept) {
      Error("pac2pic: Error reading '-'\n");
      errorReason("pac2pic", errno);
      ourExit(EXIT_OPEN_IN);
    }
    return kept;
  }
  const int fd = open(name, O_RDONLY | O_REGULAR_CHECK);
  if (fd < 0) return name;
  const char* kind = notRegular(fd);
  close(fd);
  if (kind) {
    Error("pac2pic: '%s' is %s, not a regular file\n", name, kind);
    ourExit(EXIT_OPEN_IN);
  }
  return name;
}

// The buffers of the picture are the run's memory: a size that would take them past the limit
// (PICMEM_KORV, in MiB, default 2 GiB) is refused before anything is made.
uint64_t checkMemory(Resolution res) {
  const uint64_t limit = settingMiB("PICMEM_KORV", 2048) << 20;
  const uint64_t need = frameBytes(res.x, res.y) + countBytes(res.x, res.y);
  if (need > limit) {
    Error("pac2pic: a %ld x %ld picture needs %ld MiB for its buffers (with one light's shadows), above the %ld MiB "
          "limit (PICMEM_KORV)\n",
          static_cast<long>(res.x), static_cast<long>(res.y), static_cast<long>((need + (1 << 20) - 1) >> 20),
          static_cast<long>(limit >> 20));
    ourExit(EXIT_RESOURCE);
  }
  return limit;
}

void writePicture(const Frame& f, const char* outName, const char* title) {
  Image* out = takeObj(newImage(IMAGE_KIND_TAV));
  setTitle(out, "pac2pic", title);
  out->xRes = static_cast<int16_t>(f.xRes);
  out->yRes = static_cast<int16_t>(f.yRes);
  if (out->creatImage(out, outName, 0, IMG_RGBA8RUN)) ourExit(EXIT_OPEN_OUT);
  if (out->prepWriteImage(out, 0)) ourExit(EXIT_WRITE);
  for (int row = 0; row < f.yRes; ++row) {
    if (out->rgba82fstrm(out, f.xRes, f.picture + static_cast<size_t>(row) * static_cast<size_t>(f.xRes))) {
      Error("pac2pic: Error at scanline %d\n", f.yRes - row - 1);
      ourExit(EXIT_WRITE);
    }
  }
  if (releaseImage(out)) ourExit(EXIT_WRITE);
}

}  // namespace

int main(int argc, char** argv) {
  startProgram(PAC2PIC, argc, argv);
  Resolution res{640, 480};
  double fov = 60.0;
  RenderSettings settings{1.0, false};
  const char* title = "pac2pic output";
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r':
        res = uncheckedResolution();
        break;
      case 'f':
        fov = uncheckedReal(optionValue());
        break;
      case 'a':
        settings.ambient = uncheckedReal(optionValue());
        break;
      case 'V':
        settings.outlines = true;
        break;
      case 'T':
        title = optionValue();
        break;
      default:
        unknownOption();
    }
  }

  checkResolution(res, IMG_MAX_RES);
  // A picture the image tools can read back (a line of its pixels in one of their blocks).
  checkLineWidth("output", res.x, LINE_PIXELS, IMAGE_TOOL_BLOCK);
  if (!(fov > 0.0 && fov < 180.0)) {
    Error("pac2pic: field of view out of range (%g)\n", fov);
    usage();
  }
  if (!(settings.ambient >= 0.0 && std::isfinite(settings.ambient))) {
    Error("pac2pic: ambient out of range (%g)\n", settings.ambient);
    usage();
  }
  const uint64_t budget = checkMemory(res);
  const char* const* names = beginWork();
  const char* scene = sceneFile(names[0]);

  Frame frame;
  initFrame(frame, res.x, res.y, fov, budget);
  renderScene(scene, frame, settings);
  // The output is made only now, once the whole scene has been read.
  writePicture(frame, names[1], title);
  freeFrame(frame);
  endProgram(EXIT_OK);
}
