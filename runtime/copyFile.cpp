// Byte-for-byte copy of one file to another.
#include "runtime/copyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"
#include "runtime/ourOpen.h"

namespace {

constexpr size_t COPY_BUF = 16384;

}  // namespace

int copyFile(const char* src, const char* dst) {
  int in = ourOpen(src, O_RDONLY | O_BINARY);
  if (in < 0) {
    Error("copyFile: Cannot open '%s'\n", src);
    return EXIT_OPEN_IN;
  }
  int out = ourCreat(dst, O_BINARY | PERM_RW);
  if (out < 0) {
    Error("copyFile: Cannot create '%s'\n", dst);
    close(in);
    return EXIT_OPEN_OUT;
  }
  // The kernel copies between the two files by itself where it can; whatever it cannot copy
  // (another file system, a pipe, a failing device) goes through the buffer from where it
  // stopped, so read and write errors are still told apart.
  for (;;) {
    ssize_t n;
    {
      BreakWindow w;
      n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  // The whole buffer moves per system call.
  char* buf = static_cast<char*>(getBytes(COPY_BUF));
  int result = 0;
  for (;;) {
    ssize_t n = readAtLeast(in, buf, 1, COPY_BUF);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0) {
      Error("copyFile: Error reading file '%s'\n", src);
      result = EXIT_READ;
      break;
    }
    if (writeFull(out, buf, static_cast<size_t>(n)) != n) {
      Error("copyFile: Error writing file '%s'\n", dst);
      result = EXIT_WRITE;
      break;
    }
  }
  freeBytes(buf);
  close(in);
  if (close(out) != 0 && result == 0) {
    Error("copyFile: Error writing file '%s'\n", dst);
    result = EXIT_WRITE;
  }
  return result;
}
