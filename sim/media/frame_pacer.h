// Sends a sequence of encoded frames at a fixed frame interval, each as a
// frame header and its payload, through a writer (the camera's session
// channel). Loops the sequence. Serves the video clips (the clip's frame
// rate) and the sound clips (40 ms frames, 128 ms for AAC).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/media/clip.h"

namespace sim {

class FramePacer {
 public:
  // Writes header and payload (one buffer); false stops the pacer.
  using Writer = std::function<bool(const uint8_t* data, size_t size)>;

  struct Options {
    uint8_t wire_codec = 78;  // H.264
    uint8_t lens_byte = 0;    // header byte 1
    bool loop = true;
    size_t first_frame = 0;  // index of the first frame sent (0: the clip's key frame)
  };

  // A video clip at its own frame rate.
  FramePacer(std::shared_ptr<const Clip> clip, Options options, Writer writer);
  // Any frames, one every `frame_us` microseconds (audio frames carry flags 0
  // unless marked key).
  FramePacer(std::shared_ptr<const std::vector<EncodedFrame>> frames, int64_t frame_us,
             Options options, Writer writer);
  ~FramePacer();  // stops and joins
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  void Start();
  void Stop();  // safe to call twice
  bool running() const { return running_; }
  uint64_t frames_sent() const { return frames_sent_; }

 private:
  void Run();

  const std::shared_ptr<const std::vector<EncodedFrame>> frames_;
  const int64_t frame_us_;
  const Options options_;
  const Writer writer_;

  std::mutex mutex_;  // guards stop_
  std::condition_variable wake_;
  bool stop_ = false;

  std::atomic<bool> running_{false};
  std::atomic<uint64_t> frames_sent_{0};
  std::thread thread_;
};

}  // namespace sim
