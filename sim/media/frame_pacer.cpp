#include "sim/media/frame_pacer.h"

#include <chrono>
#include <cstring>

#include "device/frame_header.h"

namespace sim {

FramePacer::FramePacer(std::shared_ptr<const Clip> clip, Options options, Writer writer)
    : clip_(std::move(clip)), options_(options), writer_(std::move(writer)) {}

FramePacer::~FramePacer() { Stop(); }

void FramePacer::Start() {
  if (thread_.joinable() || !clip_ || clip_->frames.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  running_ = true;
  thread_ = std::thread(&FramePacer::Run, this);
}

void FramePacer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void FramePacer::Run() {
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::microseconds(1000000 / clip_->spec.fps);
  const auto start = Clock::now();
  const uint32_t base_ms = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  std::vector<uint8_t> buffer;
  for (uint64_t n = 0;; ++n) {
    size_t index = n % clip_->frames.size();
    if (!options_.loop && n >= clip_->frames.size()) break;
    const auto due = start + n * interval;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (wake_.wait_until(lock, due, [this] { return stop_; })) break;
    }
    const EncodedFrame& frame = clip_->frames[index];
    FrameHeader h{};
    h.codec = options_.wire_codec;
    h.lens = options_.lens_byte;
    h.flags = frame.key ? 1 : 0;
    h.length = static_cast<uint32_t>(frame.data.size());
    h.timestamp = base_ms + static_cast<uint32_t>(n * 1000 / clip_->spec.fps);
    buffer.resize(kFrameHeaderSize + frame.data.size());
    WriteFrameHeader(h, buffer.data());
    memcpy(buffer.data() + kFrameHeaderSize, frame.data.data(), frame.data.size());
    if (!writer_(buffer.data(), buffer.size())) break;
    ++frames_sent_;
  }
  running_ = false;
}

}  // namespace sim
