// The thumbnail thread: downloads the thumbnail of every camera of the list,
// in list order, into the data folder, and says after each one that its list
// item should be redrawn. One thread at a time; Start waits for the previous
// one. The callbacks run on the thread and should only post to the UI.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A thumbnail larger than this is not a thumbnail: the download stops.
constexpr size_t kMaxThumbnailBytes = 4u << 20;
// Seconds one download may take.
constexpr long kThumbnailTimeoutSec = 10;

struct ThumbnailJob {
  std::string url;   // the device's image path
  std::string path;  // where the file goes
};

// The local file of a camera's thumbnail: <data dir>/thumbs/<uuid>.jpg, with
// characters that could leave the folder replaced.
std::string ThumbnailPath(const std::string& data_dir, const std::string& uuid);

// Downloads `url` to `path` (through a temporary file, so a reader never sees
// half a picture). False on any failure; nothing is left behind then.
bool DownloadThumbnail(const std::string& url, const std::string& path);

class ThumbnailFetcher {
 public:
  ~ThumbnailFetcher() { Stop(); }

  // Stops a running thread, then fetches `jobs` on a new one: `on_item`
  // (index) after each successful download, `on_finished` at the end (also
  // when stopped).
  void Start(std::vector<ThumbnailJob> jobs, std::function<void(int)> on_item,
             std::function<void()> on_finished);
  // Clears the run flag and waits for the thread. Safe to call twice.
  void Stop();
  bool running() const { return running_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> run_{false};
  std::atomic<bool> running_{false};
};
