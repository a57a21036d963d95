// The process-wide log: one call, LogPrint, with a level, a console stream,
// the name of the calling routine and a printf format.
//
// A line of the file sink looks like
//   [03-15 14:02:07.1230] [ZorvixConnect] connect to ABCD..., takes 12 ms
// The stamp has month, day, time and four digits of fraction (milliseconds
// followed by a zero); there is no year.
#pragma once

#include <cstdio>

// Levels: only 1, 4, 5 and 6 are used.
enum : int {
  LOG_ERROR = 1,      // errors (callers pass stderr)
  LOG_MILESTONE = 4,  // milestones and timings; the default threshold
  LOG_DETAIL = 5,     // protocol detail; written when [env] dbg is set
  LOG_TRACE = 6,      // tracing; never written by a normal build
  LOG_RAW = 0x8000,   // or-ed into the level: no stamp, no prefix, no line break before it
};

// Mode bits of LogInit.
enum : int {
  LOG_TO_FILE = 1,
  LOG_TO_CONSOLE = 2,
};

// Applies a new mode. With LOG_TO_FILE the file at `path` is opened with "w+"
// (earlier content is discarded) and a non-zero `size_cap` replaces the cap.
// Without it, a file that was open is closed.
void LogInit(int mode, const char* path, int size_cap);

// Messages whose level (low 15 bits) is above `level` are dropped. Default 4.
void LogSetLevel(int level);
// Whether a message of `level` would be written (to skip preparing one).
bool LogWanted(int level);

// Writes one message to the file (when open) and to the console (when the
// mode has LOG_TO_CONSOLE; `stream`, or stdout when null). A message that is
// not raw starts on a new line: when the previous format did not end with
// "\n", a line break is written first. The format must not be empty.
int LogPrint(int level, FILE* stream, const char* func, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));

// Shortens the file when its write position has passed the cap: the second
// half of the cap's worth is moved to the start and the file is cut after it.
// Called by LogPrint with the file lock held; exposed for tests.
void LogTrimFile();
