// The packet copy benchmark.
//
//   packet_bench gen FILE MEGABYTES MIX   writes a packet file of about that size; MIX "mixed"
//                                         (payloads from empty to 1 MB) or "small" (up to 2 KB)
//   packet_bench copy IN OUT              copyPackets between two file streams
//   packet_bench filter IN OUT            a packet filter with an empty action table
//
// The timings are taken by run.sh, next to cat of the same file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"

namespace {

uint32_t rng = 12345;
uint32_t next() {
  rng = rng * 1103515245u + 12345u;
  return rng >> 8;
}
uint32_t between(uint32_t lo, uint32_t hi) { return lo + next() % (hi - lo + 1); }

// Payload sizes: many small records, fewer large arrays, now and then a very large one.
uint32_t payloadSize(bool small) {
  uint32_t r = next() % 100;
  if (small) return r < 60 ? between(0, 64) : between(65, 2048);
  if (r < 40) return between(0, 64);
  if (r < 70) return between(65, 1024);
  if (r < 90) return between(1025, 8192);
  if (r < 98) return between(8193, 65536);
  return between(65537, 1 << 20);
}

int gen(const char* name, long megabytes, bool small) {
  int fd = ourCreat(name);
  if (fd < 0) return 1;
  Stream* s = fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE);
  std::vector<uint8_t> payload((1 << 20) + 1024);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(next());
  uint64_t total = static_cast<uint64_t>(megabytes) << 20;
  while (static_cast<uint64_t>(static_cast<uint32_t>(s->totBytes)) < total) {
    PacketHeader h{makeTag(static_cast<int>(next() % 20), 0, static_cast<int>(next() & 0xffff)), 0};
    h.numBytes = static_cast<int32_t>(payloadSize(small));
    putPacketHeader(s, &h);
    if (h.numBytes) storeItem(s, payload.data() + next() % 1024, static_cast<uint32_t>(h.numBytes));
  }
  alignDstStream(s);
  int bad = (s->flags & STREAM_ERROR) != 0;
  closeStream(s);
  close(fd);
  return bad;
}

int copy(const char* in, const char* out) {
  int ifd = open(in, O_RDONLY);
  int ofd = ourCreat(out);
  if (ifd < 0 || ofd < 0) return 1;
  Stream* a = fOpenStream(ifd, STREAM_BUFSIZE, STREAM_READ);
  Stream* b = fOpenStream(ofd, STREAM_BUFSIZE, STREAM_WRITE);
  int bad = copyPackets(a, b);
  alignDstStream(b);
  closeStream(b);
  closeStream(a);
  close(ofd);
  close(ifd);
  return bad;
}

int filter(const char* in, const char* out) {
  const PacketAction none[] = {{0, 0, nullptr}};
  PacketFilter* pf = newPacketFilter(in, out, nullptr);
  if (!pf) return 1;
  int bad = filterPackets(pf, none, nullptr);
  freePacketFilter(pf);
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  setProgram(PROGRAM_32BIT, "Usage:   packet_bench gen FILE MEGABYTES mixed|small | copy IN OUT | filter IN OUT\n");
  if (argc == 5 && !strcmp(argv[1], "gen")) return gen(argv[2], atol(argv[3]), !strcmp(argv[4], "small"));
  if (argc == 4 && !strcmp(argv[1], "copy")) return copy(argv[2], argv[3]);
  if (argc == 4 && !strcmp(argv[1], "filter")) return filter(argv[2], argv[3]);
  usage();
}
