// The version banner of the option "--".
#pragma once

// Prints the name, "\tKorvane <ver> <platform>\n", each extra line and an empty line, then
// calls usage() (exit 90). Extra lines may be null.
[[noreturn]] void version(const char* name, const char* ver, const char* extra1,
                          const char* extra2, const char* extra3);

// The platform words of the banner: "M5" for the image programs, "386p ICCB 1.1" for umbragen.
void setVersionPlatform(const char* platform);
