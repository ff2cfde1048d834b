// Drives the packet library over the standard streams, for the tests that need a real standard
// input or output (pipes):
//
//   pactool filter IN OUT [MATCH] [-c copy] [-h major]... [-s]
//       a packet filter from IN to OUT ("-" for the standard streams, "none" for none); packets
//       of the -h majors go to a handler that logs them on standard error and skips them; -s
//       tells at the end whether standard input is still open. Exit 34 when there is no filter,
//       35 when the walk fails.
//   pactool copy
//       copyPackets from standard input to standard output.
//   pactool seek BUFSIZE PRE OFFSET MODE [OFFSET MODE]...
//       a stream on standard input: reads PRE bytes, then seeks and prints the result, totBytes,
//       the error flags and the next byte after each seek.
//   pactool seekout OFFSET
//       a stream on standard output: writes "ab", seeks OFFSET forward, writes "cd".
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"

namespace {

int logAndSkip(Stream* in, Stream*, PacketHeader* hdr, void*) {
  fprintf(stderr, "handled M=%d m=%d v=%d n=%ld\n", hdr->tag.major, hdr->tag.minor, hdr->tag.value,
          static_cast<long>(hdr->numBytes));
  return skipStream(in, hdr->numBytes);
}

const char* name(const char* arg) { return strcmp(arg, "none") ? arg : nullptr; }

int filter(int argc, char** argv) {
  std::vector<const char*> files;
  std::vector<PacketAction> actions;
  bool showStdin = false;
  for (int i = 0; i < argc; ++i) {
    if (!strcmp(argv[i], "-c") && i + 1 < argc) {
      copyNoMatchPackets(atoi(argv[++i]));
    } else if (!strcmp(argv[i], "-h") && i + 1 < argc) {
      actions.push_back({static_cast<uint32_t>(atoi(argv[++i])), 255, logAndSkip});
    } else if (!strcmp(argv[i], "-s")) {
      showStdin = true;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.size() < 2) usage();
  actions.push_back({0, 0, nullptr});
  PacketFilter* pf = newPacketFilter(name(files[0]), name(files[1]), files.size() > 2 ? files[2] : nullptr);
  if (!pf) return EXIT_FILTER;
  int bad = filterPackets(pf, actions.data(), nullptr);
  freePacketFilter(pf);
  if (showStdin) fprintf(stderr, "stdin %s\n", fcntl(0, F_GETFD) == -1 ? "closed" : "open");
  return bad ? EXIT_PASS : 0;
}

int copy() {
  Stream* in = fOpenStream(0, STREAM_BUFSIZE, STREAM_READ);
  Stream* out = fOpenStream(1, STREAM_BUFSIZE, STREAM_WRITE);
  int bad = copyPackets(in, out);
  alignDstStream(out);
  closeStream(out);
  closeStream(in);
  return bad;
}

int seek(int argc, char** argv) {
  if (argc < 4 || argc % 2) usage();
  Stream* s = fOpenStream(0, atoi(argv[0]), STREAM_READ);
  if (!s) return 1;
  std::vector<char> pre(static_cast<size_t>(atoi(argv[1])) + 1);
  if (fetchItem(s, pre.data(), static_cast<uint32_t>(atoi(argv[1])))) printf("short\n");
  for (int i = 2; i + 1 < argc; i += 2) {
    long r = seekStream(s, atol(argv[i]), atoi(argv[i + 1]));
    printf("seek %ld tot %d err %d eof %d", r, s->totBytes, (s->flags & STREAM_ERROR) != 0,
           (s->flags & STREAM_EOF) != 0);
    const uint8_t* p = nextFetchItem(s, 1);
    if (p) printf(" next %d\n", *p);
    else printf(" next none\n");
  }
  closeStream(s);
  return 0;
}

int seekOut(const char* offset) {
  Stream* s = fOpenStream(1, 16, STREAM_WRITE);
  storeItem(s, "ab", 2);
  long r = seekStream(s, atol(offset), 1);
  storeItem(s, "cd", 2);
  int bad = (s->flags & STREAM_ERROR) != 0;
  closeStream(s);
  fprintf(stderr, "seek %ld\n", r);
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  setProgram(PROGRAM_32BIT, "Usage:   pactool filter|copy|seek ...\n");
  if (argc < 2) usage();
  int rc = EXIT_USAGE;
  if (!strcmp(argv[1], "filter")) rc = filter(argc - 2, argv + 2);
  else if (!strcmp(argv[1], "copy")) rc = copy();
  else if (!strcmp(argv[1], "seek")) rc = seek(argc - 2, argv + 2);
  else if (!strcmp(argv[1], "seekout") && argc == 3) rc = seekOut(argv[2]);
  else usage();
  fflush(stdout);
  ourExit(rc);
}
