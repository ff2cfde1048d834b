// The version texts and the version banner of the option "--".
#pragma once

#include <cstdio>

// The version of the image programs and the interchange tools ("V3.20"), and of umbragen and
// the scene tools ("V3.25"); the numbers come from the build (the top CMakeLists.txt). The image
// library also writes the first into the default title of every image it makes.
extern const char VERSION_IMAGE[];
extern const char VERSION_SCENE[];

// Prints the name, "\tKorvane <ver> <platform>\n", each extra line and an empty line, then
// calls usage() (exit 90). Extra lines may be null.
[[noreturn]] void version(const char* name, const char* ver, const char* extra1,
                          const char* extra2, const char* extra3);

// The same lines on a stream of the program's own, for "--version", which ends as a run that
// succeeded.
void printVersion(FILE* out, const char* name, const char* ver, const char* extra);

// The platform words of the banner: "M5" for 16-bit programs, "386p ICCB 1.1" for 32-bit ones.
void setVersionPlatform(const char* platform);
