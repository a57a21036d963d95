#include "codecs/video/av_video_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

namespace codecs {

std::unique_ptr<AvVideoDecoder> AvVideoDecoder::Create(Codec codec, int max_width, int max_height,
                                                       int slice_threads) {
  if (max_width <= 0 || max_height <= 0 || max_width > kMaxVideoSide ||
      max_height > kMaxVideoSide || static_cast<int64_t>(max_width) * max_height > kMaxVideoPixels)
    return nullptr;
  const AVCodec* av =
      avcodec_find_decoder(codec == Codec::kH264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_HEVC);
  if (!av) return nullptr;

  std::unique_ptr<AvVideoDecoder> d(new AvVideoDecoder);
  d->ctx_ = avcodec_alloc_context3(av);
  d->packet_ = av_packet_alloc();
  d->held_ = av_frame_alloc();
  d->scratch_ = av_frame_alloc();
  if (!d->ctx_ || !d->packet_ || !d->held_ || !d->scratch_) return nullptr;

  AVCodecContext* c = d->ctx_;
  // libavcodec checks the width rounded up to its stride alignment (up to 64).
  c->max_pixels = static_cast<int64_t>(max_width + 64) * max_height;
  // Frame threading delays every picture by one call per thread: slices only.
  c->thread_type = FF_THREAD_SLICE;
  c->thread_count = slice_threads > 1 ? slice_threads : 1;
  // A camera stream with a damaged frame is routine; keep libavcodec's
  // complaints below the default log level instead of on standard error.
  c->log_level_offset = AV_LOG_VERBOSE - AV_LOG_ERROR;
  if (avcodec_open2(c, av, nullptr) < 0) return nullptr;
  return d;
}

AvVideoDecoder::~AvVideoDecoder() {
  av_frame_free(&scratch_);
  av_frame_free(&held_);
  av_packet_free(&packet_);
  avcodec_free_context(&ctx_);
}

bool AvVideoDecoder::HasPicture() const { return held_ && held_->data[0] != nullptr; }

AvVideoDecoder::Result AvVideoDecoder::Receive() {
  int rc = avcodec_receive_frame(ctx_, scratch_);
  if (rc == AVERROR(EAGAIN)) return Result::kNeedInput;
  if (rc == AVERROR_EOF) {
    // Every picture is out: make the decoder take input again.
    avcodec_flush_buffers(ctx_);
    draining_ = false;
    return Result::kDrained;
  }
  if (rc < 0) return Result::kError;
  const auto fmt = static_cast<AVPixelFormat>(scratch_->format);
  if ((fmt != AV_PIX_FMT_YUV420P && fmt != AV_PIX_FMT_YUVJ420P) || !scratch_->data[1] ||
      !scratch_->data[2]) {
    av_frame_unref(scratch_);
    return Result::kUnsupported;
  }
  av_frame_unref(held_);
  av_frame_move_ref(held_, scratch_);
  return Result::kPicture;
}

AvVideoDecoder::Result AvVideoDecoder::Send(const uint8_t* data, size_t len) {
  if (!data || len == 0 || len > kMaxAccessUnitBytes) return Result::kError;
  if (draining_) {
    avcodec_flush_buffers(ctx_);
    draining_ = false;
  }
  // libavcodec reads a little past the end of a packet: copy into a padded one.
  av_packet_unref(packet_);
  if (av_new_packet(packet_, static_cast<int>(len)) < 0) return Result::kError;
  memcpy(packet_->data, data, len);

  bool took_waiting = false;
  int rc = avcodec_send_packet(ctx_, packet_);
  if (rc == AVERROR(EAGAIN)) {
    // A picture from before is still waiting: take it, then send again. The
    // caller sees the newest picture either way.
    if (Receive() != Result::kPicture) {
      av_packet_unref(packet_);
      return Result::kError;
    }
    took_waiting = true;
    rc = avcodec_send_packet(ctx_, packet_);
  }
  av_packet_unref(packet_);
  if (rc < 0) return Result::kError;
  Result r = Receive();
  return (r == Result::kNeedInput && took_waiting) ? Result::kPicture : r;
}

AvVideoDecoder::Result AvVideoDecoder::Next() { return Receive(); }

AvVideoDecoder::Result AvVideoDecoder::Flush() {
  if (!draining_) {
    if (avcodec_send_packet(ctx_, nullptr) < 0) return Result::kError;
    draining_ = true;
  }
  Result r = Receive();
  return r == Result::kNeedInput ? Result::kDrained : r;
}

}  // namespace codecs
