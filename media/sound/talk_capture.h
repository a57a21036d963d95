// CTalkCapture: talkback capture from the default source (or
// $ZORVIX_SOUND_SOURCE) in 20 ms pieces of 160 samples, 8000 Hz, mono,
// 16 bits, handed on the capture thread to the target groups. One exists per
// process while talkback runs; its owner (the talkback start and stop of the
// user interface) keeps it.
#pragma once

#include <atomic>
#include <memory>

#include "media/sound/audio_target_groups.h"
#include "platform/sound/pcm_io.h"

constexpr int kTalkSampleRate = 8000;
constexpr int kTalkPieceSamples = 160;  // 20 ms
constexpr int kTalkPieceBytes = 2 * kTalkPieceSamples;

class CTalkCapture {
 public:
  // Opens capture and starts the capture thread; null when the platform has
  // no capture (no sound server, or $ZORVIX_SOUND=null).
  static std::unique_ptr<CTalkCapture> CreateCapture();
  // DestroyCapture.
  ~CTalkCapture();
  CTalkCapture(const CTalkCapture&) = delete;
  CTalkCapture& operator=(const CTalkCapture&) = delete;

  bool AddTarget(IAudioTarget* target) { return groups_.AddTarget(target); }
  bool RemoveTarget(IAudioTarget* target) { return groups_.RemoveTarget(target); }

  // Stops and joins the capture thread; no target is used after it returns.
  // Safe to call twice.
  void DestroyCapture();

  uint64_t PiecesCaptured() const { return pieces_.load(); }

 private:
  CTalkCapture() = default;
  void OnPiece(const int16_t* samples, size_t count);

  AudioTargetGroups groups_;
  std::atomic<uint64_t> pieces_{0};
  std::unique_ptr<sound::IPcmCapture> capture_;  // UI thread (create, destroy)
};
