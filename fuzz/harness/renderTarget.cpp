// Scene packet files rendered as pac2pic renders them, at a small size, in the private
// directory. Byte 0 chooses the picture's size, the field of view, the ambient light and
// whether umbragen shadows the scene first (as users run the two); a second file is what an
// include packet of the scene may name.
//
// Every scene is rendered twice, without and with the outlines of its shadow polygons: the
// second picture must be the first with only outline pixels drawn over it.
#include <cstring>

#include "fuzz/harness/Targets.h"
#include "packet/PacketFilter.h"
#include "render/Frame.h"
#include "render/walks.h"
#include "scene/sceneLib.h"
#include "shadow/shadowLib.h"

namespace fuzzh {

namespace {

const char* const IN = "in.pac";
const char* const INC = "inc.pac";
const char* const SHADOWED = "shadowed.pac";

// The colours of the outlines (render/walks.cpp).
bool outlinePixel(const rgba8& p) {
  return p.r == 255 && p.a == 255 && ((p.g == 255 && p.b == 0) || (p.g == 0 && p.b == 255));
}

}  // namespace

void cleanRender() {
  cleanUmbragen();
  copyNoMatchPackets(1);
}

void fuzzRender(const uint8_t* data, size_t size) {
  for (const char* n : {IN, INC, SHADOWED}) dropFile(n);
  const int first = putPacketFiles(data, size, IN, INC);
  if (first < 0) return;
  const uint8_t ctl = static_cast<uint8_t>(first);

  const char* name = IN;
  if (ctl & 0x01) {
    initShadowRun();
    runUmbragen(IN, SHADOWED, nullptr, newCamera());
    cleanUmbragen();
    name = SHADOWED;
  }
  static const int SIZES[4][2] = {{16, 12}, {41, 23}, {3, 40}, {64, 48}};
  static const double FOVS[4] = {60, 20, 120, 179};
  const int* res = SIZES[ctl >> 1 & 3];
  const double fov = FOVS[ctl >> 3 & 3];
  const double ambient = (ctl & 0x20) ? 0.25 : 1.0;

  Frame plain, outlined;
  initFrame(plain, res[0], res[1], fov);
  renderScene(name, plain, RenderSettings{ambient, false});
  initFrame(outlined, res[0], res[1], fov);
  renderScene(name, outlined, RenderSettings{ambient, true});
  const size_t n = static_cast<size_t>(res[0]) * static_cast<size_t>(res[1]);
  for (size_t i = 0; i < n; ++i) {
    const rgba8& a = plain.picture[i];
    const rgba8& b = outlined.picture[i];
    if (memcmp(&a, &b, sizeof a) != 0 && !outlinePixel(b))
      finding("pixel %zu is %d,%d,%d,%d with outlines, %d,%d,%d,%d without", i, b.r, b.g, b.b, b.a, a.r, a.g, a.b, a.a);
  }
  freeFrame(outlined);
  freeFrame(plain);
  copyNoMatchPackets(1);
}

}  // namespace fuzzh
