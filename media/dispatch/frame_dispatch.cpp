/*
 * Routes each frame a receiving thread delivers to the stream's sink through its adapter. Video
 * frames are tagged with a lens and held back per lens until a frame with non-zero flags arrives.
 * In SD playback, lens-0 timestamps, measured from the segment's first frame, advance the reported
 * position. Control records start a new segment.
 */
#include "media/dispatch/frame_dispatch.h"

#include <ctime>

#include "base/log.h"

namespace {

// A recording never spans a jump in time: a segment that starts before the
// current position or more than this after it stops the recording.
constexpr int64_t kMaxForwardJumpSec = 15;

void OnControl(VideoDispatchContext* ctx, const FrameHeader& h) {
  uint16_t kind = ControlKind(h);
  if (kind != 0 && kind != 2) return;
  const int64_t t = h.timestamp;
  const int64_t position = ctx->segment_start + ctx->elapsed;
  // With position 1020, a segment at 1030 keeps the recording, while one at 1036 or 1019 stops it.
  if ((t < position || t > position + kMaxForwardJumpSec) && ctx->sink)
    ctx->adapter->StopRecord(ctx->sink);
  ctx->elapsed = 0;
  ctx->segment_start = t;
  if (ctx->sink) ctx->adapter->OnEvent(AV_EVENT_SEGMENT_START, static_cast<intptr_t>(t), ctx->sink);
  // Cleared so that each lens reports a first frame again and lens 0 resets first_timestamp.
  ctx->first_frame_seen[0] = ctx->first_frame_seen[1] = false;
}

void OnVideo(VideoDispatchContext* ctx, const FrameHeader& h, const uint8_t* payload,
             uint32_t codec) {
  ctx->last_video_codec = codec;
  const int lens = ctx->dual ? (h.lens & 1) : (ctx->lens.load() & 1);
  IAvRender* sink = ctx->sink;
  const AvSinkAdapter* a = ctx->adapter;

  if (lens == 0 && !ctx->first_frame_seen[0]) {
    ctx->first_frame_seen[0] = true;
    ctx->first_timestamp = h.timestamp;
    if (sink) a->OnEvent(AV_EVENT_FIRST_FRAME, ctx->session, sink);
  }
  if (ctx->dual && lens == 1 && !ctx->first_frame_seen[1]) {
    ctx->first_frame_seen[1] = true;
    if (sink) a->OnEvent(AV_EVENT_FIRST_FRAME_LENS1, ctx->session, sink);
  }
  if (!ctx->key_seen[lens]) {
    // Frames with flags 0 are dropped until the lens gets one with non-zero flags; a new segment
    // does not clear key_seen.
    if (h.flags == 0) return;
    ctx->key_seen[lens] = true;
  }
  if (ctx->dual && lens == 0) {
    // With first_timestamp 5000 and timestamp 8500, e is 3; if elapsed was 2, position
    // segment_start + 3 is reported.
    uint32_t e = (h.timestamp - ctx->first_timestamp) / 1000u;
    if (e != ctx->elapsed) {
      uint32_t position = static_cast<uint32_t>(ctx->segment_start + e);
      if (sink) a->OnEvent(AV_EVENT_PLAY_POSITION, static_cast<intptr_t>(position), sink);
      LogPrint(LOG_DETAIL, stdout, "VideoFrameCallback", "pevent_clock: adjust, t=%u\n", position);
      ctx->elapsed = e;
    }
  }
  if (!sink) return;
  a->OnFrame(MakeFrameType(codec, static_cast<uint32_t>(lens)), h.timestamp, payload, h.length,
             h.flags, sink);
  RecordingStart* rs = ctx->recording_start;
  // Written only while seconds is 0, so only the first recording frame after it was zeroed is
  // kept.
  if (rs && rs->seconds.load() == 0 && a->IsRecording(sink)) {
    rs->timestamp_ms = h.timestamp;
    rs->seconds = static_cast<int64_t>(time(nullptr));
  }
}

}  // namespace

void VideoFrameCallback(const FrameHeader* header, const uint8_t* payload, int error, void* user) {
  auto* ctx = static_cast<VideoDispatchContext*>(user);
  if (header == nullptr) {
    if (ctx->sink) ctx->adapter->OnEvent(error, ctx->session, ctx->sink);
    return;
  }
  // A header whose audio codec id is 0 is handled as a control record, not as media.
  if (AudioCodecId(*header) == 0) {
    OnControl(ctx, *header);
    return;
  }
  const uint32_t codec = MediaCodecFromWire(header->codec);
  if (codec == CODEC_NONE) return;
  if (IsVideoCodec(codec)) {
    OnVideo(ctx, *header, payload, codec);
  } else if (IsAudioCodec(codec)) {
    ctx->last_audio_codec = codec;
    if (ctx->sink)
      ctx->adapter->OnFrame(codec, header->timestamp, payload, header->length, header->flags,
                            ctx->sink);
  }
}

void AudioFrameCallback(const FrameHeader* header, const uint8_t* payload, int error, void* user) {
  auto* ctx = static_cast<AudioDispatchContext*>(user);
  if (header == nullptr) return;
  // Frames before the first one that maps to an audio codec are dropped; after that, the header's
  // codec is not read again.
  if (ctx->codec == 0) {
    uint32_t codec = MediaCodecFromWire(AudioCodecId(*header));
    if (!IsAudioCodec(codec)) return;
    ctx->codec = codec;
  }
  if (ctx->sink)
    ctx->adapter->OnFrame(ctx->codec, header->timestamp, payload, header->length, header->flags,
                          ctx->sink);
}
