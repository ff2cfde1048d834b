// Argument files: "-@ file" on the command line is replaced in place by the file's words.
#pragma once

// Expands argument files; replaces the caller's count and vector with the expanded ones.
// The words of defFile (may be null; a missing one is skipped) come before the arguments.
// pgmName begins the messages of a missing or unreadable argument file.
void initAtArgs(int* argc, char*** argv, const char* pgmName, const char* defFile);

// Appends the words of one argument file to the vector (nesting through "-@").
void getFileArgs(const char* pgmName, const char* fileName, int mustExist);

// Frees the argument-file buffers and the vector; the expanded strings are invalid afterwards.
void freeAtArgs();

// Entry 0 of the expanded vector: the program as it was started.
const char* getArgv0Name();
