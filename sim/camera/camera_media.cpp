/*
 * Sends one viewer session's media from a simulated camera: up to two live video streams, live
 * sound, SD playback and a talkback reader. Each stream is a FramePacer or SdPlayer whose callback
 * sends every frame through WriteFrame. WriteFrame applies the scenario's faults, the queue limit
 * and the per-channel frame counts, which count_mutex_ guards. Talkback runs on its own thread
 * reading CH_TALK, and talk_mutex_ lets StartTalk and that thread agree on whether a reader is
 * running. Stop sets stopping_ first so that waiting writers and the reader return, then destroys
 * the streams and joins the thread.
 */
#include "sim/camera/camera_media.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/log.h"
#include "device/p2p_session.h"
#include "media/dispatch/frame_header.h"
#include "sim/camera/camera_answers.h"
#include "transport/p2p_api.h"

namespace {

// A live stream whose channel has this much queued and unsent drops frames
// (until the next key frame) instead of waiting: live video must not fall
// behind a viewer that reads slowly or has stopped reading. Playback waits
// for room instead, in short steps, so that a stop or jump is never held up.
constexpr uint32_t kQueueLimit = 256 * 1024;
constexpr auto kRoomPoll = std::chrono::milliseconds(5);
// Talkback frames are 20 ms of A-law (160 bytes); anything above this is a broken viewer.
constexpr uint32_t kMaxTalkFrame = 64 * 1024;
// Combined with kTalkQuietReads, this means about 300 ms of silence after the stop command ends
// the reader.
constexpr uint32_t kTalkReadMs = 100;
// After the stop command, talk frames still in flight are taken until the
// channel has been quiet this long.
constexpr int kTalkQuietReads = 3;

bool IsVideoCodec(uint8_t codec) { return codec == WIRE_CODEC_H264 || codec == WIRE_CODEC_H265; }

// A filler-data NAL unit appended to a key frame, so that it reaches `total`
// bytes and still decodes the same.
void PadKeyFrame(uint8_t codec, uint32_t total, std::vector<uint8_t>* frame) {
  // Padding needs room for the start code, a NAL header of up to 2 bytes and the stop byte. A
  // frame already within 8 bytes of the total is left as it is.
  if (frame->size() + 8 >= total) return;
  frame->insert(frame->end(), {0, 0, 0, 1});
  if (codec == WIRE_CODEC_H265) {
    frame->insert(frame->end(), {38 << 1, 1});  // FD_NUT
  } else {
    frame->push_back(12);  // filler data
  }
  // Resizing to total - 1 and then appending 0x80 makes the frame exactly `total` bytes. For
  // example, a 1000-byte H.264 frame padded to 4096 becomes 1005 bytes, is filled with 0xFF up to
  // 4095, and reaches 4096 with the stop byte.
  frame->resize(total - 1, 0xFF);
  frame->push_back(0x80);  // rbsp stop bit
}

}  // namespace

sim::ClipParams LiveClipParams(const SimCameraConfig& config, int lens, uint8_t profile) {
  const SimMediaConfig& m = config.media;
  sim::ClipParams params;
  params.title = config.name.empty() ? config.p2p_id : config.name;
  params.lens = lens;
  params.codec = m.video_codec;
  // Profile 5 selects the small size and a third of the bitrate; every other profile gets the full
  // stream.
  const bool reduced = profile == 5;
  params.width = reduced ? m.small_width : m.width;
  params.height = reduced ? m.small_height : m.height;
  params.fps = m.fps;
  params.seconds = m.clip_seconds;
  // A key frame every second: playback can start at any whole second.
  params.gop_frames = m.fps;
  params.bitrate_kbps = reduced ? m.bitrate_kbps / 3 : m.bitrate_kbps;
  return params;
}

SessionMedia::SessionMedia(SessionMediaContext context) : ctx_(std::move(context)) {}

SessionMedia::~SessionMedia() { Stop(); }

