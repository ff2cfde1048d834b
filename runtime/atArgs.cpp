// Argument files: "-@ name" is replaced in place by the words of the file, which may nest.
#include "runtime/atArgs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "runtime/AccVector.h"
#include "runtime/Error.h"
#include "runtime/fullIO.h"
#include "runtime/getBytes.h"
#include "runtime/ourOpen.h"

namespace {

AccVector<char*> vec;    // the expanded argument vector
AccVector<char*> bufs;   // the texts of the argument files, which its words point into
int depth = 0;           // argument files being read right now, one inside the other

// A file that names itself, directly or through others, would nest without end; real nesting
// never comes near this.
constexpr int MAX_DEPTH = 32;

// No real argument file comes near this; an endless source ("-@ /dev/zero") stops here.
constexpr size_t MAX_ARGFILE = 4u << 20;

[[noreturn]] void tooLarge(int fd, const char* fileName) {
  close(fd);
  Error("getFileArgs: argument file %s holds more than 4 MiB\n", fileName);
  usage();
}

void append(char* word) { vec.push(word, 4); }
void keepBuffer(char* buf) { bufs.push(buf, 5); }

bool isSep(unsigned char c) { return isspace(c) || c == 0 || c == 0x1A; }

[[noreturn]] void readFailed(int fd, const char* fileName) {
  const int e = errno;
  close(fd);
  Error("getFileArgs: Error reading file %s\n", fileName);
  errorReason("getFileArgs", e);
  ourExit(EXIT_READ);
}

// The text of a file of the given size, in a kept buffer with a spare byte for the terminator of
// a last word; null for an empty file, which adds nothing.
char* readRegular(int fd, const char* fileName, off_t size, size_t* len) {
  if (size <= 0) return nullptr;
  if (static_cast<uint64_t>(size) > MAX_ARGFILE) tooLarge(fd, fileName);
  char* buf = static_cast<char*>(getBytes(static_cast<size_t>(size) + 1));
  keepBuffer(buf);
  errno = 0;
  if (readFull(fd, buf, static_cast<size_t>(size)) != size) readFailed(fd, fileName);
  *len = static_cast<size_t>(size);
  return buf;
}

// The same for a pipe or a terminal ("-@ /dev/stdin", "-@ <(...)"), which has no size and
// cannot seek: read to its end, the buffer doubling as the text comes.
char* readToEnd(int fd, const char* fileName, size_t* len) {
  size_t room = 4096, n = 0;
  char* buf = static_cast<char*>(getBytes(room + 1));
  for (;;) {
    if (n > MAX_ARGFILE) {
      freeBytes(buf);
      tooLarge(fd, fileName);
    }
    if (n == room) {
      char* grown = static_cast<char*>(getBytes(2 * room + 1));
      memcpy(grown, buf, n);
      freeBytes(buf);
      buf = grown;
      room *= 2;
    }
    long got = readAtLeast(fd, buf + n, 1, room - n);
    if (got < 0) {
      freeBytes(buf);
      readFailed(fd, fileName);
    }
    if (got == 0) break;
    n += static_cast<size_t>(got);
  }
  if (n == 0) {
    freeBytes(buf);
    return nullptr;
  }
  keepBuffer(buf);
  *len = n;
  return buf;
}

}  // namespace

void initAtArgs(int* argc, char*** argv, const char* name, const char* defFile) {
  // Room for the command line; argument files make it grow.
  vec.reserve(*argc > 0 ? *argc : 1);
  append(*argc > 0 ? (*argv)[0] : nullptr);
  if (defFile) getFileArgs(name, defFile, 0);
  for (int i = 1; i < *argc; ++i) {
    char* arg = (*argv)[i];
    if (strcmp(arg, "-@") == 0) {
      if (i + 1 >= *argc) {
        Error("%s: '-@' more values expected\n", name);
        usage();
      }
      getFileArgs(name, (*argv)[++i], 1);
    } else {
      append(arg);
    }
  }
  *argc = vec.count;
  *argv = vec.items;
}

void getFileArgs(const char* name, const char* fileName, int mustExist) {
  int fd = ourOpen(fileName, O_RDONLY | O_BINARY);
  if (fd < 0) {
    if (mustExist) {
      Error("%s: file %s not found\n", name, fileName);
      usage();
    }
    return;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) readFailed(fd, fileName);
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    Error("%s: file %s is a directory\n", name, fileName);
    usage();
  }
  if (depth >= MAX_DEPTH) {
    close(fd);
    Error("getFileArgs: argument files nested too deep at %s\n", fileName);
    usage();
  }
  size_t size = 0;
  char* buf = S_ISREG(st.st_mode) ? readRegular(fd, fileName, st.st_size, &size)
                                  : readToEnd(fd, fileName, &size);
  close(fd);
  if (!buf) return;
  buf[size] = 0;

  ++depth;
  bool afterAt = false;
  char* p = buf;
  char* end = buf + size;
  while (p < end) {
    while (p < end && isSep(static_cast<unsigned char>(*p))) *p++ = 0;
    if (p >= end) break;
    char* word;
    if (*p == '"') {
      word = ++p;
      while (p < end && *p != '"') ++p;
      *p = 0;            // the closing quote, or the terminator byte after the file
      if (p < end) ++p;  // text right after the quote starts the next word
    } else if (*p == '#') {
      while (p < end && *p != '\n') ++p;
      continue;
    } else {
      word = p;
      while (p < end && !isSep(static_cast<unsigned char>(*p))) ++p;
      if (p < end) *p++ = 0;
    }
    if (afterAt) {
      getFileArgs(name, word, 1);
      afterAt = false;
    } else if (strcmp(word, "-@") == 0) {
      afterAt = true;
    } else {
      append(word);
    }
  }
  --depth;
  if (afterAt) Error("getFileArgs: -@ argument with no filename!\n");
}

void freeAtArgs() {
  for (int i = 0; i < bufs.count; ++i) freeBytes(bufs.items[i]);
  bufs.release();
  vec.release();
  // A run that ended inside a nested file (a missing name) never climbed back out of it.
  depth = 0;
}

const char* getArgv0Name() { return vec.count > 0 ? vec.items[0] : nullptr; }
