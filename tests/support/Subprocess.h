// Running built programs in a fresh temporary directory with a controlled environment.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int exitCode = -1;     // exit status, or 128 + signal number
  std::string out;       // standard output
  std::string err;       // standard error
};

struct RunOptions {
  std::string cwd;                                         // "" = current directory
  std::vector<std::pair<std::string, std::string>> env;    // the whole environment
  std::string stdinData;                                   // fed to standard input
  bool closeStdin = true;                                  // no data: empty standard input
};

// Runs path with args (argv[0] is path). The environment holds only opts.env (plus PATH, and
// the sanitizer settings of the test run where opts.env gives none).
RunResult runProgram(const std::string& path, const std::vector<std::string>& args,
                     const RunOptions& opts = {});

// How many files a running process holds open in dir without a name there: anonymous temporary
// files (an output being written, cap files), or files removed while open. For tests that wait
// until a run has made its files.
int unnamedFilesIn(int pid, const std::string& dir);

// The sizes of those files, largest first.
std::vector<long long> unnamedFileSizes(int pid, const std::string& dir);

// The full path of a built program ("scalepic" -> <build>/bin/scalepic).
std::string programPath(const std::string& name);

// A fresh temporary directory, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);
bool fileExists(const std::string& path);
