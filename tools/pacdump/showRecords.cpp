// pacdump's record listings: one summary line per packet, and with -r each record in full.
#include <cstdio>
#include <cstring>

#include "pacdump.h"
#include "runtime/Error.h"
#include "runtime/Object.h"
#include "scene/sceneLib.h"

namespace pacdump {

namespace {

// A polygon or light list without an attribute or vertex list before it is listed as it stands.
const char UNBOUND[] = ", with no attribute or vertex list before it";

// Null stands for a type outside the three known forms; showVL asks for the name only after
// vertNumeric has accepted the list.
const char* formName(int type) {
  switch (type) {
    case VL_FIXED:
      return "fixed";
    case VL_FLOAT:
      return "float";
    case VL_SHORT:
      return "short";
    default:
      return nullptr;
  }
}

// "1 polygon", "2 polygons".
const char* plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

void printVec(const float* v) {
  printf("(%g, %g, %g)", static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]));
}

// Two hex digits a byte with a space between bytes but none at either end: the bytes 10 and 255
// print as "0a ff". An n of 0 prints nothing.
void hex(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i) printf("%s%02x", i ? " " : "", p[i]);
}

const char* descName(const AttrDesc* d) {
  if (!d) return "empty";
  switch (descType(d)) {
    case ATTR_SHADER:
      return "shader";
    case ATTR_LIGHT:
      return "light";
    case ATTR_TABLE:
      return "table";
    default:
      return "other";
  }
}

// The empty entry is settled first, so that descType gets a real descriptor. Lights are printed
// here field by field; the other types go to their own descToA, after which no newline is added.
void showDesc(int indent, int i, const AttrDesc* d) {
  printf("%*s    attribute %d: ", indent, "", i);
  if (!d) {
    printf("empty\n");
  } else if (descType(d) == ATTR_LIGHT) {
    const uint8_t* c = ladColor(d);
    printf("light link=%d color=%d,%d,%d,%d intensity=%g\n", descLink(d), c[0], c[1], c[2], c[3],
           static_cast<double>(ladIntensity(d)));
  } else {
    getAttrTypeDesc(descType(d))->descToA(stdout, d);
  }
}

// A read-only view of the walk's argument. Of the handlers here, only unresolved changes the
// listing, and it makes its own cast for that.
const Listing& listingOf(void* arg) { return *static_cast<const Listing*>(arg); }

// A list whose attributes do not resolve is damaged, as it is for the renderer: after the
// lookup's message the listing stops with the code of a bad attribute index.
int unresolved(void* arg) {
  // Set before the failing return, because listFault passes this code on to damaged, which would
  // exit with EXIT_READ if it were still 0.
  static_cast<Listing*>(arg)->damageCode = EXIT_ATTRTYPE;
  return 1;
}

int showAL(AttrList* al, Stream*, PacketHeader*, void* arg) {
  static const char* const KINDS[] = {"shader", "table", "light", "empty"};
  int counts[4] = {};
  for (int i = 0; i < al->numAttrs; ++i) {
    const char* k = descName(al->entries[i].desc);
    for (int j = 0; j < 4; ++j) counts[j] += k == KINDS[j];
  }
  printf("attribute list: %d %s", al->numAttrs, plural(al->numAttrs, "attribute", "attributes"));
  const char* sep = " (";
  for (int j = 0; j < 4; ++j) {
    if (!counts[j]) continue;
    printf("%s%d %s", sep, counts[j], KINDS[j]);
    sep = ", ";
  }
  printf("%s\n", al->numAttrs ? ")" : "");
  if (listingOf(arg).full)
    for (int i = 0; i < al->numAttrs; ++i) showDesc(listingOf(arg).indent, i, al->entries[i].desc);
  return 0;
}

