// The thinnest file openers; they print nothing. Every file created through them goes through
// openOutput (runFiles.h), so a program's outputs are written through temporary files.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#ifndef O_BINARY
#define O_BINARY 0   // binary and text are the same on this platform
#endif

// "Read and write for the owner" of the creating calls. On this platform a new file gets the
// usual read and write permissions under the process umask, like any other tool's output.
constexpr int PERM_RW = 0666;

// open() with the given flags and, when creating (O_CREAT), the permission, through
// openOutput; descriptor or -1. "-" is standard input (read-only flags; with O_REGULAR_CHECK
// kept whole so that it reads with seeks, openStdin) or standard output (openOutput).
int ourOpen(const char* name, int flags, int perm = PERM_RW);

// Creates or empties a file for writing (write-only, create, truncate, plus binary when mode
// holds O_BINARY; the rest of mode is the permission). Descriptor or -1.
int ourCreat(const char* name, int mode = O_BINARY | PERM_RW);
