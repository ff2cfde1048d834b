// The option loop every program's main walks over its expanded arguments.
#pragma once

// The option letter of an argument: its second character when it begins with "-" and has at
// least one more character ("--" gives '-', the version banner); 0 for a file name (a lone "-"
// is a file name: standard input or output).
inline char optionLetter(const char* arg) { return (arg[0] == '-' && arg[1]) ? arg[1] : 0; }

// Makes sure k values follow argv[i]; otherwise "<program>: '<argv[i]>' more values expected\n"
// and usage() (exit 90).
void needValues(int argc, char** argv, int i, int k);

// Records the next file name; more than max names: usage() (exit 90).
void addFileName(const char** names, int* count, int max, const char* arg);

// Fewer than min names: usage() (exit 90).
void needFileNames(int count, int min);
