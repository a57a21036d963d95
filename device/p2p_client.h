// CP2pClient: a camera's session as the user interface uses it. It holds the
// P2P session, the camera's capabilities, one dispatcher context per running
// stream (two live lenses, live sound, SD playback video and sound) and the
// one primary render sink that all of those streams feed.
//
// Sinks: a start operation takes a sink; the first one handed in while none
// is held becomes the primary sink, which every stream of the session uses.
// The client releases the primary sink (IAvRender::Release) once no stream
// uses it any more. A sink handed in but not kept is released at once.
//
// Threads: the UI thread makes every call, except SendTalkAudio, which the
// talkback capture thread makes, and Connect, which a node's connecting
// thread may make while the UI leaves the client alone. The receiving
// threads read the contexts and the primary sink; a context is freed only
// after its receiving thread has ended.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "device/device_caps.h"
#include "device/p2p_session.h"
#include "device/stream_flags.h"
#include "media/av_types.h"
#include "media/dispatch/frame_dispatch.h"

class CP2pAudioTarget;  // talkback capture (sound output and talkback)

class CP2pClient {
 public:
  CP2pClient();
  virtual ~CP2pClient();  // CloseSession
  CP2pClient(const CP2pClient&) = delete;
  CP2pClient& operator=(const CP2pClient&) = delete;

  // --- session -------------------------------------------------------------

  // Opens and authenticates the session (0 at once when one exists) through
  // `server` (an init string; null or "" for the configured servers), then
  // fetches the capabilities unless they are valid. A failed fetch closes
  // the session and is returned.
  int Connect(const char* server, const std::string& device_id, const std::string& password,
              uint8_t flags);
  bool IsConnected() const { return session_ != nullptr; }
  bool IsAlive() const;
  // The session goes through the P2P server's relay (false: direct, or none).
  bool IsRelayed() const { return session_ && session_->connection_mode == P2P_MODE_RELAY; }
  // Fetches the capabilities when they are not valid; copies them to `out`
  // (when given) on success.
  int GetDeviceCaps(DeviceCaps* out = nullptr);
  const std::string& device_id() const { return device_id_; }

  // Stops every stream (after stopping a recording), closes the session,
  // forgets the capabilities and the SD rate. Nothing without a session.
  void CloseSession();

  // --- live view -----------------------------------------------------------

  // Lens `index` shown at `position` (0 main window, 1 picture-in-picture).
  // -10007 for a lens the camera lacks; 0 when that lens already streams.
  int StartLiveStream(int index, int position, IAvRender* sink,
                      const AvSinkAdapter* adapter = &kAvSinkAdapter);
  int StartMainLens(int index, IAvRender* sink, const AvSinkAdapter* adapter = &kAvSinkAdapter);
  int StartSingleLens(IAvRender* sink, const AvSinkAdapter* adapter = &kAvSinkAdapter);
  // The other lens into the primary sink's second window, at the reduced profile.
  int StartPip();
  int StopLiveStream(int index);
  int StopPip();
  void StopLiveStreams();
  // Live: exchanges the lenses' windows and profiles and tells the camera its
  // new main lens. Playback: exchanges the sink's windows. False otherwise.
  bool SwapLens();
  int main_lens() const { return main_lens_; }

  int StartSoundStream(IAvRender* sink, const AvSinkAdapter* adapter = &kAvSinkAdapter);
  void StopSoundStream();
  void SetSoundOff();
  void SetSoundOn();
  bool IsSoundMuted();

  // 0: full picture (profile 1) for lens 0; else the reduced one (profile 5).
  int SetStreamLevel(int level);
  // The camera's main lens; `fallback` when it does not say.
  int GetMainLens(int fallback = 0);

  // --- talkback --------------------------------------------------------------

  int StartTalk();
  int StopTalk();
  // One encoded talkback frame (media type 2 only, else -1): handed to the
  // primary sink as a lens-1 frame, then sent on channel 5. Capture thread.
  int SendTalkAudio(uint32_t media_type, const uint8_t* data, uint32_t length);
  // The capture object while talkback runs (not owned; the talkback code
  // creates and destroys it and stops sending before it does).
  void SetTalkTarget(CP2pAudioTarget* target) { talk_target_ = target; }
  CP2pAudioTarget* GetTalkTarget() const { return talk_target_; }

