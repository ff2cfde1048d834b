// Packet files walked as the shadow generator walks them: the packet filter with its include
// stack, an action table whose handler reads every payload through the item layer as the
// scene readers do, one that copies and skips, and copyPackets over a file and over memory.
// What is written is checked against the packet layout, and against the input where the walk
// is a plain copy.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness/Targets.h"
#include "packet/Item.h"
#include "packet/Packet.h"
#include "packet/PacketFilter.h"
#include "packet/Stream.h"
#include "runtime/byteOrder.h"
#include "runtime/ourOpen.h"

namespace fuzzh {

namespace {

// A packet as the layout rules place it, read independently of the library.
struct RefPacket {
  uint8_t major, minor;
  uint16_t value;
  std::string payload;
  bool operator==(const RefPacket&) const = default;
};

// The packets of a file; false when the bytes break the layout (a cut header or payload, a
// negative length). A missing pad byte at the very end is no break.
bool refParse(std::string_view bytes, std::vector<RefPacket>* out, std::vector<size_t>* payloadAt = nullptr) {
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) return false;
    const unsigned char* h = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    int32_t n = getLE32s(h + 4);
    if (n < 0 || static_cast<size_t>(n) > bytes.size() - at - 8) return false;
    if (out) out->push_back(RefPacket{h[0], h[1], getLE16(h + 2),
                                      std::string(bytes.substr(at + 8, static_cast<size_t>(n)))});
    if (payloadAt && h[0] == PAC_INCLUDE) payloadAt->push_back(at + 8);
    at += 8 + static_cast<size_t>(n);
    if (at & 1) ++at;
  }
  return true;
}

// Reads a payload in items of changing size, as a scene reader takes its record image and
// then its arrays: small items through the buffer, large ones straight from the descriptor.
int readPayload(Stream* in, Stream*, PacketHeader* hdr, void*) {
  static uint8_t item[8192];
  static const uint32_t SIZES[] = {58, 3000, 7, 2048, 2049, 1, 4096, 8192, 100};
  uint32_t left = static_cast<uint32_t>(hdr->numBytes);
  size_t k = hdr->tag.minor % 3;
  while (left > 0) {
    uint32_t n = SIZES[k % (sizeof SIZES / sizeof SIZES[0])];
    ++k;
    if (n > left) n = left;
    if (fetchItem(in, item, n)) return 1;
    left -= n;
  }
  return 0;
}

int copyPayload(Stream* in, Stream* out, PacketHeader* hdr, void*) {
  if (!out) return skipStream(in, hdr->numBytes);
  if (putPacketHeader(out, hdr)) return 1;
  return copyItem(in, out, hdr->numBytes);
}

const PacketAction READ_TABLE[] = {{0, 0, readPayload}, {0, 0, nullptr}};
const PacketAction COPY_TABLE[] = {
    {PAC_ATTRLIST, 0xFF, copyPayload},
    {PAC_VERTLIST, 0xFF, skipPacket},
    {PAC_CAMERA, 0xFF, copyPayload},
    {0, 0, nullptr},
};

// A walk of the input with one table into out; the walk's result.
int walk(const char* out, const char* match, const PacketAction* table) {
  PacketFilter* pf = newPacketFilter("main.pac", out, match);
  if (!pf) return -1;
  int r = filterPackets(pf, table, nullptr);
  freePacketFilter(pf);
  return r;
}

void checkLayout(const char* name, int result) {
  std::string bytes = readWhole(name);
  if (bytes.size() & 1) finding("%s ends at the odd length %zu", name, bytes.size());
  if (result == 0 && !refParse(bytes, nullptr)) finding("%s breaks the packet layout", name);
}

