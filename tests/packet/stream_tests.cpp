// Byte streams and items over files and memory.
#include <cstring>

#include "tests/packet/PacketTest.h"

namespace {

using StreamTest = PacketTest;

// Matches may overlap, as the search goes on one byte after the start of the last match:
// count("aaa", "aa") is 2.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A stream that is closed at the end of the scope.
struct Open {
  // The stream belongs to the Open from here on, and each stream needs just one Open, since two
  // would close it twice. A null stream is accepted, so a failed open in a test does not reach
  // closeStream.
  explicit Open(Stream* s) : s(s) {}
  ~Open() {
    if (s) closeStream(s);
  }
  Stream* operator->() const { return s; }
  // Lets an Open be passed straight to the stream functions, while -> reads the fields.
  operator Stream*() const { return s; }
  Stream* s;
};

// One argument is wrong in each case, so the message names the check that refused it. STREAM_READ
// and STREAM_WRITE together are the 48 of the last message.
TEST_F(StreamTest, OpenRefusesBadArguments) {
  struct Case {
    int fd;
    int32_t size;
    uint32_t mode;
    const char* message;
  } cases[] = {
      {-1, 4096, STREAM_READ, "fOpenStream: bad file descriptor (-1)\n"},
      {3, 0, STREAM_READ, "fOpenStream: buffer size <= 0 (0)\n"},
      {3, 4096, 0, "fOpenStream: unknown r/w mode (0)\n"},
      {3, 4096, 0x40, "fOpenStream: unknown r/w mode (0)\n"},  // only the read/write bits count
      {3, 4096, STREAM_READ | STREAM_WRITE, "fOpenStream: unknown r/w mode (48)\n"},
  };
  for (const Case& c : cases) {
    // A value that is not null, so that the null afterwards must come from the refused open.
    Stream* s = reinterpret_cast<Stream*>(1);
    EXPECT_EQ(errOf([&] { s = fOpenStream(c.fd, c.size, c.mode); }), c.message);
    EXPECT_EQ(s, nullptr);
    // A refused open may not keep a stream or a buffer on the account.
    EXPECT_EQ(byteCnt, startBytes);
  }
  // For streams over memory the refusal comes under the name newStream, not sOpenStream.
  EXPECT_EQ(errOf([] { EXPECT_EQ(sOpenStream(nullptr, 10, 0), nullptr); }), "newStream: unknown r/w mode (0)\n");
  EXPECT_EQ(errOf([] { EXPECT_EQ(sOpenStream(nullptr, -5, STREAM_READ), nullptr); }),
            "newStream: buffer size <= 0 (-5)\n");
}

TEST_F(StreamTest, FreshStreams) {
  int fd = openOut("f");
  // The extra bit 0x100 is no part of the mode: the flags below show that it is dropped, not
  // stored.
  Open a(fOpenStream(fd, 1000, STREAM_READ | 0x100));
  Open b(fOpenStream(fd, 4096, STREAM_WRITE));
  EXPECT_EQ(a->flags, STREAM_READ | STREAM_FILE | STREAM_OWNBUF);
  // The cut-off decides between the buffer and a direct read or write. A buffer of 1000 bytes has
  // it at its full size, one of 4096 bytes at 2048.
  EXPECT_EQ(a->cutOff, 1000);
  EXPECT_EQ(b->cutOff, 2048);
  EXPECT_EQ(b->bufCnt, 0);  // the first reservation flushes and gets the whole buffer
  EXPECT_EQ(a->refKnt, 0);
  EXPECT_EQ(a->prevSrc, nullptr);
  EXPECT_EQ(a->totBytes, 0);

  char mem[100];
  Open c(sOpenStream(mem, 100, STREAM_WRITE));
  EXPECT_EQ(c->flags, STREAM_WRITE | STREAM_STRING);
  EXPECT_EQ(c->bufBase, reinterpret_cast<uint8_t*>(mem));
  EXPECT_EQ(c->bufCnt, 100);
  EXPECT_EQ(c->cutOff, 100);
  // Without memory from the caller the stream makes its own buffer and is marked STREAM_OWNBUF,
  // unlike the stream over mem above.
  Open d(sOpenStream(nullptr, 50, STREAM_READ));
  EXPECT_EQ(d->flags, STREAM_READ | STREAM_STRING | STREAM_OWNBUF);
  // Three buffers belong to streams (1000, 4096 and 50 bytes) and four Stream heads are counted.
  // The 100 bytes of mem are the caller's and must not appear.
  EXPECT_EQ(byteCnt - startBytes, static_cast<int32_t>(1000 + 4096 + 50 + 4 * sizeof(Stream)));
}

TEST_F(StreamTest, EndsOfInput) {
  writeFile(dir.file("empty"), "");
  writeFile(dir.file("eleven"), "0123456789A");
  {
    Open s(fOpenStream(openIn("empty"), 64, STREAM_READ));
    // Nothing is left and nothing was begun: a clean end returns null without a message and sets
    // STREAM_EOF alone.
    EXPECT_EQ(errOf([&] { EXPECT_EQ(nextFetchItem(s, 8), nullptr); }), "");
    EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
  }
  {
    // 8 bytes come, then 3 are left and 5 are missing.
    Open s(fOpenStream(openIn("eleven"), 64, STREAM_READ));
    ASSERT_NE(nextFetchItem(s, 8), nullptr);
    advanceStream(s, 8);
    std::string err = errOf([&] { EXPECT_EQ(nextFetchItem(s, 8), nullptr); });
    // For a file the number is what is still missing, 8 - 3 = 5, not the size of the item. The
    // dump of the stream follows the message and holds addresses, so only the first line is
    // compared.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "nextFetchItem: premature EOF (5 bytes requested)\n");
    EXPECT_TRUE(hasDump(err)) << err;
    EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_ERROR | STREAM_EOF);
    // The 3 bytes of the broken item are given up, so no later fetch can hand them out.
    EXPECT_EQ(s->bufCnt, 0);
  }
  {
    // A string stream: a clean end, then a short one.
    char mem[4] = {1, 2, 3, 4};
    Open s(sOpenStream(mem, 4, STREAM_READ));
    ASSERT_EQ(nextFetchItem(s, 4), reinterpret_cast<uint8_t*>(mem));
    advanceStream(s, 4);
    EXPECT_EQ(errOf([&] { EXPECT_EQ(nextFetchItem(s, 1), nullptr); }), "");
    EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
    Open t(sOpenStream(mem, 4, STREAM_READ));
    advanceStream(t, 1);
    std::string err = errOf([&] { EXPECT_EQ(nextFetchItem(t, 4), nullptr); });
    // Memory cannot be refilled, so here the message names the whole item, 4, though 3 bytes are
    // there and only 1 is missing.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "nextFetchItem: premature EOF (4 bytes requested)\n");
    EXPECT_TRUE(t->flags & STREAM_ERROR);
  }
}

