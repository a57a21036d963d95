/*
 * Builds small H.264 or H.265 test streams by encoding synthetic 4:2:0 frames with libx264 or
 * libx265 through libavcodec, and decodes access units back with libavcodec into per-plane
 * checksums. EncodeTestStream caches each stream under its full spec, so Encode runs once per
 * spec. Encode paints each frame with FillPattern and gathers every ready packet through Collect.
 * ReferenceDecode reduces each decoded picture with SumPlanes, and NalOffsets finds the NAL
 * headers that follow three-byte start codes.
 */
#include "tests/video/stream_maker.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "codecs/video/av_handles.h"

namespace {

using CodecCtx = AvCodecContextPtr;
using Frame = AvFramePtr;
using Packet = AvPacketPtr;

// The pattern shifts with the frame index, so consecutive frames differ. The chroma loops cover
// half the size rounded up, e.g. 3 columns for width 5.
void FillPattern(AVFrame* f, int index) {
  for (int y = 0; y < f->height; ++y)
    for (int x = 0; x < f->width; ++x)
      f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(x * 3 + y * 2 + index * 7);
  for (int y = 0; y < (f->height + 1) / 2; ++y)
    for (int x = 0; x < (f->width + 1) / 2; ++x) {
      f->data[1][y * f->linesize[1] + x] = static_cast<uint8_t>(128 + x - y + index);
      f->data[2][y * f->linesize[2] + x] = static_cast<uint8_t>(96 + y * 2 - index * 3);
    }
}

// Copies every packet the encoder has ready into a new access unit. A non-zero return ends the
// loop, and the unref lets pkt be reused.
void Collect(AVCodecContext* c, AVPacket* pkt, std::vector<AccessUnit>* out) {
  while (avcodec_receive_packet(c, pkt) == 0) {
    out->emplace_back(pkt->data, pkt->data + pkt->size);
    av_packet_unref(pkt);
  }
}

}  // namespace

namespace {

std::vector<AccessUnit> Encode(const StreamSpec& s) {
  std::vector<AccessUnit> units;
  av_log_set_level(AV_LOG_QUIET);  // the encoders' statistics are noise in test output
  const AVCodec* codec = avcodec_find_encoder_by_name(s.hevc ? "libx265" : "libx264");
  if (!codec) return units;
  CodecCtx c(avcodec_alloc_context3(codec));
  c->width = s.width;
  c->height = s.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = {1, 25};
  c->framerate = {25, 1};
  c->gop_size = s.gop;
  // No B-frames and a single thread give one packet per frame in input order, so unit i is frame
  // i.
  c->max_b_frames = 0;
  c->thread_count = 1;
  av_opt_set(c->priv_data, "preset", s.preset.c_str(), 0);
  av_opt_set(c->priv_data, "tune", "zerolatency", 0);
  std::string params;
  // Equal keyint and min-keyint, with scene cuts off, put key frames exactly every gop frames: gop
  // 3 over 6 frames gives I P P I P P.
  if (s.hevc)
    params =
        "log-level=none:info=0:min-cu-size=8:bframes=0:scenecut=0:frame-threads=1:pools=none:"
        "keyint=" +
        std::to_string(s.gop) + ":min-keyint=" + std::to_string(s.gop);
  else
    params = "scenecut=0:bframes=0:threads=1:keyint=" + std::to_string(s.gop) +
             ":min-keyint=" + std::to_string(s.gop);
  if (!s.extra_params.empty()) params += ":" + s.extra_params;
  av_opt_set(c->priv_data, s.hevc ? "x265-params" : "x264-params", params.c_str(), 0);
  // A failure from here on returns an empty vector and discards any packets already collected.
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return {};

  Frame frame(av_frame_alloc());
  Packet pkt(av_packet_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = s.width;
  frame->height = s.height;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
  for (int i = 0; i < s.frames; ++i) {
    // The encoder may still reference the previous frame's buffer, so the buffer is made private
    // before it is repainted.
    if (av_frame_make_writable(frame.get()) < 0) return {};
    FillPattern(frame.get(), i);
    frame->pts = i;
    if (avcodec_send_frame(c.get(), frame.get()) < 0) return {};
    Collect(c.get(), pkt.get(), &units);
  }
  // A null frame puts the encoder into drain mode, so the last Collect gets the packets it still
  // holds.
  avcodec_send_frame(c.get(), nullptr);
  Collect(c.get(), pkt.get(), &units);
  return units;
}

}  // namespace

std::vector<AccessUnit> EncodeTestStream(const StreamSpec& s) {
  // The same stream is asked for by several tests: make each one once.
  static std::mutex lock;
  static std::map<std::string, std::vector<AccessUnit>> made;
  const std::string key = std::to_string(s.hevc) + "/" + std::to_string(s.width) + "x" +
                          std::to_string(s.height) + "/" + std::to_string(s.frames) + "/" +
                          std::to_string(s.gop) + "/" + s.preset + "/" + s.extra_params;
  // The lock also covers Encode, so a second caller with the same key waits for the first result.
  // An empty result from a failed encode is cached too.
  std::lock_guard<std::mutex> guard(lock);
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, Encode(s)).first;
  return it->second;
}

PlaneSums SumPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int luma_stride,
                    int chroma_stride, int width, int height) {
  PlaneSums s;
  s.width = width;
  s.height = height;
  // This is 64-bit FNV-1a over the visible samples only. Stride padding is never read, so equal
  // pixels give equal sums whatever the strides.
  auto mix = [](uint64_t h, uint8_t b) { return (h ^ b) * 1099511628211ull; };
  s.y = s.u = s.v = 14695981039346656037ull;
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < width; ++x) s.y = mix(s.y, y[r * luma_stride + x]);
  for (int r = 0; r < (height + 1) / 2; ++r)
    for (int x = 0; x < (width + 1) / 2; ++x) {
      s.u = mix(s.u, u[r * chroma_stride + x]);
      s.v = mix(s.v, v[r * chroma_stride + x]);
    }
  return s;
}

std::vector<PlaneSums> ReferenceDecode(const std::vector<AccessUnit>& units, bool hevc) {
  std::vector<PlaneSums> sums;
  const AVCodec* codec = avcodec_find_decoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  CodecCtx c(avcodec_alloc_context3(codec));
  c->thread_count = 1;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return sums;
  Frame f(av_frame_alloc());
  Packet pkt(av_packet_alloc());
  auto drain = [&] {
    while (avcodec_receive_frame(c.get(), f.get()) == 0) {
      sums.push_back(SumPlanes(f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1],
                               f->width, f->height));
      av_frame_unref(f.get());
    }
  };
  for (const AccessUnit& u : units) {
    // Each access unit goes in as one packet; av_new_packet adds the zero padding libavcodec
    // requires after the payload.
    av_new_packet(pkt.get(), static_cast<int>(u.size()));
    std::copy(u.begin(), u.end(), pkt->data);
    avcodec_send_packet(c.get(), pkt.get());
    av_packet_unref(pkt.get());
    // Draining after each packet appends the sums in output order, one per picture.
    drain();
  }
  avcodec_send_packet(c.get(), nullptr);
  drain();
  return sums;
}

std::vector<size_t> NalOffsets(const AccessUnit& u) {
  std::vector<size_t> offsets;
  // Stopping three bytes before the end keeps every offset on an existing header byte. A four-byte
  // start code is matched by its last three bytes.
  for (size_t i = 0; i + 3 < u.size(); ++i)
    if (u[i] == 0 && u[i + 1] == 0 && u[i + 2] == 1) {
      offsets.push_back(i + 3);
      i += 2;
    }
  return offsets;
}
