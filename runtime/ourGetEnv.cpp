// Settings lookup: the environment first, then the settings file, first matching line wins.
#include "runtime/ourGetEnv.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char settingsFile[4096];              // empty: the real one
char lineBuf[128];                    // a value from the file lives here until the next lookup

}  // namespace

void setSettingsFile(const char* path) {
  snprintf(settingsFile, sizeof settingsFile, "%s", path ? path : "");
}

const char* ourGetEnv(const char* name) {
  if (!name) return nullptr;
  if (const char* v = getenv(name)) return v;
  FILE* f = fopen(settingsFile[0] ? settingsFile : "/korv.env", "r");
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