// One value: a number when the list's values fit their form, else the bytes of the file.
void showValue(const VertList* vl, int i, int k) {
  if (!vertNumeric(vl)) {
    printf(" ");
    // Values lie vertex after vertex without gaps. With 6 values of 4 bytes, value 1 of vertex 2
    // starts at byte (2 x 6 + 1) x 4 = 52. The cast comes first so that the whole product is taken
    // in size_t.
    hex(static_cast<const uint8_t*>(vl->data) + (static_cast<size_t>(i) * vl->numVars + k) * vl->varSize, vl->varSize);
  } else if (vl->type == VL_SHORT) {
    // vertValue gives a double for every form; the cast back prints shorts as whole numbers, where
    // %g would turn large ones to exponents once past six digits.
    printf(" %d", static_cast<int>(vertValue(vl, i, k)));
  } else {
    printf(" %g", vertValue(vl, i, k));
  }
}

int showVL(VertList* vl, Stream*, PacketHeader*, void* arg) {
  printf("vertex list: %d %s x %d ", vl->numVerts, plural(vl->numVerts, "vertex", "vertices"), vl->numVars);
  const char* values = plural(vl->numVars, "value", "values");
  if (vertNumeric(vl))
    printf("%s %s\n", formName(vl->type), values);
  else
    printf("%s of type %d, %d bytes each\n", values, vl->type, vl->varSize);
  const Listing& l = listingOf(arg);
  if (!l.full) return 0;
  for (int i = 0; i < vl->numVerts; ++i) {
    printf("%*s    vertex %d:", l.indent, "", i);
    for (int k = 0; k < vl->numVars; ++k) showValue(vl, i, k);
    printf("\n");
  }
  return 0;
}

int showPL(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  // This handler owns the list it is given and lets it go on every return, the failing one
  // included. A caller must not release it again.
  ObjHolder<PolyList> held(pl);
  // Checked before the first printf, so that a damaged list leaves no half-written summary. A list
  // without a vertex list is unbound and skips the check.
  if (pl->vertList && !polyAttrsResolve(pl)) return unresolved(arg);
  const bool indexed = pl->type == PL_INDEXED;
  // Meaningful only when indexed is true; every use of ip below stands behind that test.
  const IndexPolys* ip = static_cast<const IndexPolys*>(pl);
  printf("%s polygon list: %d %s", indexed ? "indexed" : "simple", pl->numPolys,
         plural(pl->numPolys, "polygon", "polygons"));
  if (indexed) printf(", %d vertex %s", ip->numVertNums, plural(ip->numVertNums, "number", "numbers"));
  if (HomArray* fa = pl->facetArray) printf(", facet array of %d %s", fa->count, plural(fa->count, "entry", "entries"));
  printf("%s\n", pl->vertList ? "" : UNBOUND);
  const Listing& l = listingOf(arg);
  if (!l.full) return 0;
  for (int i = 0; i < pl->numPolys; ++i) {
    const PolyDesc& d = pl->polys[i];
    printf("%*s    polygon %d: number %d, attribute %d, ", l.indent, "", i, d.polyNum, d.attrIdx);
    if (!indexed) {
      // A simple list has no vertex numbers to print: its polygon is told by a count and a first
      // vertex.
      printf("%d %s from %d\n", d.numVerts, plural(d.numVerts, "vertex", "vertices"), d.firstVert);
      continue;
    }
    // The numbers of a list read without its vertex list have not been checked.
    if (d.firstVert < 0 || d.numVerts < 0 || d.firstVert + d.numVerts > ip->numVertNums) {
      // In a list of 12 vertex numbers, a polygon of 4 from 10 would end at 14 and comes here: its
      // range is printed and vertNums is not read.
      printf("%d vertex numbers from %d, outside the list\n", d.numVerts, d.firstVert);
      continue;
    }
    printf("vertices");
    for (int k = 0; k < d.numVerts; ++k) printf(" %d", ip->vertNums[d.firstVert + k]);
    printf("\n");
  }
  return 0;
}

