// Bump-count packets: copied unchanged to the output and into every cap file by the input walk,
// and from each cap file to the output by pass 1, so that they stand among each light's shadow
// lists where they stood in the input.
#include "shadow/shdBumpCnts.h"

#include "runtime/Error.h"
#include "scene/BumpCnt.h"
#include "shadow/capFiles.h"
#include "shadow/shdRun.h"
#include "shadow/shdwLits.h"

namespace {

BumpCnt* readBumpCnt(Stream* in, const PacketHeader* hdr) {
  BumpCnt* bc = getBumpCntPac(in, hdr->numBytes);
  // The record is not there: nothing can be passed on in its place.
  if (!bc) Error("shdbumppl: Error in bump cnt packet read\n");
  return takeObj(bc);
}

int writeFailed(BumpCnt* bc) {
  Error("shdbumppl: Error in bump cnt packet write\n");
  dropObj(bc);
  return 1;
}

}  // namespace

int inputBumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void*) {
  BumpCnt* bc = readBumpCnt(in, hdr);
  if (!bc) return 1;
  const int minor = hdr->tag.minor, value = hdr->tag.value;
  if (shd.passBoth && putBumpCntPac(out, bc, minor, value)) return writeFailed(bc);
  if (gatherLights()) {
    dropObj(bc);
    return 1;
  }
  for (int i = 0; i < shd.lightKnt; ++i) {
    Stream* cap = openCapWrite(i);
    int bad = putBumpCntPac(cap, bc, minor, value);
    if (closeCapWrite(cap)) bad = 1;
    if (bad) return writeFailed(bc);
  }
  dropObj(bc);
  shd.initCaps = 0;
  return 0;
}

int pass1BumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void*) {
  BumpCnt* bc = readBumpCnt(in, hdr);
  if (!bc) return 1;
  if (putBumpCntPac(out, bc, hdr->tag.minor, hdr->tag.value)) return writeFailed(bc);
  dropObj(bc);
  return 0;
}
