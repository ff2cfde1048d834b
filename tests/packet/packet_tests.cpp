// Packets, includes and the packet filter.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "tests/packet/PacketTest.h"

namespace {

// The count includes the "." and ".." entries and the descriptor opendir itself holds. These
// extras are the same in each call, so compare two counts and don't read one as the number of open
// files.
int openDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

// What the handlers saw.
struct Recorder {
  std::vector<ReadPacket> seen;
  std::string log;     // "A11 B9 ..." : which handler took which major
  int stopAt = -1;     // the handler fails for this major
  // Must not exceed the payload length of a packet that reaches the handler: the difference is
  // cast to size_t for the resize in take, so a negative one would become a huge size.
  int32_t shortBy = 0;  // and reads this many bytes less than the payload
};

// The body shared by both handlers; arg is the Recorder given to filterPackets. A nonzero return
// ends the walk. A failed read returns before anything is recorded, while a packet that matches
// stopAt is recorded first and so still shows up in the log.
int take(const char* who, Stream* in, PacketHeader* hdr, void* arg) {
  Recorder* r = static_cast<Recorder*>(arg);
  ReadPacket p;
  p.major = hdr->tag.major;
  p.minor = hdr->tag.minor;
  p.value = hdr->tag.value;
  p.payload.resize(static_cast<size_t>(hdr->numBytes - r->shortBy));
  // An empty payload, such as major 11 in mixedPackets, is recorded without touching the stream.
  if (!p.payload.empty() && fetchItem(in, p.payload.data(), static_cast<uint32_t>(p.payload.size()))) return 1;
  r->seen.push_back(p);
  r->log += who + std::to_string(p.major) + " ";
  return p.major == r->stopAt;
}
// The output stream is left unnamed and unused, so a packet taken here is missing from the output
// file. The tests rely on that to tell taken packets from copied ones.
int takeA(Stream* in, Stream*, PacketHeader* hdr, void* arg) { return take("A", in, hdr, arg); }
int takeB(Stream* in, Stream*, PacketHeader* hdr, void* arg) { return take("B", in, hdr, arg); }

// An entry is a major, a mask and a handler, and the null handler ends the table. The zeros don't
// mark the end: the first entry of allToA has the same 0, 0 and, with no bits compared, fits every
// packet.
const PacketAction noActions[] = {{0, 0, nullptr}};
const PacketAction allToA[] = {{0, 0, takeA}, {0, 0, nullptr}};

class FilterTest : public PacketTest {
 protected:
  struct Walk {
    // Stays -1 when newPacketFilter refuses, which sets a refused file apart from a walk that
    // started and failed with 1.
    int result = -1;
    std::string err;
    std::string out;  // the output file's bytes
  };
  // Runs a whole filter life with stderr captured: create, walk, free. The output file is read
  // after the filter is freed, so that no bytes are missed that its stream might still hold. rec
  // may stay null as long as the table has no handler that uses it.
  Walk walk(const std::string& in, const PacketAction* table, const char* match = nullptr, Recorder* rec = nullptr) {
    Walk w;
    w.err = errOf([&] {
      PacketFilter* pf = newPacketFilter(dir.file(in).c_str(), dir.file("out").c_str(), match);
      if (!pf) return;
      w.result = filterPackets(pf, table, rec);
      freePacketFilter(pf);
    });
    w.out = file("out");
    return w;
  }
  std::string path(const std::string& name) { return dir.file(name); }
  // Without a newline, find gives npos, npos + 1 wraps to 0, and the result is empty. A message
  // therefore has to end its line to compare equal.
  std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n') + 1); }
};

// Tests pick these packets by position as well as by major: the first three are the ones that
// M=8/252 matches, and index 2 is the empty one. The lengths mix odd, even and zero, so that 5, 1
// and 13 need a pad byte and the others don't.
std::vector<FixturePacket> mixedPackets() {
  return {packet(9, 0, 1, patternBytes(5, 1)),  packet(10, 0, -1, patternBytes(74, 2)),
          packet(11, 0, 3, patternBytes(0, 3)), packet(200, 7, 9, patternBytes(1, 4)),
          packet(6, 2, 0, patternBytes(164, 5)), packet(15, 1, 2, patternBytes(13, 6))};
}

TEST(Tags, WordsAndBytes) {
  // The word holds the major in bits 0 to 7, the minor in bits 8 to 15 and the value in the top
  // 16. Here that is 0x0a, 0x00 and 0xffff for -1, giving 0xffff000a.
  Tag t = makeTag(10, 0, -1);
  EXPECT_EQ(tagWord(t), 0xffff000au);
  EXPECT_EQ(tagWord(makeTag(255, 1, 0x1234)), 0x123401ffu);
  Tag u;
  EXPECT_EQ(tagWord(initTag(&u, 7, 3, 5)), 0x00050307u);
  EXPECT_EQ(u.minor, 3);
  EXPECT_EQ(tagWord(wordTag(0x8001020bu)), 0x8001020bu);

  // The length has four different bytes, so a swapped byte order in the decoder would show.
  // Encoding the decoded header again must give back the same 8 bytes: 4 of tag and 4 of length.
  std::string bytes = packetHeaderBytes(12, 4, -2, 0x01020304);
  PacketHeader h;
  decodePacketHeader(reinterpret_cast<const uint8_t*>(bytes.data()), &h);
  EXPECT_EQ(tagWord(getTag(&h)), tagWord(makeTag(12, 4, -2)));
  EXPECT_EQ(h.numBytes, 0x01020304);
  uint8_t back[8];
  encodePacketHeader(back, &h);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 8), bytes);
  // The fixture's own encoder, which the scene tests build record images with.
  EXPECT_EQ(PayloadBytes().u8(7).u16(0x0102).i32(-2).f32(1.0f).zeros(1).str(),
            std::string("\x07\x02\x01\xfe\xff\xff\xff\x00\x00\x80\x3f\x00", 12));
}

