// Bump-count packets in the input walk and in pass 1.
#pragma once

#include "packet/PacketFilter.h"

// The input walk's action: the packet copied to the output (unless shadows only) and into every
// cap file; the lights are gathered first when this is the run's first cap-file write. 0, or 1
// after a message.
int inputBumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void* arg);

// Pass 1's action: the packet of a cap file copied to the output; 0, or 1 after a message.
int pass1BumpCnts(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
