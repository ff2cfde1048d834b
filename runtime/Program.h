// Per-program constants, set by each main at start-up (through startProgram, or alone where
// a harness or a helper program runs library code the way a program would).
#pragma once

// The build a program stands for, which fixes what the runtime does for it.
enum ProgramKind {
  PROGRAM_16BIT,   // a 16-bit program (fusepic, pic2mip, scalepic, the interchange tools):
                   // 65500-byte blocks, time of day, banner "M5", a break handler for Ctrl-C
  PROGRAM_32BIT    // a 32-bit program (umbragen and the scene tools pacdump, pac2pic, mkscene):
                   // 4294967258-byte blocks, processor clock, banner "386p ICCB 1.1", no break
                   // handler (Ctrl-C ends it as the signal does, after the run's files go)
};

// Sets the maximum block size, the timer clock and the banner platform of the program kind,
// and the program's usage text (usage(), Error.h; null: none).
void setProgram(ProgramKind kind, const char* usageText);
