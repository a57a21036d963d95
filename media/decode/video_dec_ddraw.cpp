/*
 * Ties one CVideoDecoder to at most kMaxVideoWindows renderers. DecodeAndShow decodes on the
 * delivering thread and, under renderers_lock_, hands the picture to every renderer. The window
 * calls add, clear or re-aim renderers under the same lock. The last picture is kept without
 * copying its planes, so it is dropped whenever the decoder makes a new instance.
 */
#include "media/decode/video_dec_ddraw.h"

#include "media/vout/video_render_base.h"

CVideoDecDDraw::CVideoDecDDraw(WindowHandle window, IVideoRenderFactory* factory)
    : factory_(factory) {
  if (window) AttachWindow(window);
}

CVideoDecDDraw::~CVideoDecDDraw() { DetachWindows(); }

int CVideoDecDDraw::AttachWindow(WindowHandle window) {
  IVideoRenderFactory* factory = factory_ ? factory_ : GetVideoRenderFactory();
  std::lock_guard<std::mutex> lock(renderers_lock_);
  if (!factory || !window || !factory->IsVideoWindow(window)) return 0;
  if (static_cast<int>(renderers_.size()) >= kMaxVideoWindows) return 0;
  for (const auto& r : renderers_)
    if (r->Window() == window) return 0;
  std::unique_ptr<CVideoRenderBase> renderer = factory->CreateRender(window);
  if (!renderer) return 0;
  renderers_.push_back(std::move(renderer));
  return 1;
}

void CVideoDecDDraw::DetachWindows() {
  std::lock_guard<std::mutex> lock(renderers_lock_);
  renderers_.clear();
}

void CVideoDecDDraw::SetViewRect(WindowHandle window, const VideoRect* rect,
                                 uint32_t anchor_flags) {
  std::lock_guard<std::mutex> lock(renderers_lock_);
  for (const auto& r : renderers_) {
    if (r->Window() == window) {
      r->SetView(rect, anchor_flags);
      return;
    }
  }
}

int CVideoDecDDraw::RendererCount() const {
  std::lock_guard<std::mutex> lock(renderers_lock_);
  return static_cast<int>(renderers_.size());
}

int CVideoDecDDraw::DecodeAndShow(int codec, const uint8_t* frame, size_t length,
                                  int display_mode) {
  display_mode_ = display_mode;
  decoder_.FixCodec(codec);

  // Comparing instance counts is the only sign here that the decoder re-created its instance
  // during this call.
  const int instances_before = decoder_.CreatedCount();
  DecodedPicture picture{};
  const int rc = decoder_.Decode(frame, length, &picture);
  // A new instance freed the planes the last picture pointed into.
  if (decoder_.CreatedCount() != instances_before) last_ = {};
  if (rc == 0) return 0;
  // Handled without a picture: the renderers are not called, and last_ keeps the previous picture.
  if (!picture.valid) return 1;
  last_ = picture;

  // Drawing under the lock stops a detach on the UI thread from destroying a renderer while it is
  // in use.
  std::lock_guard<std::mutex> lock(renderers_lock_);
  for (const auto& r : renderers_) r->Show(picture, display_mode_);
  return 1;
}

bool CVideoDecDDraw::GetLastPicture(DecodedPicture* out) const {
  if (!out || !last_.valid) return false;
  *out = last_;
  return true;
}
