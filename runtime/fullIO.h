// Whole transfers on a descriptor: going on after partial transfers and interrupted calls.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Reads until n bytes or the end of the file; the bytes read, or -1 when reading fails.
long readFull(int fd, void* buf, size_t n);

// Writes all n bytes; the bytes written, fewer only when the descriptor refuses: then errno
// tells why, or is 0 when the descriptor took nothing without an error.
long writeFull(int fd, const void* buf, size_t n);

// The same at a position of the file, which the descriptor's own position does not follow.
long preadFull(int fd, void* buf, size_t n, off_t at);
long pwriteFull(int fd, const void* buf, size_t n, off_t at);

// Write-behind for a file that is to replace another one whole (runFiles.h): every 8 MiB
// written to fd through the writes above (or noted with wroteBehind), the kernel is asked to
// start writing the file's dirty pages out, without waiting for them. The file system writes a
// file that takes another's name out before the name points at it (which keeps the old file's
// bytes safe from a power cut); started as the file grows, that writing overlaps the run
// instead of holding up its end. At most four descriptors at a time.
void writeBehind(int fd);
void wroteBehind(int fd, size_t bytes);

// Reads at most most bytes, going on only until least bytes are there or the file ends: what a
// buffer refill wants, since a pipe hands over what it has and is not waited on for more. The
// bytes read (fewer than least only at the end of the file), or -1 when reading fails.
long readAtLeast(int fd, void* buf, size_t least, size_t most);

// The break handler ends the run from inside the signal (through ourExit: exit hooks, exit),
// which is sound only where the program holds no lock of the C library and no half-made heap
// block. From this call on, Ctrl-C ends the run only inside the transfers above, where the
// programs do their waiting: one that comes elsewhere is taken at the next read or write, at the
// latest one buffer load later.
void holdBreaksOutsideTransfers();

// For the break handler: true where the run may end now (inside a transfer, or before
// holdBreaksOutsideTransfers); else false, and the Ctrl-C is taken at the next transfer.
bool breakMayEndHere();

// Lets a Ctrl-C end the run for the time of one system call made outside the transfers above.
class BreakWindow {
 public:
  BreakWindow();
  ~BreakWindow();
  BreakWindow(const BreakWindow&) = delete;
  BreakWindow& operator=(const BreakWindow&) = delete;
};
