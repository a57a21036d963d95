// Plays the simulated SD card: from a requested time, the recordings one
// after another, video of every lens interleaved on one channel (header
// byte 1 tells the lens) and sound on another, paced at 1x, 2x or 4x.
//
// A control frame (codec 0, time stamp = seconds since 1970) goes ahead of
// the media on the video channel whenever the stream's place in time is
// set anew: kind 0 after a jump (PlayAt), kind 2 where one recording ends
// and the next begins. The first video frame after a control frame is a
// key frame at exactly that time; media time stamps are milliseconds since
// the start of the recording, so the viewer's clock (control time + elapsed
// time stamps) tells the true time of every frame.
//
// One thread; writes happen without the lock. Stop() joins it.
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

// One recording on the card: start (seconds since 1970) and length.
struct SdSegment {
  int64_t start = 0;
  uint32_t duration_sec = 0;
};

// A looping sequence of frames; frame k lasts from k x num / den to
// (k + 1) x num / den microseconds of the recording.
struct SdTrack {
  std::shared_ptr<const std::vector<EncodedFrame>> frames;  // null: no such track
  int64_t frame_num_us = 40000;
  int64_t frame_den = 1;
  uint8_t wire_codec = 0;
};

// Control kinds.
enum : uint16_t {
  SD_MARK_JUMP = 0,     // the stream was moved to a new time
  SD_MARK_SEGMENT = 2,  // the next recording begins
};

class SdPlayer {
 public:
  struct Source {
    std::vector<SdTrack> video;  // one per lens, lens = index (at least one)
    SdTrack sound;
    uint8_t video_channel = 3;
    uint8_t sound_channel = 4;
    // The recording holding `t`, else the first one after it; false when none.
    std::function<bool(int64_t t, SdSegment* out)> find;
  };
  // Writes one frame (header and payload). `cancel` is set while the frame
  // is no longer wanted (a jump or a stop came): a writer waiting for room
  // gives up. False stops playback.
  using Writer = std::function<bool(uint8_t channel, const uint8_t* data, size_t size,
                                    const std::atomic<bool>& cancel)>;

  SdPlayer(Source source, Writer writer);
  ~SdPlayer();  // Stop()
  SdPlayer(const SdPlayer&) = delete;
  SdPlayer& operator=(const SdPlayer&) = delete;

  // Plays from `t`: starts the thread, or jumps while playing.
  void PlayAt(int64_t t);
  // 0 normal, 1 double, 2 quadruple speed; other values are ignored.
  void SetRate(int rate);
  void Stop();  // safe twice

  int rate() const;
  bool playing() const { return playing_; }
  uint64_t frames_sent() const { return frames_sent_; }

 private:
  struct Position;  // where playback stands (the thread's own)
  struct Due;       // what is due next, and when
  enum class Wake { kStop, kJump, kDue, kAgain };

  void Run();
  Due NextDue(Position* p);
  // Waits until `due` or a command; a rate change is applied here (kAgain).
  Wake WaitFor(Position* p, const Due& due, int64_t* jump_to);
  // These three return false when the writer gave up (playback ends).
  bool JumpTo(Position* p, int64_t t);
  bool NextSegment(Position* p, const Due& due);
  bool SendFrame(Position* p, const Due& due);
  bool SendControl(uint16_t kind, int64_t seconds);

  const Source source_;
  const Writer writer_;

  mutable std::mutex mutex_;  // guards the commands below
  std::condition_variable wake_;
  bool stop_ = false;
  bool jump_pending_ = false;
  int64_t jump_to_ = 0;
  int rate_ = 0;
  bool rate_changed_ = false;

  std::atomic<bool> cancel_{false};  // stop or jump pending: abandon the frame being written
  std::atomic<bool> playing_{false};
  std::atomic<uint64_t> frames_sent_{0};
  std::thread thread_;
};

// Builds a control frame (16 bytes, no payload).
void BuildControlFrame(uint16_t kind, uint32_t seconds, uint8_t out[16]);

}  // namespace sim
