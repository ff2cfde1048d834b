// The run's private directory for its cap files: made in the current directory (so the cap
// files stay on the disk the user chose), named uniquely, so that two runs in one directory
// never meet and no file of the user's called CAPTEMP.n is ever read or removed. The directory
// and its cap files are files of the run (runtime/runFiles.h): the driver removes them after a
// run that succeeded, and the shared end of the run after one that failed or was interrupted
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

// The end of a run that succeeded: removes the cap files and the directory.
void removeCapDir();

// Takes the directory and its files off the run's files without touching them (for a harness
// that reuses the process, after it has ended the run's files itself).
void forgetCapDir();
