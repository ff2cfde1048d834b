// Scene packet files walked through every reader of the scene library, as the shadow generator
// walks them: the current lists with their callbacks, each record written again as it was read
// (polygon and light lists with their lists, cameras with an override applied, bump counts and
// homogeneous arrays; other packets, include packets among them, are dropped), vertex lists
// converted and attribute lists compressed on request. The
// output read and written a second time must come out the same, byte for byte. The text forms
// of shader and table descriptors are read, printed, read again, and carried through a packet.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/Targets.h"
#include "packet/packetLib.h"
#include "runtime/getArgs.h"
#include "runtime/getBytes.h"
#include "scene/sceneLib.h"

namespace fuzzh {

namespace {

// What a control byte asks of a walk.
struct Walk {
  int form = 0;           // convert vertex lists to this form (0: leave them)
  bool compress = false;  // compress the attributes of polygon and light lists to a fixed point
  int mark = 1;           // the marking of the compressions
  int pass = 1;           // 2: the walk over the first walk's output
};
Walk walkState;

constexpr int COMPRESS_ROUNDS = 64;

// Compresses until nothing changes any more; on the second pass once, which must change nothing.
template <class L, class F>
void compressFixed(L* list, F compress, const char* what) {
  for (int round = 0; round < COMPRESS_ROUNDS; ++round) {
    AttrList* al = list->attrList;
    const void* facets = nullptr;
    if constexpr (requires { list->facetArray; }) facets = list->facetArray;
    if (compress(list, walkState.mark)) return;
    const void* facetsNow = nullptr;
    if constexpr (requires { list->facetArray; }) facetsNow = list->facetArray;
    if (list->attrList == al && facetsNow == facets) return;
    if (walkState.pass == 2) finding("compressing a compressed %s changed it", what);
  }
}

int onVL(VertList* vl, Stream*, PacketHeader*, void*) {
  if (walkState.form) convVertList(vl, walkState.form);
  return 0;
}

int onPL(PolyList* pl, Stream* out, PacketHeader* hdr, void*) {
  ObjHolder<PolyList> held(pl);
  if (walkState.compress) compressFixed(pl, compressPLAL, "polygon list");
  return out ? putPLPac(out, pl, hdr->tag.value) : 0;
}

int onLL(LightList* ll, Stream* out, PacketHeader* hdr, void* arg) {
  if (walkState.compress) compressFixed(ll, compressLLAL, "light list");
  return putLLAct(ll, out, hdr, arg);
}

int onCAM(Camera* cam, Stream* out, PacketHeader* hdr, void* arg) { return putCAMPac(cam, out, hdr, arg); }

int bumpAction(Stream* in, Stream* out, PacketHeader* hdr, void*) {
  ObjHolder<BumpCnt> bc(getBumpCntPac(in, hdr->numBytes));
  if (!bc) return 1;
  return out ? putBumpCntPac(out, bc.get(), hdr->tag.minor, hdr->tag.value) : 0;
}

int arrayAction(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  if (hdr->tag.minor == HA_FACETS) return getFAPac(in, out, hdr, arg);
  ObjHolder<HomArray> a(getHomArray(in, hdr->numBytes));
  if (!a) return 1;
  return out ? putHomArrayPac(out, a.get(), hdr->tag.minor, hdr->tag.value) : 0;
}

const PacketAction SCENE_TABLE[] = {
    {PAC_ATTRLIST, 0xff, getALPac},   {PAC_VERTLIST, 0xff, getVLPac},    {PAC_SIMPLEPOLYS, 0xff, getPLPac},
    {PAC_INDEXPOLYS, 0xff, getPLPac}, {PAC_LIGHTLIST, 0xff, getLLPac},   {PAC_CAMERA, 0xff, getCAMPac},
    {PAC_BUMPCNT, 0xff, bumpAction},  {PAC_HOMARRAY, 0xff, arrayAction}, {0, 0, nullptr}};

Camera* overrideCamera(uint8_t ctl) {
  if (!(ctl & 0x40)) return nullptr;
  Camera* c = newCamera();
  c->flags = static_cast<uint16_t>(CAM_GIVE_NEAR | CAM_GIVE_PROJ | CAM_GIVE_LOOKAT);
  c->near = 100.0f;
  c->projValue = -1.0f;
  c->lookAt[2] = 5.0f;
  return c;
}

void startReaders(uint8_t ctl) {
  initGetAL(nullptr);
  initGetVL(onVL);
  initGetFA(nullptr);
  initGetPL(onPL);
  initGetLL(onLL, nullptr);
  ObjHolder<Camera> over(overrideCamera(ctl));
  initGetCAM(onCAM, over.get());
  putAllAL();
  putAllVL();
}

// One walk from in to out; the walk's result, or -1 when the filter cannot be made.
int walk(const char* in, const char* out, uint8_t ctl) {
  startReaders(ctl);
  // Only what the scene writers make goes to the output, so that the output of a walk that
  // stopped on a damaged packet is a sound file as well: a copy would stop inside its payload.
  copyNoMatchPackets(0);
  PacketFilter* pf = newPacketFilter(in, out, nullptr);
  if (!pf) return -1;
  // Includes are the packet target's; here they are packets like others.
  pf->flags &= static_cast<uint16_t>(~PF_FOLLOW_INCLUDES);
  int r = filterPackets(pf, SCENE_TABLE, nullptr);
  freePacketFilter(pf);
  cleanScene();
  return r;
}

std::string printed(const AttrDesc* d) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  getAttrTypeDesc(descType(d))->descToA(f, d);
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

AttrDesc* fromText(std::string line, int type) {
  char* words[ARG_MAXWORDS + 1];
  int n = getArgw(line.data(), ARG_MAXWORDS, words, " \t");
  if (n == 0) return nullptr;
  return getAttrTypeDesc(type)->aToDesc(n, words);
}

// Whether a printed form reads back as the same text: a known shader or table kind, and a table
// name that the word splitting keeps whole.
bool printable(const AttrDesc* d) {
  if (descType(d) == ATTR_SHADER) return sdShader(d) >= 1 && sdShader(d) <= 7;
  const char* name = tdName(d);
  return tdKind(d) >= 0 && tdKind(d) <= 7 && !strpbrk(name, " \t") && name[0] != '"';
}

// Descriptors from text lines: each printed form reads back to the same print, and an attribute
// list of them goes through a packet unchanged.
void textForms(std::string_view text, uint8_t ctl) {
  initAttrTypes();
  addSceneAttrTypes();
  std::vector<AttrDesc*> descs;
  size_t at = 0;
  for (int k = 0; at < text.size() && k < 32; ++k) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    at = end + 1;
    if (memchr(line.data(), 0, line.size())) continue;
    const int type = ((k + ctl) & 1) ? ATTR_TABLE : ATTR_SHADER;
    AttrDesc* d = fromText(line, type);
    if (!d) continue;
    descs.push_back(d);
    if (!printable(d)) continue;
    std::string once = printed(d);
    AttrDesc* again = fromText(once.substr(0, once.size() - 1), type);
    std::string twice = again ? printed(again) : "";
    if (again) freeBytes(again);
    if (twice != once) finding("a printed descriptor reads back as \"%s\" for \"%s\"", twice.c_str(), once.c_str());
  }
  ObjHolder<AttrList> al(newAttrList(static_cast<int>(descs.size()), 0, 0));
  for (size_t i = 0; i < descs.size(); ++i) al->entries[i].desc = descs[i];
  Stream* out = sOpenStream(nullptr, 1 << 20, STREAM_WRITE);
  if (putAttrListPac(out, al.get(), 0)) finding("a list of %zu descriptors from text cannot be written", descs.size());
  const int32_t size = static_cast<int32_t>(out->bufPtr - out->bufBase);
  Stream* in = sOpenStream(out->bufBase, size, STREAM_READ);
  PacketHeader hdr;
  if (getPacketHeader(in, &hdr)) finding("the packet of descriptors from text has no header");
  ObjHolder<AttrList> back(getAttrList(in, hdr.numBytes));
  if (!back) finding("the packet of descriptors from text cannot be read");
  for (size_t i = 0; i < descs.size(); ++i) {
    const AttrDesc* d = descs[i];
    const AttrDesc* b = back->entries[i].desc;
    int32_t len = descLength(d);
    if (!b || descLength(b) != len || memcmp(b + 4, d + 4, static_cast<size_t>(len - 4)) || descType(b) != descType(d))
      finding("descriptor %zu from text comes back changed", i);
  }
  back.reset();
  closeStream(in);
  closeStream(out);
  freeAttrTypes();
}

}  // namespace

void cleanScene() {
  copyNoMatchPackets(1);
  freeSceneState();
}

void fuzzSceneWalk(const uint8_t* data, size_t size) {
  static const char* const FILES[] = {"main.pac", "out1.pac", "out2.pac"};
  for (const char* n : FILES) dropFile(n);
  if (size < 1) return;
  const uint8_t ctl = data[0];
  static const int FORMS[] = {0, VL_FLOAT, VL_FIXED, VL_SHORT};
  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 2);
  putFile(FILES[0], parts[0]);
  walkState = Walk{FORMS[ctl & 3], (ctl & 4) != 0, (ctl & 8) ? 0 : 1, 1};

  const int r1 = walk(FILES[0], FILES[1], ctl);
  if (r1 < 0) finding("no packet filter over the input");
  walkState.pass = 2;
  const int r2 = walk(FILES[1], FILES[2], ctl);
  if (r2 != 0) finding("the walk over what the first walk wrote fails (%d)", r2);
  if (readWhole(FILES[1]) != readWhole(FILES[2])) finding("what was read and written differs the second time");

  if (parts.size() > 1) textForms(parts[1], ctl);
}

}  // namespace fuzzh
