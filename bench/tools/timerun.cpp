// timerun: the clock of the benchmarks. Runs one command and prints its wall time and the CPU
// time (user + system) of it and its children, in seconds, to microseconds. The floor the image
// tools are held against is streamfloor's.
//
//   timerun [-q] cmd [args...]        "wall cpu" on standard output; the command's own output
//                                     goes to /dev/null with -q. Exit 1 when it fails.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool quiet = argc >= 2 && strcmp(argv[1], "-q") == 0;
  if (quiet) ++first;
  if (first >= argc) {
    fprintf(stderr, "usage: timerun [-q] cmd [args...]\n");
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