TEST_F(StreamTest, RefillKeepsLeftoverBytes) {
  std::string data = patternBytes(40, 1);
  writeFile(dir.file("d"), data);
  int fd = openIn("d");
  Open s(fOpenStream(fd, 16, STREAM_READ));
  // A fetch only shows the item and reads 16 bytes to do so; advanceStream is what uses bytes up.
  // After 13 of them 3 are left.
  ASSERT_NE(nextFetchItem(s, 13), nullptr);
  advanceStream(s, 13);
  EXPECT_EQ(s->bufCnt, 3);
  const uint8_t* p = nextFetchItem(s, 8);
  // The item must lie in one piece, so the 3 leftover bytes move to the front of the buffer before
  // 13 new ones are read behind them.
  ASSERT_EQ(p, s->bufBase);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 8), data.substr(13, 8));
  EXPECT_EQ(s->bufCnt, 16);  // a refill reads as much as fits
  EXPECT_EQ(s->totBytes, 13);
  // The descriptor runs ahead of the stream by what is buffered: 16 + 13 bytes were read, and 13
  // used + 16 held is 29 too.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 29);  // totBytes + bufCnt

  // More than the buffer holds: refused without reading.
  std::string err = errOf([&] { EXPECT_EQ(nextFetchItem(s, 17), nullptr); });
  EXPECT_EQ(err, "nextFetchItem: item too big for stream buffer (17 > 16)\n");
  // STREAM_EOF stays clear, since the input has not ended. The 16 buffered bytes and the
  // descriptor are as they were before the call.
  EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_ERROR);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 29);
}

