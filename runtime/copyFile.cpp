// Byte-for-byte copy of one file to another.
#include "runtime/copyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"
#include "runtime/ourOpen.h"
#include "runtime/regularFile.h"

namespace {

constexpr size_t COPY_BUF = 16384;

}  // namespace

int copyFile(const char* src, const char* dst) {
  // A named source is opened without waiting (a FIFO without a writer), and must be a file:
  // a device or a FIFO could give bytes for ever. "-" is standard input, whatever it is.
  const bool fromStdin = strcmp(src, "-") == 0;
  int in = ourOpen(src, O_RDONLY | O_BINARY | (fromStdin ? 0 : O_REGULAR_CHECK));
  if (in < 0) {
    Error("copyFile: Cannot open '%s'\n", src);
    errorReason("copyFile", errno);
    return EXIT_OPEN_IN;
  }
  // A directory is left to the read, which fails on it.
  struct stat st;
  if (!fromStdin && fstat(in, &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (const char* kind = notRegular(in)) {
      Error("copyFile: '%s' is %s, not a regular file\n", src, kind);
      close(in);
      return EXIT_OPEN_IN;
    }
  }
  int out = ourCreat(dst, O_BINARY | PERM_RW);
  if (out < 0) {
    Error("copyFile: Cannot create '%s'\n", dst);
    errorReason("copyFile", errno);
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
      errorReason("copyFile", errno);
      result = EXIT_READ;
      break;
    }
    if (writeFull(out, buf, static_cast<size_t>(n)) != n) {
      Error("copyFile: Error writing file '%s'\n", dst);
      errorReason("copyFile", errno ? errno : ENOSPC);
      result = EXIT_WRITE;
      break;
    }
  }
  freeBytes(buf);
  close(in);
  if (close(out) != 0 && result == 0) {
    Error("copyFile: Error writing file '%s'\n", dst);
    errorReason("copyFile", errno);
    result = EXIT_WRITE;
  }
  return result;
}
