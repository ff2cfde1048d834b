// Per-program constants, set by each main at start-up (through startProgram, or alone where
// a harness runs library code the way a program would).
#pragma once

enum ProgramKind {
  PROGRAM_IMAGE,     // fusepic, pic2mip, scalepic and the interchange tools: 65500-byte blocks,
                     // time of day, "M5", a break handler
  PROGRAM_SHADOW     // umbragen: 4294967258-byte blocks, processor clock, "386p ICCB 1.1", no
                     // break handler
};

// Sets the maximum block size, the timer clock and the banner platform of the program kind,
// and the program's usage routine.
void setProgram(ProgramKind kind, void (*usageRtn)());
