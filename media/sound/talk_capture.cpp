/*
 * Opens a mono PCM capture at kTalkSampleRate that delivers kTalkPieceSamples per piece, and hands
 * each full piece to the target groups for encoding and sending.
 */
#include "media/sound/talk_capture.h"

#include "base/log.h"

std::unique_ptr<CTalkCapture> CTalkCapture::CreateCapture() {
  std::unique_ptr<CTalkCapture> c(new CTalkCapture);
  // The callback keeps a raw pointer to the object, which does not move when the unique_ptr is
  // returned.
  CTalkCapture* self = c.get();
  c->capture_ = sound::OpenPcmCapture(
      {kTalkSampleRate, 1}, kTalkPieceSamples,
      [self](const int16_t* samples, size_t count) { self->OnPiece(samples, count); });
  if (!c->capture_) {
    LogPrint(LOG_ERROR, stderr, "CTalkCapture::CreateCapture", "no sound capture available\n");
    // With no capture, the partly built object is destroyed and null is returned.
    return nullptr;
  }
  LogPrint(LOG_MILESTONE, stdout, "CTalkCapture::CreateCapture", "talkback capture on %s\n",
           c->capture_->Backend());
  return c;
}

CTalkCapture::~CTalkCapture() { DestroyCapture(); }

void CTalkCapture::DestroyCapture() { capture_.reset(); }

void CTalkCapture::OnPiece(const int16_t* samples, size_t count) {
  // A piece of any other length is dropped and not counted.
  if (count != static_cast<size_t>(kTalkPieceSamples)) return;
  ++pieces_;
  groups_.Deliver(samples, kTalkPieceBytes);
}