TEST_F(StreamTest, SeekOnStrings) {
  char mem[100];
  Open s(sOpenStream(mem, 100, STREAM_READ));
  // Mode 0 counts from the start and mode 1 from the current position. At offset 99 of 100 one
  // byte is left, and 50 back from there is 49.
  EXPECT_EQ(seekStream(s, 99, 0), 99);
  EXPECT_EQ(s->bufCnt, 1);
  EXPECT_EQ(seekStream(s, -50, 1), 49);
  EXPECT_EQ(s->bufPtr, reinterpret_cast<uint8_t*>(mem) + 49);
  EXPECT_EQ(s->totBytes, 0);  // positions of strings are offsets in the buffer
  EXPECT_EQ(errOf([&] { EXPECT_EQ(seekStream(s, 2, 2), -1); }), "seekStream: unknown seek mode (2)\n");
  // An unknown mode is refused without harm to the stream, unlike a position outside it.
  EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), 0u);
  // Valid offsets run from 0 to 99: the position just behind the last byte is refused as well, and
  // the stream has failed from then on.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(seekStream(s, 100, 0), -1); }), "seekStream: (100) not in string\n");
  EXPECT_TRUE(s->flags & STREAM_ERROR);
  EXPECT_EQ(s->bufCnt, 0);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(seekStream(s, 0, 0), -1); }), "");  // a failed stream stays failed
}

TEST_F(StreamTest, SeekOnFiles) {
  std::string data = patternBytes(100, 2);
  writeFile(dir.file("d"), data);
  int fd = openIn("d");
  Open s(fOpenStream(fd, 16, STREAM_READ));
  ASSERT_NE(nextFetchItem(s, 10), nullptr);
  advanceStream(s, 10);
  // The fetch read bytes 0 to 15 and 10 are used, so 14 is still held and the descriptor need not
  // move.
  EXPECT_EQ(seekStream(s, 4, 1), 14);  // inside the buffer
  EXPECT_EQ(*nextFetchItem(s, 1), static_cast<uint8_t>(data[14]));
  // Only bytes 14 and 15 are left in the buffer. They are dropped, and the next fetch reads anew
  // from offset 64.
  EXPECT_EQ(seekStream(s, 50, 1), 64);  // past the buffer: the descriptor moves
  EXPECT_EQ(s->bufCnt, 0);
  EXPECT_EQ(*nextFetchItem(s, 1), static_cast<uint8_t>(data[64]));
  EXPECT_EQ(seekStream(s, 3, 0), 3);
  EXPECT_EQ(*nextFetchItem(s, 1), static_cast<uint8_t>(data[3]));
  // The position before the start is refused by the system's seek, and this marks the stream as
  // failed.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(seekStream(s, -10, 0), -1); }), "seekStream: file seek error (-10)\n");
  EXPECT_TRUE(s->flags & STREAM_ERROR);

  // An output stream writes out what it holds before it moves.
  int out = openOut("o");
  Open w(fOpenStream(out, 16, STREAM_WRITE));
  storeItem(w, "abcdef", 6);
  EXPECT_EQ(seekStream(w, 2, 0), 2);
  storeItem(w, "XY", 2);
  EXPECT_EQ(flushStream(w), 0);
  // XY replaces cd at offset 2. Had the seek moved the descriptor before writing out the buffer,
  // abcdef would have landed at offset 2 instead.
  EXPECT_EQ(file("o"), "abXYef");
}

TEST_F(StreamTest, SkipInBufferAndBySeek) {
  std::string data = patternBytes(5000, 3);
  writeFile(dir.file("d"), data);
  Open s(fOpenStream(openIn("d"), 64, STREAM_READ));
  ASSERT_NE(nextFetchItem(s, 1), nullptr);
  // The fetch filled the buffer with 64 bytes and used none, so 60 can be dropped there and 4
  // remain.
  EXPECT_EQ(skipStream(s, 60), 0);
  EXPECT_EQ(s->bufCnt, 4);
  // The 4 buffered bytes go first and the descriptor then moves over the other 3996, which is far
  // more than the buffer could take. The total still counts all of them: 60 + 4000.
  EXPECT_EQ(skipStream(s, 4000), 0);
  EXPECT_EQ(s->totBytes, 4060);
  EXPECT_EQ(*nextFetchItem(s, 1), static_cast<uint8_t>(data[4060]));
  // skipStream returns 0 or 1, not a position like seekStream.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(skipStream(s, -8), 1); }), "skipStream: negative count (-8)\n");
  EXPECT_TRUE(s->flags & STREAM_ERROR);
}

