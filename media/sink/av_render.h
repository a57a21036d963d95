// CAvRender: the render sink of a tile. On top of recording (CAvRecorder) it
// decodes and shows the video of up to two lenses in their windows, plays the
// camera's sound, writes snapshots and turns stream events into window
// messages.
//
// Threads and locks:
// - OnFrame and OnEvent run on the delivering thread (a media channel's
//   receiving thread, or the cloud player's thread).
// - Snapshot, SwapLenses, SoundOff, SoundOn, StartRecord, StopRecord and
//   OnStreamStop come from the UI thread; OnStreamStop only after the stopped
//   stream's receiving thread has ended.
// - Lock A (decoders_lock_) guards the decoders and the lens views; lock B
//   (snapshot_lock_) guards the pending snapshot path and is taken inside A;
//   sound_lock_ guards the sound player pointer. The recorder's mutex is taken
//   before any of them and released before them.
// - Events are posted; the delivering thread never waits for the UI, except
//   that a conversion waits up to 40 ms for a window that is behind in
//   taking its pictures (CSurfaceRender) rather than drop one.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "media/decode/video_dec_ddraw.h"
#include "media/sink/av_event_target.h"
#include "media/sink/av_recorder.h"
#include "media/sink/lens_view.h"
#include "media/sound/sound_player.h"

// The sink waits this long after creating a lens' decoder, so that the
// window has settled before the first picture is laid out into it.
constexpr int kDecoderSettleMs = 200;

class CAvRender : public CAvRecorder {
 public:
  // With a view list of one or two lenses (more are ignored). Events 7 to 10
  // go to `event_window` with `event_message`; every other event to
  // `notify_window` with kMsgAvEvent. Either target may be null (its events
  // are dropped).
  CAvRender(const LensView* views, int count, AvEventTargetPtr notify_window,
            AvEventTargetPtr event_window, uint32_t event_message);
  // With one window: lens 0 in the whole client area, anchors 0xF; no event
  // window.
  CAvRender(WindowHandle video_window, AvEventTargetPtr notify_window);
  // Destroys the sound player, both decoders and a pending snapshot path;
  // then the recorder stops a running recording.
  ~CAvRender() override;

  void OnEvent(int code, intptr_t value) override;
  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override;
  void OnStreamStop(uint32_t type) override;
  void SoundOff() override;
  void SoundOn() override;
  bool IsSoundOff() override;
  bool Snapshot(const char* path) override;
  void SwapLenses() override;

  // --- for diagnostics and tests ---
  LensView View(int lens) const;
  bool HasDecoder(int lens) const;
  // The sound player's counters (0 when there is none) and its codec.
  uint64_t SoundFramesPlayed() const;
  uint32_t SoundCodec() const;
  bool HasSoundPlayer() const;
  bool HasPendingSnapshot() const;

 protected:
  // Tests shorten the settle time.
  void SetDecoderSettleMs(int ms) { settle_ms_ = ms; }

 private:
  void OnVideoFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length);
  void OnAudioFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length);
  void WritePendingSnapshot();  // locks A and B held

  const AvEventTargetPtr notify_window_;
  const AvEventTargetPtr event_window_;
  const uint32_t event_message_;
  int settle_ms_ = kDecoderSettleMs;

  mutable std::mutex decoders_lock_;             // lock A
  LensView views_[2];                            // guarded by lock A
  std::unique_ptr<CVideoDecDDraw> decoders_[2];  // guarded by lock A

  mutable std::mutex sound_lock_;
  std::unique_ptr<CSoundPlayer> player_;  // guarded by sound_lock_
  std::atomic<bool> muted_{false};

  mutable std::mutex snapshot_lock_;  // lock B
  std::string snapshot_path_;         // guarded by lock B; empty: none pending
};
