// What the listing of pacdump shares between its walk and its record summaries.
#pragma once

#include <cstdio>

#include "packet/PacketFilter.h"

namespace pacdump {

// The listing's settings and where it stands: the argument of the walk, which reaches every
// reader and every call of the walk's observer.
struct Listing {
  bool full;                             // -r: every record in full, after its summary line
  int indent;                            // the indentation of a record's lines, by include depth
  char* included[PACINCLUDE_MAXDEPTH];   // the names of the files being included, innermost last
  int damageCode;                        // the exit code of a record found damaged, 0 for the read error's
};

// Installs the scene readers with the handlers that print each record's summary (and, with
// -r, the record) on standard output; each line of a packet is ended by its handler.
void initReaders();
void freeReaders();

// The handler of every packet, by its major and minor type: the scene readers of the
// current-list state, the bump-count and homogeneous array readers, and a skip for other
// packets, which prints only the record's kind. arg is the Listing. 0, or 1 when the record
// cannot be read or its attributes cannot be resolved (with damageCode set).
int showPacket(Stream* in, Stream* out, PacketHeader* hdr, void* arg);

}  // namespace pacdump
