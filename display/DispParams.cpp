// The display parameter file "display.par": one keyword and one value per line.
#include "display/DispParams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/Error.h"
#include "runtime/open.h"
#include "runtime/regularFile.h"

// The window fields line up with the display's window record.
static_assert(offsetof(DispParams, screenxres) == offsetof(DispArea, xres));
static_assert(offsetof(DispParams, lastrow) == offsetof(DispArea, y1));
static_assert(offsetof(DispParams, screenysize) == offsetof(DispArea, ysize));

namespace {

char diskName[100];

// The next word of a line: its start and length; false when the line has no more words.
bool nextWord(char** pos, char** word) {
  char* p = *pos;
  while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) return false;
  *word = p;
  while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p) *p++ = 0;
  *pos = p;
  return true;
}

int16_t flag(const char* value) { return strcmp(value, "on") == 0 ? 1 : 0; }

int16_t integer(const char* value) { return static_cast<int16_t>(strtol(value, nullptr, 10)); }

// "display.par", here or in the PRMSPATH directory; null when there is none. Only a regular
// file is read: a directory or a device is passed over with a message, like a missing file,
// and a FIFO is not waited on for a writer.
FILE* openParams() {
  const int fd = path_open("PRMSPATH", "display.par", O_RDONLY | O_REGULAR_CHECK);
  if (fd < 0) return nullptr;
  if (const char* kind = notRegular(fd)) {
    close(fd);
    Error("getDispParams: 'display.par' is %s, not a regular file; it is not read\n", kind);
    return nullptr;
  }
  FILE* f = fdopen(fd, "r");
  if (!f) close(fd);
  return f;
}

}  // namespace

void setDispParams(DispParams* p, const char* keyword, const char* value) {
  if (strcmp(keyword, "screenxoffset") == 0) {
    p->screenxoffset = integer(value);
  } else if (strcmp(keyword, "screenyoffset") == 0) {
    p->screenyoffset = integer(value);
  } else if (strcmp(keyword, "screenxres") == 0) {
    p->screenxres = integer(value);
  } else if (strcmp(keyword, "screenyres") == 0) {
    p->screenyres = integer(value);
  } else if (strcmp(keyword, "screenxsize") == 0) {
    p->screenxsize = static_cast<float>(strtod(value, nullptr));
  } else if (strcmp(keyword, "screenysize") == 0) {
    p->screenysize = static_cast<float>(strtod(value, nullptr));
  } else if (strcmp(keyword, "screenflag") == 0) {
    p->screenflag = flag(value);
  } else if (strcmp(keyword, "diskflag") == 0) {
    p->diskflag = flag(value);
  } else if (strcmp(keyword, "diskname") == 0) {
    // A longer name is cut to what the buffer holds.
    snprintf(diskName, sizeof diskName, "%s", value);
    p->diskname = diskName;
  } else if (strcmp(keyword, "filtertype") == 0) {
    static const struct {
      const char* name;
      DispFilter code;
    } filters[] = {{"NULL", FILTER_NULL}, {"NHNV", FILTER_NHNV}, {"AHNV", FILTER_AHNV},
                   {"AHSV", FILTER_AHSV}, {"3", FILTER_CODE3},   {"4", FILTER_CODE4}};
    for (const auto& f : filters) {
      if (strcmp(value, f.name) == 0) {
        p->filtertype = static_cast<int16_t>(f.code);
        return;
      }
    }
    Error("getDispParams: unknown filtertype - '%s'\n", value);
  } else if (strcmp(keyword, "reconsflag") == 0) {
    p->reconsflag = flag(value);
  } else if (strcmp(keyword, "ditherflag") == 0) {
    p->ditherflag = flag(value);
  } else if (strcmp(keyword, "shrinkfactor") == 0) {
    const long k = strtol(value, nullptr, 10);
    p->shrinkfactor = static_cast<int16_t>(k < 0 ? 0 : k > 13 ? 13 : k);
  } else {
    Error("setDispParams: unknown display command '%s'\n", keyword);
  }
}

void getDispParams(Display* d, DispParams* p) {
  p->diskflag = 1;
  strcpy(diskName, "IMAGE.6rn");
  p->diskname = diskName;
  p->screenflag = 1;
  p->filtertype = FILTER_AHNV;
  p->reconsflag = 1;
  p->ditherflag = 0;
  if (!d) {
    Error("getDispParams: got a NULL display\n");
    ourExit(EXIT_DISPLAY);
  }
  p->screenxres = d->window.xres;
  p->screenyres = d->window.yres;
  p->screenxoffset = d->window.xoff;
  p->screenyoffset = d->window.yoff;
  p->screenxsize = d->window.xsize;
  p->screenysize = d->window.ysize;
  p->shrinkfactor = d->shrink;

  if (FILE* f = openParams()) {
    // Lines are read 99 characters at a time; the rest of a longer line reads as a line of its own.
    char line[100];
    while (fgets(line, sizeof line, f)) {
      if (line[0] == '#') continue;
      char* pos = line;
      char* keyword;
      char* value;
      if (!nextWord(&pos, &keyword) || !nextWord(&pos, &value)) continue;
      setDispParams(p, keyword, value);
    }
    fclose(f);
  }

  d->window.xres = p->screenxres;
  d->window.yres = p->screenyres;
  d->window.xoff = p->screenxoffset;
  d->window.yoff = p->screenyoffset;
  d->window.xsize = p->screenxsize;
  d->window.ysize = p->screenysize;
  d->shrink = p->shrinkfactor;
}
