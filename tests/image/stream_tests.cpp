// The item stream: loads with a carried partial item, the limit, flushes and the final flush.
#include <fcntl.h>
#include <unistd.h>

#include "ImageTest.h"

namespace {

// The fixture owns the descriptor and each test frees its own stream; freeing a stream leaves the
// closing to TearDown.
class StreamTest : public ImageTest {
 protected:
  // A stream of 256 items of size bytes, reading the given file contents.
  FileStream* reader(const std::string& contents, int16_t size = 4, int32_t limit = 0) {
    writeFile(path("data"), contents);
    fd = open(path("data").c_str(), O_RDONLY);
    FileStream* s = newFileStream(256, size);
    openFileStream(s, fd, limit);
    return s;
  }
  FileStream* writer(int16_t size = 4, int32_t limit = 0) {
    fd = open(path("data").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    FileStream* s = newFileStream(256, size);
    openFileStream(s, fd, limit);
    return s;
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
    ImageTest::TearDown();
  }
  int takeAll(FileStream* s) {
    int n = 0;
    while (getItem(s)) ++n;
    return n;
  }
  // Stays -1 in tests that open no file through reader or writer, so TearDown has nothing to
  // close.
  int fd = -1;
};

// Checks the count before asking for an item. Asking for one more than a stream's limit would end
// the process.
int takeAllUpTo(FileStream* s, int max) {
  int n = 0;
  while (n < max && getItem(s)) ++n;
  return n;
}

// Stores the number lowest byte first by shifting, so the result does not depend on the machine's
// byte order. loadPixel reverses this.
void storePixel(uint8_t* slot, int v) {
  for (int k = 0; k < 4; ++k) slot[k] = static_cast<uint8_t>(v >> (8 * k));
}

int loadPixel(const std::string& s, int i) {
  int v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint8_t>(s[4 * i + k]) << (8 * k);
  return v;
}

// Neighbouring bytes differ by 7, so an item shifted by a byte or more is noticed when compared
// with the source.
std::string bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

TEST_F(StreamTest, ItemsComeFromTheBufferInOrderAndAPartialItemIsCarried) {
  // 1030 bytes are 257 items of 4 and two bytes over. The buffer holds 256 items, so the last
  // whole item needs a second load.
  std::string data = bytes(1030);
  FileStream* s = reader(data);
  for (int i = 0; i < 256; ++i) {
    uint8_t* item = getItem(s);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(item), 4), data.substr(4 * i, 4));
  }
  EXPECT_EQ(s->done, 256);
  uint8_t* last = getItem(s);   // the second load: one item, two bytes carried
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(last), 4), data.substr(1024, 4));
  EXPECT_EQ(s->nCarry, 2);
  capture();
  // The two odd bytes are reported only now, when another load finds nothing to complete them
  // with. The caller still gets the usual null of a normal end.
  EXPECT_EQ(getItem(s), nullptr);
  EXPECT_EQ(messages(), "fileFill: extra bytes at EOF\n");
  freeFileStream(s);
}

TEST_F(StreamTest, EndOnAnItemBoundaryIsSilent) {
  FileStream* s = reader(bytes(1024));
  capture();
  EXPECT_EQ(takeAll(s), 256);
  EXPECT_EQ(getItem(s), nullptr);
  EXPECT_EQ(messages(), "");
  freeFileStream(s);
}

// A pipe delivers an item in two parts: the part that came first is carried into the next load.
TEST_F(StreamTest, ItemSplitAcrossReadsIsJoined) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  FileStream* s = newFileStream(256, 6);
  openFileStream(s, p[0], 0);
  // One whole 6-byte item and the first two bytes of the next. The first load can hand out just
  // "ABCDEF" and has to keep "gh".
  ASSERT_EQ(write(p[1], "ABCDEFgh", 8), 8);
  uint8_t* first = getItem(s);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(first), 6), "ABCDEF");
  ASSERT_EQ(write(p[1], "ijkl", 4), 4);
  // Without this the read for a third item would wait for more data for ever, as the writing end
  // would still be open.
  close(p[1]);
  uint8_t* second = getItem(s);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(second), 6), "ghijkl");
  EXPECT_EQ(getItem(s), nullptr);
  freeFileStream(s);
  close(p[0]);
}

std::vector<int32_t> hookCounts;
void countHook(uint8_t*, int32_t count) { hookCounts.push_back(count); }

TEST_F(StreamTest, LimitBoundsTheFirstLoadAndEndsTheRunWhenReached) {
  FileStream* s = reader(bytes(1024), 4, 10);
  // The hook is a plain function and so records into a global, which has to be emptied before each
  // use.
  hookCounts.clear();
  s->hook = countHook;
  EXPECT_EQ(takeAllUpTo(s, 10), 10);
  // The file holds 1024 bytes, but the limit of 10 items cuts the first read to 40, and the hook
  // sees that same count.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 40);   // one read of 40 bytes
  EXPECT_EQ(hookCounts, std::vector<int32_t>{10});
  // The exit happens in a child process, so the stream here is untouched and can still be freed.
  EXPECT_EXIT(getItem(s), testing::ExitedWithCode(1), "^fileFill: attempt to read past EOS\n$");
  freeFileStream(s);
}

