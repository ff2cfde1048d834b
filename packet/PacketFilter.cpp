// The packet filter: the walk over an input and its includes, the match text, the copy switch.
#include "packet/PacketFilter.h"

#include <unistd.h>

#include <cstring>

#include "packet/Item.h"
#include "runtime/Error.h"
#include "runtime/getArgs.h"
#include "runtime/getBytes.h"
#include "runtime/open.h"
#include "runtime/ourOpen.h"

namespace {

int16_t copySwitch = 1;

constexpr int MATCH_MAXWORDS = 10;

void freePacketFilterMth(Object* obj) { freePacketFilter(static_cast<PacketFilter*>(obj)); }

// A decimal number with an optional sign, up to the first other character (32-bit, wrapping).
int32_t decimal(const char* p) {
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  uint32_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + static_cast<uint32_t>(*p - '0');
  return static_cast<int32_t>(neg ? 0u - v : v);
}

// One word name=number[/mask] of a match text; 0, or 1 when it is not accepted.
int matchWord(PacketFilter* pf, char* word) {
  char* eq = strchr(word, '=');
  if (!eq) return 1;
  *eq = 0;
  const char* num = eq + 1;
  const char* slash = strchr(num, '/');
  int32_t mask = slash ? decimal(slash + 1) : -1;
  // Bits outside the mask are not compared: "M=9/0" accepts every major.
  int32_t value = decimal(num) & mask;
  if (!strcmp(word, "M") || !strcmp(word, "major")) {
    pf->matchTag.major = static_cast<uint8_t>(value);
    pf->matchMask.major = static_cast<uint8_t>(mask);
  } else if (!strcmp(word, "m") || !strcmp(word, "minor")) {
    pf->matchTag.minor = static_cast<uint8_t>(value);
    pf->matchMask.minor = static_cast<uint8_t>(mask);
  } else if (!strcmp(word, "v") || !strcmp(word, "value")) {
    pf->matchTag.value = static_cast<int16_t>(value);
    pf->matchMask.value = static_cast<int16_t>(mask);
  } else {
    return 1;
  }
  return 0;
}

// The input ended inside a payload that had to be there.
int payloadCut(Stream* s, const PacketHeader* hdr) {
  if (!(s->flags & STREAM_ERROR)) {
    Error("filterPackets: premature EOF in payload of %ld bytes (major %d)\n",
          static_cast<long>(hdr->numBytes), hdr->tag.major);
    s->flags |= STREAM_ERROR | STREAM_EOF;
  }
  return 1;
}

// An observed walk: its observer and argument, and where the packets of each file on the
// include stack stand. A stream counts its bytes in 32 bits, which wrap at 4 GiB; each file
// keeps the 64-bit offset it last saw with the count it saw it at, and moves on by the count's
// difference, which one packet cannot take as far as 4 GiB.
struct Watch {
  const PacketObserver* obs;
  void* arg;
  int depth;                            // the top file's, 0 for the bottom one
  int64_t at[PACINCLUDE_MAXDEPTH];      // per file: the offset last seen
  uint32_t mark[PACINCLUDE_MAXDEPTH];   // and its stream's count then
  int64_t offset;                       // of the packet being handled

