// The pictures of cloud recordings shown when the mouse rests on a bar of
// the timeline: each fetched once from the record's image address into the
// data folder, beside the thumbnails, and read from there afterwards.
//
// Path() is called on the UI thread; the downloads run on one worker thread
// in the order asked, each address at most once per run.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "account/cloud_record.h"

class RecordImages {
 public:
  explicit RecordImages(std::string data_dir) : data_dir_(std::move(data_dir)) {}
  ~RecordImages();  // waits for the download under way, drops the rest
  RecordImages(const RecordImages&) = delete;
  RecordImages& operator=(const RecordImages&) = delete;

  // The local picture of `record` of camera `uuid` when it is there; else ""
  // and, for a record with an image address, its download is queued.
  std::string Path(const std::string& uuid, const CloudRecord& record);
  // Where the picture of a record goes (whether it exists or not).
  std::string LocalPath(const std::string& uuid, const CloudRecord& record) const;

 private:
  struct Job {
    std::string url, path;
  };
  void Run();

  const std::string data_dir_;
  std::mutex mutex_;  // guards the fields below
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::set<std::string> asked_;  // urls queued or fetched (failures are not retried)
  bool stop_ = false;
  std::thread worker_;  // started with the first job
};
