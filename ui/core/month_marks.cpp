/*
 * Works out a month's span in local seconds and which of its days any cloud recording touches, and
 * fetches that list on a worker thread. StartCloud first joins any earlier worker, so at most one
 * request runs at a time. The destructor joins as well, so the object outlives its worker. The
 * callback runs on the worker, not the UI thread.
 */
#include "ui/core/month_marks.h"

#include <ctime>

#include "account/quarn_server.h"
#include "base/local_time.h"

bool MonthSpan(int year, int month, int64_t* from, int64_t* to) {
  if (month < 1 || month > 12) return false;
  // December rolls over to January 1 of the next year, so `to` is always the first midnight after
  // the month.
  const int next_year = month == 12 ? year + 1 : year;
  const int next_month = month == 12 ? 1 : month + 1;
  return LocalTimeToSeconds(year, month, 1, 0, 0, 0, from) &&
         LocalTimeToSeconds(next_year, next_month, 1, 0, 0, 0, to);
}

std::vector<int> DaysWithRecords(const std::vector<CloudRecord>& records, int year, int month) {
  int64_t from = 0, to = 0;
  if (!MonthSpan(year, month, &from, &to)) return {};
  // Indexed by tm_mday, which runs 1..31; slot 0 stays unused.
  bool marked[32] = {};
  for (const CloudRecord& r : records) {
    // `end` is the last second the recording covers. For example, start 100 with duration 5 covers
    // 100..104, and a zero or negative duration counts as the single second `start`.
    const int64_t end = r.start + (r.duration > 0 ? r.duration - 1 : 0);
    if (end < from || r.start >= to) continue;
    // Walk the recording day by day: one that runs past midnight marks both days.
    int64_t t = r.start < from ? from : r.start;
    while (t <= end && t < to) {
      time_t tt = static_cast<time_t>(t);
      struct tm day {};
      localtime_r(&tt, &day);
      marked[day.tm_mday] = true;
      // mktime normalises a day past the month's end into the next month. It returns the next
      // local midnight, which ends the walk once it reaches `to`.
      day.tm_mday += 1;
      day.tm_hour = day.tm_min = day.tm_sec = 0;
      // -1 lets mktime work out daylight saving for the new day itself, so a change of offset does
      // not shift the midnight.
      day.tm_isdst = -1;
      t = static_cast<int64_t>(mktime(&day));
    }
  }
  std::vector<int> days;
  for (int d = 1; d <= 31; ++d)
    if (marked[d]) days.push_back(d);
  return days;
}

MonthMarks::~MonthMarks() { Wait(); }

void MonthMarks::Wait() {
  if (worker_.joinable()) worker_.join();
}

void MonthMarks::StartCloud(CQuarnServer* account, std::string device_id, int year, int month,
                            Done done) {
  // Joining before reassigning `worker_` is required: assigning over a joinable std::thread calls
  // std::terminate.
  Wait();
  int64_t from = 0, to = 0;
  // When the account is null or the month is out of range, no thread starts and `done` is never
  // called.
  if (!account || !MonthSpan(year, month, &from, &to)) return;
  worker_ = std::thread([=, done = std::move(done)] {
    std::vector<CloudRecord> records;
    // The month's last second is `to - 1`. A non-zero return counts as failure, and any partial
    // list is discarded so `done` gets no days.
    if (account->GetVideoRecord(device_id, from, to - 1, &records) != 0) records.clear();
    done(year, month, DaysWithRecords(records, year, month));
  });
}
