// Local dates and times to seconds since 1970. Daylight saving is decided
// for the date itself: a flag fixed for the whole year would put winter
// times off by an hour.
#pragma once

#include <cstdint>
#include <string>

// False when the C library cannot represent the moment. Fields out of range
// are carried over as the C library does (February 30 becomes March 1 or 2)
// unless `exact` is set: then such a date is refused. The hour is never
// compared, since a moment in the hour skipped by daylight saving moves.
bool LocalTimeToSeconds(int year, int month, int day, int hour, int minute, int second,
                        int64_t* out, bool exact = false);

// "YYYY-MM-DD hh:mm:ss" of `seconds` since 1970, in local time: the form the
// account service takes and the logs show.
std::string LocalTimeText(int64_t seconds);
