// Streams on the standard input and output, which are pipes: skips by reading, includes of "-",
// copies between pipes.
#include "tests/packet/PacketTest.h"
#include "tests/support/ToolTest.h"

namespace {

class PipeTest : public PacketTest {
 protected:
  RunResult run(const std::vector<std::string>& args, const std::string& input) {
    return runIn(dir, "pactool", args, {}, input);
  }
};

TEST_F(PipeTest, FilterFromAndToStandardStreams) {
  writePacketFile(dir.file("inc.pac"), {packet(5, 0, 0, "included")});
  std::vector<FixturePacket> in = {packet(1, 0, 0, patternBytes(3, 1)), includePacket(dir.file("inc.pac")),
                                   packet(77, 0, 0, patternBytes(20000, 2)), packet(2, 0, 0, patternBytes(7, 3))};
  RunResult r = run({"filter", "-", "-"}, packetFileBytes(in));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, packetFileBytes({in[0], packet(5, 0, 0, "included"), in[2], in[3]}));

  // Standard input cannot include itself.
  r = run({"filter", "-", "out"}, packetFileBytes({in[0], includePacket("-")}));
  EXPECT_EQ(r.exitCode, EXIT_PASS);
  EXPECT_EQ(r.err, "pacInclude: include loop: '-' is already being read\n");
}

TEST_F(PipeTest, IncludeOfStandardInput) {
  writePacketFile(dir.file("a.pac"), {packet(1, 0, 0, "a1"), includePacket("-"), packet(1, 0, 1, "a2")});
  std::vector<FixturePacket> piped = {packet(2, 0, 0, "p1"), packet(3, 0, 0, patternBytes(9000, 4))};
  RunResult r = run({"filter", "a.pac", "out", "-s"}, packetFileBytes(piped));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "stdin open\n");  // popping standard input leaves it open
  EXPECT_EQ(readFile(dir.file("out")),
            packetFileBytes({packet(1, 0, 0, "a1"), piped[0], piped[1], packet(1, 0, 1, "a2")}));
}

TEST_F(PipeTest, DroppedPayloadsAreSkippedByReading) {
  std::vector<FixturePacket> in = {packet(2, 0, 0, "first"), packet(77, 0, 0, patternBytes(10000, 5)),
                                   packet(2, 0, 1, patternBytes(333, 6)), packet(77, 0, 0, patternBytes(4096, 7)),
                                   packet(77, 0, 0, patternBytes(1, 8)), packet(2, 0, 2, "last")};
  RunResult r = run({"filter", "-", "out", "-c", "0", "-h", "2"}, packetFileBytes(in));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "handled M=2 m=0 v=0 n=5\nhandled M=2 m=0 v=1 n=333\nhandled M=2 m=0 v=2 n=4\n");
  EXPECT_EQ(readFile(dir.file("out")), "");

  // A payload that the input does not hold: the skip meets the end inside a chunk, or at the
  // end of one.
  FixturePacket cut = packet(77, 0, 0, "");
  cut.numBytes = 10000;
  struct Case {
    size_t present;
    std::string message;
  } cases[] = {
      {6000, "nextFetchItem: premature EOF (4096 bytes requested)\n"},
      {8174, "skipStream: premature EOF (10000 bytes requested)\n"},
  };
  for (const Case& c : cases) {
    std::string bytes = packetFileBytes({packet(2, 0, 0, "ok"), cut}) + patternBytes(c.present, 9);
    r = run({"filter", "-", "none", "-c", "0"}, bytes);
    EXPECT_EQ(r.exitCode, EXIT_PASS);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message) << r.err;
  }
}

TEST_F(PipeTest, SeekOnStandardInput) {
  std::string data = patternBytes(200, 10);
  auto byte = [&](size_t i) { return std::to_string(static_cast<unsigned char>(data[i])); };
  // 5 bytes read of a 16-byte buffer; 20 forward drops the 11 buffered bytes and reads 9 more.
  RunResult r = run({"seek", "16", "5", "20", "1", "3", "1", "100", "1", "25", "0"}, data);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "seek 25 tot 25 err 0 eof 0 next " + byte(25) + "\n" +   //
                       "seek 28 tot 28 err 0 eof 0 next " + byte(28) + "\n" +  //
                       "seek 128 tot 128 err 0 eof 0 next " + byte(128) + "\n" +
                       "seek -1 tot 128 err 1 eof 0 next none\n");
  EXPECT_EQ(r.err, "pipeSeek: cannot seek relative to stream begin\n");

  r = run({"seek", "16", "5", "-5", "1"}, data);
  EXPECT_EQ(r.out, "seek -1 tot 5 err 1 eof 0 next none\n");
  EXPECT_EQ(r.err, "pipeSeek: cannot seek backwards (-16)\n");

  // Forward past the end, which comes at the end of a chunk: the skip stops there, and the
  // stream is at its end (a skip of a payload takes this as a failure).
  r = run({"seek", "16", "5", "500", "1"}, patternBytes(208, 11));
  EXPECT_EQ(r.out, "seek 505 tot 505 err 0 eof 1 next none\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(PipeTest, SeekOnStandardOutput) {
  // Forward, the bytes passed over are zeros (as in a new file); backward is refused.
  RunResult r = run({"seekout", "40"}, "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "ab" + std::string(40, '\0') + "cd");
  EXPECT_EQ(r.err, "seek 42\n");
  r = run({"seekout", "-1"}, "");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "ab");
  EXPECT_EQ(r.err, "pipeSeek: cannot seek backwards (-1)\nseek -1\n");
}

TEST_F(PipeTest, CopyBetweenPipes) {
  std::vector<FixturePacket> in;
  for (int i = 0; i < 12; ++i) in.push_back(packet(i, 0, i, patternBytes(static_cast<size_t>(i * i * 391 + i), i)));
  in.push_back(includePacket("not/followed.pac"));
  RunResult r = run({"copy"}, packetFileBytes(in));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, packetFileBytes(in));
}

}  // namespace