// The light's position or direction, when its vertex list holds float vertices of 6 values.
void showLight(const LightList* ll, const LightDesc& l) {
  printf("%s", isPositional(l) ? "positional " : "directional ");
  const VertList* vl = ll->vertList;
  // The vector is read as 4-byte floats, so another form, another width or too few values leaves
  // only the vertex index to print. An unbound light list takes this path too, having no vertex
  // list.
  if (!vl || vl->type != VL_FLOAT || vl->varSize != 4 || vl->numVars < LIGHT_VERTEX_VARS) {
    printf("(vertex %d)", l.vertIdx);
    return;
  }
  const Vec3f v = lightVector(l, floatVert(vl, l.vertIdx));
  const float vec[3] = {v.x, v.y, v.z};
  printVec(vec);
}

// Unlike showPL, this does not release the list: showUnboundLL keeps its own holder around the
// call.
int showLL(LightList* ll, Stream*, PacketHeader*, void* arg) {
  if (ll->vertList && !lightAttrsResolve(ll)) return unresolved(arg);
  printf("light list: %d %s", ll->numLights, plural(ll->numLights, "light", "lights"));
  // Every light goes on the summary line, even without -r; showLight therefore ends no line, and
  // the newline follows the loop.
  for (int i = 0; i < ll->numLights; ++i) {
    printf(i ? ", " : ": ");
    showLight(ll, ll->lights[i]);
  }
  printf("%s\n", ll->vertList ? "" : UNBOUND);
  const Listing& listing = listingOf(arg);
  if (!listing.full) return 0;
  for (int i = 0; i < ll->numLights; ++i) {
    const LightDesc& l = ll->lights[i];
    printf("%*s    light %d: flags 0x%x, attribute %d, vertex %d, spares %d %d %d\n", listing.indent, "", i, l.flags, l.attrIdx,
           l.vertIdx, l.spareA, l.spareB, l.spareC);
  }
  return 0;
}

int showCAM(Camera* c, Stream*, PacketHeader*, void* arg) {
  printf("camera: eye ");
  printVec(c->eye);
  // The flag tells whether lookAt holds a direction or a point; the numbers alone would not show
  // it.
  printf(", look-at %s", (c->flags & CAM_LOOKDIR) ? "direction " : "");
  printVec(c->lookAt);
  printf(", near %g\n", static_cast<double>(c->near));
  const Listing& l = listingOf(arg);
  if (!l.full) return 0;
  const int indent = l.indent;
  printf("%*s    type %d, flags 0x%x, up ", indent, "", c->type, c->flags);
  printVec(c->up);
  printf(", projValue %g, valueA %g, valueB %g\n", static_cast<double>(c->projValue), static_cast<double>(c->valueA),
         static_cast<double>(c->valueB));
  printf("%*s    rest:", indent, "");
  // Rows of 20 bytes: the second row holds bytes 20 to 39. The inner loop always runs a full row,
  // so CAMERA_REST_SIZE has to be a multiple of 20.
  for (uint32_t i = 0; i < CAMERA_REST_SIZE; i += 20) {
    printf("\n%*s     ", indent, "");
    for (uint32_t k = i; k < i + 20; ++k) printf(" %02x", c->rest[k]);
  }
  printf("\n");
  return 0;
}

// Shared by facet arrays and the other homogeneous arrays; the test for -r is made here so that
// the callers need none.
void showEntries(const Listing& l, const HomArray* a) {
  if (!l.full) return;
  for (int i = 0; i < a->count; ++i) {
    printf("%*s    entry %d: ", l.indent, "", i);
    hex(HAEntryPtr(a, i), a->entrySize);
    printf("\n");
  }
}

int showFA(HomArray* a, Stream*, PacketHeader*, void* arg) {
  printf("facet array: %d %s of %d bytes\n", a->count, plural(a->count, "entry", "entries"), a->entrySize);
  showEntries(listingOf(arg), a);
  return 0;
}