TEST_F(StreamTest, FullBufferIsWrittenByThePutThatFindsItFull) {
  FileStream* s = writer();
  hookCounts.clear();
  s->hook = countHook;
  for (int i = 0; i < 256; ++i) storePixel(putItem(s), i);
  // The buffer is full, but filling it does not write it; that waits for the next put.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  uint8_t* slot = putItem(s);   // the 257th
  // After the write the buffer is reused from its start. The slot is only valid until such a
  // write, so an item must be stored before the next put.
  EXPECT_EQ(slot, s->base);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1024);
  storePixel(slot, 256);
  for (int i = 257; i < 300; ++i) storePixel(putItem(s), i);
  EXPECT_EQ(fileFlush(s, 1), nullptr);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1200);
  EXPECT_EQ(s->done, 300);
  // One call for each write: the full buffer of 256 and then the remaining 300 - 256 = 44.
  EXPECT_EQ(hookCounts, (std::vector<int32_t>{256, 44}));

  // The final flush leaves the stream ready for more puts: they go on after what was written.
  for (int i = 300; i < 310; ++i) storePixel(putItem(s), i);
  EXPECT_EQ(fileFlush(s, 1), nullptr);
  EXPECT_EQ(fileFlush(s, 1), nullptr);   // nothing more to write
  EXPECT_EQ(s->done, 310);
  freeFileStream(s);
  std::string out = readFile(path("data"));
  ASSERT_EQ(out.size(), 1240u);
  for (int i = 0; i < 310; ++i) ASSERT_EQ(loadPixel(out, i), i) << "item " << i;
}

// An image stream's buffer is large enough for aligned writes: after a header of any length
// each flush ends on a multiple of 16 KiB of the file and keeps the rest back, and the file
// holds every item in order, whatever the item size.
TEST_F(StreamTest, LargeBuffersWriteUpToSixteenKibBoundariesAndKeepTheRest) {
  for (const auto& [head, size] : {std::pair<int, int16_t>{1024, 6}, {1156, 4}, {0, 2}, {5, 1}}) {
    SCOPED_TRACE(testing::Message() << "header " << head << ", items of " << size);
    FileStream* s = writer(size);
    freeFileStream(s);
    s = newFileStream(imageStreamItems(size), size);
    openFileStream(s, fd, 0);
    const std::string header(static_cast<size_t>(head), 'h');
    ASSERT_EQ(write(fd, header.data(), header.size()), head);
    const int total = 3 * s->nItems + 17;
    std::vector<int64_t> ends;   // the file's length after each flush of a full buffer
    for (int i = 0; i < total; ++i) {
      const int32_t before = s->done;
      uint8_t* slot = putItem(s);
      for (int k = 0; k < size; ++k) slot[k] = static_cast<uint8_t>((i * 7 + k) >> (k & 1 ? 8 : 0));
      if (s->done != before) ends.push_back(lseek(fd, 0, SEEK_CUR));
    }
    ASSERT_EQ(ends.size(), 3u);
    for (int64_t end : ends) EXPECT_EQ(end % STREAM_ALIGN, 0) << end;
    EXPECT_LT(s->nCarry, STREAM_ALIGN);
    EXPECT_EQ(fileFlush(s, 1), nullptr);
    EXPECT_EQ(s->nCarry, 0);
    EXPECT_EQ(s->done, total);
    freeFileStream(s);
    const std::string out = readFile(path("data"));
    ASSERT_EQ(out.size(), static_cast<size_t>(head + total * size));
    for (int i = 0; i < total; ++i)
      for (int k = 0; k < size; ++k)
        ASSERT_EQ(static_cast<uint8_t>(out[static_cast<size_t>(head + i * size + k)]),
                  static_cast<uint8_t>((i * 7 + k) >> (k & 1 ? 8 : 0)))
            << "item " << i;
    close(fd);
    fd = -1;
  }
}

TEST_F(StreamTest, FinalFlushOfAnUnusedStreamWritesNothing) {
  FileStream* s = writer();
  EXPECT_EQ(fileFlush(s, 1), nullptr);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  EXPECT_EQ(s->done, 0);
  freeFileStream(s);
}

TEST_F(StreamTest, FlushBeyondTheLimitWritesOnlyUpToIt) {
  FileStream* s = writer(4, 3);
  // Putting beyond the limit of 3 is not noticed here. The flush finds it, writes three items (12
  // bytes), reports the rest and lets the program go on, unlike reading past the limit.
  for (int i = 0; i < 5; ++i) storePixel(putItem(s), i);
  capture();
  EXPECT_EQ(fileFlush(s, 1), nullptr);
  EXPECT_EQ(messages(), "fileFlush: Attempt to write past EOS\n");
  EXPECT_EQ(s->done, 3);
  freeFileStream(s);
  EXPECT_EQ(readFile(path("data")).size(), 12u);
}

TEST_F(StreamTest, BadSizesAreRefused) {
  // Zero items, zero bytes per item and a negative count are refused alike, with a message and
  // null.
  for (auto [count, size] : {std::pair<int, int>{0, 4}, {4, 0}, {-1, 4}}) {
    capture();
    EXPECT_EQ(newFileStream(count, static_cast<int16_t>(size)), nullptr);
    EXPECT_EQ(messages(), "setBuffer: size <= 0\n");
  }
}

TEST_F(StreamTest, SystemFailuresEndTheRun) {
  FileStream* w = newFileStream(256, 4);
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  openFileStream(w, full, 0);
  for (int i = 0; i < 256; ++i) putItem(w);
  // A write error on an output is the write error of the code table; the file is named.
  w->name = "out.pic";
  EXPECT_EXIT(putItem(w), testing::ExitedWithCode(14),
              "^fileFlush: write error \\(1024 bytes\\)\nfileFlush: 'out.pic': No space left on device\n$");
  close(full);
  freeFileStream(w);

  FileStream* r = writer();   // a write-only descriptor cannot be read
  close(fd);
  fd = open(path("data").c_str(), O_WRONLY);
  r->fd = static_cast<int16_t>(fd);
  EXPECT_EXIT(getItem(r), testing::ExitedWithCode(1), "^fileFill: read error\nfileFill: Bad file descriptor\n$");
  freeFileStream(r);
}

}  // namespace
