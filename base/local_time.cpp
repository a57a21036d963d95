/*
 * Converts between local calendar fields and seconds since 1970 using mktime and localtime_r.
 */
#include "base/local_time.h"

#include <cstdio>
#include <ctime>

bool LocalTimeToSeconds(int year, int month, int day, int hour, int minute, int second,
                        int64_t* out, bool exact) {
  struct tm lt {};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies on that particular date.
  lt.tm_isdst = -1;
  const time_t t = mktime(&lt);
  if (t == static_cast<time_t>(-1)) return false;
  // mktime has normalised lt; June 31 comes back as July 1, so tm_mon is 6 instead of 5 and exact
  // refuses it.
  if (exact && (lt.tm_year != year - 1900 || lt.tm_mon != month - 1 || lt.tm_mday != day ||
                lt.tm_min != minute || lt.tm_sec != second)) {
    return false;
  }
  *out = static_cast<int64_t>(t);
  return true;
}

std::string LocalTimeText(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm lt {};
  localtime_r(&t, &lt);
  char text[64];
  // %4d pads years below 1000 with spaces, not zeros.
  snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
           lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
  return text;
}
