// Talkback for one camera session at a time: the process's capture from the
// default sound source, and the session's target. While it runs the
// session's own sound is off, so the camera's speaker is not heard back.
//
// UI thread (or the cli's main thread). The capture thread sends.
#pragma once

#include <memory>

#include "device/p2p_audio_target.h"
#include "media/sound/talk_capture.h"

class CTalkback {
 public:
  CTalkback() = default;
  ~CTalkback() { Stop(); }
  CTalkback(const CTalkback&) = delete;
  CTalkback& operator=(const CTalkback&) = delete;

  // Starts talking to `client` with capture from the default source. 0, or:
  // -1 when talkback already runs or capture cannot be opened, or the
  // session's refusal of the talk start.
  int Start(CP2pClient* client);

  // Starts talking with a target only: the caller feeds the pieces (a file
  // or a tone) through target()->EncodeAudio and SendAudio itself.
  int StartWithoutCapture(CP2pClient* client);

  // Removes the target, tells the camera, destroys the capture; turns the
  // session's sound on again. Safe to call twice.
  void Stop();

  bool IsRunning() const { return target_ != nullptr; }
  CP2pAudioTarget* target() const { return target_.get(); }

 private:
  int Begin(CP2pClient* client, bool with_capture);

  std::unique_ptr<CTalkCapture> capture_;
  std::unique_ptr<CP2pAudioTarget> target_;
};
