/*
 * Fetches the pictures of cloud recordings into the data folder on one lazily started worker
 * thread. Path() first looks for the file on disk. Otherwise it queues each image address once,
 * and `asked_` remembers it for the object's life. Run() takes jobs in order and releases the
 * mutex while downloading, so Path() never waits on the network.
 */
#include "ui/core/record_images.h"

#include <sys/stat.h>

#include "ui/core/thumbnail_fetcher.h"

namespace {
bool IsFile(const std::string& path) {
  struct stat st {};
  // Only a regular, non-empty file counts, so an empty file left by a failed download is not
  // served.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}
}  // namespace

RecordImages::~RecordImages() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Clearing the queue drops jobs not yet started. Only the download already under way finishes
    // before the join returns.
    queue_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string RecordImages::LocalPath(const std::string& uuid, const CloudRecord& record) const {
  // The camera's thumbnail name with the record's start: unique per recording.
  const std::string base = ThumbnailPath(data_dir_, uuid);
  // Drops the last four characters of the thumbnail path and appends "-<start>.jpg", so each
  // recording of a camera gets its own file.
  return base.substr(0, base.size() - 4) + "-" + std::to_string(record.start) + ".jpg";
}

std::string RecordImages::Path(const std::string& uuid, const CloudRecord& record) {
  const std::string path = LocalPath(uuid, record);
  if (IsFile(path)) return path;
  if (record.image_path.empty()) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  // An address already queued or fetched is not queued again, even when that download failed.
  if (!asked_.insert(record.image_path).second) return {};
  queue_.push_back({record.image_path, path});
  // The worker is created on the first queued job and never restarted. Run only returns once
  // `stop_` is set.
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  wake_.notify_one();
  return {};
}

void RecordImages::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The predicate guards against spurious wakeups. Stop is checked before the queue, so pending
    // jobs are abandoned at shutdown.
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    const Job job = queue_.front();
    queue_.pop_front();
    // The job is copied out before unlocking, so Path() can push new jobs while this one
    // downloads.
    lock.unlock();
    DownloadThumbnail(job.url, job.path);  // bounded in size and time
    lock.lock();
  }
}
