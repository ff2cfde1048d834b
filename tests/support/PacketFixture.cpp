// Packet files from a compact description, and back.
#include "tests/support/PacketFixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/Subprocess.h"

// Packets travel through one text-free byte string each way. Numbers are written through this
// single-byte append, with wider values split low half first, so the output is little-endian on
// any host. packetFileBytes joins header, payload and pad byte, and parsePacketBytes walks the
// same layout by offset. Both packet kinds are described through one formatter, so a list written
// and a list read back can be compared as strings.
PayloadBytes& PayloadBytes::u8(uint32_t v) {
  data_.push_back(static_cast<char>(v & 0xff));
  return *this;
}

// u8 masks off the higher bits, so 0x1234 gives 34 12, and a negative number passed through i16
// keeps its two's complement form: -1 gives ff ff.
PayloadBytes& PayloadBytes::u16(uint32_t v) { return u8(v).u8(v >> 8); }

PayloadBytes& PayloadBytes::u32(uint32_t v) { return u16(v).u16(v >> 16); }

// Copies the bit pattern instead of converting the value: 1.0f is 0x3f800000 and is stored as 00
// 00 80 3f.
PayloadBytes& PayloadBytes::f32(float v) {
  uint32_t w;
  memcpy(&w, &v, sizeof w);
  return u32(w);
}

std::string patternBytes(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after very short
    // periods.
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

FixturePacket packet(int major, int minor, int value, std::string payload) {
  FixturePacket p;
  p.major = major;
  p.minor = minor;
  p.value = value;
  p.payload = std::move(payload);
  return p;
}

// The NUL is added as a counted string, since a "\0" literal would append nothing. It counts in
// the payload length: "a.pac" gives 6 bytes.
FixturePacket includePacket(const std::string& name) { return packet(255, 0, 0, name + std::string(1, '\0')); }

std::string packetHeaderBytes(int major, int minor, int value, int32_t numBytes) {
  return PayloadBytes().u8(static_cast<uint32_t>(major)).u8(static_cast<uint32_t>(minor)).i16(value).i32(numBytes).str();
}

std::string packetFileBytes(const std::vector<FixturePacket>& packets) {
  std::string out;
  for (const FixturePacket& p : packets) {
    // An override changes the header alone; the payload and its padding still follow the real
    // size.
    int32_t n = p.numBytes ? *p.numBytes : static_cast<int32_t>(p.payload.size());
    out += packetHeaderBytes(p.major, p.minor, p.value, n);
    out += p.payload;
    // Parity is taken from the whole output so far. It equals the payload's parity as long as the
    // packets before it ended on an even offset, because the header is 8 bytes.
    if (p.pad && (out.size() & 1)) out.push_back(static_cast<char>(p.padByte));
  }
  return out;
}

void writePacketFile(const std::string& path, const std::vector<FixturePacket>& packets) {
  writeFile(path, packetFileBytes(packets));
}

// On failure, *out keeps the packets read before the fault. Empty input succeeds with no packets.
bool parsePacketBytes(const std::string& bytes, std::vector<ReadPacket>* out, std::string* why) {
  auto fail = [&](const std::string& w, size_t at) {
    if (why) *why = w + " at offset " + std::to_string(at);
    return false;
  };
  out->clear();
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Headers start at even offsets, so an odd position means a pad byte, whose value is not
    // checked.
    if (pos & 1) {
      if (pos + 1 == bytes.size()) break;  // the pad byte after the last payload
      ++pos;
    }
    if (bytes.size() - pos < 8) return fail("header cut short", pos);
    const unsigned char* h = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    ReadPacket p;
    p.major = h[0];
    p.minor = h[1];
    p.value = static_cast<int16_t>(static_cast<uint16_t>(h[2] | h[3] << 8));
    int32_t n = static_cast<int32_t>(static_cast<uint32_t>(h[4]) | static_cast<uint32_t>(h[5]) << 8 |
                                     static_cast<uint32_t>(h[6]) << 16 | static_cast<uint32_t>(h[7]) << 24);
    p.offset = pos;
    // Tested before the cast to size_t, which would turn -1 into a huge length reported as a cut
    // payload.
    if (n < 0) return fail("negative payload length", pos);
    pos += 8;
    if (bytes.size() - pos < static_cast<size_t>(n)) return fail("payload cut short", p.offset);
    p.payload = bytes.substr(pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    out->push_back(std::move(p));
  }
  return true;
}

std::vector<ReadPacket> readPacketFile(const std::string& path) {
  std::vector<ReadPacket> packets;
  std::string why;
  // ADD_FAILURE does not stop the test, so the caller still gets the packets before the fault.
  if (!parsePacketBytes(readFile(path), &packets, &why)) ADD_FAILURE() << path << ": " << why;
  return packets;
}

namespace {

std::string describeOne(int major, int minor, int value, const std::string& payload, bool withBytes) {
  std::string s = "M=" + std::to_string(major) + " m=" + std::to_string(minor) + " v=" + std::to_string(value) +
                  " n=" + std::to_string(payload.size());
  if (withBytes) {
    static const char hex[] = "0123456789abcdef";
    s += " [";
    for (size_t i = 0; i < payload.size() && i < 16; ++i) {
      // Plain char may be signed, and a byte such as 0xff would then give a negative index into
      // hex.
      unsigned char c = static_cast<unsigned char>(payload[i]);
      s += hex[c >> 4];
      s += hex[c & 15];
    }
    if (payload.size() > 16) s += "...";
    s += "]";
  }
  return s + "\n";
}

}  // namespace

std::string describePackets(const std::vector<ReadPacket>& packets, bool withBytes) {
  std::string s;
  for (const ReadPacket& p : packets) s += describeOne(p.major, p.minor, p.value, p.payload, withBytes);
  return s;
}

std::string describePackets(const std::vector<FixturePacket>& packets, bool withBytes) {
  std::string s;
  for (const FixturePacket& p : packets) s += describeOne(p.major, p.minor, p.value, p.payload, withBytes);
  return s;
}
