// Per-program constants.
#include "runtime/Program.h"

#include "runtime/Error.h"
#include "runtime/Timer.h"
#include "runtime/getBytes.h"
#include "runtime/version.h"

// Any kind other than PROGRAM_32BIT gets the 16-bit limit, clock and platform; the usage text is
// handed on the same way for both.
void setProgram(ProgramKind kind, const char* usageText) {
  if (kind == PROGRAM_32BIT) {
    setMaxBlockSize(4294967258ull);
    setTimerClock(TIMER_PROCESSOR);
    setVersionPlatform("386p ICCB 1.1");
  } else {
    setMaxBlockSize(65500);
    setTimerClock(TIMER_TIME_OF_DAY);
    setVersionPlatform("M5");
  }
  setUsage(usageText);
}
