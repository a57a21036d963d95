/*
 * Measures what each tile receives. MeteredSink hands every video frame to the tile's shared
 * StreamMeter on the receiving thread, then renders it as usual. The meter keeps per-window totals
 * and a deque of recent arrivals under one mutex, and the UI thread reads them through Measure or
 * NewestMs. The picture size is read from the sequence parameter set of key frames, scanning NAL
 * units only until the first picture slice.
 */
#include "ui/core/tile_meter.h"

#include "base/clock.h"
#include "media/av_types.h"
#include "media/bitstream/annexb.h"
#include "media/bitstream/sps.h"

namespace {

constexpr int kH264NalSps = 7;
constexpr int kH265NalSps = 33;

}  // namespace

bool PictureSizeOfAccessUnit(uint32_t codec, const uint8_t* data, size_t size, int* width,
                             int* height) {
  if (!data || (codec != CODEC_H264 && codec != CODEC_H265)) return false;
  size_t at = 0, code = 0;
  // Each pass advances `at` past the start code and the NAL unit's length before the unit is
  // examined, so a `continue` never revisits it.
  while (FindStartCode(data, size, at, &at, &code)) {
    const uint8_t* nal = data + at + code;
    const size_t rest = size - at - code;
    const size_t len = NalUnitLength(nal, rest);
    at += code + len;
    // A unit this short has no complete header to read.
    if (len < 2) continue;
    // Parameter sets come before the pictures: the slice data (most of a
    // key frame) is never walked.
    const int type = codec == CODEC_H264 ? (nal[0] & 0x1F) : ((nal[0] >> 1) & 0x3F);
    // A picture slice (H.264 types 1 to 5, H.265 types below 32) means the parameter sets are
    // behind us, so the search gives up.
    if (codec == CODEC_H264 ? (type >= 1 && type <= 5) : type < 32) return false;
    if (codec == CODEC_H264 && type == kH264NalSps) {
      H264SpsInfo info;
      // A set that fails to parse is skipped; a later one in the same access unit may still give
      // the size.
      if (!ParseH264Sps(nal, len, &info)) continue;
      *width = static_cast<int>(info.width);
      *height = static_cast<int>(info.height);
      return true;
    }
    if (codec == CODEC_H265 && type == kH265NalSps) {
      H265SpsInfo info;
      if (!ParseH265Sps(nal, len, &info)) continue;
      *width = static_cast<int>(info.width);
      *height = static_cast<int>(info.height);
      return true;
    }
  }
  return false;
}

void StreamMeter::OnVideoFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length,
                               bool key, int64_t now_ms) {
  // Only window 0 (the tile) and window 1 (picture-in-picture) are tracked; other lens numbers are
  // dropped.
  if (lens < 0 || lens > 1) return;
  int w = 0, h = 0;
  // Parameter sets travel with key frames only; reading them costs nothing
  // next to decoding the frame.
  const bool sized = key && PictureSizeOfAccessUnit(codec, data, length, &w, &h);
  // The parameter sets were parsed before the lock is taken, so the UI thread never waits on
  // bitstream parsing.
  std::lock_guard<std::mutex> lock(mutex_);
  Lens& l = lenses_[lens];
  l.m.seen = true;
  l.m.newest_ms = now_ms;
  l.m.codec = codec;
  ++l.m.frames;
  // Frames without a readable size keep the last known size.
  if (sized) {
    l.m.width = w;
    l.m.height = h;
  }
  l.recent.push_back({now_ms, length});
  while (!l.recent.empty() && l.recent.front().ms <= now_ms - kRateWindowMs) l.recent.pop_front();
}

void StreamMeter::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Lens& l : lenses_) l = Lens{};
}

int64_t StreamMeter::NewestMs(int lens) const {
  if (lens < 0 || lens > 1) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return lenses_[lens].m.newest_ms;
}

LensMeasure StreamMeter::Measure(int lens, int64_t now_ms) const {
  if (lens < 0 || lens > 1) return {};
  std::lock_guard<std::mutex> lock(mutex_);
  const Lens& l = lenses_[lens];
  LensMeasure m = l.m;
  // The rates count the frames that arrived within the window before now: a
  // stream that stopped falls to zero instead of keeping its last rate.
  uint64_t frames = 0, bytes = 0;
  for (const Arrival& a : l.recent) {
    // The deque may be older than now_ms when frames stopped, so the window is applied again here.
    if (a.ms <= now_ms - kRateWindowMs) continue;
    ++frames;
    bytes += a.bytes;
  }
  // Example: 50 frames and 500000 bytes in 2000 ms give 25 fps and 500000 * 8 / 2000 = 2000
  // kbit/s, since bits per millisecond equal kbit/s.
  m.fps = frames * 1000.0 / kRateWindowMs;
  m.kbps = bytes * 8.0 / kRateWindowMs;
  return m;
}

MeteredSink::MeteredSink(const LensView* views, int count, AvEventTargetPtr notify_window,
                         std::shared_ptr<StreamMeter> meter)
    : CAvRender(views, count, std::move(notify_window), nullptr, 0), meter_(std::move(meter)) {}

MeteredSink::MeteredSink(const LensView* views, int count, AvEventTargetPtr notify_window,
                         AvEventTargetPtr event_window, uint32_t event_message,
                         std::shared_ptr<StreamMeter> meter)
    : CAvRender(views, count, std::move(notify_window), std::move(event_window), event_message),
      meter_(std::move(meter)) {}

MeteredSink::MeteredSink(WindowHandle video_window, AvEventTargetPtr notify_window,
                         std::shared_ptr<StreamMeter> meter)
    : CAvRender(video_window, std::move(notify_window)), meter_(std::move(meter)) {}

void MeteredSink::OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
                          int key) {
  const uint32_t codec = FrameCodec(type);
  // A null meter or a non-video frame skips the counting; every frame still reaches CAvRender.
  if (meter_ && IsVideoCodec(codec))
    meter_->OnVideoFrame(static_cast<int>(FrameLens(type)), codec, data, length, key != 0,
                         MonotonicMs());
  CAvRender::OnFrame(type, timestamp, data, length, key);
}
