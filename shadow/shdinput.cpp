// The input walk: its action tables, the match of the command line applied by its own actions,
// and the light-list and camera callbacks.
#include "shadow/shdinput.h"

#include <cmath>
#include <cstring>

#include "packet/Item.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/sceneLib.h"
#include "shadow/capFiles.h"
#include "shadow/shdBumpCnts.h"
#include "shadow/shdRun.h"
#include "shadow/shdcappl.h"
#include "shadow/shdwalks.h"

namespace {

// The command line's match: a packet is selected when its tag under the mask equals the tag
// and that result is the sense.
struct Match {
  uint32_t tag, mask;
  int16_t sense;
};

// The current attribute list, or vertex list, as the output stands: whether the output lacks
// it (it was read and not copied), so that a list copied as it stands after it gets it written
// in front.
struct Context {
  bool owed;
  int16_t value;  // the current list's own packet value
};

// The walk's argument, which its actions and the callbacks of the lists it takes get.
struct InputWalk {
  Match match;
  Context attrs, verts;
  Camera* override;  // the override camera of the run, or null
};

InputWalk& walkOf(void* arg) { return *static_cast<InputWalk*>(arg); }

bool selected(const InputWalk& w, const PacketHeader* hdr) {
  return ((tagWord(hdr->tag) & w.match.mask) == w.match.tag ? 1 : 0) == w.match.sense;
}

// Writes the current attribute and vertex lists, each unless the output holds it already.
int putContext(InputWalk& w, Stream* out) {
  if (AttrList* al = getCurrAL(); al && w.attrs.owed) {
    if (putAttrListPac(out, al, w.attrs.value)) return 1;
    w.attrs.owed = false;
  }
  if (VertList* vl = getCurrVL(); vl && w.verts.owed) {
    if (putVertListPac(out, vl, w.verts.value)) return 1;
    w.verts.owed = false;
  }
  return 0;
}

// A packet left out: copied where it stands in normal mode, dropped in shadows-only mode.
int passOn(Stream* in, Stream* out, PacketHeader* hdr) {
  if (!shd.passBoth) return skipPacket(in, out, hdr, nullptr);
  if (putPacketHeader(out, hdr)) return 1;
  return copyItem(in, out, hdr->numBytes);
}

// The next n bytes of in, in a block that grows as they come, so that a damaged length asks for
// no more memory than the input holds; got tells how many came.
uint8_t* fetchPayload(Stream* in, uint32_t n, uint32_t* got) {
  constexpr uint32_t FIRST = 65536;
  uint32_t room = n < FIRST ? n : FIRST;
  uint8_t* bytes = static_cast<uint8_t*>(getLBytes(room));
  *got = 0;
  while (*got < n) {
    if (*got == room) {
      const uint32_t more = room > n - room ? n : 2 * room;
      uint8_t* grown = static_cast<uint8_t*>(getLBytes(more));
      memcpy(grown, bytes, room);
      freeBytes(bytes);
      bytes = grown;
      room = more;
    }
    const uint32_t k = room - *got;
    if (fetchItem(in, bytes + *got, k)) {
      // The stream has told of an end inside the block, not of one where it would begin.
      if (!(in->flags & STREAM_ERROR)) Error("umbragen: the input ends inside a packet of %lu bytes\n", static_cast<unsigned long>(n));
      break;
    }
    *got += k;
  }
  return bytes;
}

// A packet left out that the walk must read all the same: copied as it stands (in normal mode),
// then read from the copy. The reader's callback gets no output stream, so writes nothing.
int passOnAndRead(Stream* in, Stream* out, PacketHeader* hdr, PacketHandler read) {
  if (!shd.passBoth || hdr->numBytes <= 0) return shd.passBoth && putPacketHeader(out, hdr) ? 1 : read(in, nullptr, hdr, nullptr);
  // One packet's payload, held while it is written out and read back.
  const uint32_t n = static_cast<uint32_t>(hdr->numBytes);
  uint32_t got = 0;
  uint8_t* bytes = fetchPayload(in, n, &got);
  int bad = got < n || putPacketHeader(out, hdr) || storeItem(out, bytes, n);
  if (!bad) {
    Stream* copy = sOpenStream(bytes, static_cast<int32_t>(n), STREAM_READ);
    bad = copy ? read(copy, nullptr, hdr, nullptr) : 1;
    if (copy) closeStream(copy);
  }
  freeBytes(bytes);
  return bad;
}

// A polygon list left out: refused, as the renderer and the lister refuse it, when an attribute
// it names does not resolve.
int resolvedPolys(PolyList* pl, Stream*, PacketHeader*, void*) {
  takeObj(pl);
  const bool ok = polyAttrsResolve(pl);
  dropObj(pl);
  if (!ok) ourExit(EXIT_ATTRTYPE);
  return 0;
}

// An attribute or vertex list: read, and when left out also copied where it stands.
int takeContext(Stream* in, Stream* out, PacketHeader* hdr, void* arg, PacketHandler read, Context* c) {
  const bool sel = selected(walkOf(arg), hdr);
  if (sel ? read(in, out, hdr, arg) : passOnAndRead(in, out, hdr, read)) return 1;
  c->value = hdr->tag.value;
  c->owed = sel || !shd.passBoth;
  return 0;
}

int inputAttrs(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  return takeContext(in, out, hdr, arg, getALPac, &walkOf(arg).attrs);
}

int inputVerts(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  return takeContext(in, out, hdr, arg, getVLPac, &walkOf(arg).verts);
}

int inputPolys(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  InputWalk& w = walkOf(arg);
  if (selected(w, hdr)) {
    // Written again (or dropped) by shdcappl, which says so.
    return getPLPac(in, out, hdr, arg);
  }
  if (!shd.passBoth) return skipPacket(in, out, hdr, nullptr);
  if (putContext(w, out)) return 1;
  // Read as well, without casting: the output holds only lists that read whole and whose
  // attributes resolve.
  initGetPL(resolvedPolys);
  int bad = passOnAndRead(in, out, hdr, getPLPac);
  initGetPL(shdcappl);
  return bad;
}

int inputLights(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  InputWalk& w = walkOf(arg);
  if (selected(w, hdr)) return getLLPac(in, out, hdr, arg);
  if (shd.passBoth && putContext(w, out)) return 1;
  return passOnAndRead(in, out, hdr, getLLPac);
}

int inputCamera(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  const InputWalk& w = walkOf(arg);
  if (selected(w, hdr)) return getCAMPac(in, out, hdr, arg);
  Camera* over = w.override;
  // Read as it stands: the output holds it unchanged, and the near plane must be its own.
  const uint16_t given = over ? over->flags : 0;
  if (over) over->flags = 0;
  int bad = passOnAndRead(in, out, hdr, getCAMPac);
  if (over) over->flags = given;
  return bad;
}

// A facet array: copied where it stands (in normal mode), as every packet umbragen does not
// make, and read, so that the next polygon list's attributes are followed through it.
int inputFacets(Stream* in, Stream* out, PacketHeader* hdr, void*) { return passOnAndRead(in, out, hdr, getFAPac); }

int inputBumps(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  return selected(walkOf(arg), hdr) ? inputBumpCnts(in, out, hdr, arg) : passOn(in, out, hdr);
}

constexpr uint32_t MAJOR = TAG_MAJOR_MASK;  // the tables compare the major type only
constexpr uint32_t FACETS = PAC_HOMARRAY | HA_FACETS << 8;

// Packets of no entry are copied in normal mode by the filter; in shadows-only mode the last
// entry drops them.
const PacketAction copyActions[] = {
    {FACETS, TAG_TYPE_MASK, inputFacets}, {PAC_ATTRLIST, MAJOR, inputAttrs},   {PAC_VERTLIST, MAJOR, inputVerts},
    {PAC_SIMPLEPOLYS, MAJOR, inputPolys}, {PAC_INDEXPOLYS, MAJOR, inputPolys}, {PAC_LIGHTLIST, MAJOR, inputLights},
    {PAC_CAMERA, MAJOR, inputCamera},     {PAC_BUMPCNT, MAJOR, inputBumps},    {0, 0, nullptr},
};

const PacketAction noCopyActions[] = {
    {FACETS, TAG_TYPE_MASK, inputFacets}, {PAC_ATTRLIST, MAJOR, inputAttrs},   {PAC_VERTLIST, MAJOR, inputVerts},
    {PAC_SIMPLEPOLYS, MAJOR, inputPolys}, {PAC_INDEXPOLYS, MAJOR, inputPolys}, {PAC_LIGHTLIST, MAJOR, inputLights},
    {PAC_BUMPCNT, MAJOR, inputBumps},     {PAC_CAMERA, MAJOR, inputCamera},    {0, 0, skipPacket},
    {0, 0, nullptr},
};

}  // namespace

