// Encoding a clip with libavcodec.
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "codecs/video/av_handles.h"
#include "sim/media/clip.h"
#include "sim/media/test_picture.h"

namespace sim {
namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = "";
  av_strerror(code, text, sizeof text);
  return text;
}

// Moves every packet the encoder has ready into the clip.
int Drain(AVCodecContext* ctx, AVPacket* pkt, Clip* clip) {
  for (;;) {
    int r = avcodec_receive_packet(ctx, pkt);
    // EAGAIN means the encoder wants more input, and EOF comes after the flush has been drained;
    // both end this round with 0, while any other negative code is passed up to the caller.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return r;
    EncodedFrame f;
    f.data = WithLongStartCodes(pkt->data, static_cast<size_t>(pkt->size));
    f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    clip->frames.push_back(std::move(f));
    // The packet is released before the next receive so that the same AVPacket can be filled
    // again.
    av_packet_unref(pkt);
  }
}

}  // namespace

// Example: 00 00 01 65 becomes 00 00 00 01 65, and 00 00 00 01 67 is copied as it stands. The
// 3-byte test fails there because the third byte is 0, so the 4-byte branch takes it.
std::vector<uint8_t> WithLongStartCodes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  // The extra 16 bytes leave room for 16 short start codes to grow by one byte each before the
  // vector reallocates.
  out.reserve(size + 16);
  size_t i = 0;
  while (i < size) {
    if (i + 3 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
      out.insert(out.end(), {0, 0, 0, 1});
      i += 3;
    } else if (i + 4 <= size && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 &&
               data[i + 3] == 1) {
      out.insert(out.end(), {0, 0, 0, 1});
      i += 4;
    } else {
      out.push_back(data[i++]);
    }
  }
  return out;
}

std::shared_ptr<const Clip> EncodeClip(const ClipParams& params, std::string* error) {
  av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are noise here
  const bool hevc = params.codec == ClipCodec::H265;
  const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
  if (!codec) {
    *error = hevc ? "no libx265 encoder" : "no libx264 encoder";
    return nullptr;
  }
  AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->width = params.width;
  ctx->height = params.height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, params.fps};
  ctx->framerate = AVRational{params.fps, 1};
  ctx->gop_size = params.gop_frames;
  // With no B-frames, decode order equals display order, as clip.h promises.
  ctx->max_b_frames = 0;
  ctx->bit_rate = static_cast<int64_t>(params.bitrate_kbps) * 1000;
  ctx->thread_count = 1;
  av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
  av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  // Keyint equals gop_frames and scenecut is 0, so key frames come only at that fixed spacing.
  // repeat-headers puts the parameter sets in front of every key frame.
  const std::string keyint = std::to_string(params.gop_frames);
  if (hevc) {
    std::string options = "repeat-headers=1:log-level=error:info=0:scenecut=0:keyint=" + keyint +
                          ":min-keyint=" + keyint;
    av_opt_set(ctx->priv_data, "x265-params", options.c_str(), 0);
  } else {
    std::string options = "repeat-headers=1:scenecut=0:keyint=" + keyint;
    av_opt_set(ctx->priv_data, "x264-params", options.c_str(), 0);
  }
  if (int r = avcodec_open2(ctx.get(), codec, nullptr); r < 0) {
    *error = "cannot open encoder: " + AvError(r);
    return nullptr;
  }

  AvFramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = params.width;
  frame->height = params.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    *error = "out of memory";
    return nullptr;
  }
  AvPacketPtr pkt(av_packet_alloc());

  auto clip = std::make_shared<Clip>();
  clip->params = params;
  I420Picture pic;
  pic.width = params.width;
  pic.height = params.height;
  // Example: 15 fps for 6 seconds gives 90 pictures. The loop makes 91 passes, and the last pass
  // only flushes.
  const int count = params.fps * params.seconds;
  for (int i = 0; i <= count; ++i) {
    int r;
    if (i < count) {
      DrawTestPicture(params.title, params.lens, i, params.fps, &pic);
      av_frame_make_writable(frame.get());
      // Chroma planes are half size, rounded up (a width of 641 gives 321). They are copied row by
      // row because the frame's linesize may exceed the picture width.
      const int cw = (params.width + 1) / 2, ch = (params.height + 1) / 2;
      for (int row = 0; row < params.height; ++row)
        memcpy(frame->data[0] + row * frame->linesize[0],
               &pic.y[static_cast<size_t>(row) * params.width], params.width);
      for (int row = 0; row < ch; ++row) {
        memcpy(frame->data[1] + row * frame->linesize[1], &pic.u[static_cast<size_t>(row) * cw],
               cw);
        memcpy(frame->data[2] + row * frame->linesize[2], &pic.v[static_cast<size_t>(row) * cw],
               cw);
      }
      frame->pts = i;
      // Each pass of the loop starts with a key frame.
      frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      r = avcodec_send_frame(ctx.get(), frame.get());
    } else {
      r = avcodec_send_frame(ctx.get(), nullptr);  // flush
    }
    // Draining after every send keeps the encoder's output queue short. r holds the failing code
    // for the error text.
    if (r < 0 || (r = Drain(ctx.get(), pkt.get(), clip.get())) < 0) {
      *error = "encoding failed: " + AvError(r);
      return nullptr;
    }
  }
  // A loop of the clip, and the cache loader, both rely on the first frame being a key frame.
  if (clip->frames.empty() || !clip->frames.front().key) {
    *error = "the encoder gave no key frame first";
    return nullptr;
  }
  return clip;
}

}  // namespace sim
