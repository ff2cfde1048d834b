// The cap files: one packet file per shadow-casting light, named "CAPTEMP.%d" with the light's
// index inside the run's private directory (capDir.h). The input walk appends to them, a write
// at a time; passes 1 and 2 read them back.
#pragma once

#include "packet/Stream.h"

// Builds the name of cap file i in shd.capFileNameBuf.
void capFileName(int i);

// The first steps of every write to cap file i: while initCaps is set the file is created, or
// emptied (and the private directory made first), otherwise it is opened and its end sought;
// then a 4096-byte output stream over it. A file that cannot be opened ends the run (11) after
// "setShdw: couldn't open cap temp file\n"; a stream that cannot be made ends it (33) after
// "setShdw: couldn't open a stream on cap temp file\n".
Stream* openCapWrite(int i);

// The last steps: pads the file to an even length, writes out the stream and closes it and its
// descriptor. 0, or 1 when the bytes could not all be written (the stream layer has said why).
int closeCapWrite(Stream* s);

// Opens cap file i for reading and a 4096-byte input stream over it, for a pass. A file that
// cannot be opened ends the run (10), a stream that cannot be made ends it (33), each after
// "Cap file pass 2: couldn't re-open cap temp file\n".
Stream* openCapRead(int i);

// Removes the cap files and the private directory after a run that succeeded.
void removeCapFiles();
