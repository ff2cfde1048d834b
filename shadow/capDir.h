// The run's private directory for its cap files: made in the current directory (so the cap
// files stay on the disk the user chose), named uniquely, so that two runs in one directory
// never meet and no file of the user's called CAPTEMP.n is ever read or removed. It is removed,
// with the cap files in it, at the end of every run: by the driver after a run that succeeded,
// by an exit hook after one that failed, and by a signal handler when the run is interrupted
// (which then ends as the signal would). With the debugging level above 0 a failed or
// interrupted run keeps the directory and says where it is.
#pragma once

// Makes the directory, once per run; 0, or 1 after "setShdw: couldn't make cap temp
// directory\n".
int makeCapDir();

// The path of cap file i inside the directory, "<dir>/CAPTEMP.<i>", into buf of room bytes.
void capFilePath(char* buf, int room, int i);

// Cap files 0 to count - 1 may exist from now on; they go with the directory.
void noteCapFiles(int count);

// The end of a run that succeeded: removes the cap files and the directory, and takes the
// exit hook off.
void removeCapDir();

// Forgets the directory without touching it (for a harness that reuses the process).
void forgetCapDir();
