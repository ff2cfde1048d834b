// Printing every field of a native header.
#include "image/TAVImage.h"

void TAVdumpImage(const TAVHeader* hdr, FILE* out) {
  fprintf(out, "\n");
  fprintf(out, "    magic     %10lx   version   %10d\n", static_cast<unsigned long>(hdr->magic),
          hdr->version);
  fprintf(out, "\n");
  fprintf(out, "    label     '%s'\n", hdr->label);
  fprintf(out, "    date      '%s'\n", hdr->date);
  fprintf(out, "\n");
  fprintf(out, "    format    %10d  '%s'\n", hdr->format, TAVputAsc(hdr->format));
  fprintf(out, "\n");
  fprintf(out, "    width     %10d   height    %10d\n", hdr->width, hdr->height);
  fprintf(out, "    xoffset   %10d   yoffset   %10d\n", hdr->xoffset, hdr->yoffset);
  // The numbers are 32 bits wide, as the long of the tools' machine.
  fprintf(out, "    cmaplen   %10ld   cmapptr   %10lx\n", static_cast<long>(hdr->cmaplen),
          static_cast<unsigned long>(static_cast<uint32_t>(hdr->cmapptr)));
  fprintf(out, "    cmapname  '%s'\n", hdr->cmapname);
  fprintf(out, "\n");
}
