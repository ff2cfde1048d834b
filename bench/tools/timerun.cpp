// timerun: the clock of the tools benchmark. Runs one command and prints its wall time and the
// CPU time (user + system) of it and its children, in seconds, to microseconds; or, as the
// copy floor, reads input files whole and writes a file of a given size, the least any tool
// that reads those inputs and writes that output can do.
//
//   timerun [-q] cmd [args...]        "wall cpu" on standard output; the command's own output
//                                     goes to /dev/null with -q. Exit 1 when it fails.
//   timerun -c bytes out in [in...]   the floor: reads each input through a 32 KB buffer, then
//                                     writes bytes bytes of what it read to out, 32 KB a write
//   timerun -w head chunk bytes out in [in...]
//                                     the same written as an image stream writes: head bytes
//                                     first (the header), then writes of chunk bytes each
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t CHUNK = 32768;

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// A plain number, or -1.
long long number(const char* text) {
  char* end = nullptr;
  const long long v = strtoll(text, &end, 10);
  return end == text || *end != '\0' || v < 0 ? -1 : v;
}

// argv: bytes out in [in...]. The first write is of head bytes when head is above 0.
int copyFloor(int argc, char** argv, long long head, size_t chunk) {
  // A size that is not a plain number is a misplaced argument: refused before any file is
  // opened, so that an input is never taken for the output.
  long long want = argc >= 3 ? number(argv[0]) : -1;
  if (want < 0 || chunk == 0 || chunk > CHUNK) {
    fprintf(stderr, "timerun: the floor needs bytes, the output and the inputs\n");
    return 2;
  }
  static char buf[CHUNK];
  for (int i = 2; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    if (fd < 0) {
      perror(argv[i]);
      return 1;
    }
    while (read(fd, buf, CHUNK) > 0) {
    }
    close(fd);
  }
  const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    perror(argv[1]);
    return 1;
  }
  for (size_t step = head > 0 ? static_cast<size_t>(head) : chunk; want > 0; step = chunk) {
    const size_t n = want < static_cast<long long>(step) ? static_cast<size_t>(want) : step;
    want -= static_cast<long long>(n);
    if (write(out, buf, n) != static_cast<ssize_t>(n)) {
      perror(argv[1]);
      return 1;
    }
  }
  return close(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "-c") == 0) return copyFloor(argc - 2, argv + 2, 0, CHUNK);
  if (argc >= 4 && strcmp(argv[1], "-w") == 0) {
    const long long head = number(argv[2]), chunk = number(argv[3]);
    if (head < 0 || head > static_cast<long long>(CHUNK) || chunk < 0) return copyFloor(0, argv, 0, 0);
    return copyFloor(argc - 4, argv + 4, head, static_cast<size_t>(chunk));
  }
  int first = 1;
  const bool quiet = argc >= 2 && strcmp(argv[1], "-q") == 0;
  if (quiet) ++first;
  if (first >= argc) {
    fprintf(stderr, "usage: timerun [-q] cmd [args...] | timerun -c bytes out in [in...]\n");
    return 2;
  }
  const double start = now();
  const pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 1;
  }
  if (pid == 0) {
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
    }
    execvp(argv[first], argv + first);
    perror(argv[first]);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) {
    perror("waitpid");
    return 1;
  }
  const double wall = now() - start;
  // The one child waited for, with every descendant it waited for itself (a shell's commands).
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  printf("%.4f %.4f\n", wall, seconds(ru.ru_utime) + seconds(ru.ru_stime));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