TEST(Tags, Dump) {
  PacketHeader h{makeTag(10, 0, -1), 74};
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  dumpPacketHeader(&h, nullptr, nullptr, f);
  dumpPacketHeader(&h, "VertList", "plain", f);
  // The memory stream brings buf and len up to date on a flush or close, so they may be read only
  // after this. The buffer then belongs to the caller, hence the free below.
  fclose(f);
  EXPECT_EQ(std::string(buf, len),
            "Packet: tag[ M=10, m=0, v=-1 ], numBytes 74\n"
            "Packet: tag[ M=10(VertList), m=0(plain), v=-1 ], numBytes 74\n");
  free(buf);
}

using PacketIo = FilterTest;

TEST_F(PacketIo, WritesTheFileLayout) {
  Stream* s = fOpenStream(openOut("w"), 4096, STREAM_WRITE);
  PacketHeader h{makeTag(9, 0, 1), 5};
  EXPECT_EQ(putPacketHeader(s, &h), 0);
  EXPECT_EQ(storeItem(s, "abcde", 5), 0);
  // Writes the header and returns the place for the 3 payload bytes, which the caller fills in.
  // The 5-byte payload before it ended at 8 + 5 = 13, so one pad byte moves this header to 14.
  uint8_t* p = putSmallPacket(s, 10, 0, -1, 3);
  ASSERT_NE(p, nullptr);
  memcpy(p, "xyz", 3);
  EXPECT_EQ(s->totBytes, 14 + 8 + 3);  // the second header went to offset 14
  EXPECT_EQ(putPacInclude(s, "inc.pac"), 0);
  // A payload of no bytes still gives a non-null pointer; null is kept for failure.
  EXPECT_NE(putSmallPacket(s, 11, 0, 0, 0), nullptr);
  h.numBytes = 1;
  EXPECT_EQ(putPacketHeader(s, &h), 0);
  EXPECT_EQ(storeItem(s, "!", 1), 0);
  // The last payload is one byte long and no header follows to bring its pad, so the pad has to be
  // asked for before closing. Without it the file would have an odd length.
  EXPECT_EQ(alignDstStream(s), 0);
  closeStream(s);
  std::vector<FixturePacket> expect = {packet(9, 0, 1, "abcde"), packet(10, 0, -1, "xyz"), includePacket("inc.pac"),
                                       packet(11, 0, 0, ""), packet(9, 0, 1, "!")};
  EXPECT_EQ(file("w"), packetFileBytes(expect));
  EXPECT_EQ(file("w").size() % 2, 0u);

  // Writing into memory, and into a buffer too small for the payload.
  char mem[12];
  // One header of 8 bytes and a payload of 4 fill the 12 bytes exactly. The first put fits to the
  // last byte, and the second finds no room and returns null.
  Stream* m = sOpenStream(mem, 12, STREAM_WRITE);
  EXPECT_NE(putSmallPacket(m, 1, 2, 3, 4), nullptr);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(putSmallPacket(m, 1, 2, 3, 4), nullptr); }),
            "nextStoreItem: attempt to write past EOS\n");
  closeStream(m);
}

