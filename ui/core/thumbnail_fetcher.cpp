/*
 * Downloads camera thumbnails with libcurl on a background thread. Each download writes to a
 * ".part" file through a size-limited write callback. The file is renamed into place only after a
 * transfer that succeeded with a 2xx status and a non-empty body. ThumbnailFetcher owns one thread
 * at a time; Start joins any previous one through Stop, and the stop flag is checked between jobs,
 * not during a download.
 */
#include "ui/core/thumbnail_fetcher.h"

#include <sys/stat.h>

#include <cstdio>

#include "account/curl_library.h"
#include "base/file_handle.h"
#include "base/log.h"

// An empty uuid becomes "_". Slashes, backslashes and control characters become '_', and so does a
// leading '.'. Example: "../a" gives "_._a.jpg". name is never empty when it is indexed.
std::string ThumbnailPath(const std::string& data_dir, const std::string& uuid) {
  std::string name = uuid.empty() ? std::string("_") : uuid;
  for (char& c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  if (name[0] == '.') name[0] = '_';
  return data_dir + "/thumbs/" + name + ".jpg";
}

namespace {

struct Sink {
  FILE* file;
  size_t total = 0;
  bool too_big = false;
};

// Returning fewer bytes than offered makes libcurl abort with a write error, and a short fwrite
// does the same. The limit, 4u << 20, is 4 MiB in total across all chunks.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (s->total + n > kMaxThumbnailBytes) {
    s->too_big = true;
    return 0;  // ends the transfer
  }
  s->total += n;
  return fwrite(data, 1, n, s->file);
}

}  // namespace

bool DownloadThumbnail(const std::string& url, const std::string& path) {
  if (url.empty()) return false;
  const size_t slash = path.rfind('/');
  // Creates only the last folder; its result is ignored, and the fopen below decides whether the
  // download can go on.
  if (slash != std::string::npos) mkdir(path.substr(0, slash).c_str(), 0755);
  const std::string temp = path + ".part";
  FilePtr file = OpenFile(temp.c_str(), "wb");
  if (!file) return false;
  const CurlFunctions& curl = Curl();
  CurlEasy handle(curl.easy_init());
  if (!handle) {
    file.reset();
    remove(temp.c_str());
    return false;
  }
  CURL* h = handle.get();
  Sink sink{file.get()};
  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Keeps libcurl from using signals for its timeouts, which matters because this runs on a worker
  // thread.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 5L);
  curl.easy_setopt(h, CURLOPT_TIMEOUT, kThumbnailTimeoutSec);
  const CURLcode rc = curl.easy_perform(h);
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Releasing the easy handle first ensures no write callback runs after the file is closed.
  handle.reset();
  // fclose is the first operand, so it always runs. A failed close, a curl error, a status outside
  // 2xx or an empty body all count as failure.
  const bool ok = fclose(file.release()) == 0 && rc == CURLE_OK && status >= 200 && status < 300 &&
                  sink.total > 0;
  // A failed rename after a good transfer also removes the temporary file and is logged the same
  // way.
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    remove(temp.c_str());
    LogPrint(LOG_DETAIL, stderr, "ThumbnailThread", "%s: curl %d, HTTP %ld%s\n", url.c_str(),
             static_cast<int>(rc), status, sink.too_big ? ", too large" : "");
    return false;
  }
  return true;
}

void ThumbnailFetcher::Start(std::vector<ThumbnailJob> jobs, std::function<void(int)> on_item,
                             std::function<void()> on_finished) {
  Stop();
  run_ = true;
  running_ = true;
  // The thread owns the jobs and callbacks by move but captures this, so the fetcher must outlive
  // it; the destructor's Stop ensures that.
  thread_ = std::thread([this, jobs = std::move(jobs), on_item = std::move(on_item),
                         on_finished = std::move(on_finished)] {
    // run_ is read only before each job, so Stop waits for at most the current download, bounded
    // by the connect and total timeouts.
    for (size_t i = 0; i < jobs.size() && run_.load(); ++i)
      if (DownloadThumbnail(jobs[i].url, jobs[i].path) && on_item) on_item(static_cast<int>(i));
    // running_ is cleared before on_finished, so the callback already sees running() as false.
    running_ = false;
    if (on_finished) on_finished();
  });
}

void ThumbnailFetcher::Stop() {
  // Clearing run_ before join lets the loop end after its current download. running_ is cleared
  // again afterwards for the case with no thread.
  run_ = false;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}
