// The media side of one camera session: live video per stream index on
// channels 2 and 3, live sound on channel 1, SD playback on channels 3 and 4,
// and the talkback that arrives on channel 5. The session's thread calls it
// for the commands; each running stream has its own thread. The media
// faults of SimCameraFaults are applied here, as the frames are written.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/camera/sim_camera_config.h"
#include "sim/media/frame_pacer.h"
#include "sim/media/sd_player.h"
#include "sim/media/talkback_store.h"

// The clip of a lens at a stream profile (1 full, 5 reduced; others full).
sim::ClipParams LiveClipParams(const SimCameraConfig& config, int lens, uint8_t profile);

struct SessionMediaContext {
  int sid = -1;
  const SimCameraConfig* config = nullptr;
  std::function<SimCameraFaults()> faults;
  sim::TalkbackStore* talkback = nullptr;  // the camera's
  // Asks the session to close (the drop fault); called from a stream's thread.
  std::function<void()> drop_session;
};

class SessionMedia {
 public:
  explicit SessionMedia(SessionMediaContext context);
  ~SessionMedia();  // Stop()
  SessionMedia(const SessionMedia&) = delete;
  SessionMedia& operator=(const SessionMedia&) = delete;

  // Stream index 0 shows `lens`; index 1 the other lens of a two-lens camera.
  // A running stream starts again (with a key frame).
  void StartLive(int index, int lens, uint8_t profile);
  void StopLive(int index);
  bool LiveRunning(int index) const;

  void StartSound();
  void StopSound();

  void SdPlayAt(int64_t t);
  void SdSetRate(int rate);
  void SdStop();

  // Talkback: frames on channel 5 are read and kept from StartTalk on;
  // after StopTalk the reader takes what is still arriving and ends once
  // the channel is quiet (then the WAV file, if configured, is written).
  void StartTalk();
  void StopTalk();

  // Ends every stream and joins every thread. Safe twice.
  void Stop();

 private:
  bool WriteFrame(uint8_t channel, const uint8_t* data, size_t size, bool may_wait,
                  const std::atomic<bool>* cancel);
  void TalkLoop();
  void JoinTalk();

  const SessionMediaContext ctx_;

  // Touched by the session's thread only.
  std::unique_ptr<sim::FramePacer> live_[2];
  std::unique_ptr<sim::FramePacer> sound_;
  std::unique_ptr<sim::SdPlayer> sd_;
  int sd_rate_ = 0;
  std::thread talk_thread_;

  std::mutex talk_mutex_;      // guards the two fields below
  bool talk_on_ = false;       // between StartTalk and StopTalk
  bool talk_reading_ = false;  // the talk thread has not yet decided to end

  std::atomic<bool> stopping_{false};

  std::mutex count_mutex_;  // guards the counts below (written by the stream threads)
  uint64_t frames_total_ = 0;
  uint64_t frames_on_[5] = {};  // per media channel 1-4 (index = channel)
  bool drop_video_[5] = {};     // live video: dropping until the next key frame
};
