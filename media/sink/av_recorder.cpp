/*
 * Runs a recording behind one mutex: StartRecord opens the writer and stores its handle, OnFrame
 * passes frames to it, and CloseLocked closes it. A process-wide counter tracks open writers. The
 * handle is atomic, so OnFrame and IsRecording can test it without the lock.
 */
#include "media/sink/av_recorder.h"

#include "base/log.h"

namespace {
// Raised once per successful open and lowered once per handle CloseLocked takes, so it counts
// handles not yet closed across all recorders.
std::atomic<int> g_running{0};
}  // namespace

int CAvRecorder::RunningCount() { return g_running.load(); }

CAvRecorder::CAvRecorder() : CAvRecorder(&kMp4Writer) {}

CAvRecorder::CAvRecorder(const Mp4WriterOps* writer_ops) : writer_ops_(writer_ops) {}

CAvRecorder::~CAvRecorder() { StopRecord(); }

void CAvRecorder::Release() { delete this; }

void CAvRecorder::CloseLocked() {
  // The exchange makes closing happen once: a second call finds null and neither closes nor
  // decrements again. The count drops even when close fails.
  Mp4Handle w = writer_.exchange(nullptr);
  if (w == nullptr) return;
  --g_running;
  if (writer_ops_->close(w) != MP4_OK)
    LogPrint(LOG_ERROR, stderr, "CAvRecorder::StopRecord",
             "the recording could not be completed\n");
}

int CAvRecorder::StartRecord(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A running recording is closed first, so a failed open leaves none running.
  CloseLocked();
  Mp4Handle w = nullptr;
  int rc = writer_ops_->open(path, nullptr, &w);
  if (rc != MP4_OK) {
    LogPrint(LOG_ERROR, stderr, "CAvRecorder::StartRecord", "cannot create %s, error %d\n", path,
             rc);
    return rc;
  }
  writer_.store(w);
  ++g_running;
  LogPrint(LOG_MILESTONE, stdout, "CAvRecorder::StartRecord", "recording to %s\n", path);
  return 0;
}

void CAvRecorder::StopRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (writer_.load() == nullptr) return;
  CloseLocked();
  LogPrint(LOG_MILESTONE, stdout, "CAvRecorder::StopRecord", "recording stopped\n");
}

bool CAvRecorder::IsRecording() { return writer_.load() != nullptr; }

void CAvRecorder::OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                          int key) {
  // A relaxed pre-check skips the lock when not recording. The handle is read again under the lock
  // because StopRecord may have closed it in between.
  if (writer_.load(std::memory_order_relaxed) == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Mp4Handle w = writer_.load();
  if (w == nullptr) return;
  // Refused frames (codec, ninth track) are skipped; the recording goes on.
  if (writer_ops_->write_frame(type, timestamp, data, length, key, w) == MP4_ERR_WRITE) {
    LogPrint(LOG_ERROR, stderr, "CAvRecorder::OnFrame",
             "the file takes no more data (disk full?); recording ended\n");
    // The lock is still held, so no later frame reaches the closed handle.
    CloseLocked();
  }
}
