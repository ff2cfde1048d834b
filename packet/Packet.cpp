// Packet headers, alignment, include packets and the include stack of a packet filter.
#include "packet/Packet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "packet/PacketFilter.h"
#include "runtime/Error.h"
#include "runtime/Object.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"
#include "runtime/regularFile.h"

namespace {

// Whether the file open on fd is one that a stream of the include stack is reading already.
bool beingRead(const Stream* top, int fd) {
  struct stat st;
  // A descriptor that cannot be examined counts as not being read; the depth limit in pacInclude
  // still bounds a loop then.
  if (fstat(fd, &st) != 0) return false;
  for (const Stream* s = top; s; s = s->prevSrc) {
    if (!(s->flags & STREAM_FILE) || s->fd < 0) continue;
    struct stat other;
    // Device and inode identify the file itself, so a loop through a link or another spelling of
    // the path is found too.
    if (s->fd == fd || (fstat(s->fd, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino))
      return true;
  }
  return false;
}

}  // namespace

int alignSrcStream(Stream* s) {
  // The parity of totBytes decides: after a header of 8 and a payload of 5 bytes it is 13, and one
  // pad byte brings it to 14.
  if (!(s->totBytes & 1)) return 0;
  if (s->bufCnt >= 1) {
    advanceStream(s, 1);
    return 0;
  }
  // The pad byte comes with the refill that the next header needs anyway. Its absence at the
  // end of the input is a clean end, left for the header read to find.
  if (nextFetchItem(s, 1)) {
    advanceStream(s, 1);
    return 0;
  }
  // When only STREAM_EOF is set this succeeds, and the fetch in getPacketHeader then finds the
  // same end and reports 1.
  return (s->flags & STREAM_ERROR) ? 1 : 0;
}

int alignDstStream(Stream* s) {
  if (!(s->totBytes & 1)) return 0;
  uint8_t* p = nextStoreItem(s, 1);
  if (!p) return 1;
  *p = 0;
  advanceStream(s, 1);
  return 0;
}

int getPacketHeader(Stream* s, PacketHeader* hdr) {
  if (alignSrcStream(s)) return -1;
  const uint8_t* p = nextFetchItem(s, PACKET_HEADER_SIZE);
  // No error bit means the input stopped exactly where a header would start. A header cut after 3
  // of its 8 bytes has set STREAM_ERROR and gives -1.
  if (!p) return (s->flags & STREAM_ERROR) ? -1 : 1;
  decodePacketHeader(p, hdr);
  advanceStream(s, PACKET_HEADER_SIZE);
  // Later steps cast the length to unsigned, where a negative one would become a huge count.
  if (hdr->numBytes < 0) {
    Error("getPacketHeader: negative payload length (%ld)\n", static_cast<long>(hdr->numBytes));
    s->flags |= STREAM_ERROR;
    return -1;
  }
  return 0;
}

int putPacketHeader(Stream* s, const PacketHeader* hdr) {
  if (alignDstStream(s)) return 1;
  uint8_t* p = nextStoreItem(s, PACKET_HEADER_SIZE);
  if (!p) return 1;
  encodePacketHeader(p, hdr);
  advanceStream(s, PACKET_HEADER_SIZE);
  return 0;
}

uint8_t* putSmallPacket(Stream* s, int major, int minor, int value, int32_t numBytes) {
  PacketHeader hdr;
  hdr.tag = makeTag(major, minor, value);
  hdr.numBytes = numBytes;
  if (putPacketHeader(s, &hdr)) return nullptr;
  // Room for an empty payload is always there.
  uint8_t* p = numBytes == 0 ? s->bufPtr : nextStoreItem(s, static_cast<uint32_t>(numBytes));
  if (!p) return nullptr;
  // The bytes count as written before the caller has filled them, so a flush in between would send
  // out stale contents.
  advanceStream(s, numBytes);
  return p;
}

int putPacInclude(Stream* s, const char* file) {
  // The count includes the NUL byte that followInclude looks for: "a.pkt" makes a payload of 6
  // bytes.
  size_t n = strlen(file) + 1;
  uint8_t* p = putSmallPacket(s, PAC_INCLUDE, 0, 0, static_cast<int32_t>(n));
  if (!p) return 1;
  memcpy(p, file, n);
  return 0;
}

int pacInclude(PacketFilter* pf, const char* name) {
  int depth = 0;
  for (const Stream* s = pf->srcStream; s; s = s->prevSrc) ++depth;
  if (depth >= PACINCLUDE_MAXDEPTH) {
    Error("pacInclude: '%s' nested too deeply (more than %d files)\n", name, PACINCLUDE_MAXDEPTH);
    return 1;
  }
  // A named file must be a regular one, opened without waiting: a device or a FIFO could hold
  // the walk up for ever, or give bytes without end. "-" is standard input, whatever it is.
  const bool fromStdin = strcmp(name, "-") == 0;
  int fd = openFD("PACPATH", name, O_RDONLY | O_BINARY | (fromStdin ? 0 : O_REGULAR_CHECK));
  if (fd < 0) return 1;
  if (const char* kind = fromStdin ? nullptr : notRegular(fd)) {
    Error("pacInclude: '%s' is %s, not a regular file\n", name, kind);
    close(fd);
    return 1;
  }
  if (beingRead(pf->srcStream, fd)) {
    Error("pacInclude: include loop: '%s' is already being read\n", name);
    if (fd != 0) close(fd);
    return 1;
  }
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_READ);
  if (!s) {
    if (fd != 0) close(fd);
    return 1;
  }
  s->prevSrc = pf->srcStream;
  pf->srcStream = takeObj(s);
  return 0;
}

int popSrcStream(PacketFilter* pf) {
  if (Stream* s = pf->srcStream) {
    // closeStream frees the buffer but leaves the descriptor open, so it has to be closed here.
    if ((s->flags & STREAM_FILE) && s->fd > 0) {
      close(s->fd);
      s->fd = -1;
    }
    // The link is taken before dropObj, which may free the stream.
    pf->srcStream = s->prevSrc;
    s->prevSrc = nullptr;
    dropObj(s);
  }
  // A stack that was empty from the start also gives 1, which ends the loop in freePacketFilter
  // for a filter without input.
  return pf->srcStream ? 0 : 1;
}

void dumpPacketHeader(const PacketHeader* hdr, const char* majorName, const char* minorName, FILE* out) {
  fprintf(out, "Packet: tag[ ");
  if (majorName) fprintf(out, "M=%d(%s), ", hdr->tag.major, majorName);
  else fprintf(out, "M=%d, ", hdr->tag.major);
  if (minorName) fprintf(out, "m=%d(%s), ", hdr->tag.minor, minorName);
  else fprintf(out, "m=%d, ", hdr->tag.minor);
  fprintf(out, "v=%d ], numBytes %ld\n", hdr->tag.value, static_cast<long>(hdr->numBytes));
}
