// pacdump: lists a scene packet file, one line per packet (offset, major, minor, value, payload
// length, the record's kind and a summary of it), following include packets where they stand;
// with -r every record in full. A damaged packet stops the listing with its offset.
#include "pacdump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"

namespace {

// "-" is standard input: the packet filter reads it so.
constexpr ProgramInfo PACDUMP = {
    .name = "pacdump", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   pacdump [-r] inPacFile\n",
    .required = 1, .files = {FILE_IN}, .listsToStdout = true};

constexpr int COLUMNS = 39;  // the width of the columns before the record

// The names of the files being included, innermost last.
char* included[PACINCLUDE_MAXDEPTH];
int depth = 0;

[[noreturn]] void damaged(long offset) {
  fflush(stdout);
  Error("pacdump: damaged packet at offset %ld\n", offset);
  ourExit(EXIT_READ);
}

// Follows the include packet whose header has been read: its name, then the file in its place.
void include(PacketFilter* pf, Stream* s, const PacketHeader* hdr, long offset) {
  const int32_t n = hdr->numBytes;
  const uint8_t* p = n > 0 && n <= s->bufSize ? nextFetchItem(s, static_cast<uint32_t>(n)) : nullptr;
  if (n > 0 && (!p || !memchr(p, 0, static_cast<size_t>(n)))) {
    printf("include\n");
    if (!p && !(s->flags & STREAM_ERROR))
      Error("pacdump: the name of the include packet cannot be read\n");
    else if (p)
      Error("pacdump: include file name without NUL byte\n");
    damaged(offset);
  }
  if (n == 0 || p[0] == 0) {
    printf("include of no file\n");
    if (n > 0) advanceStream(s, n);
    return;
  }
  size_t len = strlen(reinterpret_cast<const char*>(p));
  char* name = static_cast<char*>(getBytes(len + 1));
  memcpy(name, p, len + 1);
  advanceStream(s, n);
  printf("include \"%s\"\n", name);
  if (pacInclude(pf, name)) {
    fflush(stdout);
    Error("pacdump: the include packet at offset %ld cannot be followed\n", offset);
    ourExit(EXIT_OPEN_IN);
  }
  included[depth++] = name;
}

// The walk over the file and its includes.
void listPackets(PacketFilter* pf) {
  for (;;) {
    Stream* s = pf->srcStream;
    // A header starts at an even offset, after the pad byte of an odd payload.
    const long offset = static_cast<long>(static_cast<uint32_t>(s->totBytes) + 1u) & ~1L;
    PacketHeader hdr;
    const int got = getPacketHeader(s, &hdr);
    if (got < 0) damaged(offset);
    if (got > 0) {
      if (popSrcStream(pf)) return;
      // The end of an included file, at the depth of its packets.
      char* name = included[--depth];
      printf("%*s%*send of \"%s\"\n", 2 * (depth + 1), "", COLUMNS, "", name);
      freeBytes(name);
      continue;
    }
    printf("%*s%8ld %5d %5d %6d %9ld  ", 2 * depth, "", offset, hdr.tag.major, hdr.tag.minor, hdr.tag.value,
           static_cast<long>(hdr.numBytes));
    // The columns, then the record's kind and summary.
    if (hdr.tag.major == PAC_INCLUDE) {
      include(pf, s, &hdr, offset);
      continue;
    }
    const uint32_t start = static_cast<uint32_t>(s->totBytes);
    pacdump::indent = 2 * depth;
    if (pacdump::showPacket(s, &hdr)) {
      printf("damaged\n");
      damaged(offset);
    }
    // Every reader takes its payload whole, or fails; a skip that went past the end of the file
    // is found by looking at the next byte.
    if (s->bufCnt == 0) nextFetchItem(s, 1);
    if ((s->flags & STREAM_ERROR) || static_cast<uint32_t>(s->totBytes) - start != static_cast<uint32_t>(hdr.numBytes))
      damaged(offset);
  }
}

}  // namespace

int main(int argc, char** argv) {
  startProgram(PACDUMP, argc, argv);
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r':
        pacdump::full = true;
        break;
      default:
        unknownOption();
    }
  }

  const char* const* names = beginWork();
  PacketFilter* pf = newPacketFilter(names[0], nullptr, nullptr);
  if (!pf) ourExit(EXIT_OPEN_IN);
  pacdump::initReaders();
  printf("%8s %5s %5s %6s %9s  %s\n", "offset", "major", "minor", "value", "length", "record");
  listPackets(pf);
  pacdump::freeReaders();
  freePacketFilter(pf);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Error("pacdump: Error writing standard output\n");
    errorReason("pacdump", errno);
    ourExit(EXIT_WRITE);
  }
  endProgram(EXIT_OK);
}
