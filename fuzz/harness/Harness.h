// The frame every fuzz target runs in: a private directory that is the current directory and
// holds every file a target reads or writes, a fixed environment, and a run of one input that
// ends the way the process would when the code under test ends the program.
//
// The targets themselves (Targets.h) are plain functions of the input bytes. The fuzzers call
// them through runInput; the regression tests call them directly in a child process, where an
// exit of the code under test is a real exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Program.h"

namespace fuzzh {

// Makes the private directory the current directory: dir when given (a test's temporary
// directory), else a new one under TMPDIR, removed again when the process ends normally.
// Points the settings file into it, sets ERROR to STDOUT and the path settings to
// subdirectories of it, and puts an empty file of it on standard input; sets the constants of
// the kind of program the target stands for (its block size above all). Idempotent.
void setUp(ProgramKind kind, const char* dir = nullptr);
const std::string& privateDir();

// Files of the private directory, by a name relative to it (never a path).
void putFile(const char* name, std::string_view data);
void dropFile(const char* name);
long fileSize(const char* name);     // -1 when there is none
std::string readWhole(const char* name);

// Puts the named file of the private directory on standard input, from its start.
void stdinFrom(const char* name);

// The parts of an input separated by sep; at most maxParts, the last one taking the rest.
std::vector<std::string_view> splitInput(const uint8_t* data, size_t size, std::string_view sep,
                                         size_t maxParts);

// A file name made harmless: every byte that could leave the private directory or name a
// device ('/', a name of dots only) is replaced, so the name stays inside the directory.
void confineName(char* name, size_t room);

// The names of the include packets of a packet file made harmless (confineName), in place.
// Packets are placed by their lengths; a file that breaks the layout further on is confined
// as far as it holds.
void confineIncludes(std::string& file);

// A wrong result seen by a target's own checks: the message and abort(), so the fuzzer keeps
// the input.
[[noreturn]] void finding(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The exit codes of the system's table (0 not included: a parser never ends a run with it).
bool isSystemExitCode(int code);

using Body = void (*)(const uint8_t* data, size_t size);
using Cleanup = void (*)();

// Runs one input through body and returns the exit code when the code under test ended the
// program, or -1 when body returned.
//
// In the fuzzers an exit ends only this input, as the end of a process would end it: cleanup
// (may be null) puts the state of the module under test back first, then the accounted blocks
// made during the input are given back and its descriptors closed. An exit with a code outside
// the system's table, and an input that returns normally but keeps accounted memory or an open
// descriptor, are findings. Elsewhere (the regression tests) body simply runs, and an exit
// inside it ends the process with its code.
int runInput(Body body, Cleanup cleanup, const uint8_t* data, size_t size);

}  // namespace fuzzh
