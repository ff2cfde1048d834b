// Settings lookup: the environment first, then the settings file, first matching line wins.
#include "runtime/ourGetEnv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/harnessHooks.h"
#include "runtime/regularFile.h"

namespace {

char settingsFile[4096];              // empty: the real one
char lineBuf[128];                    // a value from the file lives here until the next lookup

// The settings file, or null. Only a regular file is read: anything else (a directory, a FIFO
// that would wait for a writer, a device) counts as no settings file. The lookup prints
// nothing, and cannot: the destination of messages is itself a setting.
FILE* openSettings() {
  int fd = open(settingsFile[0] ? settingsFile : "/korv.env", O_RDONLY | O_CLOEXEC | O_REGULAR_CHECK);
  if (fd < 0) return nullptr;
  if (notRegular(fd)) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "r");
  if (!f) close(fd);
  return f;
}

// A value ends before its trailing blanks and carriage return, so a file with DOS line ends
// gives the same values.
void cutTrailingBlanks(char* value) {
  size_t n = strlen(value);
  while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r')) --n;
  value[n] = 0;
}

}  // namespace

const char* ourGetEnv(const char* name) {
  if (!name) return nullptr;
  if (const char* v = getenv(name)) return v;
  FILE* f = openSettings();
  if (!f) return nullptr;
  // Lines are read 127 characters at a time; the rest of a longer line reads as a line of its own.
  while (fgets(lineBuf, sizeof lineBuf, f)) {
    char* p = lineBuf;
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    if (!*p) continue;
    char* word = p;
    while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
    char save = *p;
    *p = 0;
    bool match = strcmp(word, name) == 0;
    *p = save;
    if (!match) continue;
    while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
    if (char* lf = strchr(p, '\n')) *lf = 0;
    cutTrailingBlanks(p);
    fclose(f);
    return p;
  }
  fclose(f);
  return nullptr;
}

const char* getDefault(const char* name, const char* def) {
  const char* v = ourGetEnv(name);
  return v ? v : def;
}

uint64_t settingMiB(const char* name, uint64_t fallback) {
  if (const char* v = ourGetEnv(name)) {
    char* end;
    const long long mib = strtoll(v, &end, 10);
    if (end != v && *end == 0 && mib > 0) return static_cast<uint64_t>(mib < (1ll << 30) ? mib : (1ll << 30));
  }
  return fallback;
}

// ---- Harness hooks (harnessHooks.h) ----

void setSettingsFile(const char* path) {
  snprintf(settingsFile, sizeof settingsFile, "%s", path ? path : "");
}
