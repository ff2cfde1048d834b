// umbragen: reads a scene packet file and writes it again with shadow polygons added for every
// light. The options fill the run settings; the work is the driver's (runUmbragen).
#include "shadow/umbragen.h"

#include <malloc.h>

#include <cfloat>
#include <cstdint>

#include "runtime/runtimeLib.h"
#include "scene/Camera.h"
#include "shadow/shadow.h"
#include "shadow/shdRun.h"

namespace {

// The world size and the near distance are positive finite floats (a nonsense one would shadow
// the whole picture, or write NaN). The other numbers are converted as a 32-bit program converts
// them and then kept in 16 bits: a real number truncated toward zero, where a value outside 32
// bits (or a NaN) gives the integer indefinite 0x80000000; a decimal integer held to 32 bits
// (uncheckedInt32).
int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

int32_t truncated(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

constexpr ProgramInfo UMBRAGEN = {
    .name = "umbragen", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   umbragen [options] inPacFile outPacFile [match]\n"
             "options: [-I lightNum] [-s worldSize] [-N near] [-S] [-l] [-v value]\n",
    .required = 2, .files = {FILE_IN, FILE_OUT, FILE_TEXT}};

}  // namespace

void umbragenMain(int argc, char** argv) {
  // Every polygon list comes and goes with blocks of about the same sizes. Kept by the allocator
  // once freed, instead of given back to the system and asked for again, they cost no fresh
  // pages for each list; what is kept is never more than the run needed at once.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  startProgram(UMBRAGEN, argc, argv);
  initShadowRun();
  Camera* override = newCamera();
  while (char letter = nextOption()) {
    switch (letter) {
      case 'I':
        shd.lightOffset = low16(truncated(uncheckedReal(optionValue())));
        break;
      case 's':
        shd.worldSize = static_cast<float>(realOption(FLT_MIN, FLT_MAX));
        break;
      case 'N':
        override->near = static_cast<float>(realOption(FLT_MIN, FLT_MAX));
        override->flags |= CAM_GIVE_NEAR;
        break;
      case 'S':
        shd.passBoth = 0;
        break;
      case 'l':
        shd.noDefaultLights = 1;
        break;
      case 'v':
        shd.umbragenistValue = low16(uncheckedInt32(optionValue()));
        break;
      case 'd':
        shd.debug = low16(uncheckedInt32(optionValue()));
        break;
      default:
        unknownOption();
    }
  }
  const char* const* names = beginWork();
  runUmbragen(names[0], names[1], names[2], override);
  endProgram(EXIT_OK);
}
