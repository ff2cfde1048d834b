// umbragen's data-flow floor: the reads and writes of one umbragen run, replayed with nothing
// computed between them. The run is recorded once with strace (bench/shadow/run does it); this
// program makes the same calls on the files of the run in the current directory: the input
// read in the same transfers, the cap files made, written, sought, read back and removed, the
// output written and given its name, each call with the same file, size and order. What the
// bytes are does not matter to the kernel: writes send zeros, reads land in one buffer. Files
// named by absolute paths (the loader's, /etc) are left out, since this program loads its own.
// What umbragen takes beyond this is its own work.
//
//   umbragen_floor trace name replacement
//
//   trace        the output of strace -s 0 with the calls listed in bench/shadow/run
//   name         umbragen's output name in the trace; every path equal to it is replaced by
//   replacement  (so the floor's output does not take the place of umbragen's)
//
// A call on a file of the run that this program does not know ends it with exit 1, so that a
// change in umbragen's calls shows at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum Kind { OPEN, DUP, READ, WRITE, PREAD, PWRITE, SEEK, CLOSE, TRUNCATE, SYNC, UNLINK, RENAME, MKDIR, RMDIR, LINK, CHMOD };

struct Op {
  Kind kind;
  int fd = -1;             // the trace's descriptor (OPEN: the one it returned)
  long long n = 0;         // size, offset, mode or flags
  long long m = 0;         // the second number (pread/pwrite offset, lseek whence, open mode)
  std::string path, path2;
};

[[noreturn]] void fail(const char* what, const std::string& line) {
  fprintf(stderr, "umbragen_floor: %s: %s\n", what, line.c_str());
  exit(1);
}

// The quoted strings and the other arguments of one call, and its result.
struct Call {
  std::string name;
  std::vector<std::string> args;
  long long result = -1;
};

bool parse(const std::string& line, Call* c) {
  // name(args) = result, the result padded to a column; an error result goes on with its name.
  const size_t open = line.find('(');
  const size_t is = line.rfind(" = ");
  const size_t eq = is == std::string::npos ? is : line.rfind(')', is);
  if (open == std::string::npos || eq == std::string::npos || eq < open) return false;
  c->name = line.substr(0, open);
  c->result = strtoll(line.c_str() + is + 3, nullptr, 0);
  c->args.clear();
  std::string cur;
  bool quoted = false;
  for (size_t i = open + 1; i < eq; ++i) {
    const char ch = line[i];
    if (quoted) {
      if (ch == '\\' && i + 1 < eq) cur += line[++i];
      else if (ch == '"') quoted = false;
      else cur += ch;
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      c->args.push_back(cur);
      cur.clear();
    } else if (ch != ' ' || !cur.empty()) {
      cur += ch;
    }
  }
  c->args.push_back(cur);
  for (std::string& a : c->args) {
    // Strings cut to nothing by -s 0 end in "...".
    if (a.size() >= 3 && a.compare(a.size() - 3, 3, "...") == 0) a.resize(a.size() - 3);
    while (!a.empty() && a.back() == ' ') a.pop_back();
  }
  return true;
}

long long openFlags(const std::string& text, const std::string& line) {
  static const std::unordered_map<std::string, long long> names = {
      {"O_RDONLY", O_RDONLY},   {"O_WRONLY", O_WRONLY}, {"O_RDWR", O_RDWR},       {"O_CREAT", O_CREAT},
      {"O_EXCL", O_EXCL},       {"O_TRUNC", O_TRUNC},   {"O_APPEND", O_APPEND},   {"O_CLOEXEC", O_CLOEXEC},
      {"O_TMPFILE", O_TMPFILE}, {"O_DIRECTORY", O_DIRECTORY}, {"O_NOFOLLOW", O_NOFOLLOW},
      {"O_LARGEFILE", 0},       {"O_NOCTTY", O_NOCTTY}, {"O_NONBLOCK", O_NONBLOCK}};
  long long flags = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    auto it = names.find(text.substr(start, bar - start));
    if (it == names.end()) fail("open flag not known", line);
    flags |= it->second;
    start = bar + 1;
  }
  return flags;
}

