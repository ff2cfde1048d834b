// The attribute type registry: a list of registrations, newest first.
#include "scene/AttrTypes.h"

#include "runtime/Error.h"
#include "runtime/getBytes.h"
#include "scene/ShaderDesc.h"
#include "scene/TableDesc.h"

namespace {

// Keeps a linked list of registrations, each pairing a text parser with a printer for one
// descriptor type. Adding pushes onto the head and lookup walks from there to the first match.
// Lookup does not return on a missing type, so types must be registered before they are used.
AttrType* registry = nullptr;

}  // namespace

void initAttrTypes() { freeAttrTypes(); }

void addAttrType(int32_t type, int32_t number, AToDescMth aToDesc, DescToAMth descToA) {
  AttrType* t = static_cast<AttrType*>(getBytes(sizeof(AttrType)));
  *t = AttrType{type, number, aToDesc, descToA, registry};
  registry = t;
}

const AttrType* getAttrTypeDesc(int32_t type) {
  for (const AttrType* t = registry; t; t = t->next)
    if (t->type == type) return t;
  Error("getAttrType: Attribute type (%d) not supported!\n", static_cast<int>(type));
  ourExit(EXIT_ATTRTYPE);
}

void freeAttrTypes() {
  while (AttrType* t = registry) {
    // The head moves on before the node is freed, because next cannot be read afterwards.
    registry = t->next;
    freeBytes(t);
  }
}

void addSceneAttrTypes() {
  addAttrType(ATTR_SHADER, 0, aToShaderDesc, shaderDescToA);
  addAttrType(ATTR_TABLE, 0, aToTableDesc, tableDescToA);
}

void noMethod(const char* name, int32_t type) {
  Error("%s: no method found for type (%d)\n", name, static_cast<int>(type));
}
