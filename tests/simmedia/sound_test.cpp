// The simulated cameras' sound: the melody in every codec, decoded the way
// the viewer decodes it, and live sound on channel 1 of a real session.
#include <gtest/gtest.h>

#include <cmath>

#include "codecs/voice/audio_codec.h"
#include "device/device_commands.h"
#include "media/av_types.h"
#include "media/dispatch/frame_header.h"
#include "sim/media/sound_clip.h"
#include "tests/simmedia/sim_media_fixture.h"

namespace simmedia {
namespace {

struct SoundCase {
  sim::SoundCodec codec;
  uint8_t wire;
  size_t frame_bytes;  // 0: varies (AAC)
  uint32_t frame_ms;
};

const SoundCase kSoundCases[] = {
    {sim::SoundCodec::G711A, WIRE_CODEC_G711A, 320, 40},
    {sim::SoundCodec::G711U, WIRE_CODEC_G711U, 320, 40},
    {sim::SoundCodec::ImaAdpcm, WIRE_CODEC_ADPCM, 160, 40},
    {sim::SoundCodec::G726, WIRE_CODEC_VOICE_55, 80, 40},
    {sim::SoundCodec::Aac, WIRE_CODEC_AAC, 0, 128},
};

// Decodes frames as the viewer's sound player does: the wire codec mapped
// to a media codec, one audio codec object for the stream.
std::vector<int16_t> DecodeLikeTheViewer(uint8_t wire,
                                         const std::vector<std::vector<uint8_t>>& frames) {
  CAudioCodec decoder;
  decoder.SetDecoder(MediaCodecFromWire(wire));
  std::vector<int16_t> pcm;
  std::vector<int16_t> out(kSoundDecodeSamples);
  for (const auto& f : frames) {
    size_t skip = VoiceHeaderToSkip(f.data(), f.size());
    int n = decoder.DecodeToPcm(f.data() + skip, f.size() - skip, out.data(), out.size());
    EXPECT_GE(n, 0);  // FAAD2 gives no samples for its first frame
    if (n > 0) pcm.insert(pcm.end(), out.begin(), out.begin() + n / 2);
  }
  return pcm;
}

// Power of one frequency in pcm[from, to) (Goertzel).
double PowerAt(const std::vector<int16_t>& pcm, double hz, size_t from, size_t to) {
  const double w = 2 * M_PI * hz / 8000;
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to && i < pcm.size(); ++i) {
    double s = pcm[i] + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

double Rms(const std::vector<int16_t>& pcm, size_t from, size_t to) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to && i < pcm.size(); ++i, ++n) sum += double(pcm[i]) * pcm[i];
  return n ? std::sqrt(sum / n) : 0;
}

// The melody's first note is C5 (523 Hz) for 250 ms; a rest closes each
// 2-second bar. AAC comes out up to ~130 ms late (the encoder's priming).
void ExpectTheMelody(const std::vector<int16_t>& pcm, const char* what) {
  ASSERT_GE(pcm.size(), 16000u) << what;
  const size_t from = 1200, to = 1900;  // 150-237 ms: inside the first note either way
  const double c5 = PowerAt(pcm, 523.25, from, to);
  EXPECT_GT(c5, 10 * PowerAt(pcm, 659.25, from, to)) << what;
  EXPECT_GT(c5, 10 * PowerAt(pcm, 1046.5, from, to)) << what;
  EXPECT_GT(Rms(pcm, 0, 12000), 1000) << what;     // the tune is loud
  EXPECT_LT(Rms(pcm, 13800, 15800), 300) << what;  // the rest is quiet
}

TEST(SoundClip, EveryCodecCarriesTheMelodyInFramesOfItsSize) {
  for (const auto& k : kSoundCases) {
    std::string error;
    auto clip = sim::GetSoundClip(k.codec, 2, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(sim::SoundWireCodec(k.codec), k.wire);
    EXPECT_EQ(clip->frame_us(), int64_t{k.frame_ms} * 1000);
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& f : clip->frames) {
      if (k.frame_bytes) {
        EXPECT_EQ(f.data.size(), k.frame_bytes) << sim::SoundCodecName(k.codec);
      }
      EXPECT_FALSE(f.key);
      frames.push_back(f.data);
    }
    if (k.codec == sim::SoundCodec::Aac) {
      EXPECT_NE(frames[0][0], 0xFF);  // raw access units, no ADTS header
      EXPECT_GE(frames.size(), 16u);  // 2 s of 128 ms frames
    } else {
      EXPECT_EQ(frames.size(), 50u);  // 2 s of 40 ms frames
    }
    // Twice round the loop, as a stream plays it.
    std::vector<std::vector<uint8_t>> twice = frames;
    twice.insert(twice.end(), frames.begin(), frames.end());
    ExpectTheMelody(DecodeLikeTheViewer(k.wire, twice), sim::SoundCodecName(k.codec));
    EXPECT_EQ(sim::GetSoundClip(k.codec, 2, &error), clip);  // encoded once
  }
}

TEST(SoundClip, CodecNamesOfTheScenario) {
  sim::SoundCodec codec;
  for (const char* name : {"g711a", "g711u", "adpcm", "g726", "aac"}) {
    ASSERT_TRUE(sim::ParseSoundCodec(name, &codec)) << name;
    EXPECT_STREQ(sim::SoundCodecName(codec), name);
  }
  EXPECT_TRUE(sim::ParseSoundCodec("AAC", &codec));
  EXPECT_FALSE(sim::ParseSoundCodec("mp3", &codec));
  EXPECT_FALSE(sim::ParseSoundCodec("", &codec));
}

TEST(LiveSound, ChannelOneCarriesTheCameraCodecPacedInFrames) {
  for (const auto& k : kSoundCases) {
    const char* name = sim::SoundCodecName(k.codec);
    Connected c = StartAndConnect(SmallCamera(1, sim::ClipCodec::H264, k.codec));
    ASSERT_TRUE(c.session);
    ASSERT_GE(StartLiveAudioCmd(c.session.get()), 0);
    // One second of sound (AAC: 8 frames of 128 ms, others 25 of 40 ms).
    const size_t count = 1000 / k.frame_ms;
    std::vector<Frame> frames = ReadFrames(c.sid(), CH_LIVE_AUDIO, count + 1);
    ASSERT_EQ(frames.size(), count + 1) << name;
    EXPECT_TRUE(c.camera->state().audio);
    std::vector<std::vector<uint8_t>> payloads;
    for (size_t i = 0; i < frames.size(); ++i) {
      const FrameHeader& h = frames[i].header;
      EXPECT_EQ(AudioCodecId(h), k.wire) << name;  // the whole 16-bit field
      EXPECT_EQ(h.flags, 0) << name;
      if (k.frame_bytes) {
        EXPECT_EQ(h.length, k.frame_bytes) << name;
      }
      if (i > 0) {
        EXPECT_EQ(h.timestamp - frames[i - 1].header.timestamp, k.frame_ms) << name;
      }
      payloads.push_back(frames[i].payload);
    }
    // Paced, not sent at once: `count` frames take about a second to come.
    const auto span = frames.back().arrived - frames.front().arrived;
    EXPECT_GT(span, std::chrono::milliseconds(700)) << name;
    EXPECT_GT(Rms(DecodeLikeTheViewer(k.wire, payloads), 0, 8000), 1000) << name;

    ASSERT_GE(StopLiveAudioCmd(c.session.get()), 0);
    EXPECT_TRUE(Eventually([&] { return !c.camera->state().audio; }));
    Frame f;
    while (ReadFrame(c.sid(), CH_LIVE_AUDIO, &f, 300) == 0) {
    }
    EXPECT_EQ(ReadFrame(c.sid(), CH_LIVE_AUDIO, &f, 300), P2P_ERROR_TIME_OUT) << name;
  }
}

}  // namespace
}  // namespace simmedia
