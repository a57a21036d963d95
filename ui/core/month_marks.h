// The days of a month that hold recordings, for the calendar's marks. The
// cloud's list of a whole month is one request, run on a worker thread so
// the calendar opens at once; the SD card's list is asked of the camera by
// the caller (sessions are the UI thread's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "account/cloud_record.h"

class CQuarnServer;

// Local midnights of the first day of `month` (1..12) of `year` and of the
// month after it: the month's span.
bool MonthSpan(int year, int month, int64_t* from, int64_t* to);

// The days (1..31) of the month in local time that some recording touches,
// ascending, each once.
std::vector<int> DaysWithRecords(const std::vector<CloudRecord>& records, int year, int month);

class MonthMarks {
 public:
  // Called on the worker thread with the month and its marked days.
  using Done = std::function<void(int year, int month, std::vector<int> days)>;

  MonthMarks() = default;
  ~MonthMarks();  // waits for the worker
  MonthMarks(const MonthMarks&) = delete;
  MonthMarks& operator=(const MonthMarks&) = delete;

  // Asks the account service for the device's cloud recordings of the month
  // (after waiting for an earlier request); `done` gets the days, or none
  // when the request failed.
  void StartCloud(CQuarnServer* account, std::string device_id, int year, int month, Done done);
  void Wait();

 private:
  std::thread worker_;
};
