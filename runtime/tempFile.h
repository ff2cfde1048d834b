// The temporary files of a run: anonymous until they are kept, where the file system allows it.
//
// An anonymous file (O_TMPFILE) has no name until the run links it in place: whatever ends the
// process, SIGKILL and a power cut included, leaves nothing behind. Where the file system, or a
// missing /proc, refuses it, the file is a named, hidden one beside its target instead, which
// the run's ends remove (runFiles.cpp). These few functions are all that knows the difference.
#pragma once

// One temporary file.
struct TempFile {
  int fd = -1;            // the run's own descriptor of an anonymous file, which keeps it
                          // alive whatever the program does with its own (-1: none)
  char* name = nullptr;   // a named file's path (accounted), null for an anonymous one
};

// Makes a temporary file in dir ("" or null: the current directory), hidden and named after
// base when it must have a name (".<base>.XXXXXX.tmp"). Open for reading and writing with
// flags' O_APPEND, O_CLOEXEC and O_SYNC, permission 0600. The program's descriptor, or -1 with
// errno (t untouched).
int makeTemp(const char* dir, const char* base, int flags, TempFile* t);

// The same, anonymous or not at all: -1 with errno where the file system (or a missing /proc)
// refuses anonymous files. For files that are never kept.
int makeAnonymousTemp(const char* dir, int flags, TempFile* t);

// The temporary file opened once more, with its own position: for writing it anew (flags
// holding O_TRUNC) or for reading. Descriptor, or -1 with errno.
int reopenTemp(const TempFile& t, int flags);

// The temporary file takes the place of target (in the directory it was made in): linked there
// (an anonymous one) or renamed. The file is no longer the run's: t is emptied. 0, or -1 with
// errno (t unchanged, to be dropped).
int placeTemp(TempFile* t, const char* target);

// The temporary file goes. Only calls that are safe in a signal handler; t keeps its name (for
// forgetTemp), and a second drop does nothing more.
void dropTemp(TempFile* t);

// Frees t's fields once it has been placed or dropped.
void forgetTemp(TempFile* t);

// The directory for private scratch files that belong to no output (spooled standard streams):
// TMPDIR, or /tmp.
const char* scratchDir();
