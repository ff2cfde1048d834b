// Whole reads and writes on a descriptor.
#include "runtime/fullIO.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Once the break handler is installed, Ctrl-C ends the run only inside the transfers (see
// holdBreaksOutsideTransfers). The window is a flag, not the signal mask: two mask changes per
// transfer would cost the image programs more system calls than their transfers themselves.
volatile sig_atomic_t breaksHeld = 0;
volatile sig_atomic_t inTransfer = 0;
volatile sig_atomic_t breakWaiting = 0;

template <class Call> ssize_t inWindow(Call call, size_t done, size_t k) {
  BreakWindow w;
  return call(done, k);
}

// No single call asks for more than a signed 32-bit count.
constexpr size_t MAX_CALL = 0x7fffffff;

size_t callSize(size_t n) { return n > MAX_CALL ? MAX_CALL : n; }

// The loops of the whole transfers, over one call that moves bytes at the given distance from
// the start of the transfer.
template <class Call> long readLoop(size_t least, size_t most, Call call) {
  size_t got = 0;
  while (got < least) {
    ssize_t r = inWindow(call, got, callSize(most - got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

// The descriptors of writeBehind, and the bytes written to each since its last write-out.
constexpr int BEHIND_MAX = 4;
constexpr size_t BEHIND_STEP = 8u << 20;
int behindFd[BEHIND_MAX] = {-1, -1, -1, -1};
size_t behindBytes[BEHIND_MAX];
int behindCnt = 0;

template <class Call> long writeLoop(size_t n, Call call) {
  size_t put = 0;
  while (put < n) {
    ssize_t w = inWindow(call, put, callSize(n - put));
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = 0;
    if (w <= 0) break;
    put += static_cast<size_t>(w);
  }
  return static_cast<long>(put);
}

}  // namespace

long readFull(int fd, void* buf, size_t n) {
  return readLoop(n, n, [&](size_t done, size_t k) {
    return read(fd, static_cast<char*>(buf) + done, k);
  });
}

long writeFull(int fd, const void* buf, size_t n) {
  const long put = writeLoop(n, [&](size_t done, size_t k) {
    return write(fd, static_cast<const char*>(buf) + done, k);
  });
  if (behindCnt && put > 0) wroteBehind(fd, static_cast<size_t>(put));
  return put;
}

long preadFull(int fd, void* buf, size_t n, off_t at) {
  return readLoop(n, n, [&](size_t done, size_t k) {
    return pread(fd, static_cast<char*>(buf) + done, k, at + static_cast<off_t>(done));
  });
}

long pwriteFull(int fd, const void* buf, size_t n, off_t at) {
  const long put = writeLoop(n, [&](size_t done, size_t k) {
    return pwrite(fd, static_cast<const char*>(buf) + done, k, at + static_cast<off_t>(done));
  });
  if (behindCnt && put > 0) wroteBehind(fd, static_cast<size_t>(put));
  return put;
}

void writeBehind(int fd) {
  for (int i = 0; i < BEHIND_MAX; ++i) {
    if (behindFd[i] >= 0 && behindFd[i] != fd) continue;
    if (behindFd[i] < 0) ++behindCnt;
    behindFd[i] = fd;
    behindBytes[i] = 0;
    return;
  }
}

void wroteBehind(int fd, size_t bytes) {
  for (int i = 0; i < BEHIND_MAX; ++i) {
    if (behindFd[i] != fd) continue;
    behindBytes[i] += bytes;
    if (behindBytes[i] < BEHIND_STEP) return;
    behindBytes[i] = 0;
    // The whole file: pages on their way already are passed over. A failure here is one of
    // the writing out, which the file's own writes and its placing report where it matters.
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return;
  }
}

long readAtLeast(int fd, void* buf, size_t least, size_t most) {
  if (least > most) least = most;
  return readLoop(least, most, [&](size_t done, size_t k) {
    return read(fd, static_cast<char*>(buf) + done, k);
  });
}

BreakWindow::BreakWindow() {
  if (!breaksHeld) return;
  inTransfer = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // A Ctrl-C that came outside the transfers is taken now, by the handler, inside this one.
  if (breakWaiting) raise(SIGINT);
}

BreakWindow::~BreakWindow() {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  inTransfer = 0;
}

void holdBreaksOutsideTransfers() { breaksHeld = 1; }

bool breakMayEndHere() {
  if (!breaksHeld || inTransfer) return true;
  breakWaiting = 1;
  return false;
}
