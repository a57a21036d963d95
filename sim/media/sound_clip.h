// The simulated cameras' sound: a short melody at 8 kHz mono, encoded once
// per codec (in memory: encoding takes milliseconds) and looped by a
// FramePacer. Frames last 40 ms (320 samples); AAC frames hold 1024 samples
// (128 ms) and are raw access units (no ADTS header) of AAC LC, 8000 Hz,
// mono, the configuration the viewer's decoder assumes for raw frames and
// its MP4 writer announces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/media/clip.h"

namespace sim {

enum class SoundCodec { G711A, G711U, ImaAdpcm, G726, Aac };

inline constexpr int kSoundRate = 8000;
inline constexpr int kSoundFrameSamples = 320;  // 40 ms
inline constexpr int kAacFrameSamples = 1024;

struct SoundClip {
  SoundCodec codec = SoundCodec::G711A;
  int frame_samples = kSoundFrameSamples;
  std::vector<EncodedFrame> frames;  // in order, each frame_samples long
  int64_t frame_us() const { return int64_t{frame_samples} * 1000000 / kSoundRate; }
};

// The melody, `seconds` long (a tune of short notes and a rest, so a loop
// is heard as a loop). 16-bit samples at kSoundRate.
std::vector<int16_t> SynthesizeMelody(int seconds);

// The melody of `seconds` encoded in `codec`; cached in memory per
// (codec, seconds). nullptr with `error` set on failure.
std::shared_ptr<const SoundClip> GetSoundClip(SoundCodec codec, int seconds, std::string* error);

// Encodes `pcm` (cut to whole frames). nullptr with `error` set on failure.
std::shared_ptr<const SoundClip> EncodeSoundClip(SoundCodec codec, const std::vector<int16_t>& pcm,
                                                 std::string* error);

// The codec id a frame header carries for the codec: 138 A-law, 137 µ-law,
// 139 IMA ADPCM, 143 G.726 (16 kbit/s, the viewer's voice codec mode 4),
// 134 AAC.
uint8_t SoundWireCodec(SoundCodec codec);

// "g711a", "g711u", "adpcm", "g726", "aac" (and the same upper-case); false
// for any other text.
bool ParseSoundCodec(const std::string& text, SoundCodec* out);
const char* SoundCodecName(SoundCodec codec);

}  // namespace sim