// copyPackets from a file stream or from a string stream over the same bytes into out.
int copyAll(const std::string& main, bool fromMemory, const char* out) {
  int outFd = ourCreat(out);
  if (outFd < 0) finding("cannot create %s", out);
  Stream* dst = fOpenStream(outFd, STREAM_BUFSIZE, STREAM_WRITE);
  int inFd = -1;
  std::string buf(main);
  Stream* src;
  if (fromMemory) {
    src = buf.empty() ? nullptr : sOpenStream(buf.data(), static_cast<int32_t>(buf.size()), STREAM_READ);
  } else {
    inFd = ourOpen("main.pac", O_RDONLY);
    src = fOpenStream(inFd, STREAM_BUFSIZE, STREAM_READ);
  }
  int r = src ? copyPackets(src, dst) : 0;
  alignDstStream(dst);
  if (src) closeStream(src);
  closeStream(dst);
  if (inFd >= 0) close(inFd);
  close(outFd);
  return r;
}

}  // namespace

void fuzzPacketWalk(const uint8_t* data, size_t size) {
  static const char* const FILES[] = {"main.pac", "a.pac", "pacpath/b.pac", "stdin.pac"};
  static const char* const OUTS[] = {"out1.pac", "out2.pac", "out3.pac", "out4.pac"};
  for (const char* n : FILES) dropFile(n);
  for (const char* n : OUTS) dropFile(n);
  if (size < 1) return;
  const uint8_t ctl = data[0];
  static const int SWITCHES[] = {1, 0, 2, 1};
  const int copySwitch = SWITCHES[ctl & 3];

  auto parts = splitInput(data + 1, size - 1, FILE_SEP, 5);
  std::string main;
  for (size_t i = 0; i < parts.size() && i < 4; ++i) {
    std::string file(parts[i]);
    confineIncludes(file);
    putFile(FILES[i], file);
    if (i == 0) main = file;
  }
  stdinFrom(parts.size() > 3 ? "stdin.pac" : "empty");
  std::string match;
  const bool useMatch = (ctl & 4) && parts.size() > 4;
  if (useMatch) match.assign(parts[4].substr(0, 64));
  const char* matchText = useMatch ? match.c_str() : nullptr;

  copyNoMatchPackets(copySwitch);
  int r1 = walk(OUTS[0], matchText, READ_TABLE);
  if (r1 >= 0) checkLayout(OUTS[0], r1);

  stdinFrom(parts.size() > 3 ? "stdin.pac" : "empty");
  int r2 = walk(OUTS[1], nullptr, COPY_TABLE);
  if (r2 >= 0) checkLayout(OUTS[1], r2);
  copyNoMatchPackets(1);

  std::vector<RefPacket> in;
  std::vector<size_t> includes;
  const bool clean = refParse(main, &in, &includes);
  // Without includes the copying walk gives the input less what it skipped.
  if (r2 == 0 && clean && includes.empty()) {
    std::vector<RefPacket> want, got;
    for (const RefPacket& p : in)
      if (p.major != PAC_VERTLIST && (copySwitch == 1 || p.major == PAC_ATTRLIST || p.major == PAC_CAMERA))
        want.push_back(p);
    refParse(readWhole(OUTS[1]), &got);
    if (got != want) finding("the copying walk wrote %zu packets for %zu", got.size(), want.size());
  }

  int r3 = copyAll(main, false, OUTS[2]);
  int r4 = copyAll(main, true, OUTS[3]);
  checkLayout(OUTS[2], r3);
  checkLayout(OUTS[3], r4);
  if (r3 != r4) finding("copyPackets gives %d from a file and %d from memory", r3, r4);
  if ((r3 == 0) != clean) finding("copyPackets gives %d for a %s file", r3, clean ? "sound" : "broken");
  // A failed copy leaves the output as far as it got, which depends on the way the bytes moved.
  std::string out3 = readWhole(OUTS[2]);
  if (r3 == 0 && out3 != readWhole(OUTS[3]))
    finding("copyPackets writes differently from a file and from memory");
  if (r3 == 0) {
    std::vector<RefPacket> got;
    refParse(out3, &got);
    if (got != in) finding("copyPackets wrote %zu packets for %zu", got.size(), in.size());
  }
}

}  // namespace fuzzh
