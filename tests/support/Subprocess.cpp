// Subprocess runner and temporary directories for the end-to-end tests.
#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The runner needs this because a blocking write of a long input would wait for the program to
// read it all, while the program may itself be waiting for its full output pipe to be emptied.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& opts) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe");

  std::vector<std::string> envStrings;
  bool havePath = false;
  for (auto& [k, v] : opts.env) {
    envStrings.push_back(k + "=" + v);
    if (k == "PATH") havePath = true;
  }
  // execve passes on exactly this list and inherits nothing, so a PATH has to be put in when the
  // caller gives none.
  if (!havePath) envStrings.push_back("PATH=/usr/bin:/bin");
  // The sanitizer settings of the test run (leak detection among them) reach the programs too.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = getenv(name);
    bool given = false;
    for (auto& [k, v] : opts.env) given = given || k == name;
    if (value && !given) envStrings.push_back(std::string(name) + "=" + value);
  }
  // The pointers are taken only once envStrings is complete: a later push_back could move the
  // strings and leave them dangling.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{path};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // After dup2 the originals must go: a write end of its own input pipe left open in the child
    // would keep it from ever reading end of file.
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    // Ignored signals stay ignored across execve, so the defaults are restored for the program.
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit leaves the exit handlers and buffered output copied
    // from the parent alone.
    _exit(127);
  }
  // With the parent's copies of the write ends still open, the reads below would never report end
  // of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  setNonBlocking(inPipe[1]);
  setNonBlocking(outPipe[0]);
  setNonBlocking(errPipe[0]);

  RunResult r;
  size_t written = 0;
  bool inOpen = true;
  if (opts.stdinData.empty()) {
    close(inPipe[1]);
    inOpen = false;
  }
  bool outOpen = true, errOpen = true;
  char buf[65536];
  // Runs until both outputs reach end of file, which also waits for any descendant still holding
  // them open.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) { fds[n] = {outPipe[0], POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
    if (inOpen) { fds[n] = {inPipe[1], POLLOUT, 0}; inIdx = n++; }
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int idx, int fd, std::string& dst, bool& open) {
      // A hangup can arrive with data still in the pipe, so it leads to a read too; only a read of
      // 0 or a real error closes the stream.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t k = read(fd, buf, sizeof buf);
      if (k > 0) dst.append(buf, k);
      else if (k == 0 || (errno != EAGAIN && errno != EINTR)) { open = false; close(fd); }
    };
    drain(outIdx, outPipe[0], r.out, outOpen);
    drain(errIdx, errPipe[0], r.err, errOpen);
    if (inIdx >= 0 && (fds[inIdx].revents & (POLLOUT | POLLERR | POLLHUP))) {
      // May take only part: with 100000 bytes and room for 65536, written becomes 65536 and a
      // later round sends the other 34464.
      ssize_t k = write(inPipe[1], opts.stdinData.data() + written, opts.stdinData.size() - written);
      if (k > 0) written += k;
      // A program that no longer reads its input is no failure of the run: the rest counts as
      // written, so the pipe is closed next.
      if (k < 0 && errno != EAGAIN && errno != EINTR) written = opts.stdinData.size();
      if (written >= opts.stdinData.size()) { close(inPipe[1]); inOpen = false; }
    }
  }
  // A program can close its outputs while still reading input; it needs the end of file to finish
  // before the wait.
  if (inOpen) close(inPipe[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // A program killed by signal 11 gives 139.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

namespace {

// The /proc names of descriptors of pid open on unnamed files in dir, one for each file.
std::vector<std::string> unnamedDescriptors(int pid, const std::string& dir) {
  std::vector<std::string> found;
  std::vector<std::pair<dev_t, ino_t>> seen;
  std::error_code ec;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::string deleted = " (deleted)";
  // With ec, a process that is gone yields an empty list rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code lec;
    const std::string target = std::filesystem::read_symlink(e.path(), lec).string();
    // The slash keeps /tmp/ab from matching /tmp/a.
    if (!lec && target.compare(0, dir.size() + 1, dir + "/") == 0 && target.size() > deleted.size() &&
        target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
      struct stat st;
      if (stat(e.path().c_str(), &st) != 0) continue;
      // Duplicated descriptors share device and inode, so their file counts once.
      const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
      seen.push_back(id);
      found.push_back(e.path().string());
    }
  }
  return found;
}

}  // namespace

int unnamedFilesIn(int pid, const std::string& dir) { return static_cast<int>(unnamedDescriptors(pid, dir).size()); }

std::vector<long long> unnamedFileSizes(int pid, const std::string& dir) {
  std::vector<long long> sizes;
  for (const std::string& fd : unnamedDescriptors(pid, dir)) {
    struct stat st;
    if (stat(fd.c_str(), &st) == 0) sizes.push_back(st.st_size);
  }
  // Sorting through reverse iterators puts the largest first.
  std::sort(sizes.rbegin(), sizes.rend());
  return sizes;
}

std::string programPath(const std::string& name) { return std::string(KORV_BIN_DIR) + "/" + name; }

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the string then holds the real name.
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvtest.XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form does not throw on a failed removal, which in a destructor would end the
  // test run.
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty string.
  s << f.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}
