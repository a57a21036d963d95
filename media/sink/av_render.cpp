/*
 * Routes each frame by codec: video and sink audio go to the recorder first, then video to its
 * lens's decoder and lens-0 audio to the sound player. Both the decoder and the player are created
 * on their first frame. Snapshot only stores a path; the next lens-0 video frame writes the
 * decoder's last picture. Events are split by code between the two targets.
 */
#include "media/sink/av_render.h"

#include <chrono>
#include <thread>

#include "base/log.h"
#include "media/record/snapshot_jpeg.h"

namespace {

// Codes 7 to 10 (playback position and segments) go to the event window.
bool IsEventWindowCode(int code) { return code >= 7 && code <= 10; }

// Lens 0 across the whole client area: the rectangle stays empty and the anchors stretch.
LensView OneWindowView(WindowHandle window) {
  LensView v;
  v.window = window;
  v.anchor_flags = kAnchorStretch;
  return v;
}

}  // namespace

CAvRender::CAvRender(const LensView* views, int count, AvEventTargetPtr notify_window,
                     AvEventTargetPtr event_window, uint32_t event_message)
    : notify_window_(std::move(notify_window)),
      event_window_(std::move(event_window)),
      event_message_(event_message) {
  // Copies at most two views. A null list or a count of 0 leaves both windows null, so no decoder
  // is ever made and frames are only recorded.
  for (int i = 0; i < count && i < 2 && views != nullptr; ++i) views_[i] = views[i];
}

CAvRender::CAvRender(WindowHandle video_window, AvEventTargetPtr notify_window)
    : notify_window_(std::move(notify_window)), event_message_(0) {
  views_[0] = OneWindowView(video_window);
}

CAvRender::~CAvRender() {
  {
    std::lock_guard<std::mutex> lock(sound_lock_);
    player_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(decoders_lock_);
    for (auto& d : decoders_) {
      // Windows are detached before each decoder is destroyed, as OnStreamStop does.
      if (d) d->DetachWindows();
      d.reset();
    }
  }
  std::lock_guard<std::mutex> lock(snapshot_lock_);
  snapshot_path_.clear();
  // ~CAvRecorder stops a running recording.
}

void CAvRender::OnEvent(int code, intptr_t value) {
  if (IsEventWindowCode(code)) {
    // A sink without an event window drops these.
    if (event_window_) event_window_->PostAvEvent(event_message_, code, value);
    return;
  }
  if (notify_window_) notify_window_->PostAvEvent(kMsgAvEvent, code, value);
}

void CAvRender::OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                        int key) {
  const uint32_t codec = FrameCodec(type);
  const int lens = static_cast<int>(FrameLens(type));
  // CODEC_NONE frames, and codecs that are neither video nor sink audio, are dropped without being
  // recorded.
  if (codec == CODEC_NONE) return;
  if (IsVideoCodec(codec)) {
    // The recorder gets the frame before decoding, so it is recorded even when the lens has no
    // window.
    CAvRecorder::OnFrame(type, timestamp, data, length, key);
    OnVideoFrame(lens, codec, data, length);
  } else if (IsSinkAudioCodec(codec)) {
    CAvRecorder::OnFrame(type, timestamp, data, length, key);
    OnAudioFrame(lens, codec, data, length);
  }
}

void CAvRender::OnVideoFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock_a(decoders_lock_);
  std::unique_ptr<CVideoDecDDraw>& decoder = decoders_[lens];
  const LensView& view = views_[lens];
  // A decoder is made only for a lens with a window; a lens without one keeps no decoder.
  if (!decoder && view.window != nullptr) {
    decoder = std::make_unique<CVideoDecDDraw>(view.window);
    if (!view.rect.Empty()) decoder->SetViewRect(view.window, &view.rect, view.anchor_flags);
    LogPrint(LOG_DETAIL, stdout, "CAvRender::OnFrame", "decoder of lens %d created (%d windows)\n",
             lens, decoder->RendererCount());
    // The settle wait runs with lock A held on the delivering thread, so SwapLenses, View and
    // HasDecoder wait through it.
    if (settle_ms_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms_));
  }
  // A failed decode is ignored: the next frame is tried as usual.
  if (decoder && data != nullptr && length > 0)
    decoder->DecodeAndShow(static_cast<int>(codec), data, length, kDisplayKeepAspect);

  // Only lens 0 drives snapshots, and only after its frame has been decoded, so the newest picture
  // is saved. Lock B is taken inside lock A, in the order the header sets.
  if (lens == 0) {
    std::lock_guard<std::mutex> lock_b(snapshot_lock_);
    if (!snapshot_path_.empty()) WritePendingSnapshot();
  }
}

void CAvRender::WritePendingSnapshot() {
  DecodedPicture pic{};
  // No decoder, no picture, or an invalid picture writes nothing, yet the path is still cleared
  // below.
  if (decoders_[0] && decoders_[0]->GetLastPicture(&pic) && pic.valid) {
    if (WriteSnapshotJpeg(pic, snapshot_path_.c_str()))
      LogPrint(LOG_MILESTONE, stdout, "CAvRender::OnFrame", "snapshot %s\n",
               snapshot_path_.c_str());
    else
      LogPrint(LOG_ERROR, stderr, "CAvRender::OnFrame", "snapshot %s failed\n",
               snapshot_path_.c_str());
  }
  // Written or not, the request is used up; it is not retried.
  snapshot_path_.clear();
}

