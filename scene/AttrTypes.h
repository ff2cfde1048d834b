// The registry of attribute types: for each descriptor type the method that makes a descriptor
// from its text form and the one that prints a descriptor as text. The shadow generator
// registers shaders (type 2) and tables (type 4).
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/AttrDesc.h"

// A new descriptor from a list of words (the first names the kind), or null after a message.
typedef AttrDesc* (*AToDescMth)(int count, char** words);
// Prints a descriptor as one line of text; 0.
typedef int (*DescToAMth)(FILE* out, const AttrDesc* desc);

struct AttrType {
  int32_t type;        // descriptor type
  int32_t number;      // a second number, carried with the registration; the system passes 0
  AToDescMth aToDesc;  // text to descriptor
  DescToAMth descToA;  // descriptor to text
  AttrType* next;      // the registration made before this one
};

// Empties the registry.
void initAttrTypes();
// Adds a registration in front of the others, so it wins over an older one of the same type.
void addAttrType(int32_t type, int32_t number, AToDescMth aToDesc, DescToAMth descToA);
// The registration of a type; a type not registered ends the run (52) after
// "getAttrType: Attribute type (%d) not supported!\n".
const AttrType* getAttrTypeDesc(int32_t type);
// Frees every registration.
void freeAttrTypes();
// Registers the types of the system with their text forms: shaders (type 2) and tables (type 4),
// each with the number 0.
void addSceneAttrTypes();
// "<name>: no method found for type (<type>)\n".
void noMethod(const char* name, int32_t type);
