// Settings: the process environment first, then the settings file "/korv.env".
#pragma once

// The value of a setting, or null when name is null or the setting is found nowhere.
// A value from the file lies in a line buffer that the next lookup overwrites.
const char* ourGetEnv(const char* name);

// ourGetEnv(name), or def when that is null.
const char* getDefault(const char* name, const char* def);