TEST_F(PacketIo, ReadsHeadersAcrossPads) {
  std::vector<FixturePacket> list = mixedPackets();
  list.back().pad = false;  // a file may end without its last pad byte
  std::string bytes = packetFileBytes(list);
  // Six headers take 48 bytes, the payloads 257, and the pads after the 5-byte and 1-byte payloads
  // 2: 307 in all, the final pad being left out.
  ASSERT_EQ(bytes.size() % 2, 1u);
  writeFile(path("r"), bytes);
  // With 16 bytes of buffer the payloads of 74 and 164 are skipped across several refills; 4096
  // holds the whole file. Zero chooses a stream over memory instead of a file.
  for (int32_t bufSize : {16, 4096, 0}) {
    SCOPED_TRACE(bufSize);
    Stream* s = bufSize ? fOpenStream(openIn("r"), bufSize, STREAM_READ)
                        : sOpenStream(bytes.data(), static_cast<int32_t>(bytes.size()), STREAM_READ);
    std::string got;
    PacketHeader h;
    int r;
    std::string err = errOf([&] {
      while ((r = getPacketHeader(s, &h)) == 0) {
        got += std::to_string(h.tag.major) + ":" + std::to_string(h.numBytes) + " ";
        // Skips the payload alone. The pad byte after an odd length is left for the next
        // getPacketHeader to pass over.
        EXPECT_EQ(skipStream(s, h.numBytes), 0);
      }
    });
    EXPECT_EQ(r, 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(got, "9:5 10:74 11:0 200:1 6:164 15:13 ");
    // A clean end sets the end flag but no error flag, and getPacketHeader returns 1 without
    // printing. Damaged input also ends a walk, but with a message.
    EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
    closeStream(s);
  }
}

TEST_F(PacketIo, CopyPacketsDoesNotFollowIncludes) {
  std::vector<FixturePacket> list = mixedPackets();
  // The named file does not exist, so an attempt to follow the include would fail instead of
  // copying the packet.
  list.insert(list.begin() + 2, includePacket(path("nothere.pac")));
  std::string in = packetFileBytes(list);
  std::string out(in.size() + 16, '\0');
  Stream* a = sOpenStream(in.data(), static_cast<int32_t>(in.size()), STREAM_READ);
  Stream* b = sOpenStream(out.data(), static_cast<int32_t>(out.size()), STREAM_WRITE);
  EXPECT_EQ(copyPackets(a, b), 0);
  // The last payload has 13 bytes, and the image in carries a pad after it. The pad must be in the
  // output too before the two are compared.
  EXPECT_EQ(alignDstStream(b), 0);
  EXPECT_EQ(out.substr(0, static_cast<size_t>(b->totBytes)), in);
  closeStream(a);
  closeStream(b);
}

TEST(Match, Texts) {
  struct Case {
    const char* text;
    int result;
    // A packet matches when its tag word, reduced to the mask bits, equals tag. For M=8/252 the
    // majors 8 to 11 all reduce to 8, since 252 clears the two low bits.
    uint32_t tag, mask;
    int sense;
  } cases[] = {
      {nullptr, 0, 0, 0, 1},
      {"major=11", 0, 0x0b, 0xff, 1},
      {"M=8/252", 0, 0x08, 0xfc, 1},
      {"M=9", 0, 0x09, 0xff, 1},
      {"M=9/0", 0, 0, 0, 1},  // no bits compared: every packet
      {"^v=5", 0, 0x00050000, 0xffff0000, 0},
      {"major=9,value=2", 0, 0x00020009, 0xffff00ff, 1},
      {" m=3 , v=-1\t", 0, 0xffff0300, 0xffffff00, 1},
      {"minor=3 m=4", 0, 0x0400, 0xff00, 1},
      {"M=300", 0, 0x2c, 0xff, 1},
      {"major=+12x", 0, 0x0c, 0xff, 1},
      {"M=1 M=2 M=3 M=4 M=5 M=6 M=7 M=8 M=9 M=10 M=11", 0, 0x0a, 0xff, 1},  // words past the tenth
      {"-M=1", 1, 0, 0, 1},
      {"   ", 1, 0, 0, 1},
      {"", 1, 0, 0, 1},
      {"^", 1, 0, 0, 0},
      {"major", 1, 0, 0, 1},
      {"size=4", 1, 0, 0, 1},
      {"Major=4", 1, 0, 0, 1},
      {"M=9 bad", 1, 0x09, 0xff, 1},
  };
  // One filter serves all the cases, so each of them also checks that initMatch clears what the
  // last one left. After "^" has set sense to 0, "major" expects 1 again.
  PacketFilter pf{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(initMatch(&pf, c.text), c.result);
    // The tag is stored already masked: 9/0 leaves 0, and 300 leaves 300 - 256 = 44, which is
    // 0x2c. On a failed parse the words before the bad one stay in place, as "M=9 bad" shows, so
    // the result must be checked before the fields are used.
    EXPECT_EQ(tagWord(pf.matchTag), c.tag);
    EXPECT_EQ(tagWord(pf.matchMask), c.mask);
    EXPECT_EQ(pf.sense, c.sense);
  }
}

TEST_F(FilterTest, EmptyTableAndTheCopySwitch) {
  writePacketFile(path("in"), mixedPackets());
  Walk w = walk("in", noActions);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.err, "");
  EXPECT_EQ(w.out, file("in"));
  for (int sw : {0, 2}) {
    // The switch is not part of a filter but holds for later walks too; TearDown sets it back to
    // 1. Both 0 and 2 turn copying off here.
    copyNoMatchPackets(sw);
    w = walk("in", noActions);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.out, "");
  }
  // A walk without an output drops what no action takes.
  copyNoMatchPackets(1);
  PacketFilter* pf = newPacketFilter(path("in").c_str(), nullptr, nullptr);
  EXPECT_EQ(filterPackets(pf, noActions, nullptr), 0);
  // The walk pops its input at the end, so a filter needs a new source stream before it can walk
  // again.
  EXPECT_EQ(pf->srcStream, nullptr);
  freePacketFilter(pf);
}