int whence(const std::string& text, const std::string& line) {
  if (text == "SEEK_SET") return SEEK_SET;
  if (text == "SEEK_CUR") return SEEK_CUR;
  if (text == "SEEK_END") return SEEK_END;
  fail("lseek whence not known", line);
}

bool ours(const std::string& path) { return !path.empty() && path[0] != '/'; }

// A descriptor number of the trace, or -1 for AT_FDCWD.
int fdArg(const std::string& a) { return a == "AT_FDCWD" ? AT_FDCWD : atoi(a.c_str()); }

std::vector<Op> readTrace(const char* name, const std::string& from, const std::string& to) {
  FILE* f = fopen(name, "r");
  if (!f) {
    perror(name);
    exit(2);
  }
  auto mapped = [&](const std::string& p) { return p == from ? to : p; };
  std::vector<Op> ops;
  std::unordered_map<int, bool> tracked;  // the trace's descriptors of files of the run
  char buf[8192];
  Call c;
  while (fgets(buf, sizeof buf, f)) {
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.empty() || line[0] == '+' || line.compare(0, 3, "---") == 0) continue;
    if (!parse(line, &c)) fail("line not understood", line);
    const auto& a = c.args;
    const bool isTracked = !a.empty() && tracked.count(atoi(a[0].c_str())) && a[0] != "AT_FDCWD";
    Op op{};
    if (c.name == "openat") {
      if (c.result < 0 || fdArg(a[0]) != AT_FDCWD || !ours(a[1])) continue;
      op.kind = OPEN;
      op.path = mapped(a[1]);
      op.n = openFlags(a[2], line);
      op.m = a.size() > 3 ? strtoll(a[3].c_str(), nullptr, 8) : 0;
      op.fd = static_cast<int>(c.result);
      tracked[op.fd] = true;
    } else if (c.name == "mkdir" || c.name == "unlink" || c.name == "rmdir" || c.name == "rename") {
      if (c.result < 0 || !ours(a[0])) continue;
      op.kind = c.name == "mkdir" ? MKDIR : c.name == "unlink" ? UNLINK : c.name == "rmdir" ? RMDIR : RENAME;
      op.path = mapped(a[0]);
      if (op.kind == MKDIR) op.n = strtoll(a[1].c_str(), nullptr, 8);
      if (op.kind == RENAME) op.path2 = mapped(a[1]);
    } else if (c.name == "linkat") {
      // An anonymous file given its name: linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH), or
      // linkat(AT_FDCWD, "/proc/self/fd/<fd>", AT_FDCWD, name, AT_SYMLINK_FOLLOW).
      if (c.result < 0 || !ours(a[3])) continue;
      static const std::string PROC = "/proc/self/fd/";
      op.kind = LINK;
      op.fd = a[1].empty() ? atoi(a[0].c_str()) : a[1].compare(0, PROC.size(), PROC) == 0 ? atoi(a[1].c_str() + PROC.size()) : -1;
      if (!tracked.count(op.fd)) fail("linkat not known", line);
      op.path = mapped(a[3]);
    } else if (!isTracked) {
      continue;
    } else {
      op.fd = atoi(a[0].c_str());
      if (c.name == "read" || c.name == "write") {
        op.kind = c.name == "read" ? READ : WRITE;
        op.n = strtoll(a[2].c_str(), nullptr, 10);
      } else if (c.name == "pread64" || c.name == "pwrite64") {
        op.kind = c.name == "pread64" ? PREAD : PWRITE;
        op.n = strtoll(a[2].c_str(), nullptr, 10);
        op.m = strtoll(a[3].c_str(), nullptr, 10);
      } else if (c.name == "lseek") {
        op.kind = SEEK;
        op.n = strtoll(a[1].c_str(), nullptr, 10);
        op.m = whence(a[2], line);
      } else if (c.name == "close") {
        op.kind = CLOSE;
        tracked.erase(op.fd);
      } else if (c.name == "ftruncate") {
        op.kind = TRUNCATE;
        op.n = strtoll(a[1].c_str(), nullptr, 10);
      } else if (c.name == "fsync" || c.name == "fdatasync") {
        op.kind = SYNC;
      } else if (c.name == "fchmod") {
        op.kind = CHMOD;
        op.n = strtoll(a[1].c_str(), nullptr, 8);
      } else if (c.name == "dup" || (c.name == "fcntl" && (a[1] == "F_DUPFD" || a[1] == "F_DUPFD_CLOEXEC"))) {
        // A second descriptor of the same file: op.n is the trace's new one.
        if (c.result < 0) continue;
        op.kind = DUP;
        op.n = c.result;
        op.m = c.name == "fcntl" ? strtoll(a[2].c_str(), nullptr, 10) : -1;
        op.path = a.size() > 1 ? a[1] : "";
        tracked[static_cast<int>(c.result)] = true;
      } else if (c.name == "fcntl" && (a[1] == "F_GETFL" || a[1] == "F_SETFL" || a[1] == "F_GETFD" || a[1] == "F_SETFD")) {
        continue;  // the descriptor's flags: no data moves
      } else if (c.name == "newfstatat" || c.name == "fstat") {
        continue;  // asks, moves nothing
      } else {
        fail("call not known", line);
      }
    }
    ops.push_back(op);
  }
  fclose(f);
  return ops;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: umbragen_floor trace name replacement\n");
    return 2;
  }
  const std::vector<Op> ops = readTrace(argv[1], argv[2], argv[3]);
  long long most = 1;
  for (const Op& op : ops)
    if ((op.kind == READ || op.kind == WRITE || op.kind == PREAD || op.kind == PWRITE) && op.n > most) most = op.n;
  std::vector<char> buf(static_cast<size_t>(most));
  std::unordered_map<int, int> fds;  // the trace's descriptor -> this run's
  auto fd = [&](const Op& op) {
    auto it = fds.find(op.fd);
    if (it == fds.end()) {
      fprintf(stderr, "umbragen_floor: descriptor %d used before it was opened\n", op.fd);
      exit(1);
    }
    return it->second;
  };
  for (const Op& op : ops) {
    long long r = 0;
    switch (op.kind) {
      case OPEN:
        r = openat(AT_FDCWD, op.path.c_str(), static_cast<int>(op.n), static_cast<mode_t>(op.m));
        if (r >= 0) fds[op.fd] = static_cast<int>(r);
        break;
      case DUP:
        r = op.m < 0 ? dup(fd(op))
                     : fcntl(fd(op), op.path == "F_DUPFD_CLOEXEC" ? F_DUPFD_CLOEXEC : F_DUPFD, static_cast<int>(op.m));
        if (r >= 0) fds[static_cast<int>(op.n)] = static_cast<int>(r);
        break;
      case READ: r = read(fd(op), buf.data(), static_cast<size_t>(op.n)); break;
      case WRITE: r = write(fd(op), buf.data(), static_cast<size_t>(op.n)); break;
      case PREAD: r = pread(fd(op), buf.data(), static_cast<size_t>(op.n), op.m); break;
      case PWRITE: r = pwrite(fd(op), buf.data(), static_cast<size_t>(op.n), op.m); break;
      case SEEK: r = lseek(fd(op), op.n, static_cast<int>(op.m)); break;
      case CLOSE:
        r = close(fd(op));
        fds.erase(op.fd);
        break;
      case TRUNCATE: r = ftruncate(fd(op), op.n); break;
      case SYNC: r = fsync(fd(op)); break;
      case CHMOD: r = fchmod(fd(op), static_cast<mode_t>(op.n)); break;
      case UNLINK: r = unlink(op.path.c_str()); break;
      case RMDIR: r = rmdir(op.path.c_str()); break;
      case MKDIR: r = mkdir(op.path.c_str(), static_cast<mode_t>(op.n)); break;
      case RENAME: r = rename(op.path.c_str(), op.path2.c_str()); break;
      case LINK: {
        const std::string proc = "/proc/self/fd/" + std::to_string(fd(op));
        r = linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, op.path.c_str(), AT_SYMLINK_FOLLOW);
        break;
      }
    }
    if (r < 0) {
      fprintf(stderr, "umbragen_floor: call %d on '%s' failed: %s\n", static_cast<int>(op.kind), op.path.c_str(),
              strerror(errno));
      return 1;
    }
  }
  return 0;
}
