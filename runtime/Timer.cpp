// Elapsed time in hundredths of a second, timing stamps and the date text.
#include "runtime/Timer.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/getBytes.h"
#include "runtime/harnessHooks.h"
#include "runtime/ourGetEnv.h"
#include "runtime/runFiles.h"

namespace {

// Measures time from a start reading held in begTime and turns it into stamp lines and date text.
// initTime picks the stamp stream and takes the start reading; until it finds STAMP set, the stamp
// functions do nothing. The clock kind belongs before initTime, since begTime is a reading of
// whichever clock was chosen.
FILE* stampStream = nullptr;
int32_t begTime = 0;
// Shared by asciiTime and asciiDate, so a result of either lasts only until the next call of one
// of them.
char textBuf[64];
TimerClock clockKind = TIMER_TIME_OF_DAY;
void (*clockSource)(ClockReading*) = nullptr;

void readClock(ClockReading* now) {
  if (clockSource) {
    clockSource(now);
    return;
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  now->year = lt.tm_year + 1900;
  now->month = lt.tm_mon + 1;
  now->day = lt.tm_mday;
  now->hours = lt.tm_hour;
  now->minutes = lt.tm_min;
  now->seconds = lt.tm_sec;
  // Microseconds are cut, not rounded: 987654 gives 98.
  now->hundredths = static_cast<int>(tv.tv_usec / 10000);
}

}  // namespace

void setTimerClock(TimerClock c) { clockKind = c; }

int32_t getTime() {
  if (clockKind == TIMER_PROCESSOR) {
    uint32_t ticks = static_cast<uint32_t>(clock() / (CLOCKS_PER_SEC / 1000));
    // Milliseconds become hundredths, rounded down: 2345 ticks give 234.
    return static_cast<int32_t>(ticks * 100u / 1000u - static_cast<uint32_t>(begTime));
  }
  ClockReading now;
  readClock(&now);
  int32_t raw = now.hours * 360000 + now.minutes * 6000 + now.seconds * 100 + now.hundredths;
  // Started at 8639900 and read at 100, raw becomes 8640100 and the result is 200.
  if (raw < begTime) raw += 8640000;   // the clock passed midnight
  return raw - begTime;
}

void initTime() {
  const char* s = ourGetEnv("STAMP");
  if (!s) stampStream = nullptr;
  else if (strcmp(s, "stdout") == 0 || strcmp(s, "STDOUT") == 0) stampStream = stdout;
  else stampStream = stderr;
  // getTime subtracts begTime, so it must be 0 here for the next line to store the raw reading.
  begTime = 0;
  begTime = getTime();
}

const char* asciiTime() {
  snprintf(textBuf, sizeof textBuf, "%7.2f", getTime() / 100.0);
  return textBuf;
}

const char* asciiDate() {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  ClockReading now;
  readClock(&now);
  // A month outside 1 to 12 shows as Jan rather than indexing past the table.
  int m = now.month >= 1 && now.month <= 12 ? now.month - 1 : 0;
  snprintf(textBuf, sizeof textBuf, "%s %2d %2d:%02d:%02d %4d", months[m], now.day, now.hours,
           now.minutes, now.seconds, now.year);
  return textBuf;
}

bool formatStamp(const char* msg, char* buf, unsigned room) {
  if (!stampStream) return false;
  int n = snprintf(buf, room, "%s secs: %8ld curr, %8ld high", asciiTime(), static_cast<long>(byteCnt),
                   static_cast<long>(highCnt));
  // A failed or cut first part is dropped, which keeps buf + n inside the buffer.
  if (n < 0 || static_cast<unsigned>(n) >= room) n = 0;
  if (msg) snprintf(buf + n, room - static_cast<unsigned>(n), ",  %s\n", msg);
  else snprintf(buf + n, room - static_cast<unsigned>(n), "\n");
  return true;
}

void printStamp(const char* line) {
  if (!stampStream) return;
  FILE* f = stampStream == stdout && stdoutUse() != STDOUT_FREE ? stderr : stampStream;
  fputs(line, f);
  fflush(f);
}

void stamp(const char* msg) {
  char line[256];
  if (formatStamp(msg, line, sizeof line)) printStamp(line);
}

bool stampsToStdout() { return stampStream == stdout; }

void waitTime(int32_t hundredths) {
  if (hundredths <= 0) return;
  int32_t start = getTime();
  // Polling keeps the processor clock moving; it would stand still in a sleep.
  while (getTime() - start < hundredths) {
  }
}

// ---- Harness hooks (harnessHooks.h) ----

void setClockSource(void (*read)(ClockReading*)) { clockSource = read; }
