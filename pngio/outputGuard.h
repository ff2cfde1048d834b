// Removing an output file that a failed run leaves half written.
#pragma once

// From now on a run that ends through ourExit removes the named file, so that no partial
// output survives a failure. "-" (standard output) is never removed.
void removeOnFailure(const char* name);

// The output is complete: keep it. Call before the end of the run.
void keepOutput();
