/*
 * Counts each frame and event for the media commands, passes every call on to an inner sink when
 * one is set, and can dump frames to a folder. Open must run first to create the folder and its
 * frames.log; without a folder nothing is written. OnFrame and OnEvent update the shared counts
 * under the mutex, and counts() and released() hand back copies taken under the same lock. Release
 * takes the inner sink out under the lock and releases it after, while the log stays open until
 * destruction.
 */
#include "tools/cli_media_sink.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace {

// Any codec not listed gets the extension "bin".
const char* Extension(uint32_t codec) {
  switch (codec) {
    case CODEC_H264:
      return "h264";
    case CODEC_H265:
      return "h265";
    case CODEC_JPEG:
      return "jpg";
    case CODEC_G711A:
      return "alaw";
    case CODEC_G711U:
      return "ulaw";
    case CODEC_IMA_ADPCM:
      return "adpcm";
    case CODEC_AAC:
      return "aac";
    default:
      return "bin";
  }
}

}  // namespace

CliMediaSink::CliMediaSink(std::string dump_dir, std::function<void(int, intptr_t)> on_event)
    : dir_(std::move(dump_dir)), on_event_(std::move(on_event)) {}

CliMediaSink::~CliMediaSink() {
  if (log_) fclose(log_);
}

bool CliMediaSink::Open() {
  if (dir_.empty()) return true;
  // An existing folder is accepted; mkdir makes one level only, so its parent must already exist.
  if (mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) return false;
  log_ = fopen((dir_ + "/frames.log").c_str(), "w");
  return log_ != nullptr;
}

CliMediaSink::Counts CliMediaSink::counts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

bool CliMediaSink::released() {
  std::lock_guard<std::mutex> lock(mutex_);
  return released_;
}

// The command owns the sink; the session only says it is done with it.
void CliMediaSink::Release() {
  IAvRender* inner = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    // Swapping under the lock releases the inner sink once; a second Release finds null and only
    // sets the flag again.
    std::swap(inner, inner_);
  }
  // Called outside the lock, so the inner sink's teardown does not run with this mutex held.
  if (inner) inner->Release();
}

void CliMediaSink::OnEvent(int code, intptr_t value) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (code == AV_EVENT_FIRST_FRAME) counts_.first_picture = true;
    // Only the first negative code is kept; later errors leave it unchanged.
    if (code < 0 && counts_.first_error == 0) counts_.first_error = code;
  }
  if (on_event_) on_event_(code, value);
  if (inner_) inner_->OnEvent(code, value);
}

void CliMediaSink::OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                           int key) {
  // Passed on before counting and outside the lock.
  if (inner_) inner_->OnFrame(type, timestamp, data, length, key);
  const uint32_t codec = FrameCodec(type), lens = FrameLens(type);
  std::lock_guard<std::mutex> lock(mutex_);
  // Taken under the lock, so frames from the two receiving threads get unique, increasing numbers
  // for their files and log lines.
  const uint32_t seq = sequence_++;
  counts_.bytes += length;
  const bool video = IsVideoCodec(codec);
  if (video) {
    // Cleared when a lens's first video frame is not a key frame; a later key frame does not set
    // it back.
    if (counts_.video[lens] == 0 && !key) counts_.key_first[lens] = false;
    counts_.video[lens]++;
    if (key) counts_.keys[lens]++;
  } else {
    counts_.audio++;
  }
  if (!log_) return;
  char name[64];
  // For example frame 7 of lens 1 in H.264 gives "000007_lens1.h264", and AAC audio gives
  // "000007_audio0.aac" when the lens is 0.
  snprintf(name, sizeof name, "%06u_%s%u.%s", seq, video ? "lens" : "audio", lens,
           Extension(codec));
  // When the frame file cannot be opened the frame is skipped, but its log line is still written.
  if (FILE* f = fopen((dir_ + "/" + name).c_str(), "wb")) {
    if (length > 0) fwrite(data, 1, length, f);
    fclose(f);
  }
  fprintf(log_, "%06u type=0x%05x codec=%u lens=%u ts=%u len=%u key=%d file=%s\n", seq, type, codec,
          lens, timestamp, length, key, name);
}
