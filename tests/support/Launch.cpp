// Runs of the built programs started by hand, and directory listings.
#include "tests/support/Launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Forks and executes a built program with standard streams, limits and signal state set by hand,
// and turns directories into text snapshots that can be compared before and after a run. A run
// goes through start, optionally waitUntilWriting, then finish, whose status ending puts into
// words; Child carries the process id and any held pipe end between them. A directory that cannot
// be opened gives an empty snapshot, the same as an empty directory.
Listing listing(const std::string& dir) {
  Listing l;
  DIR* d = opendir(dir.c_str());
  if (!d) return l;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat describes a link itself, so a dangling link is still listed; a name that vanished
    // since readdir is left out.
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string what;
    if (S_ISREG(st.st_mode)) {
      // The mode is printed in decimal: permissions 0644 read "file 420 ".
      what = "file " + std::to_string(st.st_mode & 07777) + " " + readFile(path);
    } else if (S_ISLNK(st.st_mode)) {
      char buf[4096];
      ssize_t n = readlink(path.c_str(), buf, sizeof buf);
      what = "link " + std::string(buf, n > 0 ? size_t(n) : 0);
    } else if (S_ISCHR(st.st_mode)) {
      what = "char device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    } else if (S_ISFIFO(st.st_mode)) {
      what = "fifo";
    } else if (S_ISDIR(st.st_mode)) {
      what = "directory";
    } else {
      what = "other";
    }
    l[name] = what;
  }
  closedir(d);
  return l;
}

// Both maps are sorted, so the lines come in name order, the new names last. A renamed file shows
// up as one "gone" and one "new".
std::string changes(const Listing& before, const Listing& after) {
  std::string out;
  for (const auto& [name, what] : before) {
    auto it = after.find(name);
    if (it == after.end()) out += "gone: " + name + "\n";
    else if (it->second != what) out += "changed: " + name + "\n";
  }
  for (const auto& [name, what] : after)
    if (!before.count(name)) out += "new: " + name + "\n";
  return out;
}

bool isTemporary(const std::string& name) {
  // The size test comes first because size() - 4 would wrap on a shorter name.
  return name.size() > 5 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

Launch launch(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env) {
  Launch l;
  l.args = std::move(args);
  l.env = std::move(env);
  return l;
}

Child start(const TempDir& work, const TempDir& side, const Launch& l) {
  Child c;
  c.errFile = side.file("stderr");
  c.outFile = l.stdoutFile.empty() ? side.file("stdout") : l.stdoutFile;
  std::vector<std::string> envs;
  for (const auto& [k, v] : l.env) envs.push_back(k + "=" + v);
  envs.push_back("PATH=/usr/bin:/bin");
  // The child's environment is built from nothing, so the sanitizer settings have to be copied
  // over.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = getenv(name)) envs.push_back(std::string(name) + "=" + v);
  std::vector<std::string> argStrings = l.args;
  argStrings[0] = programPath(l.args[0]);
  int pipeFds[2] = {-1, -1};
  if (l.stdinPipe || l.stdinFile.empty()) {
    EXPECT_EQ(pipe(pipeFds), 0);
  }
  c.pid = fork();
  if (c.pid == 0) {
    int in = l.stdinFile.empty() ? pipeFds[0] : open(l.stdinFile.c_str(), O_RDONLY);
    // A file of the test's own is appended to (it may be a user's file the run must not
    // touch); the default one starts empty.
    int out = open(c.outFile.c_str(), O_WRONLY | O_CREAT | (l.stdoutFile.empty() ? O_TRUNC : O_APPEND), 0644);
    int err = open(c.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so relative paths refer to the test's own directory.
    // Status 126 means this setup failed, 127 that execve did.
    if (in < 0 || out < 0 || err < 0 || chdir(work.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // If the child kept its copy of the write end, it would never see end of file on its own
    // input.
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (l.fileLimit >= 0) {
      rlimit lim{rlim_t(l.fileLimit), rlim_t(l.fileLimit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    rlimit noCore{0, 0};   // SIGQUIT ends with a core dump otherwise
    setrlimit(RLIMIT_CORE, &noCore);
    umask(022);
    // Ignored signals and the blocked mask survive execve, so both are reset for the test's
    // signals to take their default effect.
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv, envp;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pipeFds[0] >= 0) close(pipeFds[0]);
  if (l.stdinPipe) c.in = pipeFds[1];
  else if (pipeFds[1] >= 0) close(pipeFds[1]);
  return c;
}

// Closing the held input first lets a child that waits for end of file finish. Then 6000 polls 10
// ms apart make the one-minute limit.
int finish(Child& c) {
  if (c.in >= 0) close(c.in);
  c.in = -1;
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  return -1;
}

bool waitUntilWriting(const TempDir& work, Child& c) {
  for (int i = 0; i < 60000; ++i) {
    if (unnamedFilesIn(c.pid, work.path()) > 0) return true;
    // Looking for output before checking for an exit means that a temporary file left by a child
    // that has just ended still gives true, with the child not yet reaped.
    for (const auto& [name, what] : listing(work.path()))
      if (isTemporary(name)) return true;
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
      c.pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

std::string ending(int status) {
  // The -1 from finish is no real wait status, so it is tested before the macros decode it.
  if (status == -1) return "hang";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

