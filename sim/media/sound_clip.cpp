// The melody and its encodings.
#include "sim/media/sound_clip.h"

#include <cmath>
#include <map>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "codecs/video/av_handles.h"
#include "codecs/voice/audio_codec.h"
#include "media/av_types.h"
#include "media/dispatch/frame_header.h"

namespace sim {
namespace {

// A rising and falling arpeggio (Hz), one note every 250 ms, then a rest.
constexpr double kTune[] = {523.25, 659.25, 783.99, 1046.5, 783.99, 659.25};
// At 8000 Hz a note is 2000 samples, so the six notes take 12000 samples (1.5 s).
constexpr int kNoteMs = 250;
constexpr double kAmplitude = 9000.0;  // about -11 dBFS: clearly audible, never clipping
// SynthesizeMelody clamps to 1..60 seconds, so a melody is at most 480000 samples.
constexpr int kMaxSeconds = 60;

// CODEC_NONE is reached only for a value outside the enum.
uint32_t VoiceCodecOf(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::G711A:
      return CODEC_G711A;
    case SoundCodec::G711U:
      return CODEC_G711U;
    case SoundCodec::ImaAdpcm:
      return CODEC_IMA_ADPCM;
    case SoundCodec::G726:
      return CODEC_VOICE_MODE4;
    case SoundCodec::Aac:
      return CODEC_AAC;
  }
  return CODEC_NONE;
}

// G.711, IMA ADPCM and G.726 through the voice codec, 320 samples a frame.
bool EncodeVoice(SoundCodec codec, const std::vector<int16_t>& pcm, SoundClip* clip,
                 std::string* error) {
  // Each call gets a fresh coder, so no encoder state carries from one clip to the next.
  CAudioCodec coder;
  coder.SetEncoder(VoiceCodecOf(codec));
  uint8_t out[kHiVoiceMaxFrameBytes];
  // Only whole frames are encoded and a trailing part is dropped: 1000 samples give 3 frames and
  // lose 40. A melody of whole seconds (8000 × s samples) loses nothing.
  for (size_t at = 0; at + kSoundFrameSamples <= pcm.size(); at += kSoundFrameSamples) {
    // The length is in bytes: 320 16-bit samples are 640 bytes.
    int n = coder.EncodePcm(&pcm[at], kSoundFrameSamples * 2, out, sizeof out);
    // On failure the caller discards the whole clip, including the frames already pushed.
    if (n <= 0) {
      *error = std::string("cannot encode ") + SoundCodecName(codec);
      return false;
    }
    EncodedFrame f;
    f.data.assign(out, out + n);
    clip->frames.push_back(std::move(f));
  }
  return true;
}

// Pulls every packet the encoder has ready. EAGAIN (it wants more input) and EOF (it is fully
// flushed) are normal ends and return 0; other negative codes are passed up. Each packet becomes
// one frame, and unref resets pkt for the next receive.
int DrainAac(AVCodecContext* ctx, AVPacket* pkt, SoundClip* clip) {
  for (;;) {
    int r = avcodec_receive_packet(ctx, pkt);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return r;
    EncodedFrame f;
    f.data.assign(pkt->data, pkt->data + pkt->size);
    clip->frames.push_back(std::move(f));
    av_packet_unref(pkt);
  }
}

// AAC LC through libavcodec's own encoder: raw access units of 1024 samples.
bool EncodeAac(const std::vector<int16_t>& pcm, SoundClip* clip, std::string* error) {
  // This sets libav's log level for the whole process, not just this encoder.
  av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) {
    *error = "no aac encoder";
    return false;
  }
  AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->sample_rate = kSoundRate;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&ctx->ch_layout, 1);
  ctx->bit_rate = 24000;
  ctx->profile = FF_PROFILE_AAC_LOW;
  ctx->thread_count = 1;
  // The clip's frames are taken to be kAacFrameSamples long, so an encoder that picks another
  // frame size is refused.
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0 || ctx->frame_size != kAacFrameSamples) {
    *error = "cannot open the aac encoder";
    return false;
  }
  AvFramePtr frame(av_frame_alloc());
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->sample_rate = kSoundRate;
  frame->nb_samples = kAacFrameSamples;
  av_channel_layout_default(&frame->ch_layout, 1);
  if (av_frame_get_buffer(frame.get(), 0) < 0) {
    *error = "out of memory";
    return false;
  }
  AvPacketPtr pkt(av_packet_alloc());
  int64_t pts = 0;
  // The last part frame is filled with silence, so the tune is never cut.
  for (size_t at = 0; at < pcm.size(); at += kAacFrameSamples) {
    // The encoder may still reference the previous frame's buffer, so it is made writable before
    // it is overwritten.
    if (av_frame_make_writable(frame.get()) < 0) return false;
    float* dst = reinterpret_cast<float*>(frame->data[0]);
    for (size_t i = 0; i < kAacFrameSamples; ++i) {
      // Scales int16 into floats in [-1, 1) for the planar float format.
      dst[i] = at + i < pcm.size() ? pcm[at + i] / 32768.0f : 0.0f;
    }
    // pts counts samples, advancing 1024 per frame.
    frame->pts = pts;
    pts += kAacFrameSamples;
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 ||
        DrainAac(ctx.get(), pkt.get(), clip) < 0) {
      *error = "aac encoding failed";
      return false;
    }
  }
  // A null frame puts the encoder into flush mode, and the drain collects the packets it still
  // holds.
  if (avcodec_send_frame(ctx.get(), nullptr) < 0 || DrainAac(ctx.get(), pkt.get(), clip) < 0) {
    *error = "aac encoding failed";
    return false;
  }
  return true;
}

