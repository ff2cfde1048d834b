// The program umbragen: its options and the run.
#pragma once

// Reads the options into the run settings, runs the driver (runUmbragen) and ends the program.
// Does not return.
[[noreturn]] void umbragenMain(int argc, char** argv);
