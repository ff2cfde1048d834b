// The table of image kinds: a kind is added by its constructor's line here, and nothing else of
// the library changes.
#include "image/imageKinds.h"

#include "image/PIXImage.h"
#include "image/TAVImage.h"

namespace {

struct ImageKind {
  int kind;
  Image* (*make)();
};

constexpr ImageKind KINDS[] = {
    {IMAGE_KIND_TAV, newTAVImage},
    {IMAGE_KIND_PIX, newPIXImage},
};

}  // namespace

Image* newImage(int kind) {
  for (const ImageKind& k : KINDS)
    if (k.kind == kind) return k.make();
  return nullptr;
}