// GetSoundClip holds this for the whole encode, so concurrent first requests for one key encode
// once and the other callers wait.
std::mutex g_mutex;  // guards g_clips
std::map<std::pair<SoundCodec, int>, std::shared_ptr<const SoundClip>> g_clips;

}  // namespace

std::vector<int16_t> SynthesizeMelody(int seconds) {
  if (seconds < 1) seconds = 1;
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  // The buffer starts zeroed, so the rest and anything skipped stay silent.
  std::vector<int16_t> pcm(static_cast<size_t>(seconds) * kSoundRate, 0);
  const int note_samples = kSoundRate * kNoteMs / 1000;
  const int notes = static_cast<int>(sizeof kTune / sizeof kTune[0]);
  // The tune takes 1.5 s; the rest of each 2-second bar is silent.
  const int bar_samples = 2 * kSoundRate;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const int in_bar = static_cast<int>(i % bar_samples);
    // Notes 6 and 7 of each bar fall in the rest: i = 13000 gives in_bar 13000 and note 6, which
    // stays silent.
    const int note = in_bar / note_samples;
    if (note >= notes) continue;
    const int in_note = in_bar % note_samples;
    // A short attack and a decay, so notes are heard apart without clicks.
    const double attack = std::min(1.0, in_note / 80.0);
    // The decay falls from 1 to about 0.05 (e^-3) by the end of the note.
    const double decay = std::exp(-3.0 * in_note / note_samples);
    // t restarts with each note, so every note's sine starts at phase zero.
    const double t = static_cast<double>(in_note) / kSoundRate;
    pcm[i] =
        static_cast<int16_t>(kAmplitude * attack * decay * std::sin(2 * M_PI * kTune[note] * t));
  }
  return pcm;
}

std::shared_ptr<const SoundClip> EncodeSoundClip(SoundCodec codec, const std::vector<int16_t>& pcm,
                                                 std::string* error) {
  auto clip = std::make_shared<SoundClip>();
  clip->codec = codec;
  clip->frame_samples = codec == SoundCodec::Aac ? kAacFrameSamples : kSoundFrameSamples;
  bool ok = codec == SoundCodec::Aac ? EncodeAac(pcm, clip.get(), error)
                                     : EncodeVoice(codec, pcm, clip.get(), error);
  if (!ok) return nullptr;
  // An empty clip results, for example, from voice-codec input shorter than 320 samples.
  if (clip->frames.empty()) {
    *error = "the sound is shorter than one frame";
    return nullptr;
  }
  return clip;
}

std::shared_ptr<const SoundClip> GetSoundClip(SoundCodec codec, int seconds, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto key = std::make_pair(codec, seconds);
  // The key is the seconds as requested, before SynthesizeMelody clamps them, so 0 and 1 are
  // separate entries with the same audio. Failures are not stored, so a later call tries again.
  if (auto it = g_clips.find(key); it != g_clips.end()) return it->second;
  auto clip = EncodeSoundClip(codec, SynthesizeMelody(seconds), error);
  if (clip) g_clips[key] = clip;
  return clip;
}

uint8_t SoundWireCodec(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::G711A:
      return WIRE_CODEC_G711A;
    case SoundCodec::G711U:
      return WIRE_CODEC_G711U;
    case SoundCodec::ImaAdpcm:
      return WIRE_CODEC_ADPCM;
    case SoundCodec::G726:
      return WIRE_CODEC_VOICE_55;
    case SoundCodec::Aac:
      return WIRE_CODEC_AAC;
  }
  // This fallback is reached only for a value outside the enum.
  return WIRE_CODEC_G711A;
}

bool ParseSoundCodec(const std::string& text, SoundCodec* out) {
  static const struct {
    const char* name;
    SoundCodec codec;
  } kNames[] = {{"g711a", SoundCodec::G711A},
                {"g711u", SoundCodec::G711U},
                {"adpcm", SoundCodec::ImaAdpcm},
                {"g726", SoundCodec::G726},
                {"aac", SoundCodec::Aac}};
  std::string lower;
  // Lower-casing lets any mix of cases match, such as "G711a".
  for (char c : text) lower += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (const auto& n : kNames) {
    if (lower == n.name) {
      *out = n.codec;
      return true;
    }
  }
  return false;
}

const char* SoundCodecName(SoundCodec codec) {
  switch (codec) {
    case SoundCodec::G711A:
      return "g711a";
    case SoundCodec::G711U:
      return "g711u";
    case SoundCodec::ImaAdpcm:
      return "adpcm";
    case SoundCodec::G726:
      return "g726";
    case SoundCodec::Aac:
      return "aac";
  }
  // "?" is returned only for a value outside the enum.
  return "?";
}

}  // namespace sim
