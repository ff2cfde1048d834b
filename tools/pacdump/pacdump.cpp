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

using pacdump::Listing;

[[noreturn]] void damaged(int64_t offset, int code) {
  fflush(stdout);
  Error("pacdump: damaged packet at offset %lld\n", static_cast<long long>(offset));
  ourExit(code ? code : EXIT_READ);
}

// The columns of a packet's line, before the record's kind and summary.
void listPacket(void* arg, const PacketHeader* hdr, int64_t offset, int depth) {
  static_cast<Listing*>(arg)->indent = 2 * depth;
  printf("%*s%8lld %5d %5d %6d %9ld  ", 2 * depth, "", static_cast<long long>(offset), hdr->tag.major, hdr->tag.minor,
         hdr->tag.value, static_cast<long>(hdr->numBytes));
}

// An include packet: its name, kept for the end of the file.
void listInclude(void* arg, const char* name, int depth) {
  if (!name) {
    printf("include of no file\n");
    return;
  }
  printf("include \"%s\"\n", name);
  const size_t len = strlen(name);
  char* copy = static_cast<char*>(getBytes(len + 1));
  memcpy(copy, name, len + 1);
  static_cast<Listing*>(arg)->included[depth] = copy;
}

// The end of an included file, at the depth of its packets.
void listIncludeEnd(void* arg, int depth) {
  char*& name = static_cast<Listing*>(arg)->included[depth - 1];
  printf("%*s%*send of \"%s\"\n", 2 * depth, "", COLUMNS, "", name);
  freeBytes(name);
  name = nullptr;
}

// A damaged packet stops the listing with its offset.
void listFault(void* arg, PacketFault fault, const PacketHeader*, int64_t offset) {
  switch (fault) {
    case PF_NAME_UNREAD:
    case PF_NAME_CUT:
    case PF_NAME_NO_NUL:
      printf("include\n");
      if (fault == PF_NAME_UNREAD) Error("pacdump: the name of the include packet cannot be read\n");
      if (fault == PF_NAME_NO_NUL) Error("pacdump: include file name without NUL byte\n");
      break;
    case PF_INCLUDE_OPEN:
      fflush(stdout);
      Error("pacdump: the include packet at offset %lld cannot be followed\n", static_cast<long long>(offset));
      ourExit(EXIT_OPEN_IN);
    case PF_HANDLER:
      printf("damaged\n");
      break;
    case PF_HEADER:
    case PF_PAYLOAD:
      break;
  }
  damaged(offset, static_cast<Listing*>(arg)->damageCode);
}

constexpr PacketObserver LISTING = {listPacket, listInclude, listIncludeEnd, listFault};
constexpr PacketAction SHOW_ALL[] = {{0, 0, pacdump::showPacket}, {0, 0, nullptr}};

}  // namespace

int main(int argc, char** argv) {
  startProgram(PACDUMP, argc, argv);
  Listing listing{};
  while (char letter = nextOption()) {
    switch (letter) {
      case 'r':
        listing.full = true;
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
  // Every failure ends the run in listFault.
  observePackets(pf, SHOW_ALL, &listing, &LISTING);
  pacdump::freeReaders();
  freePacketFilter(pf);
  if (fflush(stdout) != 0 || ferror(stdout)) {
    Error("pacdump: Error writing standard output\n");
    errorReason("pacdump", errno);
    ourExit(EXIT_WRITE);
  }
  endProgram(EXIT_OK);
}
