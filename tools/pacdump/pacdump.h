// What the listing of pacdump shares between its walk and its record summaries.
#pragma once

#include <cstdio>

#include "packet/PacketFilter.h"

namespace pacdump {

// With -r every record is listed in full, after its summary line.
extern bool full;
// The indentation of the lines of a record, by the depth of includes.
extern int indent;

// Installs the scene readers with the handlers that print each record's summary (and, with
// -r, the record) on standard output; each line of a packet is ended by its handler.
void initReaders();
void freeReaders();

// The reader of a packet by its major and minor type: the scene readers of the current-list
// state, the bump-count and homogeneous array readers, and a skip for other packets, which
// prints only the record's kind. 0, or 1 when the record cannot be read.
int showPacket(Stream* in, PacketHeader* hdr);

}  // namespace pacdump
