// The fuzz targets: one per input parser of the image side and the packet layer. Each takes
// the bytes of one input, lays them out as files of the private directory and runs the parser
// over them as the programs do, checking what it delivers on the way.
#pragma once

#include <string_view>

#include "fuzz/harness/Harness.h"

namespace fuzzh {

// Separator of the files that one input holds (a native image and its colour-map file, an
// argument file and the files it names, a packet file and its includes).
constexpr std::string_view FILE_SEP = "\n--next-file--\n";

// Lays out the input of a target that reads a packet file: byte 0 is returned (-1 for an empty
// input, which writes nothing), the rest is the file, then after FILE_SEP the file its include
// packets may name; each is written under its name, its include names confined.
int putPacketFiles(const uint8_t* data, size_t size, const char* file, const char* include);

// A native image, read at every level it has, as rgba8 pixels, as runs with and without
// merging and as colour-map runs; the second file is the colour map its header names.
void fuzzNativeImage(const uint8_t* data, size_t size);

// A PIX file read at a few fixed resolutions, as pixels and as runs.
void fuzzPixImage(const uint8_t* data, size_t size);

// A PNG file imported as png2pic does it: byte 0 chooses the output format and
// premultiplication, the rest is the file.
void fuzzPngImport(const uint8_t* data, size_t size);

// Argument files a, b and c expanded into a command line; byte 0 chooses the command line.
void fuzzArgFiles(const uint8_t* data, size_t size);
void cleanArgFiles();

// The settings file and the lookups of every setting of the system.
void fuzzSettings(const uint8_t* data, size_t size);

// "display.par" read over a display's window; byte 0 chooses where the file lies.
void fuzzDispParams(const uint8_t* data, size_t size);

// A packet file walked by the packet filter with an action table that reads every payload and
// one that copies, and copied by copyPackets from a file and from memory; further files are its
// includes (in the current directory, in the PACPATH directory, on standard input) and the
// match text. Byte 0 chooses the copy switch.
void fuzzPacketWalk(const uint8_t* data, size_t size);

// A scene packet file walked through every reader of the scene library with the current-list
// callbacks writing what was read, and the output walked again, which must give the same bytes;
// byte 0 chooses vertex conversions, attribute compression and a camera override. A second file
// holds lines of shader and table descriptor text.
void fuzzSceneWalk(const uint8_t* data, size_t size);
void cleanScene();

// A scene packet file run through umbragen's three walks in the private directory, with the
// options byte 0 chooses; the output of a run that succeeds must read back through the scene
// readers, and no run may leave its cap directory behind. A second file is an include.
void fuzzUmbragen(const uint8_t* data, size_t size);
void cleanUmbragen();

// A scene packet file rendered twice by the renderer at a size, field of view and ambient
// light byte 0 chooses, without and with outlines, which may change only outline pixels; byte
// 0 also has umbragen shadow the scene first. A second file is an include.
void fuzzRender(const uint8_t* data, size_t size);
void cleanRender();

struct Target {
  const char* name;
  ProgramKind kind;   // the kind of program it runs the code of
  Body body;
  Cleanup cleanup;
};

// The targets by name: native, pix, png, argfile, settings, disppar, packet, scene, umbragen,
// render. Null for others.
const Target* findTarget(std::string_view name);

}  // namespace fuzzh
