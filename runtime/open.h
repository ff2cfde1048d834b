// Opening files by name: "-" for the standard streams, and one retry in a setting's directory.
#pragma once

#include <cstdio>

// ourOpen with the directory search; descriptor or -1, prints nothing.
int path_open(const char* pathEnv, const char* name, int flags);
// The same for standard library streams; stream or null, prints nothing.
FILE* path_fopen(const char* pathEnv, const char* name, const char* mode);

// "-" or null: standard input (read-only flags) or output; otherwise path_open, with a message
// on failure.
int openFD(const char* pathEnv, const char* name, int flags);
FILE* openFP(const char* pathEnv, const char* name, const char* mode);
// "-" or null: standard output; otherwise ourCreat, with a message on failure.
int creatFD(const char* name, int mode);
