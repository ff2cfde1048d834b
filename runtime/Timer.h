// Elapsed time, timing stamps and the date text of new image headers.
#pragma once

#include <cstdint>

// Chooses the stamp stream from STAMP (unset: off; "stdout"/"STDOUT": standard output;
// anything else: standard error) and starts the clock.
void initTime();

// One stamp line when stamps are on: "%7.2f secs: %8ld curr, %8ld high[,  msg]\n". Stamps
// meant for standard output go to standard error while it carries the run's data (stdoutUse,
// runFiles.h).
void stamp(const char* msg);

// The line stamp(msg) would print now, in buf (room bytes); false when stamps are off. For a
// stamp whose stream is decided later (printStamp).
bool formatStamp(const char* msg, char* buf, unsigned room);
void printStamp(const char* line);

// Stamps are on and meant for standard output.
bool stampsToStdout();

// Hundredths of a second since initTime.
int32_t getTime();

// The elapsed seconds as "%7.2f"; a static buffer the next call overwrites.
const char* asciiTime();

// The current date and time as "Mon dd hh:mm:ss yyyy"; same static buffer.
const char* asciiDate();

// Waits by polling getTime until hundredths have passed; returns at once for 0 or less.
void waitTime(int32_t hundredths);

// Which clock getTime reads: the time of day (16-bit programs) or the processor clock (32-bit
// programs, Program.h).
enum TimerClock { TIMER_TIME_OF_DAY, TIMER_PROCESSOR };
void setTimerClock(TimerClock clock);
