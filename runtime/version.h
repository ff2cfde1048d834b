// The version texts and the version banner of the option "--".
#pragma once

// The version of the image programs and the interchange tools, and of umbragen. The image
// library also writes the first into the default title of every image it makes.
inline constexpr char VERSION_IMAGE[] = "V3.20";
inline constexpr char VERSION_SHADOW[] = "V3.25";

// Prints the name, "\tKorvane <ver> <platform>\n", each extra line and an empty line, then
// calls usage() (exit 90). Extra lines may be null.
[[noreturn]] void version(const char* name, const char* ver, const char* extra1,
                          const char* extra2, const char* extra3);

// The platform words of the banner: "M5" for the image programs, "386p ICCB 1.1" for umbragen.
void setVersionPlatform(const char* platform);
