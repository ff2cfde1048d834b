// The version banner of the option "--".
#include "runtime/version.h"

#include <initializer_list>

#include "runtime/Error.h"
#include "versionNumbers.h"   // made by the build

// Holds the version texts and prints the banner, either on a stream the caller chooses or through
// Error followed by usage(), which ends the run. Both ways read the same platform words, so a
// change of platform must come before the banner.
const char VERSION_IMAGE[] = "V" KORV_VERSION_IMAGE;
const char VERSION_SCENE[] = "V" KORV_VERSION_SCENE;

namespace {

const char* platformWords = "M5";

}  // namespace

// Keeps the pointer, not a copy, so the text must outlive every later banner.
void setVersionPlatform(const char* platform) { platformWords = platform; }

void printVersion(FILE* out, const char* name, const char* ver, const char* extra) {
  fprintf(out, "%s\n\tKorvane %s %s\n", name, ver, platformWords);
  if (extra) fprintf(out, "\t%s\n", extra);
  fputs("\n", out);
}

void version(const char* name, const char* ver, const char* extra1, const char* extra2,
             const char* extra3) {
  Error("%s\n", name);
  Error("\tKorvane %s %s\n", ver, platformWords);
  for (const char* extra : {extra1, extra2, extra3})
    if (extra) Error("\t%s\n", extra);
  Error("\n");
  usage();
}