// A polygon list before any attribute or vertex list cannot be bound, and a light list there
// cannot become current: each is read, listed as it stands and let go. A polygon list still
// takes over the facet array read before it, as a bound one would.
int showUnboundPL(Stream* in, PacketHeader* hdr, void* arg) {
  // The cast to the common base gives both arms of the choice one type; showPL finds the real kind
  // again from pl->type.
  PolyList* pl = hdr->tag.major == PAC_SIMPLEPOLYS ? static_cast<PolyList*>(getSimplePolys(in, hdr->numBytes))
                                                   : getIndexPolys(in, hdr->numBytes);
  if (!pl) return 1;
  // The list takes its hold on the array before clearCurrFA gives up the current one. Clearing it
  // also keeps the next polygon list from getting the same facet array.
  if (HomArray* fa = getCurrFA()) pl->facetArray = takeObj(fa);
  clearCurrFA();
  // showPL takes over the list and lets it go, so nothing is released here. Its stream parameter
  // is unused, hence the null.
  return showPL(pl, nullptr, hdr, arg);
}

int showUnboundLL(Stream* in, PacketHeader* hdr, void* arg) {
  // The holder is needed because showLL leaves the list alone; it also covers a failed listing.
  ObjHolder<LightList> ll(getLightList(in, hdr->numBytes));
  if (!ll) return 1;
  return showLL(ll.get(), nullptr, hdr, arg);
}

}  // namespace

// The attribute types are set up before any packet is read, since both resolving and printing
// attributes go by type. The handlers installed here run later, from inside the readers that
// showPacket calls.
void initReaders() {
  initAttrTypes();
  addSceneAttrTypes();
  initGetAL(showAL);
  initGetVL(showVL);
  initGetFA(showFA);
  initGetPL(showPL);
  initGetLL(showLL, nullptr);
  initGetCAM(showCAM, nullptr);
}

void freeReaders() { freeSceneState(); }

int showPacket(Stream* in, Stream*, PacketHeader* hdr, void* arg) {
  switch (hdr->tag.major) {
    case PAC_ATTRLIST:
      return getALPac(in, nullptr, hdr, arg);
    case PAC_VERTLIST:
      return getVLPac(in, nullptr, hdr, arg);
    case PAC_SIMPLEPOLYS:
    case PAC_INDEXPOLYS:
      // Both lists must be current: a vertex list without an attribute list still sends the
      // polygons to the unbound path.
      if (getCurrAL() && getCurrVL()) return getPLPac(in, nullptr, hdr, arg);
      return showUnboundPL(in, hdr, arg);
    case PAC_LIGHTLIST:
      if (getCurrAL() && getCurrVL()) return getLLPac(in, nullptr, hdr, arg);
      return showUnboundLL(in, hdr, arg);
    case PAC_CAMERA:
      return getCAMPac(in, nullptr, hdr, arg);
    case PAC_BUMPCNT: {
      ObjHolder<BumpCnt> bc(getBumpCntPac(in, hdr->numBytes));
      if (!bc) return 1;
      printf("bump count: ");
      hex(bc->data, 4);
      printf("\n");
      return 0;
    }
    case PAC_HOMARRAY: {
      // Only facet arrays go through the current-list state, where a later polygon list picks them
      // up. Other kinds are read, listed and let go here.
      if (hdr->tag.minor == HA_FACETS) return getFAPac(in, nullptr, hdr, arg);
      ObjHolder<HomArray> a(getHomArray(in, hdr->numBytes));
      if (!a) return 1;
      printf("homogeneous array (kind %d): %d %s of %d bytes\n", hdr->tag.minor, a->count,
             plural(a->count, "entry", "entries"), a->entrySize);
      showEntries(listingOf(arg), a.get());
      return 0;
    }
    default:
      printf("-\n");
      // The payload has to be passed over so that the next header is read from its own place; a
      // failed skip becomes the handler's result.
      return skipStream(in, hdr->numBytes);
  }
}

}  // namespace pacdump
