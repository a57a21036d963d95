// A small camera for the media tests, built on the transport's device-side
// calls: it logs in to the P2P server, serves one session at a time, answers
// authentication, capabilities, main lens and the SD list, remembers every
// command, and streams synthetic frames when a stream is started:
//   live video (channels 2, 3): codec 78, a key frame first (after
//     `leading_delta_frames` that are not), payload "V", stream index, u32 sequence;
//   live sound (channel 1): codec 138, 160 bytes of A-law;
//   SD playback (0x031A at a time T): a control marker (kind 0, T) on channel
//     3, then frames of both lenses (header byte 1) whose time stamps advance
//     `playback_step_ms` per lens-0 frame, and sound on channel 4; another
//     marker each `marker_every` lens-0 frames.
// Tests can also write any frame themselves, drop or silence the session.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/device_time.h"
#include "media/dispatch/frame_header.h"
#include "sim/camera/sim_camera_config.h"

struct TestCameraOptions {
  SimCameraConfig config;            // identity and capability answer
  std::vector<SdRecord> sd_records;  // the answer to every 0x8000
  bool auto_stream = true;           // start commands start streaming
  int frame_interval_ms = 10;        // pacing at rate 0
  int leading_delta_frames = 0;      // video frames before the first key frame
  uint32_t video_frame_bytes = 1000;
  uint32_t playback_step_ms = 250;  // stream time per lens-0 playback frame
  int marker_every = 0;             // 0: one marker at the start only
  bool read_talk = true;            // false: channel 5 is left unread
};

struct ReceivedCommand {
  uint32_t code;
  std::vector<uint8_t> body;
};

class TestCamera {
 public:
  explicit TestCamera(TestCameraOptions options);
  ~TestCamera();  // Stop()

  bool Start(const std::string& init_string);
  void Stop();

  // The open session's id, waiting up to `ms` for a viewer; -1 when none.
  int WaitForSession(int ms = 3000);
  // Waits until `count` commands with `code` have arrived.
  bool WaitForCommand(uint32_t code, int count = 1, int ms = 3000);
  int CountCommands(uint32_t code);
  std::vector<ReceivedCommand> Commands();

  // Writes one frame (header with `length` set from `payload`) on `channel`.
  int WriteFrame(uint8_t channel, FrameHeader header, const std::vector<uint8_t>& payload);
  // Writes raw bytes on `channel`.
  int WriteRaw(uint8_t channel, const void* data, int size);

  void StopStreams();  // every streaming thread ends
  void DropSession();  // closes the session as a camera that goes away
  void SetSilent(bool silent);

  // Talkback bytes read from channel 5 so far (headers included).
  size_t TalkBytes();
  void SetReadTalk(bool read);

  int sd_rate() const { return sd_rate_; }
  uint8_t last_connect_flags() const { return last_flags_; }

 private:
  struct Stream;
  void ControlLoop();
  void Serve(int sid);
  void Handle(int sid, uint32_t code, const std::vector<uint8_t>& body);
  void Answer(int sid, uint32_t code, const void* body, uint32_t length);
  void StartStream(int channel, int index);
  void StartPlayback(int64_t start);
  void StopStream(int channel);
  void TalkLoop();

  const TestCameraOptions options_;
  int device_ = -1;
  std::atomic<bool> running_{false};
  std::atomic<int> sid_{-1};
  std::atomic<int> sd_rate_{0};
  std::atomic<uint8_t> last_flags_{0};
  std::atomic<bool> read_talk_{true};
  std::atomic<size_t> talk_bytes_{0};
  std::thread control_;
  std::thread talk_;

  std::mutex mutex_;  // guards commands_ and streams_
  std::condition_variable changed_;
  std::vector<ReceivedCommand> commands_;
  std::map<int, std::unique_ptr<Stream>> streams_;  // by channel; playback sound under 4
};