  // --- camera controls -----------------------------------------------------

  int PtzMove(uint8_t direction);  // PTZ_UP, ...; -1 without a session
  int GetZoom(float zoom[3]);
  int SetZoom(const float zoom[3]);
  bool zoom_readable() const { return zoom_readable_; }

  // --- snapshots and recording ---------------------------------------------

  bool RequestSnapshot(const char* path);
  bool RecordStart(const char* path);
  void RecordStop();
  // When the sink was first seen recording after the last stream start.
  const RecordingStart& recording_start() const { return recording_start_; }

  uint32_t GetStreamFlags();

  // --- SD-card playback ------------------------------------------------------

  // The recordings of [start, start + window] as the timeline shows them:
  // plausible entries only, sorted by start. Errors empty the list.
  int GetSdRecordList(int64_t start, int64_t window, std::vector<CloudRecord>* records);
  // Starts the playback receivers (no command); 0 when they already run.
  int StartSdPlayback(IAvRender* sink, const AvSinkAdapter* adapter = &kAvSinkAdapter);
  // Plays from `time` (seconds since 1970); needs the receivers.
  int PlaySdAt(int64_t time);
  // 0 normal, 1 double, 2 quadruple speed; mutes the sound while fast.
  // Always -1 (nothing to report to callers).
  int SetSdRate(int rate);
  int GetSdRate() const { return sd_rate_; }
  void StopSdPlayback();

 private:
  // The sink handed to a start: adopted as primary when none is held.
  // Returns whether this call adopted it.
  bool AdoptSink(IAvRender* sink, const AvSinkAdapter* adapter);
  // A sink handed to a start that is not kept is released (never the primary).
  void DropGivenSink(IAvRender* sink, const AvSinkAdapter* adapter);
  // Releases the primary sink when no stream uses it any more.
  void ReleaseSinkIfUnused();
  void ForgetSink();  // without releasing
  // Runs `start` (the stream's start, handed the primary sink and its
  // adapter) with `sink` adopted as primary when none is held; a failed
  // start gives back the sink it adopted. `start`'s result.
  template <typename Start>
  int StartWithSink(IAvRender* sink, const AvSinkAdapter* adapter, Start start) {
    const bool adopted = AdoptSink(sink, adapter);
    const int r = start(sink_, adapter_);
    if (r != 0 && adopted) {
      ForgetSink();
      adapter->Release(sink);
    }
    return r;
  }
  std::unique_ptr<VideoDispatchContext> MakeVideoContext(int channel, int lens);
  std::unique_ptr<AudioDispatchContext> MakeAudioContext();
  void ResetTalkClock();
  bool HasStreams() const;
  P2pSession* session() const { return session_.get(); }

  CP2pAudioTarget* talk_target_ = nullptr;
  int sd_rate_ = 0;
  std::string device_id_;
  // Read by the capture thread (SendTalkAudio) too: see talk_mutex_.
  std::shared_ptr<P2pSession> session_;
  std::unique_ptr<VideoDispatchContext> live_[2];
  std::unique_ptr<VideoDispatchContext> playback_video_;
  std::unique_ptr<AudioDispatchContext> sound_;
  std::unique_ptr<AudioDispatchContext> playback_sound_;
  const AvSinkAdapter* adapter_ = nullptr;
  IAvRender* sink_ = nullptr;
  bool caps_valid_ = false;
  DeviceCaps caps_;
  RecordingStart recording_start_;
  int main_lens_ = 0;
  int stream_level_ = 0;
  float last_zoom_[3] = {0, 0, 0};
  bool zoom_readable_ = false;

  // The capture thread's view of the session: the UI thread takes this lock
  // to change `session_`, `sink_` or `adapter_`; SendTalkAudio takes it to
  // copy the session pointer and to hand its frame to the sink. Never held
  // across network I/O.
  std::mutex talk_mutex_;
  uint32_t talk_timestamp_ = 0;  // capture thread; reset by stream starts under talk_mutex_
};