void outputHoldsCurrentLists(void* walk) {
  InputWalk& w = walkOf(walk);
  w.attrs.owed = w.verts.owed = false;
}

int lightPackets(LightList* ll, Stream* out, PacketHeader* hdr, void* arg) {
  // A light whose attribute does not resolve makes a scene the renderer refuses.
  if (!lightAttrsResolve(ll)) ourExit(EXIT_ATTRTYPE);
  shd.userLights = 1;
  // A light list left out is read with no output: it is copied as it stands.
  if (!shd.passBoth || !out) return 0;
  if (putLLAct(ll, out, hdr, arg)) return 1;
  outputHoldsCurrentLists(arg);
  return 0;
}

int handleCameraPackets(Camera* cam, Stream* out, PacketHeader* hdr, void* arg) {
  // The near plane of every shadow volume: one that is no number cannot be.
  if (!std::isfinite(cam->near)) {
    Error("umbragen: damaged camera: its near distance %g is not a finite number\n", static_cast<double>(cam->near));
    return 1;
  }
  // A failed write leaves the stream failed, so the next write stops the walk. A camera left
  // out is read with no output, which putCAMPac writes nothing to.
  if (shd.passBoth) putCAMPac(cam, out, hdr, arg);
  return 0;
}

void processInputPackets(PacketFilter* pf, Camera* override) {
  InputWalk walk{Match{tagWord(pf->matchTag), tagWord(pf->matchMask), pf->sense}, Context{false, 0}, Context{false, 0},
                 override};
  initMatch(pf, nullptr);
  shd.initCaps = 1;
  initGetPL(shdcappl);
  shd.actions = shd.passBoth ? copyActions : noCopyActions;
  if (filterPackets(pf, shd.actions, &walk)) ourExit(walkFailureCode(pf));
  freeGetPL();
  if (shd.sceneExtent > shd.worldSize)
    Error("umbragen: WARNING the world size %g is smaller than the scene, which reaches %g from the origin: its "
          "shadows are cut off at the world's faces\n",
          static_cast<double>(shd.worldSize), static_cast<double>(shd.sceneExtent));
}