TEST_F(FilterTest, MatchAndActionTable) {
  writePacketFile(path("in"), mixedPackets());
  // No match text: every packet goes to the table; the first fitting entry wins.
  const PacketAction table[] = {{11, 255, takeA}, {200, 255, takeB}, {0, 0, takeA}, {0, 0, nullptr}};
  Recorder rec;
  Walk w = walk("in", table, nullptr, &rec);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(rec.log, "A9 A10 A11 B200 A6 A15 ");
  EXPECT_EQ(describePackets(rec.seen, true), describePackets(mixedPackets(), true));
  EXPECT_EQ(w.out, "");  // the handlers wrote nothing

  // Majors 8 to 11 are offered; the rest are copied.
  rec = Recorder();
  // Masked with 252, majors 9, 10 and 11 give 8, while 200, 6 and 15 give 200, 4 and 12. Those
  // three are copied without a look at the table, although allToA would fit them.
  w = walk("in", allToA, "M=8/252", &rec);
  EXPECT_EQ(rec.log, "A9 A10 A11 ");
  std::vector<FixturePacket> rest = mixedPackets();
  rest.erase(rest.begin(), rest.begin() + 3);
  EXPECT_EQ(w.out, packetFileBytes(rest));

  // The inverted match keeps the polygon lists from their handler, and nothing else has one.
  rec = Recorder();
  const PacketAction only11[] = {{11, 255, takeA}, {0, 0, nullptr}};
  // Packets reach the output in two ways here: major 11 fails the inverted match and is never
  // offered, and the others are offered but find no entry in the table. Together they make up the
  // whole input.
  w = walk("in", only11, "^major=11", &rec);
  EXPECT_EQ(rec.log, "");
  EXPECT_EQ(w.out, file("in"));

  // value=-1 as a whole 16-bit field.
  rec = Recorder();
  w = walk("in", allToA, "v=-1", &rec);
  EXPECT_EQ(rec.log, "A10 ");
}

