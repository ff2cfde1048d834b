// picinfo: prints what a native image file holds: the image record and the header, and for a
// mip map its level table.
#include <cerrno>
#include <cstdio>

#include "image/imageLib.h"
#include "runtime/runtimeLib.h"

namespace {

void dumpMipTable(const MipTable* mt, FILE* out) {
  fprintf(out, "    levels    %10d   size      %10d\n", mt->nLevels, mt->size);
  fprintf(out, "    bias      %10.4f   total     %10ld\n", mt->bias / 65536.0,
          static_cast<long>(mt->total));
  // a damaged table may claim more levels than it has room for
  int n = mt->nLevels < 0 ? 0 : mt->nLevels > MIP_MAX_LEVELS ? MIP_MAX_LEVELS : mt->nLevels;
  for (int i = 0; i < n; ++i)
    fprintf(out, "    level %2d  %5d x %5d   offset %10ld\n", i, mt->levels[i].xRes,
            mt->levels[i].yRes, static_cast<long>(mt->levels[i].offset));
  fprintf(out, "\n");
}

}  // namespace

constexpr ProgramInfo PICINFO = {
    .name = "picinfo", .kind = PROGRAM_16BIT, .version = VERSION_IMAGE,
    .usage = "Usage:   picinfo inImgFile\n",
    .required = 1, .files = {FILE_IN}, .listsToStdout = true};

int main(int argc, char** argv) {
  startProgram(PICINFO, argc, argv);
  while (nextOption()) unknownOption();

  const char* const* names = beginWork();
  ObjHolder<Image> img(newImage(IMAGE_KIND_TAV));
  if (img->openImage(img.get(), names[0], 0)) ourExit(EXIT_OPEN_IN);
  // Preparing level 0 brings the resolution, offsets, title and date into the record.
  if (img->prepReadImage(img.get(), 0)) ourExit(EXIT_READ);
  img->dumpImage(img.get(), stdout);
  if (imgIsMipMap(img->format)) dumpMipTable(img->mipTable, stdout);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Error("picinfo: Error writing standard output\n");
    errorReason("picinfo", errno);
    ourExit(EXIT_WRITE);
  }
  img.reset();
  endProgram(EXIT_OK);
}
