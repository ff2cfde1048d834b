// What test and fuzz harnesses use to run the code of many runs in one process, or to point a
// run at files and clocks of their own. No program calls these: each hook sits at the end of its
// module's source under a "Harness hooks" heading, next to the state it resets.
#pragma once

// Error.cpp: forgets the destination the first message chose, so the next Error decides anew.
void resetErrorDestination();

// ourGetEnv.cpp: settings are read from path instead of "/korv.env" (null: the real file again).
// The name is copied.
void setSettingsFile(const char* path);

// Timer.cpp: replaces the time of day (in hundredths since midnight) and the calendar that
// getTime and asciiDate read. Null: the system clock again.
struct ClockReading {
  int year, month, day;                     // month 1..12
  int hours, minutes, seconds, hundredths;
};
void setClockSource(void (*read)(ClockReading* now));

// tempFile.cpp: every temporary file is made with a name, as where the file system refuses
// anonymous ones (false: anonymous again where it allows them).
void useNamedTemps(bool named);
