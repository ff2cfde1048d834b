// Per-program constants, set by each main at start-up.
#pragma once

enum ProgramKind {
  PROGRAM_IMAGE,     // fusepic, pic2mip, scalepic: 65500-byte blocks, time of day, "M5"
  PROGRAM_SHADOW     // umbragen: 4294967258-byte blocks, processor clock, "386p ICCB 1.1"
};

// Sets the maximum block size, the timer clock and the banner platform of the program kind,
// and the program's usage routine.
void setProgram(ProgramKind kind, void (*usageRtn)());
