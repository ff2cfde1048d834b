// Conversions between this machine's byte order and the opposite one, for files written by a
// machine of the other order.
#include "image/TAVHeader.h"

void TAVswapShort(int16_t* v) {
  *v = static_cast<int16_t>(TAVswapShort(static_cast<uint16_t>(*v)));
}

void TAVswapLong(int32_t* v) { *v = static_cast<int32_t>(TAVswapLong(static_cast<uint32_t>(*v))); }

// The text fields and the reserved fields at 164 and 170 are bytes and stay as they are.
void TAVswapHeader(TAVHeader* hdr) {
  hdr->magic = TAVswapLong(hdr->magic);
  TAVswapShort(&hdr->version);
  TAVswapShort(&hdr->height);
  TAVswapShort(&hdr->width);
  TAVswapLong(&hdr->reserved172);
  TAVswapShort(&hdr->reserved176);
  TAVswapShort(&hdr->xoffset);
  TAVswapShort(&hdr->yoffset);
  TAVswapLong(&hdr->cmaplen);
  TAVswapLong(&hdr->cmapptr);
  TAVswapShort(&hdr->format);
}

// Each entry is reversed as one 32-bit number: r, g, b, a <-> a, b, g, r.
void TAVswapCMap(rgba8* cmap) {
  if (!cmap) return;
  for (int i = 0; i < TAV_CMAP_ENTRIES; ++i) {
    rgba8 e = cmap[i];
    cmap[i] = rgba8{e.a, e.b, e.g, e.r};
  }
}

void TAVswapMipTable(MipTable* mt) {
  TAVswapShort(&mt->nLevels);
  TAVswapShort(&mt->size);
  TAVswapLong(&mt->bias);
  TAVswapLong(&mt->total);
  for (MipLevel& l : mt->levels) {
    TAVswapShort(&l.xRes);
    TAVswapShort(&l.yRes);
    TAVswapLong(&l.offset);
  }
}