  // The offset of the next header of the top file, s, past any pad byte.
  int64_t nextHeader(const Stream* s) {
    const uint32_t count = static_cast<uint32_t>(s->totBytes);
    at[depth] += static_cast<uint32_t>(count - mark[depth]);
    mark[depth] = count;
    return (at[depth] + 1) & ~int64_t{1};
  }
  void pushed(const Stream* s) {
    ++depth;
    at[depth] = 0;
    mark[depth] = static_cast<uint32_t>(s->totBytes);
  }
  int stop(PacketFault f, const PacketHeader* hdr) const {
    if (obs->fault) obs->fault(arg, f, hdr, offset);
    return 1;
  }
};

// Follows an include packet whose header has been read from s; 0, or 1 on failure.
int followInclude(PacketFilter* pf, Stream* s, const PacketHeader* hdr, Watch* w) {
  int32_t n = hdr->numBytes;
  const uint8_t* p = nullptr;
  if (n > 0) {
    if (n > s->bufSize) {
      if (w) return w->stop(PF_NAME_UNREAD, hdr);
      Error("filterPackets: include packet too long (%ld bytes)\n", static_cast<long>(n));
      s->flags |= STREAM_ERROR;
      return 1;
    }
    p = nextFetchItem(s, static_cast<uint32_t>(n));
    if (!p) {
      if (w) return w->stop((s->flags & STREAM_ERROR) ? PF_NAME_CUT : PF_NAME_UNREAD, hdr);
      return payloadCut(s, hdr);
    }
    advanceStream(s, n);
  }
  if (n == 0 || p[0] == 0) {  // names nothing
    if (w && w->obs->includeEntered) w->obs->includeEntered(w->arg, nullptr, w->depth);
    return 0;
  }
  // The name must end inside the payload; what lies behind it belongs to other packets.
  if (!memchr(p, 0, static_cast<size_t>(n))) {
    if (w) return w->stop(PF_NAME_NO_NUL, hdr);
    Error("filterPackets: include file name without NUL byte\n");
    s->flags |= STREAM_ERROR;
    return 1;
  }
  const char* name = reinterpret_cast<const char*>(p);
  if (!w) return pacInclude(pf, name);
  if (w->obs->includeEntered) w->obs->includeEntered(w->arg, name, w->depth);
  if (pacInclude(pf, name)) return w->stop(PF_INCLUDE_OPEN, hdr);
  w->pushed(pf->srcStream);
  return 0;
}

// Calls a handler for the packet whose header has been read from s; 0, or 1 to stop the walk.
int callHandler(PacketFilter* pf, Stream* s, const PacketHeader* hdr, PacketHandler handler, void* arg,
                const Watch* w) {
  // The start of the payload must be there before a reader looks at it: a reader cannot tell a
  // payload missing from its first byte on from the clean end of a file, and might fail without
  // a word. An observer hears of every failure.
  if (!w && hdr->numBytes > 0 && s->bufCnt == 0 && !nextFetchItem(s, 1)) return payloadCut(s, hdr);
  uint32_t start = static_cast<uint32_t>(s->totBytes);
  PacketHeader copy = *hdr;
  if (handler(s, pf->dstStream, &copy, arg)) return w ? w->stop(PF_HANDLER, hdr) : 1;
  if (w) {
    // A skip past the end of a file shows only at the next read.
    if (s->bufCnt == 0) nextFetchItem(s, 1);
    const bool whole = static_cast<uint32_t>(s->totBytes) - start == static_cast<uint32_t>(hdr->numBytes);
    return (s->flags & STREAM_ERROR) || !whole ? w->stop(PF_PAYLOAD, hdr) : 0;
  }
  // A payload that ended early at an item boundary leaves only STREAM_EOF behind.
  if (s->flags & (STREAM_ERROR | STREAM_EOF)) return payloadCut(s, hdr);
  uint32_t used = static_cast<uint32_t>(s->totBytes) - start;
  if (used != static_cast<uint32_t>(hdr->numBytes)) {
    // Reading on would take payload bytes for headers.
    Error("filterPackets: %ld bytes of a %ld-byte payload consumed (major %d)\n", static_cast<long>(used),
          static_cast<long>(hdr->numBytes), hdr->tag.major);
    s->flags |= STREAM_ERROR;
    return 1;
  }
  return 0;
}

// The walk of filterPackets and observePackets; w is null in an unobserved one.
int walk(PacketFilter* pf, const PacketAction* actions, void* arg, Watch* w) {
  if (!pf->srcStream) {
    Error("filterPackets: no input stream\n");
    return 1;
  }
  for (;;) {
    Stream* s = pf->srcStream;
    if (w) w->offset = w->nextHeader(s);
    PacketHeader hdr;
    int got = getPacketHeader(s, &hdr);
    if (got < 0) return w ? w->stop(PF_HEADER, nullptr) : 1;
    if (got > 0) {
      if (popSrcStream(pf)) return 0;
      if (w) {
        if (w->obs->includeEnded) w->obs->includeEnded(w->arg, w->depth);
        --w->depth;
      }
      continue;
    }
    if (w && w->obs->packet) w->obs->packet(w->arg, &hdr, w->offset, w->depth);
    if (hdr.tag.major == PAC_INCLUDE && (pf->flags & PF_FOLLOW_INCLUDES)) {
      if (followInclude(pf, s, &hdr, w)) return 1;
      continue;
    }
    uint32_t word = tagWord(hdr.tag);
    int matches = (word & tagWord(pf->matchMask)) == tagWord(pf->matchTag);
    const PacketAction* act = nullptr;
    if (matches == pf->sense && actions) {
      for (const PacketAction* a = actions; a->handler; ++a) {
        if ((word & a->tagMask) == a->tagValue) {
          act = a;
          break;
        }
      }
    }
    if (act) {
      if (callHandler(pf, s, &hdr, act->handler, arg, w)) return 1;
    } else if (pf->dstStream && copySwitch == 1) {
      if (putPacketHeader(pf->dstStream, &hdr) || copyItem(s, pf->dstStream, hdr.numBytes))
        return w ? w->stop(PF_HANDLER, &hdr) : 1;
    } else if (w) {
      if (callHandler(pf, s, &hdr, skipPacket, arg, w)) return 1;
    } else if (skipStream(s, hdr.numBytes)) {
      return 1;
    }
  }
}

}  // namespace

