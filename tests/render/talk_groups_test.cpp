// Talkback target groups and the sound player's frame rules, without a sound
// server (the null backend).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "codecs/voice/audio_codec.h"
#include "media/av_types.h"
#include "media/sound/audio_target_groups.h"
#include "media/sound/sound_player.h"

namespace {

// A target of one "place" that encodes with the real audio codec object.
class TestTarget : public IAudioTarget {
 public:
  TestTarget(int place, uint32_t codec) : place_(place), codec_id_(codec) {
    codec_.SetEncoder(codec);
  }
  int SendAudio(const uint8_t* data, int length) override {
    sent.emplace_back(data, data + length);
    return length;
  }
  bool IsSameTarget(const IAudioTarget* other) const override {
    auto* o = dynamic_cast<const TestTarget*>(other);
    return o && o->place_ == place_;
  }
  int EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) override {
    ++encodes;
    return codec_.EncodePcm(pcm, static_cast<size_t>(byte_length), out, kTalkEncodedBytes);
  }
  uint32_t GetAudioCodec() const override { return codec_id_; }

  std::vector<std::vector<uint8_t>> sent;
  int encodes = 0;

 private:
  const int place_;
  const uint32_t codec_id_;
  CAudioCodec codec_;
};

TEST(AudioTargetGroupsTest, OneEncodingPerCodecGroupAndEveryTargetSends) {
  AudioTargetGroups groups;
  TestTarget a(1, CODEC_G711A), b(2, CODEC_G711A), c(3, CODEC_IMA_ADPCM), a_again(1, CODEC_G711A);
  EXPECT_TRUE(groups.AddTarget(&a));
  EXPECT_TRUE(groups.AddTarget(&b));
  EXPECT_TRUE(groups.AddTarget(&c));
  EXPECT_FALSE(groups.AddTarget(&a_again));  // the same session twice
  EXPECT_FALSE(groups.AddTarget(nullptr));
  EXPECT_EQ(groups.GroupCount(), 2u);

  std::vector<int16_t> piece(160, 1000);
  groups.Deliver(piece.data(), 320);
  EXPECT_EQ(a.encodes, 1);
  EXPECT_EQ(b.encodes, 0);  // the group's first target encodes for all
  ASSERT_EQ(a.sent.size(), 1u);
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].size(), 160u);  // 320 PCM bytes become 160 bytes of A-law
  EXPECT_EQ(a.sent[0], b.sent[0]);
  ASSERT_EQ(c.sent.size(), 1u);
  EXPECT_EQ(c.sent[0].size(), 80u);

  EXPECT_TRUE(groups.RemoveTarget(&a_again));  // removes a (same place)
  EXPECT_FALSE(groups.RemoveTarget(&a));
  EXPECT_TRUE(groups.RemoveTarget(&c));
  EXPECT_EQ(groups.GroupCount(), 1u);
  groups.Deliver(piece.data(), 320);
  EXPECT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(b.sent.size(), 2u);
  EXPECT_EQ(b.encodes, 1);  // now first of its group
}

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZORVIX_SOUND", "null", 1);
    ASSERT_TRUE(player_.OpenOutput(8000, 16, 1));
    EXPECT_STREQ(player_.Backend(), "null");
  }
  void TearDown() override { unsetenv("ZORVIX_SOUND"); }
  CSoundPlayer player_;
};

TEST_F(SoundPlayerTest, VoiceHeaderRuleAndTheDecodeBound) {
  player_.SetAudioCodec(CODEC_G711A);
  struct Case {
    size_t length;
    uint8_t byte2;
    uint64_t samples;
  };
  const Case cases[] = {
      {324, 160, 320},  // 4 + 2 x 160: a voice codec header, skipped
      {324, 100, 324},  // any other byte 2: all bytes are sound
      {484, 240, 480},  {484, 1, 484}, {320, 158, 320},  // other lengths never carry the header
      {20000, 0, 8192},                                  // more than the decode buffer: cut
  };
  uint64_t total = 0;
  for (const Case& c : cases) {
    std::vector<uint8_t> frame(c.length, 0xD5);
    frame[2] = c.byte2;
    EXPECT_TRUE(player_.PlayAudio(frame.data(), frame.size(), kPlayLooping));
    total += c.samples;
    EXPECT_EQ(player_.SamplesDecoded(), total)
        << "length " << c.length << " byte2 " << int(c.byte2);
  }
  EXPECT_FALSE(player_.PlayAudio(nullptr, 0, kPlayLooping));
  const uint8_t one = 0xD5;
  EXPECT_FALSE(player_.PlayAudio(&one, 0, 0));
}

TEST_F(SoundPlayerTest, OnlySixteenBitOutputOpens) {
  CSoundPlayer p;
  EXPECT_FALSE(p.OpenOutput(8000, 8, 1));
  EXPECT_FALSE(p.HasOutput());
  p.SetAudioCodec(CODEC_G711U);
  const uint8_t frame[160] = {};
  EXPECT_TRUE(p.PlayAudio(frame, sizeof(frame), kPlayLooping));  // decoded, dropped
  p.StopOutput();
}

}  // namespace