TEST_F(StreamTest, CloseWritesOutButKeepsTheDescriptor) {
  int fd = openOut("o");
  Stream* s = fOpenStream(fd, 64, STREAM_WRITE);
  // The pointer leads into the buffer: the caller writes the item there and then calls
  // advanceStream. Without that call the bytes would not count as stored.
  uint8_t* p = nextStoreItem(s, 5);
  ASSERT_NE(p, nullptr);
  memcpy(p, "hello", 5);
  advanceStream(s, 5);
  EXPECT_EQ(file("o"), "");
  EXPECT_EQ(errOf([&] { closeStream(s); }), "");
  EXPECT_EQ(file("o"), "hello");
  // The descriptor stays the caller's to close, and it stands right behind the bytes that
  // closeStream wrote out.
  EXPECT_EQ(write(fd, "!", 1), 1);
  EXPECT_EQ(file("o"), "hello!");

  writeFile(dir.file("i"), "xyz");
  Stream* r = fOpenStream(openIn("i"), 64, STREAM_READ);
  ASSERT_NE(nextFetchItem(r, 2), nullptr);
  // Unread bytes in an input stream are no error, and closing must not try to write them.
  EXPECT_EQ(errOf([&] { closeStream(r); }), "");
}

TEST_F(StreamTest, ByteAtATime) {
  writeFile(dir.file("i"), "abcdefghij");
  // Buffers of 4 and 3 bytes do not divide the 10 bytes evenly, so refills and flushes fall at
  // different places and both streams end with a partly filled buffer.
  Open in(fOpenStream(openIn("i"), 4, STREAM_READ));
  Open out(fOpenStream(openOut("o"), 3, STREAM_WRITE));
  std::string got;
  for (int c; (c = streamGetc(in)) >= 0;) {
    got.push_back(static_cast<char>(c));
    EXPECT_EQ(streamPutc(out, c - 32), c - 32);
  }
  EXPECT_EQ(got, "abcdefghij");
  EXPECT_EQ(in->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
  EXPECT_EQ(in->totBytes, 10);
  EXPECT_EQ(out->totBytes, 10);
  // The last byte is still buffered: 10 bytes are three full buffers of 3 and one over.
  EXPECT_EQ(flushStream(out), 0);
  EXPECT_EQ(file("o"), "ABCDEFGHIJ");

  char mem[2];
  Open str(sOpenStream(mem, 2, STREAM_WRITE));
  // Only the low byte is stored and returned, so a stored byte cannot be taken for the -1 of a
  // failure.
  EXPECT_EQ(streamPutc(str, 0x141), 0x41);
  EXPECT_EQ(streamPutc(str, 'B'), 'B');
  // Memory has nowhere to be flushed to, so a full string refuses the next byte and keeps the two
  // it has.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(streamPutc(str, 'C'), -1); }), "flushBuf: string overflow\n");
  EXPECT_EQ(std::string(mem, 2), "AB");
  Open strIn(sOpenStream(mem, 2, STREAM_READ));
  EXPECT_EQ(streamGetc(strIn), 'A');
  EXPECT_EQ(streamGetc(strIn), 'B');
  EXPECT_EQ(streamGetc(strIn), -1);
}

TEST_F(StreamTest, WrongDirection) {
  writeFile(dir.file("i"), "abc");
  int fd = openIn("i");
  char buf[4];
  {
    // The same descriptor serves all three blocks, so the refusals come from the direction the
    // stream was opened with, before any system call.
    Open s(fOpenStream(fd, 8, STREAM_READ));
    EXPECT_EQ(errOf([&] { EXPECT_EQ(flushStream(s), 1); }), "flushStream: not a write stream\n");
    EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_ERROR | STREAM_EOF);
  }
  {
    Open s(fOpenStream(fd, 8, STREAM_WRITE));
    EXPECT_EQ(errOf([&] { EXPECT_EQ(fillBuf(s), -1); }), "fillBuf: not a read stream\n");
  }
  {
    Open s(fOpenStream(fd, 8, STREAM_WRITE));
    // readStream returns a count of bytes, so its failure is 0 and has to be told from an end by
    // STREAM_ERROR.
    EXPECT_EQ(errOf([&] { EXPECT_EQ(readStream(s, buf, 4), 0u); }), "readStream: not an input stream\n");
    EXPECT_TRUE(s->flags & STREAM_ERROR);
  }
}