PacketFilter* newPacketFilter(const char* in, const char* out, const char* match) {
  PacketFilter* pf = static_cast<PacketFilter*>(newObject(sizeof(PacketFilter)));
  pf->freeMth = freePacketFilterMth;
  pf->srcStream = pf->dstStream = nullptr;
  pf->flags = PF_FOLLOW_INCLUDES;
  if (initMatch(pf, match)) {
    Error("newPacketFilter: error parsing match string\n");
    freePacketFilter(pf);
    return nullptr;
  }
  if (in && pacInclude(pf, in)) {
    freePacketFilter(pf);
    return nullptr;
  }
  if (out) {
    int fd = creatFD(out, O_BINARY | PERM_RW);
    if (fd < 0) {
      freePacketFilter(pf);
      return nullptr;
    }
    Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE);
    if (!s) {
      if (fd != 1) close(fd);
      freePacketFilter(pf);
      return nullptr;
    }
    s->name = out;
    pf->dstStream = takeObj(s);
  }
  return pf;
}

void freePacketFilter(PacketFilter* pf) {
  while (!popSrcStream(pf)) {
  }
  if (Stream* s = pf->dstStream) {
    int fd = s->fd;
    alignDstStream(s);
    pf->dstStream = nullptr;
    dropObj(s);  // writes out the buffer
    if (fd != 1) close(fd);
  }
  freeObject(pf);
}

int filterPackets(PacketFilter* pf, const PacketAction* actions, void* arg) { return walk(pf, actions, arg, nullptr); }

int observePackets(PacketFilter* pf, const PacketAction* actions, void* arg, const PacketObserver* obs) {
  Watch w;
  w.obs = obs;
  w.arg = arg;
  w.depth = -1;
  w.offset = 0;
  // The files already on the stack go on from where their streams stand.
  const Stream* stack[PACINCLUDE_MAXDEPTH];
  int n = 0;
  for (const Stream* s = pf->srcStream; s && n < PACINCLUDE_MAXDEPTH; s = s->prevSrc) stack[n++] = s;
  while (n > 0) {
    const Stream* s = stack[--n];
    w.pushed(s);
    w.at[w.depth] = static_cast<uint32_t>(s->totBytes);
  }
  return walk(pf, actions, arg, &w);
}

int skipPacket(Stream* in, Stream*, PacketHeader* hdr, void*) { return skipStream(in, hdr->numBytes) ? 1 : 0; }

int copyPackets(Stream* in, Stream* out) {
  for (;;) {
    PacketHeader hdr;
    int got = getPacketHeader(in, &hdr);
    if (got) return got < 0 ? 1 : 0;
    if (putPacketHeader(out, &hdr)) return 1;
    if (copyItem(in, out, hdr.numBytes)) return 1;
  }
}

void copyNoMatchPackets(int n) { copySwitch = static_cast<int16_t>(n); }

int initMatch(PacketFilter* pf, const char* text) {
  pf->matchTag = makeTag(0, 0, 0);
  pf->matchMask = makeTag(0, 0, 0);
  pf->sense = 1;
  if (!text) return 0;
  if (text[0] == '-') return 1;
  if (text[0] == '^') {
    pf->sense = 0;
    ++text;
  }
  // The splitter cuts the words in place.
  size_t len = strlen(text);
  char* buf = static_cast<char*>(getBytes(len + 1));
  memcpy(buf, text, len + 1);
  char* words[MATCH_MAXWORDS + 1];
  int cnt = getArgv(buf, MATCH_MAXWORDS, words);
  int bad = cnt == 0;
  for (int i = 0; i < cnt && !bad; ++i) bad = matchWord(pf, words[i]);
  freeBytes(buf);
  return bad;
}
