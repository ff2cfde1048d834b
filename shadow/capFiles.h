// The cap files: one packet file per shadow-casting light. The input walk appends to them, a
// write at a time; passes 1 and 2 read them back.
//
// They live in the current directory (so they stay on the disk the user chose) as anonymous
// files (runtime/tempFile.h), which nothing but the run can see and which go with the process
// however it ends, SIGKILL included. Where the file system refuses anonymous files, where the
// run cannot hold a file open for each light, and always with the debugging level above 0,
// they are named "CAPTEMP.%d" with the light's index instead, inside a private directory of the
// run named uniquely, so that two runs in one directory never meet and no file of the user's
// called CAPTEMP.n is ever read or removed. The directory and its cap files are files of the
// run (runtime/runFiles.h): the driver removes them after a run that succeeded, and the shared
// end of the run after one that failed or was interrupted (which then ends as the signal
// would). With the debugging level above 0 a failed or interrupted run keeps the directory and
// says where it is.
#pragma once

#include "packet/PacketFilter.h"
#include "packet/Stream.h"

// Builds the path of cap file i, "<dir>/CAPTEMP.<i>", in shd.capFileNameBuf (named cap files).
void capFileName(int i);

// The first steps of every write to cap file i: while initCaps is set the file is created, or
// emptied (the files, or the private directory, made first, once per run), otherwise it is
// opened and its end sought; then a 4096-byte output stream over it. A directory or file that
// cannot be made or opened ends the run (11) after "setShdw: couldn't make cap temp
// directory\n" or "setShdw: couldn't open cap temp file\n" and the system's reason; a stream
// that cannot be made ends it (33) after "setShdw: couldn't open a stream on cap temp file\n".
Stream* openCapWrite(int i);

// The cap files made (or emptied) by a walk that writes none of them yet, so that the passes
// find every one; nothing once they are made. 0, or 1 after "setShdw: couldn't write cap temp
// file\n" when one could not be closed.
int touchCapFiles();

// The last steps: pads the file to an even length, writes out the stream and closes it and its
// descriptor. 0, or 1 when the bytes could not all be written (the stream layer has said why).
int closeCapWrite(Stream* s);

// The code a run ends with when a walk over pf stopped on a failure: 14 when the output or a cap
// file could not take its bytes (the failure was a write error), 35 otherwise.
int walkFailureCode(const PacketFilter* pf);

// Opens cap file i for reading and a 4096-byte input stream over it, for a pass. A file that
// cannot be opened ends the run (10), a stream that cannot be made ends it (33), each after
// "Cap file pass 2: couldn't re-open cap temp file\n".
Stream* openCapRead(int i);

// The end of a run that succeeded: removes the cap files (and the private directory).
void removeCapFiles();

// Takes the directory and its files off the run's files without touching them (for a harness
// that reuses the process, after it has ended the run's files itself).
void forgetCapFiles();