TEST_F(StreamTest, StoreReservations) {
  Open f(fOpenStream(openOut("o"), 8, STREAM_WRITE));
  EXPECT_EQ(errOf([&] { EXPECT_EQ(nextStoreItem(f, 0), nullptr); }), "nextStoreItem: item size is zero\n");
  // Asking for nothing is refused but leaves the stream usable; an item larger than the buffer,
  // next, makes it fail.
  EXPECT_EQ(f->flags, STREAM_WRITE | STREAM_FILE | STREAM_OWNBUF);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(nextStoreItem(f, 9), nullptr); }),
            "nextStoreItem: item too big for stream buffer (9 > 8)\n");
  EXPECT_TRUE(f->flags & STREAM_ERROR);
  char mem[4];
  Open s(sOpenStream(mem, 4, STREAM_WRITE));
  EXPECT_EQ(nextStoreItem(s, 4), reinterpret_cast<uint8_t*>(mem));
  // The reservation above was not followed by advanceStream, so all 4 bytes are still free and 5
  // are too many. For memory this counts as the end of the string, hence STREAM_EOF too.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(nextStoreItem(s, 5), nullptr); }), "nextStoreItem: attempt to write past EOS\n");
  EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_ERROR | STREAM_EOF);
}

TEST_F(StreamTest, DumpShowsEveryField) {
  char mem[10];
  Open s(sOpenStream(mem, 10, STREAM_READ));
  advanceStream(s, 3);
  std::string err = errOf([&] { dumpStream(s); });
  // Flags 0x11 are STREAM_READ and STREAM_STRING; STREAM_OWNBUF is missing as mem is the test's
  // own. Of 10 bytes 3 are used and 7 left, and a string has no descriptor, hence -1.
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      err,
      "stream 0x[0-9a-f]+:\n\tflags:\t0x11\n\tbufBase:\t0x[0-9a-f]+\n\tbufPtr:\t0x[0-9a-f]+\n"
      "\tbufSize:\t10\n\tbufCnt:\t7\n\tcutOff:\t10\n\ttotBytes:\t3\n\tfd:\t-1\n"))
      << err;
}

// Items.

TEST_F(StreamTest, FetchThroughBufferAndStraight) {
  std::string data = patternBytes(10000, 4);
  writeFile(dir.file("d"), data);
  char dst[3000];
  {
    // 30 buffered, 70 more through a refill (below the cut-off).
    Open s(fOpenStream(openIn("d"), 128, STREAM_READ));
    ASSERT_NE(nextFetchItem(s, 98), nullptr);
    advanceStream(s, 98);
    ASSERT_EQ(s->bufCnt, 30);
    EXPECT_EQ(fetchItem(s, dst, 100), 0);
    EXPECT_EQ(std::string(dst, 100), data.substr(98, 100));
    EXPECT_EQ(s->totBytes, 198);
    // The refill read a full 128 bytes and the item took 70 of them, which leaves 58.
    EXPECT_EQ(s->bufCnt, 128 - 70);
  }
  {
    // 10 buffered, 2990 straight from the descriptor.
    int fd = openIn("d");
    Open s(fOpenStream(fd, 4096, STREAM_READ));
    // Fetching one byte only serves to fill the buffer with 4096 bytes; 4086 of them are then
    // passed over.
    ASSERT_NE(nextFetchItem(s, 1), nullptr);
    advanceStream(s, 4086);
    ASSERT_EQ(s->bufCnt, 10);
    // The 2990 bytes still missing are above the cut-off of 2048, so they go directly to dst.
    // Nothing is read ahead: the buffer is empty and the descriptor stands exactly at totBytes,
    // 4086 + 3000. The small fetch after it must pick up from there.
    EXPECT_EQ(fetchItem(s, dst, 3000), 0);
    EXPECT_EQ(std::string(dst, 3000), data.substr(4086, 3000));
    EXPECT_EQ(s->totBytes, 7086);
    EXPECT_EQ(s->bufCnt, 0);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 7086);
    EXPECT_EQ(fetchItem(s, dst, 10), 0);
    EXPECT_EQ(std::string(dst, 10), data.substr(7086, 10));
  }
}

