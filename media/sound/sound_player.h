// CSoundPlayer: plays one camera sound stream. Each frame is decoded as it
// arrives and written straight to a platform PCM output; there is no queue of
// our own. The output keeps at most a bounded amount of sound ahead of the
// speaker (a fraction of a second, so the picture and the sound stay together)
// and plays silence when it runs dry, so an underrun never replays old sound.
//
// Threads: PlayAudio runs on the delivering thread; StopOutput comes from
// the UI thread. The output is thread-safe; the codec state is touched only
// by PlayAudio and SetAudioCodec (which the sink calls before the first
// PlayAudio, on the same thread).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/voice/audio_codec.h"
#include "platform/sound/pcm_io.h"

// PlayAudio flag: play the ring continuously (what the sink passes).
constexpr uint32_t kPlayLooping = 1;

class CSoundPlayer {
 public:
  CSoundPlayer();
  ~CSoundPlayer();
  CSoundPlayer(const CSoundPlayer&) = delete;
  CSoundPlayer& operator=(const CSoundPlayer&) = delete;

  // Opens the default output. Only 16-bit sound is played; true when an
  // output exists (the null backend counts: sound is then decoded and dropped).
  bool OpenOutput(int sample_rate, int bits_per_sample, int channels);

  // Prepares the decoder for `codec` (AAC: `config` is an AudioSpecificConfig).
  void SetAudioCodec(uint32_t codec, const uint8_t* config = nullptr, size_t config_size = 0);

  // Decodes one frame and queues its sound for playing now. A 324- or
  // 484-byte frame whose byte 2 gives its length carries a voice codec header,
  // which is skipped. A frame is cut after kSoundDecodeSamples samples.
  // False when nothing was decoded (empty frame, decode failure).
  bool PlayAudio(const uint8_t* frame, size_t length, uint32_t play_flags);

  // Stops the output and drops what is queued; the next PlayAudio starts again.
  void StopOutput();

  uint32_t AudioCodec() const { return codec_.codec(); }
  bool HasOutput() const { return output_ != nullptr; }
  const char* Backend() const { return output_ ? output_->Backend() : "none"; }

  // Counters for diagnostics and tests.
  uint64_t FramesPlayed() const { return frames_played_.load(); }
  uint64_t SamplesDecoded() const { return samples_decoded_.load(); }

 private:
  CAudioCodec codec_;
  std::unique_ptr<sound::IPcmOutput> output_;
  int channels_ = 1;
  int16_t pcm_[kSoundDecodeSamples];  // the decode buffer; delivering thread only
  std::atomic<uint64_t> frames_played_{0};
  std::atomic<uint64_t> samples_decoded_{0};
};