void CAvRender::OnAudioFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length) {
  std::lock_guard<std::mutex> lock(sound_lock_);
  // Talkback (lens 1) is recorded only: it neither plays nor decides the
  // player's codec, which belongs to the camera's sound.
  if (lens != 0) return;
  // Created on the first camera sound frame as 8000 Hz, 16-bit mono with that frame's codec. Later
  // frames are decoded with that codec until OnStreamStop drops the player.
  if (!player_) {
    player_ = std::make_unique<CSoundPlayer>();
    player_->OpenOutput(8000, 16, 1);
    player_->SetAudioCodec(codec);
    // A SoundOff made before the first frame stays in force: the tile was
    // muted on purpose (talkback, the user), so a new player starts muted.
    LogPrint(LOG_DETAIL, stdout, "CAvRender::OnFrame", "sound player for codec %u on %s\n", codec,
             player_->Backend());
  }
  // While muted, the frame is dropped rather than queued, so unmuting resumes with live sound.
  if (!muted_.load()) player_->PlayAudio(data, length, kPlayLooping);
}

void CAvRender::OnStreamStop(uint32_t type) {
  const uint32_t codec = FrameCodec(type);
  if (IsVideoCodec(codec)) {
    const int lens = static_cast<int>(FrameLens(type));
    std::unique_ptr<CVideoDecDDraw> gone;
    {
      std::lock_guard<std::mutex> lock(decoders_lock_);
      // Moved out under lock A and destroyed when `gone` leaves scope, after the lock is released.
      gone = std::move(decoders_[lens]);
      if (gone) gone->DetachWindows();
    }
  } else if (IsAudioCodec(codec)) {
    std::unique_ptr<CSoundPlayer> gone;
    {
      std::lock_guard<std::mutex> lock(sound_lock_);
      gone = std::move(player_);
      // Stopping the sound stream also clears a mute, so the next stream's player plays.
      muted_ = false;
    }
  }
}

void CAvRender::SoundOff() {
  std::lock_guard<std::mutex> lock(sound_lock_);
  // The mute is set under sound_lock_, which OnAudioFrame also holds, so once this returns no
  // further frame is written to the output.
  muted_ = true;
  if (player_) player_->StopOutput();
}

// Needs no lock: the output was only stopped, and the next PlayAudio starts it again.
void CAvRender::SoundOn() { muted_ = false; }

bool CAvRender::IsSoundOff() { return muted_.load(); }

bool CAvRender::Snapshot(const char* path) {
  // A null or empty path is refused. A second request before the next lens-0 frame replaces the
  // first path.
  if (path == nullptr || *path == '\0') return false;
  std::lock_guard<std::mutex> lock(snapshot_lock_);
  snapshot_path_ = path;
  return true;
}

void CAvRender::SwapLenses() {
  std::lock_guard<std::mutex> lock(decoders_lock_);
  // Both decoders must exist; otherwise nothing changes, the views included.
  if (!decoders_[0] || !decoders_[1]) return;
  decoders_[0]->DetachWindows();
  decoders_[1]->DetachWindows();
  const LensView& v0 = views_[0];
  const LensView& v1 = views_[1];
  // Each decoder is attached to the other lens's window, and a failed attach skips SetViewRect.
  // views_ is swapped either way, so View and later view lookups follow the swap.
  if (v1.window && decoders_[0]->AttachWindow(v1.window))
    decoders_[0]->SetViewRect(v1.window, v1.rect.Empty() ? nullptr : &v1.rect, v1.anchor_flags);
  if (v0.window && decoders_[1]->AttachWindow(v0.window))
    decoders_[1]->SetViewRect(v0.window, v0.rect.Empty() ? nullptr : &v0.rect, v0.anchor_flags);
  std::swap(views_[0], views_[1]);
}

LensView CAvRender::View(int lens) const {
  std::lock_guard<std::mutex> lock(decoders_lock_);
  // Any lens other than 0 or 1 gives a default view with a null window.
  return lens == 0 || lens == 1 ? views_[lens] : LensView{};
}

bool CAvRender::HasDecoder(int lens) const {
  std::lock_guard<std::mutex> lock(decoders_lock_);
  return (lens == 0 || lens == 1) && decoders_[lens] != nullptr;
}

uint64_t CAvRender::SoundFramesPlayed() const {
  std::lock_guard<std::mutex> lock(sound_lock_);
  return player_ ? player_->FramesPlayed() : 0;
}

uint32_t CAvRender::SoundCodec() const {
  std::lock_guard<std::mutex> lock(sound_lock_);
  return player_ ? player_->AudioCodec() : 0;
}

bool CAvRender::HasSoundPlayer() const {
  std::lock_guard<std::mutex> lock(sound_lock_);
  return player_ != nullptr;
}

bool CAvRender::HasPendingSnapshot() const {
  std::lock_guard<std::mutex> lock(snapshot_lock_);
  return !snapshot_path_.empty();
}