TEST_F(StreamTest, FetchAtAndBeforeTheEnd) {
  writeFile(dir.file("d"), "0123456789");
  char dst[20];
  struct Case {
    uint32_t first, second;
    int32_t bufSize;
    const char* message;  // first line
    bool error;
  } cases[] = {
      {10, 4, 64, "", false},                                            // exactly at the end
      {4, 20, 64, "fetchItem: premature EOF (20 bytes requested)\n", true},  // 6 buffered, then the end
      {4, 6, 64, "", false},                                             // to the end
      {2, 10, 4, "fetchItem: premature EOF (10 bytes requested)\n", true},   // a straight read cut short
      {0, 3000, 4096, "", false},                                         // straight read at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    Open s(fOpenStream(openIn("d"), c.bufSize, STREAM_READ));
    if (c.first) {
      ASSERT_EQ(fetchItem(s, dst, c.first), 0);
    }
    // Only the case of 4 and 6 adds up to the whole file. Its second fetch succeeds, and the end
    // shows only when one more byte is asked for.
    if (c.first + c.second == 10) {
      EXPECT_EQ(fetchItem(s, dst, c.second), 0);
      EXPECT_EQ(errOf([&] { EXPECT_EQ(fetchItem(s, dst, 1), 1); }), "");
      EXPECT_EQ(s->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
      continue;
    }
    // The last case has no first fetch, so the file is used up here. The 3000 bytes are then a
    // direct read that gets nothing at all, which is a clean end.
    if (c.first == 0 && c.second == 3000) fetchItem(s, dst, 10);
    std::string err = errOf([&] { EXPECT_EQ(fetchItem(s, dst, c.second), 1); });
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message);
    EXPECT_EQ(hasDump(err), c.error);
    // What makes it an error is a part of the item: some bytes came but not all. An end met before
    // the first byte sets STREAM_EOF alone.
    EXPECT_EQ((s->flags & STREAM_ERROR) != 0, c.error);
    EXPECT_TRUE(s->flags & STREAM_EOF);
    EXPECT_EQ(errOf([&] { EXPECT_EQ(fetchItem(s, dst, 1), 1); }), "");  // and stays there
  }
}

TEST_F(StreamTest, Store) {
  Open s(fOpenStream(openOut("o"), 4096, STREAM_WRITE));
  // The size of zero is refused, yet the stores that follow on the same stream succeed.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(storeItem(s, "x", 0), 1); }), "storeItem: item size is zero\n");
  std::string big = patternBytes(5000, 5);
  EXPECT_EQ(storeItem(s, "abc", 3), 0);
  EXPECT_EQ(storeItem(s, big.data(), 5000), 0);  // above the cut-off: the buffered bytes go first
  // No flush came before this check, so both items were written by the second store, and in their
  // order.
  EXPECT_EQ(file("o"), "abc" + big);
  EXPECT_EQ(storeItem(s, "z", 1), 0);
  EXPECT_EQ(s->totBytes, 5004);
  EXPECT_EQ(flushStream(s), 0);
  EXPECT_EQ(file("o"), "abc" + big + "z");

  char mem[8];
  Open str(sOpenStream(mem, 8, STREAM_WRITE));
  EXPECT_EQ(storeItem(str, "12345", 5), 0);
  // 5 of the 8 bytes are taken and 3 are free, so the item of 4 is refused as a whole.
  EXPECT_EQ(errOf([&] { EXPECT_EQ(storeItem(str, "6789", 4), 1); }), "nextStoreItem: attempt to write past EOS\n");
}

