// Settings: the process environment first, then the settings file "/korv.env".
#pragma once

#include <cstdint>

// The value of a setting, or null when name is null or the setting is found nowhere.
// A value from the file lies in a line buffer that the next lookup overwrites.
const char* ourGetEnv(const char* name);

// ourGetEnv(name), or def when that is null.
const char* getDefault(const char* name, const char* def);

// A setting that gives a memory size in MiB: its value when that is a positive whole number
// (held at 2^30), else fallback.
uint64_t settingMiB(const char* name, uint64_t fallback);
