// The frame of the fuzz targets: private directory, environment, and the run of one input.
#include "fuzz/harness/Harness.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "packet/Packet.h"
#include "runtime/Error.h"
#include "runtime/Program.h"
#include "runtime/Timer.h"
#include "runtime/byteOrder.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"
#include "runtime/harnessHooks.h"
#include "runtime/ourGetEnv.h"

namespace fuzzh {

namespace {

// Empty until setUp has chosen a directory, so it also serves as the mark that set-up is done: a
// second setUp call returns at once, even with another kind or dir.
std::string dirName;
// True only for a directory setUp made itself; one handed in by the caller is left in place at
// exit.
bool ownDir = false;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void removeOwnDir() {
  // FTW_DEPTH visits the contents before their directory, so remove finds each directory already
  // empty; FTW_PHYS removes a symbolic link itself instead of walking into its target.
  if (ownDir && !dirName.empty()) nftw(dirName.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string inDir(const char* name) { return dirName + "/" + name; }

}  // namespace

void setUp(ProgramKind kind, const char* dir) {
  if (!dirName.empty()) return;
  if (dir) {
    dirName = dir;
  } else {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvfuzz.XXXXXX";
    // mkdtemp replaces the X's inside templ, which afterwards holds the real name.
    if (!mkdtemp(templ.data())) finding("cannot make a private directory under %s", templ.c_str());
    dirName = templ;
    ownDir = true;
    atexit(removeOwnDir);
  }
  // From here on relative names resolve in the private directory, which putFile and stdinFrom
  // below depend on.
  if (chdir(dirName.c_str()) != 0) finding("cannot enter %s", dirName.c_str());
  mkdir(inDir("prms").c_str(), 0700);
  mkdir(inDir("pacpath").c_str(), 0700);

  setSettingsFile(inDir("korv.env").c_str());
  setenv("ERROR", "STDOUT", 1);
  setenv("PRMSPATH", inDir("prms").c_str(), 1);
  setenv("PACPATH", inDir("pacpath").c_str(), 1);
  unsetenv("STAMP");
  unsetenv("WINDOW_KORV");
  // The first message decides where all messages go: standard output, whatever a settings
  // file of a target says later. The fuzzers send it to nowhere (-close_fd_mask=1), and keep
  // standard error for their findings.
  Error("%s", "");

  // What the C library makes on its first use stays made: the time zone of the image dates,
  // the buffer of standard output.
  static char outBuf[BUFSIZ];
  setvbuf(stdout, outBuf, _IOFBF, sizeof outBuf);
  asciiDate();

  // Must exist before stdinFrom, which treats a name it cannot open as a finding.
  putFile("empty", "");
  stdinFrom("empty");
  setProgram(kind, nullptr);
}

const std::string& privateDir() { return dirName; }

void putFile(const char* name, std::string_view data) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || writeFull(fd, data.data(), data.size()) != static_cast<long>(data.size()))
    finding("cannot write %s", name);
  close(fd);
}

void dropFile(const char* name) { unlink(name); }

long fileSize(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A file that cannot be opened gives the same empty string as an empty one; fileSize tells them
// apart.
std::string readWhole(const char* name) {
  std::string out;
  int fd = open(name, O_RDONLY);
  if (fd < 0) return out;
  char buf[4096];
  long n;
  while ((n = readFull(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

void stdinFrom(const char* name) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) finding("cannot open %s", name);
  // If descriptor 0 was closed, open itself returns 0, and closing fd would then take standard
  // input away again.
  if (fd != 0) {
    dup2(fd, 0);
    close(fd);
  }
  lseek(0, 0, SEEK_SET);
}

// The parts are views into data, not copies, so they last only as long as the input. With
// separator "--" and maxParts 3, "a--b--c--d" gives "a", "b" and "c--d"; an empty input gives one
// empty part.
std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, std::string_view sep,
                                         size_t maxParts) {
  std::vector<std::string_view> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < maxParts) {
    size_t at = rest.find(sep);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + sep.size());
  }
  parts.push_back(rest);
  return parts;
}

// Replaces bytes in place and keeps the length: "../x" becomes ".._x", and ".." becomes "_.". At
// most room bytes are looked at, so a missing terminator is tolerated.
void confineName(char* name, size_t room) {
  size_t n = strnlen(name, room);
  bool dotsOnly = n > 0;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == '/') name[i] = '_';
    if (name[i] != '.') dotsOnly = false;
  }
  // "-" stays: it is standard input, which is a file of the private directory.
  if (dotsOnly) name[0] = '_';
}

void confineIncludes(std::string& file) {
  size_t at = 0;
  // The check at the loop's end keeps at within the file size, so this unsigned subtraction cannot
  // wrap.
  while (file.size() - at >= 8 && at < file.size()) {
    const unsigned char* h = reinterpret_cast<const unsigned char*>(file.data() + at);
    int32_t n = getLE32s(h + 4);
    if (n < 0) return;
    // A length field may claim more than the file holds, so the name is sought only in the bytes
    // present.
    size_t len = static_cast<size_t>(n) < file.size() - at - 8 ? static_cast<size_t>(n) : file.size() - at - 8;
    if (h[0] == PAC_INCLUDE && len > 0) {
      char* name = file.data() + at + 8;
      size_t end = strnlen(name, len);
      // The copy supplies a terminator the packet may lack; exactly end bytes go back, so no
      // packet moves.
      std::string copy(name, end);
      copy.push_back(0);
      confineName(copy.data(), copy.size());
      memcpy(name, copy.data(), end);
    }
    // Advances by the claimed length, so an overlong packet ends the walk. Packets start at even
    // offsets: a 5-byte body at 0 ends at 13, and the next header is at 14.
    at += 8 + static_cast<size_t>(n);
    if (at & 1) ++at;
    if (at > file.size()) return;
  }
}

void finding(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  fprintf(stderr, "\n==fuzz finding== ");
  vfprintf(stderr, fmt, args);
  fprintf(stderr, "\n");
  va_end(args);
  fflush(stderr);
  // abort skips the atexit handlers, so a directory made by setUp stays on disk after a finding.
  abort();
}

bool isSystemExitCode(int code) {
  static const int codes[] = {1, 8, 9, 10, 11, 13, 14, 33, 34, 35, 52, 56, 57, 62, 90, 91, 92, 127};
  for (int c : codes)
    if (c == code) return true;
  return false;
}

}  // namespace fuzzh
