// The native header: a 1024-byte record at the start of every native file, encoded field by
// field in little-endian order, or completed in the opposite order for a swapped file.
#include "image/TAVHeader.h"

#include <cerrno>
#include <cstring>

#include "image/TAVImage.h"
#include "image/imageIO.h"
#include "runtime/Error.h"
#include "runtime/getBytes.h"

// Builds, converts and moves the header record between memory and the start of a file. Reading
// runs from the raw bytes through TAVdecodeHeader to the magic check, which also finds the byte
// order and notes it in img->swapped. TAVputHeader follows that flag on the way back, as do the
// colour-map and mip-table routines, so the header has to be read before either of them.
TAVHeader* TAVnewHeader() {
  TAVHeader* hdr = static_cast<TAVHeader*>(getBytes(sizeof(TAVHeader)));
  memset(hdr, 0, sizeof(TAVHeader));
  hdr->magic = TAV_MAGIC;
  hdr->version = TAV_VERSION;
  return hdr;
}

void TAVfreeHeader(TAVHeader* hdr) {
  if (hdr) freeBytes(hdr);
}

// The room is for all 512 entries whatever count the image holds, so a shorter map read into it
// leaves zeros behind its last entry.
rgba8* TAVnewCMap() {
  rgba8* cmap = static_cast<rgba8*>(getBytes(TAV_CMAP_SIZE));
  memset(cmap, 0, TAV_CMAP_SIZE);
  return cmap;
}

// Null is accepted because getExternalCMap clears the pointer of the image it took the map from
// before dropping that image.
void TAVfreeCMap(rgba8* cmap) {
  if (cmap) freeBytes(cmap);
}

// The fields follow each other without padding: the label ends at 6 + 128 = 134, where the date
// starts, and cmaplen sits at 182, which is no multiple of 4. Copying the struct whole would
// therefore not give this layout.
void TAVencodeHeader(const TAVHeader* hdr, uint8_t out[TAV_HEADER_SIZE]) {
  memset(out, 0, TAV_HEADER_SIZE);
  putLE32(out + 0, hdr->magic);
  putLE16s(out + 4, hdr->version);
  memcpy(out + 6, hdr->label, TAV_LABEL_SIZE);
  memcpy(out + 134, hdr->date, TAV_DATE_SIZE);
  putLE16s(out + 160, hdr->height);
  putLE16s(out + 162, hdr->width);
  memcpy(out + 164, hdr->reserved164, 4);
  putLE16s(out + 168, hdr->format);
  memcpy(out + 170, hdr->reserved170, 2);
  putLE32s(out + 172, hdr->reserved172);
  putLE16s(out + 176, hdr->reserved176);
  putLE16s(out + 178, hdr->xoffset);
  putLE16s(out + 180, hdr->yoffset);
  putLE32s(out + 182, hdr->cmaplen);
  putLE32s(out + 186, hdr->cmapptr);
  memcpy(out + 190, hdr->cmapname, TAV_CMAPNAME_SIZE);
  memcpy(out + 766, hdr->restext, TAV_RESTEXT_SIZE);
}

// Text fields that fill their whole room in a damaged file are cut by one character, so every
// text in the record is terminated.
void TAVdecodeHeader(const uint8_t in[TAV_HEADER_SIZE], TAVHeader* hdr) {
  hdr->magic = getLE32(in + 0);
  hdr->version = getLE16s(in + 4);
  memcpy(hdr->label, in + 6, TAV_LABEL_SIZE);
  hdr->label[TAV_LABEL_SIZE - 1] = '\0';
  memcpy(hdr->date, in + 134, TAV_DATE_SIZE);
  hdr->date[TAV_DATE_SIZE - 1] = '\0';
  hdr->height = getLE16s(in + 160);
  hdr->width = getLE16s(in + 162);
  memcpy(hdr->reserved164, in + 164, 4);
  hdr->format = getLE16s(in + 168);
  memcpy(hdr->reserved170, in + 170, 2);
  hdr->reserved172 = getLE32s(in + 172);
  hdr->reserved176 = getLE16s(in + 176);
  hdr->xoffset = getLE16s(in + 178);
  hdr->yoffset = getLE16s(in + 180);
  hdr->cmaplen = getLE32s(in + 182);
  hdr->cmapptr = getLE32s(in + 186);
  memcpy(hdr->cmapname, in + 190, TAV_CMAPNAME_SIZE);
  hdr->cmapname[TAV_CMAPNAME_SIZE - 1] = '\0';
  memcpy(hdr->restext, in + 766, TAV_RESTEXT_SIZE);
  hdr->restext[TAV_RESTEXT_SIZE - 1] = '\0';
}

// Decodes straight into the image's own header, so a file refused for its magic or size has
// already replaced the former fields.
int TAVgetHeader(Image* img) {
  TAVImage* tav = tavImage(img);
  uint8_t raw[TAV_HEADER_SIZE];
  if (seekTo(img->fd, 0)) {
    Error("TAVgetHeader: Error seek\n");
    return 1;
  }
  errno = 0;
  if (readFull(img->fd, raw, sizeof raw) != TAV_HEADER_SIZE) {
    // Saved before Error is called, which may change errno.
    const int e = errno;
    Error("TAVgetHeader: Error reading header\n");
    errorReason("TAVgetHeader", e);
    return 1;
  }
  TAVHeader* hdr = tav->header;
  TAVdecodeHeader(raw, hdr);
  // A file in the opposite order holds the magic as 00 00 E8 80, which decodes to 0x80E80000;
  // swapping gives 0xE880, and the whole record is then converted.
  if (TAVswapLong(hdr->magic) == TAV_MAGIC) {
    TAVswapHeader(hdr);
    img->swapped = 1;
  }
  if (hdr->magic != TAV_MAGIC) {
    Error("TAVgetHeader: Error bad magic number %08lx - %08lx\n",
          static_cast<unsigned long>(hdr->magic), static_cast<unsigned long>(TAV_MAGIC));
    // The likeliest mistake: a picture from the outside world.
    if (memcmp(raw, "\x89PNG", 4) == 0)
      Error("TAVgetHeader: '%s' is a PNG file; png2pic converts it to a native image\n", img->fileName);
    return 1;
  }
  // Sizes are signed 16-bit numbers, so a stored 40000 arrives as -25536 and is refused. A
  // colour-map file needs no size.
  if (hdr->format != TAVIMG_COLORMAP && (hdr->height <= 0 || hdr->width <= 0)) {
    Error("TAVgetHeader: Error bad image size (%d) (%d)\n", hdr->height, hdr->width);
    return 1;
  }
  return 0;
}

// Moves the descriptor to the start of the file, so freeTAVImage flushes the buffered items and
// sets the final resolution first.
int TAVputHeader(Image* img) {
  TAVImage* tav = tavImage(img);
  uint8_t raw[TAV_HEADER_SIZE];
  if (seekTo(img->fd, 0)) {
    Error("TAVputHeader: Error seek\n");
    return 1;
  }
  // The record in memory stays in this machine's order.
  if (img->swapped) TAVswapHeader(tav->header);
  // Encoding puts the low byte first, so a swapped width of 640, 0x0280 turned into 0x8002, lies
  // in the file as 02 80.
  TAVencodeHeader(tav->header, raw);
  if (img->swapped) TAVswapHeader(tav->header);
  if (writeFull(img->fd, raw, sizeof raw) != TAV_HEADER_SIZE) {
    const int e = errno;
    Error("TAVputHeader: Error writing header\n");
    errorReason("TAVputHeader", e, img->fileName);
    return 1;
  }
  return 0;
}