TEST_F(FilterTest, HandlerStopsTheWalk) {
  writePacketFile(path("in"), mixedPackets());
  Recorder rec;
  rec.stopAt = 200;
  const PacketAction table[] = {{200, 255, takeA}, {10, 255, takeA}, {0, 0, nullptr}};
  Walk w = walk("in", table, nullptr, &rec);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(rec.log, "A10 A200 ");
  std::vector<FixturePacket> before = mixedPackets();
  // Majors 9 and 11 had no entry and were copied before the stop; 10 was taken, and 6 and 15 were
  // never reached. What was copied before a handler fails stays in the output.
  EXPECT_EQ(w.out, packetFileBytes({before[0], before[2]}));
}

TEST_F(FilterTest, HandlerMustConsumeItsPayload) {
  writePacketFile(path("in"), mixedPackets());
  Recorder rec;
  // The handler reads 4 of the 5 bytes of major 9 and still reports success. The filter has to
  // notice the difference itself, since the next header would otherwise be read from the wrong
  // offset.
  rec.shortBy = 1;
  Walk w = walk("in", allToA, nullptr, &rec);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.err, "filterPackets: 4 bytes of a 5-byte payload consumed (major 9)\n");
}

TEST_F(FilterTest, LargePacketDroppedAndCopied) {
  // The 10000-byte payload is longer than the input buffer, so it must be passed on or dropped in
  // pieces. The odd lengths 301 and 4095 put a pad before the next header, which has to be found
  // whether the packet was handled, copied or dropped.
  std::vector<FixturePacket> list = {packet(1, 0, 0, "a"), packet(77, 0, 0, patternBytes(10000, 9)),
                                     packet(2, 0, 5, patternBytes(301, 10)), packet(77, 0, 0, patternBytes(4095, 11)),
                                     packet(2, 0, 6, "zz")};
  writePacketFile(path("in"), list);
  const PacketAction twos[] = {{2, 255, takeA}, {0, 0, nullptr}};
  for (int sw : {0, 1}) {
    SCOPED_TRACE(sw);
    copyNoMatchPackets(sw);
    Recorder rec;
    Walk w = walk("in", twos, nullptr, &rec);
    EXPECT_EQ(w.result, 0);
    EXPECT_EQ(w.err, "");
    // The same two packets are expected for both settings: the copy switch touches only packets
    // that no handler takes.
    EXPECT_EQ(describePackets(rec.seen, true), describePackets({list[2], list[4]}, true));
    EXPECT_EQ(w.out, sw ? packetFileBytes({list[0], list[1], list[3]}) : "");
  }
}

