// renamecost: what replacing a file whole costs on this file system, by way of the ways there are
// to do it. Writes a file of the given size (an anonymous file in the current directory, 1 MiB
// writes of one byte value), then puts it in place of target, which must exist:
//
//   renamecost rename MB target      linked beside the target and renamed over it (the programs'
//                                    way: the file system flushes the new file before the name
//                                    points at it, and frees the old one)
//   renamecost behind MB target      the same, the kernel asked to start writing the file out
//                                    every 8 MiB while it is written (sync_file_range)
//   renamecost exchange MB target    the two names swapped (RENAME_EXCHANGE), then the old file
//                                    unlinked: no flush before the name points at the new file
//   renamecost fsync MB target       written to the disk (fsync) before it is renamed over
//   renamecost new MB target         linked as a new name (the target must not exist)
//
// Prints the seconds of the writes, of the steps that put the file in place, and in all.
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: renamecost rename|behind|exchange|fsync|new MB target\n");
    return 2;
  }
  const char* way = argv[1];
  const size_t total = static_cast<size_t>(atol(argv[2])) << 20;
  const char* target = argv[3];
  static char buf[1 << 20];
  memset(buf, 7, sizeof buf);

  const double t0 = now();
  const int fd = open(".", O_TMPFILE | O_RDWR, 0644);
  if (fd < 0) {
    perror("renamecost: O_TMPFILE");
    return 1;
  }
  size_t done = 0, started = 0;
  while (done < total) {
    const size_t n = total - done < sizeof buf ? total - done : sizeof buf;
    if (write(fd, buf, n) != static_cast<ssize_t>(n)) {
      perror("renamecost: write");
      return 1;
    }
    done += n;
    if (strcmp(way, "behind") == 0 && done - started >= (8u << 20)) {
      sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      started = done;
    }
  }
  const double t1 = now();
  if (strcmp(way, "fsync") == 0 && fsync(fd) != 0) perror("renamecost: fsync");
  char proc[32];
  snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  const char* hidden = ".renamecost.tmp";
  const bool fresh = strcmp(way, "new") == 0;
  if (linkat(AT_FDCWD, proc, AT_FDCWD, fresh ? target : hidden, AT_SYMLINK_FOLLOW) != 0) {
    perror("renamecost: linkat");
    return 1;
  }
  int rc = 0;
  if (strcmp(way, "exchange") == 0) {
    rc = renameat2(AT_FDCWD, hidden, AT_FDCWD, target, RENAME_EXCHANGE);
    if (rc == 0) rc = unlink(hidden);
  } else if (!fresh) {
    rc = rename(hidden, target);
  }
  if (rc != 0) {
    perror("renamecost: rename");
    unlink(hidden);
    return 1;
  }
  close(fd);
  const double t2 = now();
  printf("%s %.4f %.4f %.4f\n", way, t1 - t0, t2 - t1, t2 - t0);
  return 0;
}