bool SessionMedia::WriteFrame(uint8_t channel, const uint8_t* data, size_t size, bool may_wait,
                              const std::atomic<bool>* cancel) {
  // Channels above 4 are refused, since frames_on_ and drop_video_ are indexed by the channel
  // number.
  if (size < kFrameHeaderSize || channel > 4) return false;
  // The faults are copied once per frame, so a change made by a test takes effect from the next
  // frame on.
  const SimCameraFaults f = ctx_.faults();
  FrameHeader h = ParseFrameHeader(data);
  const bool video = IsVideoCodec(h.codec);
  const bool key = video && h.flags != 0;
  {
    std::lock_guard<std::mutex> lock(count_mutex_);
    // Once the stalled channel has sent stall_after_frames frames, later frames report success but
    // are discarded. The pacer keeps running while the viewer sees the stream freeze.
    if (f.stall_channel == channel &&
        frames_on_[channel] >= static_cast<uint64_t>(f.stall_after_frames)) {
      return true;  // stalled: the frame goes nowhere, the session lives on
    }
  }

  for (;;) {
    uint32_t queued = 0;
    if (P2pCheckBuffer(ctx_.sid, channel, &queued, nullptr) < 0) return false;
    if (queued <= kQueueLimit) break;
    // A live stream drops this frame and still reports success. If the frame was video,
    // drop_video_ makes later frames on the channel be discarded until a key frame arrives.
    if (!may_wait) {
      std::lock_guard<std::mutex> lock(count_mutex_);
      drop_video_[channel] = video;
      return true;
    }
    // Playback polls for room every 5 ms. A stop or cancel returns true without sending, so the
    // player does not treat it as a send failure.
    if (stopping_ || (cancel && *cancel)) return true;
    std::this_thread::sleep_for(kRoomPoll);
  }
  {
    std::lock_guard<std::mutex> lock(count_mutex_);
    // Even when there is room, non-key video is discarded until a key frame clears the flag.
    if (drop_video_[channel]) {
      if (!key) return true;
      drop_video_[channel] = false;
    }
  }

  std::vector<uint8_t> padded;
  // Only key frames whose payload is smaller than oversize_key_bytes are padded. The header's
  // length is rewritten to the padded payload size and the header is put back in front.
  if (key && f.oversize_key_bytes > size - kFrameHeaderSize) {
    padded.assign(data + kFrameHeaderSize, data + size);
    PadKeyFrame(h.codec, f.oversize_key_bytes, &padded);
    h.length = static_cast<uint32_t>(padded.size());
    padded.insert(padded.begin(), kFrameHeaderSize, 0);
    WriteFrameHeader(h, padded.data());
    data = padded.data();
    size = padded.size();
  }

  // With ZORVIX_SIM_LOG_SENDS=1 every live video frame's send time goes to the
  // log: the viewer benchmark pairs them with the viewer's paint times.
  static const bool log_sends = [] {
    const char* env = getenv("ZORVIX_SIM_LOG_SENDS");
    return env && env[0] == '1';
  }();
  const int64_t sent_us = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  int r = P2pWrite(ctx_.sid, channel, reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (r < 0) return false;
  bool drop = false;
  uint64_t ordinal = 0;
  {
    std::lock_guard<std::mutex> lock(count_mutex_);
    // Only frames that were written count. The ordinal is 1-based and counted per channel.
    ordinal = ++frames_on_[channel];
    frames_total_++;
    // This counts frames across all channels of the session, not per channel.
    drop = f.drop_session_after_frames > 0 &&
           frames_total_ >= static_cast<uint64_t>(f.drop_session_after_frames);
  }
  if (log_sends && (channel == CH_LIVE_VIDEO_0 || channel == CH_LIVE_VIDEO_1))
    LogPrint(LOG_MILESTONE, stderr, "SessionMedia::WriteFrame",
             "session %d channel %u frame %llu sent at %lld us\n", ctx_.sid, channel,
             static_cast<unsigned long long>(ordinal), static_cast<long long>(sent_us));
  if (drop) {
    LogPrint(LOG_DETAIL, stderr, "SessionMedia::WriteFrame",
             "session %d: dropped after %d frames\n", ctx_.sid, f.drop_session_after_frames);
    // The session is dropped before false is returned, and the false return also ends the calling
    // pacer.
    if (ctx_.drop_session) ctx_.drop_session();
    return false;
  }
  return true;
}

void SessionMedia::StartLive(int index, int lens, uint8_t profile) {
  if (index < 0 || index > 1 || stopping_) return;
  // The old pacer is stopped first, so only one pacer ever writes on the channel.
  StopLive(index);
  const SimCameraConfig& config = *ctx_.config;
  if (lens < 0 || lens >= config.media.lenses) return;  // a one-lens camera has no stream 1
  const sim::ClipParams params = LiveClipParams(config, lens, profile);
  const std::string cache =
      config.media.cache_dir.empty() ? sim::DefaultClipCacheDir() : config.media.cache_dir;
  std::string error;
  auto clip = sim::GetClip(params, cache, &error);
  if (!clip) {
    LogPrint(LOG_ERROR, stderr, "SessionMedia::StartLive", "%s: no clip: %s\n",
             config.p2p_id.c_str(), error.c_str());
    return;
  }
  sim::FramePacer::Options options;
  options.wire_codec = params.codec == sim::ClipCodec::H265 ? WIRE_CODEC_H265 : WIRE_CODEC_H264;
  options.lens_byte = static_cast<uint8_t>(lens);
  // frames_before_key shortens the first GOP. With gop_frames 25 and frames_before_key 10, pacing
  // starts at frame 15, so 10 non-key frames precede the first key frame. The value is clamped to
  // gop_frames - 1.
  const int before_key = std::min(ctx_.faults().frames_before_key, params.gop_frames - 1);
  if (before_key > 0) options.first_frame = static_cast<size_t>(params.gop_frames - before_key);
  const uint8_t channel = static_cast<uint8_t>(CH_LIVE_VIDEO_0 + index);
  {
    std::lock_guard<std::mutex> lock(count_mutex_);
    drop_video_[channel] = false;
    // stall_per_stream restarts the count, so each new stream sends its full stall_after_frames
    // before stalling.
    if (ctx_.faults().stall_per_stream) frames_on_[channel] = 0;
  }
  live_[index] =
      std::make_unique<sim::FramePacer>(clip, options, [this, channel](const uint8_t* d, size_t n) {
        return WriteFrame(channel, d, n, false, nullptr);
      });
  live_[index]->Start();
}

void SessionMedia::StopLive(int index) {
  if (index < 0 || index > 1) return;
  live_[index].reset();
}

bool SessionMedia::LiveRunning(int index) const {
  return index >= 0 && index <= 1 && live_[index] != nullptr;
}

void SessionMedia::StartSound() {
  if (stopping_) return;
  StopSound();
  const SimMediaConfig& m = ctx_.config->media;
  std::string error;
  auto clip = m.sound_pcm ? sim::EncodeSoundClip(m.sound_codec, *m.sound_pcm, &error)
                          : sim::GetSoundClip(m.sound_codec, m.sound_seconds, &error);
  if (!clip) {
    LogPrint(LOG_ERROR, stderr, "SessionMedia::StartSound", "%s: no sound: %s\n",
             ctx_.config->p2p_id.c_str(), error.c_str());
    return;
  }
  sim::FramePacer::Options options;
  options.wire_codec = sim::SoundWireCodec(m.sound_codec);
  options.lens_byte = 0;  // sound takes bytes 0-1 as its codec id
  sound_ = std::make_unique<sim::FramePacer>(
      std::shared_ptr<const std::vector<sim::EncodedFrame>>(clip, &clip->frames), clip->frame_us(),
      options, [this, sent = uint64_t{0}](const uint8_t* d, size_t n) mutable {
        if (!WriteFrame(CH_LIVE_AUDIO, d, n, false, nullptr)) return false;
        if (ctx_.config->media.sound_frame_sent) ctx_.config->media.sound_frame_sent(sent);
        ++sent;
        return true;
      });
  sound_->Start();
}

void SessionMedia::StopSound() { sound_.reset(); }

void SessionMedia::SdPlayAt(int64_t t) {
  if (stopping_) return;
  // The player and its clips are built on the first PlayAt and reused for later jumps. SdStop
  // destroys the player, so the next PlayAt rebuilds it.
  if (!sd_) {
    const SimCameraConfig& config = *ctx_.config;
    const SimMediaConfig& m = config.media;
    const std::string cache = m.cache_dir.empty() ? sim::DefaultClipCacheDir() : m.cache_dir;
    sim::SdPlayer::Source source;
    for (int lens = 0; lens < std::max(1, m.lenses); ++lens) {
      const sim::ClipParams params = LiveClipParams(config, lens, 1);
      std::string error;
      auto clip = sim::GetClip(params, cache, &error);
      if (!clip) {
        LogPrint(LOG_ERROR, stderr, "SessionMedia::SdPlayAt", "%s: no clip: %s\n",
                 config.p2p_id.c_str(), error.c_str());
        return;
      }
      sim::SdTrack track;
      track.frames = std::shared_ptr<const std::vector<sim::EncodedFrame>>(clip, &clip->frames);
      // Each frame lasts 1000000 / fps microseconds, kept as a fraction; 25 fps gives 40000 µs.
      track.frame_num_us = 1000000;
      track.frame_den = params.fps;
      track.wire_codec = params.codec == sim::ClipCodec::H265 ? WIRE_CODEC_H265 : WIRE_CODEC_H264;
      source.video.push_back(track);
    }
    std::string error;
    // Sound is optional. If the sound clip fails, source.sound is left empty and playback has
    // video only.
    if (auto sound = sim::GetSoundClip(m.sound_codec, m.sound_seconds, &error)) {
      source.sound.frames =
          std::shared_ptr<const std::vector<sim::EncodedFrame>>(sound, &sound->frames);
      source.sound.frame_num_us = int64_t{sound->frame_samples} * 1000000;
      source.sound.frame_den = sim::kSoundRate;
      source.sound.wire_codec = sim::SoundWireCodec(m.sound_codec);
    }
    source.video_channel = CH_PLAYBACK_VIDEO;
    source.sound_channel = CH_PLAYBACK_AUDIO;
    const SdCardPlan plan = SdCardPlanOf(config);
    // Seeks use the same plan as the list answer, so playback lands on recordings the viewer was
    // shown.
    source.find = [plan](int64_t at, sim::SdSegment* out) {
      return FindSdRecording(plan, at, &out->start, &out->duration_sec);
    };
    sd_ = std::make_unique<sim::SdPlayer>(
        std::move(source),
        [this](uint8_t channel, const uint8_t* d, size_t n, const std::atomic<bool>& cancel) {
          return WriteFrame(channel, d, n, true, &cancel);
        });
    // A rate set before the player existed is applied here.
    sd_->SetRate(sd_rate_);
  }
  sd_->PlayAt(t);
}

void SessionMedia::SdSetRate(int rate) {
  // Rates outside 0 to 2 are ignored.
  if (rate < 0 || rate > 2) return;
  sd_rate_ = rate;
  if (sd_) sd_->SetRate(rate);
}

void SessionMedia::SdStop() { sd_.reset(); }

void SessionMedia::StartTalk() {
  if (stopping_) return;
  bool start_reader = false;
  {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    talk_on_ = true;
    // If a reader is still running, it keeps going and takes the new talk; no second thread is
    // started.
    if (!talk_reading_) {
      talk_reading_ = true;
      start_reader = true;
    }
  }
  if (ctx_.talkback) ctx_.talkback->BeginTalk();
  if (start_reader) {
    // A reader that has cleared talk_reading_ is exiting. Joining it first avoids assigning over a
    // joinable std::thread, which would call std::terminate.
    JoinTalk();  // a reader that has just decided to end
    talk_thread_ = std::thread(&SessionMedia::TalkLoop, this);
  }
}

void SessionMedia::StopTalk() {
  std::lock_guard<std::mutex> lock(talk_mutex_);
  // This only clears the flag. The reader keeps draining in-flight frames until kTalkQuietReads
  // empty reads at a frame boundary.
  talk_on_ = false;
}

void SessionMedia::JoinTalk() {
  if (talk_thread_.joinable()) talk_thread_.join();
}

void SessionMedia::TalkLoop() {
  // Reads exactly `len` bytes. 1: done; 0: quiet (nothing at all arrived and
  // the talk is over); -1: the session or the camera is ending.
  int quiet_reads = 0;
  auto read_exact = [&](uint8_t* buffer, uint32_t len, bool frame_start) {
    uint32_t got = 0;
    while (got < len) {
      if (stopping_) return -1;
      int n = static_cast<int>(len - got);
      int r = P2pRead(ctx_.sid, CH_TALK, reinterpret_cast<char*>(buffer + got), &n, kTalkReadMs);
      // A timeout just returns no bytes; any other error ends the reader.
      if (r < 0 && r != P2P_ERROR_TIME_OUT) return -1;
      if (n > 0) {
        got += static_cast<uint32_t>(n);
        quiet_reads = 0;
        continue;
      }
      // Quiet reads are counted only at a frame boundary, so a frame is never cut in half.
      // talk_reading_ is cleared under the same lock as the talk_on_ check, so StartTalk either
      // finds a live reader or starts a new one.
      if (frame_start && got == 0) {
        std::lock_guard<std::mutex> lock(talk_mutex_);
        if (!talk_on_ && ++quiet_reads >= kTalkQuietReads) {
          talk_reading_ = false;
          return 0;
        }
      }
    }
    return 1;
  };

  std::vector<uint8_t> payload;
  bool quiet = false;  // ended because the talk is over (talk_reading_ already cleared)
  for (;;) {
    uint8_t header[kFrameHeaderSize];
    int r = read_exact(header, kFrameHeaderSize, true);
    quiet = r == 0;
    if (r <= 0) break;
    const FrameHeader h = ParseFrameHeader(header);
    // An oversized length ends the reader before any buffer is allocated for it.
    if (h.length > kMaxTalkFrame) {
      LogPrint(LOG_ERROR, stderr, "SessionMedia::TalkLoop", "session %d: talk frame of %u bytes\n",
               ctx_.sid, h.length);
      break;
    }
    payload.resize(h.length);
    if (h.length > 0 && read_exact(payload.data(), h.length, false) <= 0) break;
    if (ctx_.talkback) ctx_.talkback->AddFrame(h, payload.data(), payload.size());
  }
  // On the quiet path talk_reading_ was already cleared under the lock; every other exit clears it
  // here.
  if (!quiet) {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    talk_reading_ = false;
  }
  const std::string& wav = ctx_.config->media.talkback_wav;
  // The WAV file is written only when frames were received and a path is configured.
  if (ctx_.talkback && !wav.empty() && ctx_.talkback->Summary().frames > 0) {
    if (!ctx_.talkback->WriteWav(wav)) {
      LogPrint(LOG_ERROR, stderr, "SessionMedia::TalkLoop", "cannot write %s\n", wav.c_str());
    }
  }
}

void SessionMedia::Stop() {
  // stopping_ is set first, so a WriteFrame waiting for room and the talk reader both return. Only
  // then can destroying the pacers and player, and the join, finish.
  stopping_ = true;
  for (auto& live : live_) live.reset();
  sound_.reset();
  sd_.reset();
  JoinTalk();
}