TEST_F(StreamTest, CopyItems) {
  std::string data = patternBytes(30000, 6);
  writeFile(dir.file("d"), data);
  // The sizes cover no bytes at all, an item that is already buffered, one a little beyond the
  // 4089 buffered bytes, and two that need far more than a buffer.
  for (int32_t n : {0, 100, 4096, 10000, 29990}) {
    SCOPED_TRACE(n);
    // File to file (large items move inside the kernel) and file to memory (through the buffer).
    Open in(fOpenStream(openIn("d"), 4096, STREAM_READ));
    Open out(fOpenStream(openOut("o"), 4096, STREAM_WRITE));
    std::string mem(30000, '\0');
    Open in2(fOpenStream(openIn("d"), 4096, STREAM_READ));
    Open str(sOpenStream(mem.data(), 30000, STREAM_WRITE));
    // mem is only scratch space for these 7 bytes; str begins at its front and writes over them.
    ASSERT_EQ(fetchItem(in, mem.data(), 7), 0);  // start off the buffer's edge
    ASSERT_EQ(fetchItem(in2, mem.data(), 7), 0);
    EXPECT_EQ(copyItem(in, out, n), 0);
    EXPECT_EQ(copyItem(in2, str, n), 0);
    // The totals must grow by n whichever way the bytes went, also when they never passed through
    // the buffer.
    EXPECT_EQ(in->totBytes, 7 + n);
    EXPECT_EQ(out->totBytes, n);
    EXPECT_EQ(in2->totBytes, 7 + n);
    char next;
    if (n < 29990) {
      // Reading on shows that the buffer and the descriptor agree again after the copy, so no byte
      // is lost or given twice.
      EXPECT_EQ(fetchItem(in, &next, 1), 0);
      EXPECT_EQ(next, data[7 + n]);
    }
    EXPECT_EQ(flushStream(out), 0);
    EXPECT_EQ(file("o"), data.substr(7, n));
    EXPECT_EQ(mem.substr(0, n), data.substr(7, n));
  }
}

TEST_F(StreamTest, CopyFromInputThatEndsEarly) {
  writeFile(dir.file("d"), patternBytes(9000, 7));
  for (int32_t n : {200, 9010, 20000}) {
    SCOPED_TRACE(n);
    Open in(fOpenStream(openIn("d"), 4096, STREAM_READ));
    Open out(fOpenStream(openOut("o"), 4096, STREAM_WRITE));
    // For 200 the copy starts at 8900, where 100 bytes are left. The others start at 0 and lack 10
    // and 11000 bytes.
    ASSERT_EQ(skipStream(in, n == 200 ? 8900 : 0), 0);
    std::string err = errOf([&] { EXPECT_EQ(copyItem(in, out, n), 1); });
    // The end may be noticed at different steps of the copy, but it has to be reported once, not
    // once per step.
    EXPECT_EQ(count(err, "premature EOF"), 1) << err;
    EXPECT_TRUE(in->flags & STREAM_ERROR);
  }
  // The end where the kernel's copy stops, with the rest of the item still to come.
  Open in(fOpenStream(openIn("d"), 4096, STREAM_READ));
  Open out(fOpenStream(openOut("o"), 4096, STREAM_WRITE));
  // This leaves exactly 4096 bytes, and the copy asks for 100 more. A fetch that starts right at
  // the end is silent, so copyItem has to give the message itself.
  ASSERT_EQ(skipStream(in, 9000 - 4096), 0);
  EXPECT_EQ(errOf([&] { EXPECT_EQ(copyItem(in, out, 4096 + 100), 1); }), "copyItem: premature EOF\n");
}

TEST_F(StreamTest, ReadingPastWhatASkipPassedOver) {
  writeFile(dir.file("d"), patternBytes(100, 8));
  Open s(fOpenStream(openIn("d"), 16, STREAM_READ));
  EXPECT_EQ(skipStream(s, 130), 0);  // a seek past the end of a file succeeds ...
  std::string err = errOf([&] { EXPECT_EQ(nextFetchItem(s, 8), nullptr); });
  // The stream stands at 130 in a file of 100 bytes. Without comparing the two, the empty read
  // would look like a clean end.
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "nextFetchItem: premature EOF (30 bytes skipped past the end)\n");
  EXPECT_TRUE(s->flags & STREAM_ERROR);  // ... but the bytes it passed over were never there

  Open t(fOpenStream(openIn("d"), 16, STREAM_READ));
  EXPECT_EQ(skipStream(t, 100), 0);  // up to the end exactly: a clean end
  EXPECT_EQ(errOf([&] { EXPECT_EQ(nextFetchItem(t, 8), nullptr); }), "");
  EXPECT_EQ(t->flags & (STREAM_ERROR | STREAM_EOF), STREAM_EOF);
}

}  // namespace