TEST_F(FilterTest, Includes) {
  writePacketFile(path("c.pac"), {packet(3, 0, 0, "R1")});
  writePacketFile(path("b.pac"), {packet(2, 0, 0, "Q1"), includePacket(path("c.pac")), packet(2, 0, 1, "Q2x")});
  // Including b.pac twice in a row is no loop, because the first reading has ended before the
  // second begins. An include with an empty name, or with no payload at all, is dropped without a
  // message and the walk goes on to P4.
  writePacketFile(path("a.pac"), {packet(1, 0, 0, "P1"), includePacket(path("b.pac")), packet(1, 0, 1, "P2"),
                                  includePacket(path("b.pac")), packet(1, 0, 2, "P3"),
                                  packet(255, 0, 0, std::string("\0ignored", 8)), packet(255, 0, 0, ""),
                                  packet(1, 0, 3, "P4")});
  int before = openDescriptors();
  Walk w = walk("a.pac", noActions);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.err, "");
  std::vector<ReadPacket> got;
  ASSERT_TRUE(parsePacketBytes(w.out, &got));
  std::string names;
  for (const ReadPacket& p : got) names += p.payload + " ";
  EXPECT_EQ(names, "P1 Q1 R1 Q2x P2 Q1 R1 Q2x P3 P4 ");
  // Each included file must have been closed again, including those read twice.
  EXPECT_EQ(openDescriptors(), before);

  // With includes not followed, an include packet is a packet like any other.
  PacketFilter* pf = newPacketFilter(path("a.pac").c_str(), path("out2").c_str(), nullptr);
  pf->flags &= static_cast<uint16_t>(~PF_FOLLOW_INCLUDES);
  EXPECT_EQ(filterPackets(pf, noActions, nullptr), 0);
  freePacketFilter(pf);
  EXPECT_EQ(file("out2"), file("a.pac"));
}

TEST_F(FilterTest, IncludeThroughPacpathAndMissing) {
  mkdir(path("lib").c_str(), 0755);
  writePacketFile(path("lib/only_in_pacpath_7f3a.pac"), {packet(4, 0, 0, "lib")});
  writePacketFile(path("a.pac"), {includePacket("only_in_pacpath_7f3a.pac"), packet(1, 0, 0, "after")});
  Walk w = walk("a.pac", noActions);
  // SetUp has unset PACPATH, so the name is not found. A missing include ends the walk instead of
  // being passed over, which is why "after" does not reach the output.
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.err, "openFD: Cannot open file 'only_in_pacpath_7f3a.pac'\nopenFD: No such file or directory\n");
  EXPECT_EQ(w.out, "");
  setenv("PACPATH", path("lib").c_str(), 1);
  w = walk("a.pac", noActions);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, packetFileBytes({packet(4, 0, 0, "lib"), packet(1, 0, 0, "after")}));
}

