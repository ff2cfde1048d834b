// Whole reads and writes on a descriptor.
#include "runtime/fullIO.h"

#include <unistd.h>

#include <cerrno>

namespace {

// No single call asks for more than a signed 32-bit count.
constexpr size_t MAX_CALL = 0x7fffffff;

size_t callSize(size_t n) { return n > MAX_CALL ? MAX_CALL : n; }

}  // namespace

long readFull(int fd, void* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, static_cast<char*>(buf) + got, callSize(n - got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

long writeFull(int fd, const void* buf, size_t n) {
  size_t put = 0;
  while (put < n) {
    ssize_t w = write(fd, static_cast<const char*>(buf) + put, callSize(n - put));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    put += static_cast<size_t>(w);
  }
  return static_cast<long>(put);
}
