// A simulated camera's control side: it logs in to the P2P server with its
// p2p id, accepts sessions up to its maximum, authenticates them, answers the
// command protocol of channel 0 and keeps the state those commands set.
// Low-power types start asleep and wake when a viewer asks for it.
//
// Media (camera_media.h): live video and sound, SD playback and talkback,
// with the media faults applied as the frames go out.
//
// Threads: one control thread (login, accept, wake-up, sleep), one thread
// per session, and one per running stream of a session. Stop() ends and
// joins them all.
#pragma once

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/camera/sim_camera_config.h"
#include "sim/media/talkback_store.h"

class SessionMedia;

// What the commands have set, for tests and the simulator's status output.
struct SimCameraState {
  int main_lens = 0;
  float zoom = 0.0f;
  uint8_t profile[2] = {1, 1};
  int pan = 0;                // steps moved right (negative: left)
  int tilt = 0;               // steps moved up (negative: down)
  uint8_t ptz_direction = 0;  // the last move command's direction
  bool live[2] = {false, false};
  bool audio = false;
  bool talk = false;
  int sd_rate = 0;
  bool sd_playing = false;  // between the start-at-time and the stop form of 0x031A
  int sessions = 0;         // open right now
  int auth_accepted = 0;
  int auth_refused = 0;
  uint8_t last_connect_flags = 0;
  bool awake = true;       // low-power cameras: not asleep
  bool logged_in = false;  // logged in to the P2P server
};

class SimCamera {
 public:
  explicit SimCamera(SimCameraConfig config);
  ~SimCamera();  // Stop()
  SimCamera(const SimCamera&) = delete;
  SimCamera& operator=(const SimCamera&) = delete;

  // Starts the control thread, logging in to the server(s) of `init_string`.
  // False when already running or when the login was refused (-4, -8, -5).
  bool Start(const std::string& init_string, std::string* error = nullptr);

  // Logs out and ends every session and thread. Safe twice.
  void Stop();

  // Tells the threads to end without waiting for them (Stop waits), so that
  // many cameras can be stopped at once.
  void RequestStop();

  void SetFaults(const SimCameraFaults& faults);
  SimCameraFaults faults() const;
  SimCameraState state() const;
  const SimCameraConfig& config() const { return config_; }

  // What arrived as talkback (the last talk, decoded); see TalkbackStore.
  const sim::TalkbackStore& talkback() const { return talkback_; }
  bool WriteTalkbackWav(const std::string& path) const { return talkback_.WriteWav(path); }

 private:
  struct Session;

  void ControlLoop();
  bool OpenDevice(std::string* error);
  void CloseDevice();
  void ReapSessions(bool all);
  void RunSession(Session* session);
  void HandleCommand(Session* session, uint32_t code, const std::vector<uint8_t>& body);
  // The commands without an answer (and the media side of a main lens change).
  void HandleMediaCommand(Session* session, uint32_t code, const std::vector<uint8_t>& body);
  // What a live stream starts with: the main lens and the stream profiles.
  struct LiveSetting {
    int main_lens;
    uint8_t profile[2];
  };
  LiveSetting CurrentLiveSetting() const;
  int LensOf(int stream, int main_lens) const;
  void SwitchLive(SessionMedia* media, uint32_t index, bool on);
  void FollowMainLens(SessionMedia* media);
  void SwitchSound(SessionMedia* media, bool on);
  void SwitchTalk(SessionMedia* media, bool on);
  void SetProfile(SessionMedia* media, uint32_t stream, uint8_t profile);
  void HandleSdPlayback(SessionMedia* media, const std::vector<uint8_t>& body);
  void SetZoom(float zoom);
  void MovePanTilt(uint8_t direction);
  void SendAnswer(Session* session, uint32_t request, uint32_t code, const void* body,
                  uint32_t len);
  bool SleepUnlessStopping(int ms);

  const SimCameraConfig config_;
  sim::TalkbackStore talkback_;  // thread-safe itself
  std::string init_string_;
  std::thread control_;

  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable stop_cv_;
  bool running_ = false;
  SimCameraFaults faults_;
  SimCameraState state_;
  int device_ = -1;  // the transport's device handle while logged in
  std::list<std::unique_ptr<Session>> sessions_;
};