TEST_F(FilterTest, IncludeLoopsEnd) {
  // Files that are not regular ones would give bytes for ever or hold the walk up in open():
  // refused by name, as the first file and as an include.
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("dir").c_str(), 0700), 0);
  writePacketFile(path("zero.pac"), {packet(1, 0, 0, "z"), includePacket("/dev/zero")});
  writePacketFile(path("fifo.pac"), {includePacket(path("fifo"))});
  writePacketFile(path("self.pac"), {packet(1, 0, 0, "s"), includePacket(path("self.pac"))});
  writePacketFile(path("x.pac"), {packet(1, 0, 0, "x"), includePacket(path("y.pac"))});
  writePacketFile(path("y.pac"), {packet(1, 0, 0, "y"), includePacket(path("x.pac"))});
  // Each file includes the next, a chain of 41 with d40. The first file counts towards the limit
  // of 32: d0 to d31 are open when d32 is refused.
  for (int i = 0; i < 40; ++i)
    writePacketFile(path("d" + std::to_string(i)), {includePacket(path("d" + std::to_string(i + 1)))});
  writePacketFile(path("d40"), {packet(1, 0, 0, "deep")});
  struct Case {
    const char* in;
    std::string message;
  } cases[] = {
      {"self.pac", "pacInclude: include loop: '" + path("self.pac") + "' is already being read\n"},
      {"x.pac", "pacInclude: include loop: '" + path("x.pac") + "' is already being read\n"},
      {"d0", "pacInclude: '" + path("d32") + "' nested too deeply (more than 32 files)\n"},
      {"zero.pac", "pacInclude: '/dev/zero' is a character device, not a regular file\n"},
      {"fifo.pac", "pacInclude: '" + path("fifo") + "' is a FIFO, not a regular file\n"},
      {"fifo", "pacInclude: '" + path("fifo") + "' is a FIFO, not a regular file\n"},
      {"dir", "pacInclude: '" + path("dir") + "' is a directory, not a regular file\n"},
  };
  int before = openDescriptors();
  for (const Case& c : cases) {
    Walk w = walk(c.in, noActions);
    EXPECT_NE(w.result, 0) << c.in;   // -1: the first file was refused, no filter was made
    EXPECT_EQ(w.err, c.message);
    // A refusal deep in a chain happens with all the outer files still open, 32 of them for d0.
    // They must all be closed by the time the filter is freed.
    EXPECT_EQ(openDescriptors(), before);
  }
  // Replacing d8 by a file without an include cuts the chain to d0 to d8, well within the limit.
  writePacketFile(path("d8"), {packet(1, 0, 0, "shallow")});  // 9 files deep
  Walk w = walk("d0", noActions);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.out, packetFileBytes({packet(1, 0, 0, "shallow")}));
}

TEST_F(FilterTest, DamagedInputs) {
  FixturePacket negative = packet(9, 0, 0, "");
  // numBytes sets only the length written in the header; the payload bytes stay as given. The
  // broken packets below use this to claim more than the file holds.
  negative.numBytes = -8;
  FixturePacket longInclude = packet(255, 0, 0, std::string(4999, 'n') + '\0');
  FixturePacket unterminated = packet(255, 0, 0, "abc");
  FixturePacket overlong = packet(50, 0, 0, "0123456789");
  // Ten bytes are there and 100 are claimed. Copying or skipping uses up the ten and reports the
  // missing 90, while take asks for all 100 in one call, so that message names 100.
  overlong.numBytes = 100;
  FixturePacket missing = packet(9, 0, 0, "");
  missing.numBytes = 20;
  FixturePacket includeGone = packet(255, 0, 0, "");
  includeGone.numBytes = 10;
  FixturePacket includeCut = packet(255, 0, 0, "abcd");
  // Four of ten bytes are present, so the message asks for the other 6. With no payload byte at
  // all, as in includeGone, the filter reports the end itself and gives the full length.
  includeCut.numBytes = 10;
  FixturePacket ok = packet(1, 0, 0, "ok");
  struct Case {
    const char* what;
    std::string bytes;
    int copySwitch;
    bool handled;  // major 9 and 50 go to a handler
    std::string message;
  } cases[] = {
      {"negative length", packetFileBytes({ok, negative, ok}), 1, false,
       "getPacketHeader: negative payload length (-8)\n"},
      {"include longer than the buffer", packetFileBytes({longInclude}), 1, false,
       "filterPackets: include packet too long (5000 bytes)\n"},
      {"include without NUL", packetFileBytes({ok, unterminated, ok}), 1, false,
       "filterPackets: include file name without NUL byte\n"},
      {"include payload gone", packetFileBytes({ok, includeGone}), 1, false,
       "filterPackets: premature EOF in payload of 10 bytes (major 255)\n"},
      {"include payload cut", packetFileBytes({includeCut}), 1, false,
       "nextFetchItem: premature EOF (6 bytes requested)\n"},
      {"header cut", packetFileBytes({ok}) + "\x01\x02\x03\x04\x05", 1, false,
       "nextFetchItem: premature EOF (3 bytes requested)\n"},
      {"payload cut, copied", packetFileBytes({ok, overlong}), 1, false,
       "nextFetchItem: premature EOF (90 bytes requested)\n"},
      {"payload cut, dropped", packetFileBytes({ok, overlong}), 0, false,
       "nextFetchItem: premature EOF (90 bytes skipped past the end)\n"},
      {"payload cut, handled", packetFileBytes({ok, overlong}), 1, true,
       "fetchItem: premature EOF (100 bytes requested)\n"},
      {"payload gone, handled", packetFileBytes({ok, missing}), 1, true,
       "filterPackets: premature EOF in payload of 20 bytes (major 9)\n"},
  };
  const PacketAction table[] = {{9, 255, takeA}, {50, 255, takeA}, {0, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path("bad"), c.bytes);
    copyNoMatchPackets(c.copySwitch);
    Recorder rec;
    Walk w = walk("bad", c.handled ? table : noActions, nullptr, &rec);
    EXPECT_EQ(w.result, 1);
    // Only the first line is compared, because a stream dump can follow a premature-end message.
    // The whole text is printed if the comparison fails.
    EXPECT_EQ(firstLine(w.err), c.message) << w.err;
  }
}

