// The packet stream library: byte streams, packets, items, the packet filter and the text
// conversions.
#pragma once

#include "packet/Item.h"
#include "packet/Packet.h"
#include "packet/PacketFilter.h"
#include "packet/Stream.h"
#include "packet/aTo.h"
