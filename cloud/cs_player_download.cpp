// The cloud player's download thread: fetches the slots the player thread
// asks for into the cache, ahead of playback, and marks each slot's status.
#include <algorithm>
#include <chrono>
#include <thread>

#include "base/clock.h"
#include "base/log.h"
#include "cloud/cs_player.h"
#include "cloud/msg_queue.h"
#include "cloud/object_download.h"
#include "cloud/slot_downloader.h"
#include "platform/thread_role.h"

namespace {

constexpr const char* kTag = "_CsDownloadThread";
// A request: the first slot and how many to have ready from it (-1: end).
constexpr size_t kRequestBytes = 8;

// Results of a fetch that may pass: libcurl's transfer errors, and servers
// that are busy or failing for a moment.
bool IsPassingFailure(int rc) {
  return (rc > 0 && rc < 100) || rc == 408 || rc == 429 || (rc >= 500 && rc <= 599);
}

}  // namespace

void CCsPlayerFw::RequestDownload(int32_t start, int32_t count) {
  if (!download_thread_.joinable()) {
    downloads_ = std::make_unique<CMsgQueue>();
    download_stop_ = false;
    download_thread_ = std::thread(&CCsPlayerFw::DownloadThread, this);
  }
  download_error_ = 0;
  int32_t request[2] = {start, count};
  downloads_->Write(request, kRequestBytes);
}

void CCsPlayerFw::StopDownloadThread() {
  if (!download_thread_.joinable()) return;
  download_stop_ = true;
  int32_t request[2] = {0, -1};
  downloads_->Write(request, kRequestBytes);
  download_thread_.join();
  downloads_.reset();
}

int CCsPlayerFw::FetchSlot(PlaylistSlot& slot) {
  std::string path;
  int rc = downloader_->DownloadSlot(slot.ossid, slot.time, &path);
  for (int retry = 0; retry < kSlotRetries && IsPassingFailure(rc) && !download_stop_; ++retry) {
    LogPrint(LOG_DETAIL, stdout, kTag, "slot %lld failed (%d), retrying\n",
             static_cast<long long>(slot.time), rc);
    const int64_t until = MonotonicMs() + kSlotRetryBackoffMs[retry];
    while (!download_stop_ && MonotonicMs() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (download_stop_) break;
    rc = downloader_->DownloadSlot(slot.ossid, slot.time, &path);
  }
  downloads_tried_ = downloader_->DownloadsTried();
  return rc;
}

void CCsPlayerFw::DownloadThread() {
  SetCurrentThreadRole("zv-cloud-get", ThreadRole::kNormal);
  while (true) {
    int32_t request[2];
    downloads_->Read(request, kRequestBytes, -1);
    if (request[1] <= 0 || download_stop_) return;
    int counted = 0;
    for (size_t i = static_cast<size_t>(std::max(request[0], 0));
         i < playlist_.size() && counted < request[1]; ++i) {
      PlaylistSlot& slot = playlist_[i];
      if (slot.status != SLOT_NOT_FETCHED) {
        ++counted;
      } else {
        slot.status = SLOT_FETCHING;
        int rc = FetchSlot(slot);
        if (rc == 0) {
          slot.status = SLOT_CACHED;
          ++counted;
        } else if (rc == 404) {
          slot.status = SLOT_MISSING;  // skipped by the player
        } else if (IsCredentialError(rc)) {
          LogPrint(LOG_ERROR, stderr, kTag, "download stopped: %d\n", rc);
          download_error_ = rc;
          commands_->Wake();
          break;
        } else {
          // A failure the retries did not cure (a failing store, a cut or
          // late answer, a full disk): the player, waiting for this slot,
          // says so with the code; the slot is tried again at the next
          // request that reaches it.
          LogPrint(LOG_ERROR, stderr, kTag, "slot %lld failed: %d\n",
                   static_cast<long long>(slot.time), rc);
          slot.status = SLOT_NOT_FETCHED;
          if (i == static_cast<size_t>(std::max(request[0], 0))) download_error_ = rc;
          commands_->Wake();
          break;
        }
        commands_->Wake();  // the player may be waiting for this slot
      }
      if (download_stop_) {
        download_stop_ = false;
        return;
      }
    }
  }
}
