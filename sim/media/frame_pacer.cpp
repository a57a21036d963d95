/*
 * Streams a vector of encoded frames on a background thread, one frame per fixed interval, each
 * written as a frame header followed by its payload in a single buffer. The constructors fix the
 * interval, falling back to 40000 µs. Start launches Run only when frames exist and no thread is
 * running. Stop sets stop_ under the mutex, wakes the condition variable and joins. Run ends on a
 * stop, when the writer returns false, or after the last frame when not looping.
 */
#include "sim/media/frame_pacer.h"

#include <chrono>
#include <cstring>

#include "media/dispatch/frame_header.h"

namespace sim {
namespace {

std::shared_ptr<const std::vector<EncodedFrame>> FramesOf(const std::shared_ptr<const Clip>& clip) {
  if (!clip) return nullptr;
  // The aliasing constructor makes the vector pointer share ownership of the clip, so the frames
  // live as long as the pacer holds them.
  return std::shared_ptr<const std::vector<EncodedFrame>>(clip, &clip->frames);
}

int64_t FrameMicros(const std::shared_ptr<const Clip>& clip) {
  // For example, 25 fps gives 40000 µs and 30 fps gives 33333, since integer division truncates; a
  // missing clip or an fps of 0 gives 40000.
  return clip && clip->params.fps > 0 ? 1000000 / clip->params.fps : 40000;
}

}  // namespace

FramePacer::FramePacer(std::shared_ptr<const Clip> clip, Options options, Writer writer)
    : FramePacer(FramesOf(clip), FrameMicros(clip), options, std::move(writer)) {}

FramePacer::FramePacer(std::shared_ptr<const std::vector<EncodedFrame>> frames, int64_t frame_us,
                       Options options, Writer writer)
    : frames_(std::move(frames)),
      frame_us_(frame_us > 0 ? frame_us : 40000),
      options_(options),
      writer_(std::move(writer)) {}

FramePacer::~FramePacer() { Stop(); }

void FramePacer::Start() {
  // The empty check also keeps Run's modulo by count from dividing by zero.
  if (thread_.joinable() || !frames_ || frames_->empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // stop_ is cleared so that a pacer which was stopped and joined can be started again.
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
  const auto interval = std::chrono::microseconds(frame_us_);
  const auto start = Clock::now();
  const uint32_t base_ms =
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count());
  const size_t count = frames_->size();
  // An out-of-range first_frame wraps: 7 on a 5-frame vector starts at index 2.
  const size_t first = options_.first_frame % count;
  std::vector<uint8_t> buffer;
  for (uint64_t n = 0;; ++n) {
    if (!options_.loop && first + n >= count) break;
    const size_t index = (first + n) % count;
    // Each due time is counted from start rather than from the last send, so a late write does not
    // push later frames back: at 40 ms, frame 3 is due at start + 120 ms.
    const auto due = start + n * interval;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // wait_until returns true only when stop_ was seen; a timeout falls through and sends the
      // frame.
      if (wake_.wait_until(lock, due, [this] { return stop_; })) break;
    }
    const EncodedFrame& frame = (*frames_)[index];
    FrameHeader h{};
    h.codec = options_.wire_codec;
    h.lens = options_.lens_byte;
    h.flags = frame.key ? 1 : 0;
    h.length = static_cast<uint32_t>(frame.data.size());
    // The wall-clock base plus the elapsed stream time, e.g. n = 3 at 33333 µs adds 99 ms, kept in
    // 32 bits.
    h.timestamp = base_ms + static_cast<uint32_t>(n * frame_us_ / 1000);
    buffer.resize(kFrameHeaderSize + frame.data.size());
    WriteFrameHeader(h, buffer.data());
    memcpy(buffer.data() + kFrameHeaderSize, frame.data.data(), frame.data.size());
    if (!writer_(buffer.data(), buffer.size())) break;
    ++frames_sent_;
  }
  running_ = false;
}

}  // namespace sim
