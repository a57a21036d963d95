/*
 * Converts a local calendar moment to seconds since 1970 with mktime, optionally refusing fields
 * the library had to normalise.
 */
#include "app/local_time.h"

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
  lt.tm_isdst = -1;
  const time_t t = mktime(&lt);
  if (t == static_cast<time_t>(-1)) return false;
  // mktime rewrites lt in place; April 31 comes back as May 1, so with exact the changed month
  // fails the check.
  if (exact && (lt.tm_year != year - 1900 || lt.tm_mon != month - 1 || lt.tm_mday != day ||
                lt.tm_min != minute || lt.tm_sec != second)) {
    return false;
  }
  *out = static_cast<int64_t>(t);
  return true;
}
