// CVideoDecDDraw: the decoder object of one video stream (one lens). It turns
// the stream's H.264 or H.265 frames into pictures and shows each picture in
// every window attached to it, through one renderer per window.
//
// Threads: DecodeAndShow and GetLastPicture run on the thread delivering the
// frames; AttachWindow, DetachWindows and SetViewRect may also come from the
// user interface thread (swapping lenses). renderers_lock_ is held while
// drawing, attaching, detaching and setting rectangles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/decode/decoded_picture.h"
#include "media/decode/video_decoder.h"
#include "media/vout/video_rect.h"
#include "media/vout/video_window.h"

class CVideoRenderBase;

// A stream is shown in at most this many windows (the tile, its
// picture-in-picture and the few views the user interface combines).
constexpr int kMaxVideoWindows = 5;

class CVideoDecDDraw {
 public:
  // `window` may be null. `factory` null: the process-wide renderer factory.
  explicit CVideoDecDDraw(WindowHandle window, IVideoRenderFactory* factory = nullptr);
  virtual ~CVideoDecDDraw();
  CVideoDecDDraw(const CVideoDecDDraw&) = delete;
  CVideoDecDDraw& operator=(const CVideoDecDDraw&) = delete;

  // 1 when a renderer for `window` was added; 0 when the window is not live,
  // already attached, or kMaxVideoWindows are attached.
  int AttachWindow(WindowHandle window);
  // Destroys every renderer.
  void DetachWindows();
  // Gives the renderer of `window` its view rectangle (null: whole client
  // area) and anchor flags; windows without a renderer are ignored.
  void SetViewRect(WindowHandle window, const VideoRect* rect, uint32_t anchor_flags);
  // Decodes one frame of `codec` and shows its picture in every window.
  // 1 handled (with or without a picture), 0 decode failure or refused codec.
  int DecodeAndShow(int codec, const uint8_t* frame, size_t length, int display_mode);
  // The last picture (its planes are not copied and stay valid only until the
  // next DecodeAndShow). False when there is none.
  bool GetLastPicture(DecodedPicture* out) const;

  int RendererCount() const;
  const CVideoDecoder& Decoder() const { return decoder_; }

 private:
  CVideoDecoder decoder_;
  IVideoRenderFactory* const factory_;
  mutable std::mutex renderers_lock_;
  std::vector<std::unique_ptr<CVideoRenderBase>> renderers_;  // guarded by renderers_lock_
  int display_mode_ = 0;                                      // delivering thread
  DecodedPicture last_{};                                     // delivering thread
};
