// Packet files from a compact description, and back: for the tests of the packet library and
// of everything that reads or writes scene files. The bytes are made here, independently of the
// library: an 8-byte header (major, minor, 16-bit value, 32-bit payload length, little-endian),
// the payload, and a pad byte after an odd payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Little-endian encoding into a byte string, for payloads and record images.
class PayloadBytes {
 public:
  PayloadBytes& u8(uint32_t v);
  PayloadBytes& u16(uint32_t v);
  PayloadBytes& i16(int32_t v) { return u16(static_cast<uint32_t>(v)); }
  PayloadBytes& u32(uint32_t v);
  PayloadBytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  PayloadBytes& f32(float v);
  PayloadBytes& raw(const std::string& s) { data_ += s; return *this; }
  PayloadBytes& zeros(size_t n) { data_.append(n, '\0'); return *this; }
  const std::string& str() const { return data_; }
  operator const std::string&() const { return data_; }
  size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

// n bytes of a repeatable pattern that differs with seed (payloads whose bytes can be checked).
std::string patternBytes(size_t n, uint32_t seed = 0);

struct FixturePacket {
  int major = 0;
  int minor = 0;
  int value = 0;
  std::string payload;
  std::optional<int32_t> numBytes;  // written in place of the payload's length (damaged files)
  bool pad = true;                  // a pad byte after an odd payload
  uint8_t padByte = 0;
};

FixturePacket packet(int major, int minor, int value, std::string payload);
// An include packet: major 255, minor 0, value 0, the name and a NUL byte.
FixturePacket includePacket(const std::string& name);

std::string packetHeaderBytes(int major, int minor, int value, int32_t numBytes);
std::string packetFileBytes(const std::vector<FixturePacket>& packets);
void writePacketFile(const std::string& path, const std::vector<FixturePacket>& packets);

// A packet as found in a file.
struct ReadPacket {
  int major = 0;
  int minor = 0;
  int value = 0;
  std::string payload;
  size_t offset = 0;  // of the header in the file
  bool operator==(const ReadPacket& o) const {
    return major == o.major && minor == o.minor && value == o.value && payload == o.payload;
  }
};

// The packets of a file's bytes. False, with the reason in *why, when the bytes break the layout
// (a cut header or payload, a negative length, more than one byte after the last payload).
bool parsePacketBytes(const std::string& bytes, std::vector<ReadPacket>* out, std::string* why = nullptr);

// The packets of a file; a malformed file is a test failure.
std::vector<ReadPacket> readPacketFile(const std::string& path);

// One line per packet: "M=10 m=0 v=-1 n=5" (and the payload's first bytes in hex when asked),
// for readable comparisons.
std::string describePackets(const std::vector<ReadPacket>& packets, bool withBytes = false);
std::string describePackets(const std::vector<FixturePacket>& packets, bool withBytes = false);