TEST_F(FilterTest, FilterCreation) {
  writePacketFile(path("in"), mixedPackets());
  struct Case {
    std::string in, out;
    const char* match;
    std::string message;
  } cases[] = {
      {path("in"), path("o"), "-v=1", "newPacketFilter: error parsing match string\n"},
      {path("none"), path("o"), nullptr,
       "openFD: Cannot open file '" + path("none") + "'\nopenFD: No such file or directory\n"},
      {path("in"), path("no/such/dir"), nullptr,
       "creatFD: Cannot create file '" + path("no/such/dir") + "'\ncreatFD: No such file or directory\n"},
  };
  int before = openDescriptors();
  for (const Case& c : cases) {
    EXPECT_EQ(errOf([&] { EXPECT_EQ(newPacketFilter(c.in.c_str(), c.out.c_str(), c.match), nullptr); }), c.message);
    // Creation can fail after memory or a file has been obtained. As the caller gets null and has
    // nothing to free, newPacketFilter must give everything back itself.
    EXPECT_EQ(byteCnt, startBytes);
    EXPECT_EQ(openDescriptors(), before);
  }
  // Both file names may be null. The filter then has no streams, and a walk returns 1 with a
  // message until a source stream is set.
  PacketFilter* pf = newPacketFilter(nullptr, nullptr, "M=1");
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pf->refKnt, 0);
  EXPECT_EQ(pf->flags, PF_FOLLOW_INCLUDES);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(filterPackets(pf, noActions, nullptr), 1); }), "filterPackets: no input stream\n");
  freePacketFilter(pf);
}

TEST_F(FilterTest, OwnInputStreams) {
  // A caller may push streams of its own; each walk pops and closes them.
  writePacketFile(path("cap0"), {packet(11, 0, 0, "first")});
  writePacketFile(path("cap1"), {packet(11, 0, 1, "second")});
  PacketFilter* pf = newPacketFilter(nullptr, path("out").c_str(), nullptr);
  for (const char* cap : {"cap0", "cap1"}) {
    // Opened directly and not through openIn, because the walk closes this descriptor. TearDown
    // would close it a second time, when the number may already belong to another file.
    int fd = open(path(cap).c_str(), O_RDONLY);
    pf->srcStream = takeObj(fOpenStream(fd, STREAM_BUFSIZE, STREAM_READ));
    EXPECT_EQ(filterPackets(pf, noActions, nullptr), 0);
    EXPECT_EQ(pf->srcStream, nullptr);
    // Must come before anything else is opened: a new file could get the same number and make the
    // descriptor look open.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed by the pop
  }
  freePacketFilter(pf);
  // Both walks write to the one output stream, so the second goes on where the first ended.
  // "first" has 5 bytes, so the second header follows a pad byte, just as within a single file.
  EXPECT_EQ(file("out"), packetFileBytes({packet(11, 0, 0, "first"), packet(11, 0, 1, "second")}));
}

}  // namespace
