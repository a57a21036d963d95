// The voice codecs: G.711 tables against two independent references, IMA
// ADPCM, the HI_VOICE frame calls at every mode, AAC through FAAD2, and the
// audio codec object's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}
// telephony.h first: the other spandsp headers need its macros.
// clang-format off
#include <spandsp/telephony.h>
#include <spandsp/bit_operations.h>
#include <spandsp/g711.h>
// clang-format on

#include "codecs/voice/audio_codec.h"
#include "codecs/voice/g711.h"
#include "codecs/voice/hi_voice.h"
#include "codecs/voice/ima_adpcm.h"
#include "media/av_types.h"
#include "tests/mediafiles/media_test_util.h"

namespace {

// G.711 from its definition: sign, 3-bit segment, 4-bit step; A-law has even
// bits inverted, µ-law all bits, and µ-law is biased by 33 (x4 at 16 bits).
int RefAlaw(uint8_t code) {
  // As an example, 0xAA gives c = 0xFF, segment 7 and step 15. The magnitude is (8 × 63) << 6 =
  // 32256, since * binds tighter than <<. The set sign bit makes the value positive. 0xD5 gives c
  // = 0x80, so the magnitude is 8.
  int c = code ^ 0x55;
  int seg = (c >> 4) & 7, step = c & 15;
  int mag = seg == 0 ? 8 * (2 * step + 1) : 8 * (2 * step + 33) << (seg - 1);
  return (c & 0x80) ? mag : -mag;
}

// As an example, 0x00 gives c = 0xFF, segment 7 and step 15. The magnitude is 4 × ((63 << 7) − 33)
// = 32124, and the set sign bit makes it −32124. 0xFF gives c = 0, so the result is 0.
int RefUlaw(uint8_t code) {
  int c = uint8_t(~code);
  int seg = (c >> 4) & 7, step = c & 15;
  int mag = 4 * (((2 * step + 33) << seg) - 33);
  return (c & 0x80) ? -mag : mag;
}

// The same codes through libavcodec's G.711 decoder and encoder.
std::vector<int16_t> FfmpegDecode(AVCodecID id, const std::vector<uint8_t>& codes) {
  // A mono 8 kHz decoder gets all the codes as one packet and returns the samples of the first
  // frame it yields. The result is empty if sending or receiving fails, which the caller's size
  // check catches.
  const AVCodec* codec = avcodec_find_decoder(id);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->sample_rate = 8000;
  av_channel_layout_default(&ctx->ch_layout, 1);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  av_new_packet(pkt, int(codes.size()));
  memcpy(pkt->data, codes.data(), codes.size());
  AVFrame* frame = av_frame_alloc();
  std::vector<int16_t> out;
  // libavcodec's PCM G.711 decoders output packed signed 16-bit samples, so data[0] can be read
  // directly as int16_t.
  if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
    const int16_t* s = reinterpret_cast<const int16_t*>(frame->data[0]);
    out.assign(s, s + frame->nb_samples);
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return out;
}

TEST(G711Test, KnownValues) {
  EXPECT_EQ(AlawExpand(0xD5), 8);
  EXPECT_EQ(AlawExpand(0x55), -8);
  EXPECT_EQ(UlawExpand(0xFF), 0);
  EXPECT_EQ(UlawExpand(0x00), -32124);
  EXPECT_EQ(AlawExpand(0xAA), 32256);
  EXPECT_EQ(UlawExpand(0x80), 32124);
}

TEST(G711Test, WholeTablesMatchIndependentReferences) {
  std::vector<uint8_t> codes(256);
  // Each of the 256 codes appears once, at its own index, so the decoded sample i belongs to code
  // i.
  for (int i = 0; i < 256; i++) codes[i] = uint8_t(i);
  std::vector<int16_t> ff_alaw = FfmpegDecode(AV_CODEC_ID_PCM_ALAW, codes);
  std::vector<int16_t> ff_ulaw = FfmpegDecode(AV_CODEC_ID_PCM_MULAW, codes);
  ASSERT_EQ(ff_alaw.size(), 256u);
  ASSERT_EQ(ff_ulaw.size(), 256u);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(AlawExpand(uint8_t(i)), RefAlaw(uint8_t(i))) << i;
    EXPECT_EQ(UlawExpand(uint8_t(i)), RefUlaw(uint8_t(i))) << i;
    EXPECT_EQ(AlawExpand(uint8_t(i)), ff_alaw[i]) << i;
    EXPECT_EQ(UlawExpand(uint8_t(i)), ff_ulaw[i]) << i;
  }
}

TEST(G711Test, CompressionMatchesAnIndependentEncoderForEverySample) {
  // spandsp's G.711 is bit-exact with the ITU reference; libavcodec's
  // encoder rounds to the nearest level instead, so it is not used here.
  int alaw_diff = 0, ulaw_diff = 0;
  // All 65536 inputs are tried. Mismatches are counted rather than asserted one by one, so a wrong
  // table gives one failure instead of thousands.
  for (int v = -32768; v <= 32767; v++) {
    alaw_diff += AlawCompress(int16_t(v)) != linear_to_alaw(v);
    ulaw_diff += UlawCompress(int16_t(v)) != linear_to_ulaw(v);
  }
  EXPECT_EQ(alaw_diff, 0);
  EXPECT_EQ(ulaw_diff, 0);
  for (int c = 0; c < 256; c++) {
    EXPECT_EQ(AlawExpand(uint8_t(c)), alaw_to_linear(uint8_t(c))) << c;
    EXPECT_EQ(UlawExpand(uint8_t(c)), ulaw_to_linear(uint8_t(c))) << c;
  }
  // Expanding a compressed code gives the code back.
  for (int c = 0; c < 256; c++) {
    EXPECT_EQ(AlawCompress(AlawExpand(uint8_t(c))), c);
    if (c != 0x7F) {  // 0x7F and 0xFF both expand to 0
      EXPECT_EQ(UlawCompress(UlawExpand(uint8_t(c))), c);
    }
  }
}

// Speech-like test audio: a 140 Hz voice with formant-like harmonics, a
// syllable envelope and pauses.
std::vector<int16_t> SpeechLike(int samples) {
  // The fundamental wobbles ±10% around 140 Hz at 1.3 Hz. The harmonic weights add to at most
  // 2.73, so the peak stays under 4000 × 2.73 ≈ 10920 and fits int16_t.
  std::vector<int16_t> pcm(samples);
  for (int i = 0; i < samples; i++) {
    double t = i / 8000.0;
    double f0 = 140 * (1 + 0.1 * std::sin(2 * M_PI * 1.3 * t));
    double phase = 2 * M_PI * f0 * t;
    double v = 0;
    const double harmonics[][2] = {{1, 1.0}, {2, 0.6}, {3, 0.5}, {5, 0.35}, {8, 0.2}, {15, 0.08}};
    for (auto& h : harmonics) v += h[1] * std::sin(h[0] * phase);
    // Clamping the 3 Hz sine at zero leaves silence for half of each 333 ms cycle.
    double envelope = std::max(0.0, std::sin(2 * M_PI * 3 * t));  // syllables and pauses
    pcm[i] = int16_t(std::lround(4000 * envelope * v));
  }
  return pcm;
}

// Only the overlapping length past `skip` counts. The error is floored at 1, so identical signals
// give a finite value of 10 × log10(signal energy).
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& out, size_t skip = 0) {
  double sig = 0, err = 0;
  for (size_t i = skip; i < ref.size() && i < out.size(); i++) {
    sig += double(ref[i]) * ref[i];
    double e = double(ref[i]) - out[i];
    err += e * e;
  }
  return 10 * std::log10(sig / std::max(err, 1.0));
}

TEST(ImaAdpcmTest, FirstStepsFollowTheFormula) {
  ImaAdpcmState s;
  int16_t out[2];
  const uint8_t byte = 0x79;  // nibbles 7 then 9
  ImaAdpcmDecode(&s, &byte, 1, out);
  // step 7: 7 x 7 / 4 + 7 / 8 = 12, index 0 + 8; then step 16: -(16 x 1 / 4 + 2) = -6.
  EXPECT_EQ(out[0], 12);
  // The second sample is the first one minus the difference: 12 − 6 = 6.
  EXPECT_EQ(out[1], 6);
  // Magnitude 7 raised the index from 0 to 8, then magnitude 1 lowers it by one, to 7.
  EXPECT_EQ(s.step_index, 7);
}

TEST(ImaAdpcmTest, RoundTripWithinItsExpectedError) {
  std::vector<int16_t> pcm = SpeechLike(16000);
  ImaAdpcmState enc, dec;
  // Two 4-bit codes fit in each byte, so 16000 samples need 8000 bytes.
  std::vector<uint8_t> coded(pcm.size() / 2);
  ASSERT_EQ(ImaAdpcmEncode(&enc, pcm.data(), pcm.size(), coded.data()), coded.size());
  std::vector<int16_t> out(pcm.size());
  ASSERT_EQ(ImaAdpcmDecode(&dec, coded.data(), coded.size(), out.data()), pcm.size());
  EXPECT_EQ(enc.predicted, dec.predicted);  // decoder follows the encoder exactly
  EXPECT_EQ(enc.step_index, dec.step_index);
  EXPECT_GT(SnrDb(pcm, out), 18.0);
  // Full-scale extremes stay in range.
  std::vector<int16_t> square(400);
  // A full-scale square wave switches every 20 samples, giving the largest jumps the encoder can
  // meet.
  for (size_t i = 0; i < square.size(); i++) square[i] = (i / 20) % 2 ? 32767 : -32768;
  ImaAdpcmState e2, d2;
  std::vector<uint8_t> c2(200);
  std::vector<int16_t> o2(400);
  ImaAdpcmEncode(&e2, square.data(), square.size(), c2.data());
  ImaAdpcmDecode(&d2, c2.data(), c2.size(), o2.data());
  // The IMA step table has 89 entries, so the index must stay within 0 to 88 even after the
  // extremes.
  EXPECT_GE(d2.step_index, 0);
  EXPECT_LE(d2.step_index, 88);
}

struct ModeCase {
  int mode;
  // For G.711 this is one byte per sample. For G.726 at 16, 24, 32 and 40 kbit/s it is 2, 3, 4 and
  // 5 bits per sample: 40, 60, 80 and 100 bytes. Mode DVI4 gives 80 bytes of 4-bit codes plus 4
  // more bytes.
  size_t payload_bytes;  // for 160 samples
  double min_snr_db;     // the quality the mode should give
};

class HiVoiceModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(HiVoiceModeTest, SpeechRoundTripsWithTheRatesQuality) {
  const ModeCase& c = GetParam();
  std::vector<int16_t> pcm = SpeechLike(8000 * 2);
  HiVoiceState enc, dec;
  ASSERT_EQ(HI_VOICE_EncReset(&enc, c.mode), 0);
  ASSERT_EQ(HI_VOICE_DecReset(&dec, c.mode), 0);
  EXPECT_EQ(enc.mode, c.mode);
  std::vector<int16_t> out;
  // Two seconds give 100 whole frames of 160 samples each.
  for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
    uint8_t frame[kHiVoiceMaxFrameBytes];
    ASSERT_EQ(HI_VOICE_EncodeFrame(&enc, &pcm[at], frame, 160), 0);
    ASSERT_EQ(frame[0], 0x00);
    ASSERT_EQ(frame[1], 0x01);
    // Byte 2 counts the payload in 16-bit words, so G.711's 160 bytes give 80.
    ASSERT_EQ(frame[2], c.payload_bytes / 2);
    ASSERT_EQ(frame[3], 0x00);
    int16_t samples[kHiVoiceMaxSamples];
    int16_t count = 0;
    ASSERT_EQ(HI_VOICE_DecodeFrame(&dec, frame, samples, &count), 0);
    ASSERT_EQ(count, 160);
    out.insert(out.end(), samples, samples + count);
  }
  double snr = SnrDb(pcm, out);
  EXPECT_GT(snr, c.min_snr_db) << "mode " << c.mode;
  // The measured SNR goes into the test report, which tracks the margin over each threshold.
  RecordProperty("snr_db_mode_" + std::to_string(c.mode), std::to_string(snr));
}

INSTANTIATE_TEST_SUITE_P(Modes, HiVoiceModeTest,
                         ::testing::Values(ModeCase{HI_VOICE_MODE_G711A, 160, 34},
                                           ModeCase{HI_VOICE_MODE_G711U, 160, 34},
                                           ModeCase{HI_VOICE_MODE_DVI4, 84, 22},
                                           ModeCase{HI_VOICE_MODE_G726_16K, 40, 15},
                                           ModeCase{HI_VOICE_MODE_G726_24K, 60, 22},
                                           ModeCase{HI_VOICE_MODE_G726_32K, 80, 29},
                                           ModeCase{HI_VOICE_MODE_G726_40K, 100, 34}));

TEST(HiVoiceTest, HigherRatesSoundBetter) {
  std::vector<int16_t> pcm = SpeechLike(8000);
  double last = -100;
  // The loop steps the mode numbers by one, so the four G.726 rates must be consecutive, from
  // lowest to highest.
  for (int mode = HI_VOICE_MODE_G726_16K; mode <= HI_VOICE_MODE_G726_40K; mode++) {
    HiVoiceState enc, dec;
    HI_VOICE_EncReset(&enc, mode);
    HI_VOICE_DecReset(&dec, mode);
    std::vector<int16_t> out;
    for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
      uint8_t frame[kHiVoiceMaxFrameBytes];
      int16_t samples[kHiVoiceMaxSamples], count = 0;
      HI_VOICE_EncodeFrame(&enc, &pcm[at], frame, 160);
      HI_VOICE_DecodeFrame(&dec, frame, samples, &count);
      out.insert(out.end(), samples, samples + count);
    }
    double snr = SnrDb(pcm, out);
    EXPECT_GT(snr, last + 4) << "mode " << mode;  // about 6 dB per added bit
    last = snr;
  }
}

TEST(HiVoiceTest, Misuse) {
  HiVoiceState s;
  int16_t pcm[160] = {};
  uint8_t frame[kHiVoiceMaxFrameBytes] = {0, 1, 10, 0};
  int16_t out[kHiVoiceMaxSamples], count = 0;
  // A state that was never reset must be refused by both the encoder and the decoder.
  EXPECT_EQ(HI_VOICE_EncodeFrame(&s, pcm, frame, 160), -1);  // no reset
  EXPECT_EQ(HI_VOICE_DecodeFrame(&s, frame, out, &count), -1);
  // Mode numbers 0 and 8 are rejected.
  EXPECT_EQ(HI_VOICE_EncReset(&s, 0), -1);
  EXPECT_EQ(HI_VOICE_EncReset(&s, 8), -1);
  ASSERT_EQ(HI_VOICE_EncReset(&s, HI_VOICE_MODE_G726_24K), 0);
  EXPECT_EQ(HI_VOICE_EncodeFrame(&s, pcm, frame, 3), -1);       // not whole words
  EXPECT_EQ(HI_VOICE_EncodeFrame(&s, pcm, frame, 1000), -1);    // beyond one frame
  EXPECT_EQ(HI_VOICE_DecodeFrame(&s, frame, out, &count), -1);  // an encoder
  ASSERT_EQ(HI_VOICE_DecReset(&s, HI_VOICE_MODE_G711A), 0);
  // The first header byte must be 0. The header length is fine, so only that byte is wrong.
  const uint8_t bad_header[8] = {1, 1, 2, 0, 0, 0, 0, 0};
  EXPECT_EQ(HI_VOICE_DecodeFrame(&s, bad_header, out, &count), -1);
  ASSERT_EQ(HI_VOICE_DecReset(&s, HI_VOICE_MODE_DVI4), 0);
  // Step index 89 is one past the last entry of the 89-entry step table.
  const uint8_t bad_index[8] = {0, 1, 2, 0, 0, 0, 89, 0};
  EXPECT_EQ(HI_VOICE_DecodeFrame(&s, bad_index, out, &count), -1);
  // The largest frame of the most expanding mode fits the output bound.
  ASSERT_EQ(HI_VOICE_DecReset(&s, HI_VOICE_MODE_G726_16K), 0);
  std::vector<uint8_t> big(kHiVoiceMaxFrameBytes, 0x5A);
  // 255 words is the most byte 2 can hold, and G.726 16 kbit/s gives the most samples per byte.
  // The decoded count must reach the bound exactly, never exceed it.
  big[0] = 0, big[1] = 1, big[2] = 255, big[3] = 0;
  ASSERT_EQ(HI_VOICE_DecodeFrame(&s, big.data(), out, &count), 0);
  EXPECT_EQ(size_t(count), kHiVoiceMaxSamples);
}

TEST(AudioCodecTest, VoiceHeaderRule) {
  struct {
    size_t length;
    uint8_t byte2;
    size_t played_samples;
  } cases[] = {{324, 160, 320}, {324, 100, 324}, {484, 240, 480}, {484, 160, 484}, {164, 80, 164}};
  for (auto& c : cases) {
    std::vector<uint8_t> frame(c.length, 0xD5);
    frame[0] = 0, frame[1] = 1, frame[2] = c.byte2, frame[3] = 0;
    size_t skip = VoiceHeaderToSkip(frame.data(), frame.size());
    CAudioCodec codec;
    codec.SetDecoder(CODEC_G711A);
    std::vector<int16_t> pcm(kSoundDecodeSamples);
    int bytes = codec.DecodeToPcm(frame.data() + skip, frame.size() - skip, pcm.data(), pcm.size());
    // Each A-law byte becomes one 16-bit sample, so the result in bytes is twice the samples
    // played.
    EXPECT_EQ(bytes, int(2 * c.played_samples)) << c.length << " " << int(c.byte2);
  }
}

TEST(AudioCodecTest, TalkPieceBecomes160BytesOfAlaw) {
  CAudioCodec codec;
  codec.SetEncoder(CODEC_G711A);
  std::vector<int16_t> pcm = SineTone(160, 440, 8000);
  uint8_t out[1024];
  // The length is in bytes: 320 bytes are 160 samples, which must give one A-law byte each.
  ASSERT_EQ(codec.EncodePcm(pcm.data(), 320, out, sizeof out), 160);
  for (int i = 0; i < 160; i++) EXPECT_EQ(out[i], AlawCompress(pcm[i]));
}

TEST(AudioCodecTest, EveryCodecRoundTripsThroughTheCodecObject) {
  std::vector<int16_t> pcm = SpeechLike(3200);
  for (uint32_t codec :
       {uint32_t(CODEC_G711A), uint32_t(CODEC_G711U), uint32_t(CODEC_IMA_ADPCM),
        uint32_t(CODEC_VOICE_MODE3), uint32_t(CODEC_VOICE_MODE4), uint32_t(CODEC_VOICE_MODE5),
        uint32_t(CODEC_VOICE_MODE6), uint32_t(CODEC_VOICE_MODE7)}) {
    CAudioCodec enc, dec;
    enc.SetEncoder(codec);
    dec.SetDecoder(codec);
    std::vector<uint8_t> coded;
    // 3200 samples are encoded as 20 pieces of 160 samples, 320 bytes each.
    for (size_t at = 0; at < pcm.size(); at += 160) {
      uint8_t out[1024];
      int n = enc.EncodePcm(&pcm[at], 320, out, sizeof out);
      ASSERT_GT(n, 0) << codec;
      coded.insert(coded.end(), out, out + n);
    }
    // The camera sends several pieces in one frame; the player cuts them at 320 bytes.
    const size_t frame_bytes = codec == CODEC_VOICE_MODE3 ? 84 : coded.size() / 4;
    std::vector<int16_t> out;
    for (size_t at = 0; at < coded.size(); at += frame_bytes) {
      std::vector<int16_t> pcm_out(kSoundDecodeSamples);
      int bytes = dec.DecodeToPcm(&coded[at], std::min(frame_bytes, coded.size() - at),
                                  pcm_out.data(), pcm_out.size());
      ASSERT_GT(bytes, 0) << codec;
      out.insert(out.end(), pcm_out.begin(), pcm_out.begin() + bytes / 2);
    }
    ASSERT_EQ(out.size(), pcm.size()) << codec;
    // VOICE_MODE4 is G.726 at 16 kbit/s, the lowest rate, so it gets a lower threshold.
    EXPECT_GT(SnrDb(pcm, out), codec == CODEC_VOICE_MODE4 ? 6.0 : 12.0) << codec;
  }
}

TEST(AudioCodecTest, OverlongFramesAreCutAndUnknownCodecsRefused) {
  CAudioCodec codec;
  codec.SetDecoder(CODEC_G711U);
  std::vector<uint8_t> huge(10000, 0xFF);
  std::vector<int16_t> pcm(kSoundDecodeSamples);
  // 10000 bytes of input would decode to more samples than the buffer holds, so the output is
  // capped at kSoundDecodeSamples.
  EXPECT_EQ(codec.DecodeToPcm(huge.data(), huge.size(), pcm.data(), pcm.size()),
            int(2 * kSoundDecodeSamples));
  codec.SetDecoder(CODEC_IMA_ADPCM);
  EXPECT_EQ(codec.DecodeToPcm(huge.data(), huge.size(), pcm.data(), pcm.size()),
            int(2 * kSoundDecodeSamples));
  codec.SetDecoder(CODEC_VOICE_MODE4);  // G.726 16 kbit/s: four samples per byte
  EXPECT_EQ(codec.DecodeToPcm(huge.data(), huge.size(), pcm.data(), pcm.size()),
            int(2 * kSoundDecodeSamples));
  codec.SetDecoder(CODEC_AUDIO_52);  // no decoder: refused, not a crash
  EXPECT_EQ(codec.DecodeToPcm(huge.data(), 100, pcm.data(), pcm.size()), -1);
  codec.SetDecoder(CODEC_G711A);
  // An empty frame is refused rather than decoded to nothing.
  EXPECT_EQ(codec.DecodeToPcm(huge.data(), 0, pcm.data(), pcm.size()), -1);
}

// The dominant frequency by counting rising zero crossings.
double ToneHz(const std::vector<int16_t>& pcm, size_t skip) {
  int crossings = 0;
  for (size_t i = skip + 1; i < pcm.size(); i++) crossings += pcm[i - 1] < 0 && pcm[i] >= 0;
  // Rising crossings per sample, times 8000, give the crossings per second, and each cycle has
  // one. A 500 Hz tone gives 500 crossings per 8000 samples.
  return crossings * 8000.0 / double(pcm.size() - skip);
}

std::vector<uint8_t> WithAdtsHeader(const std::vector<uint8_t>& raw) {
  size_t len = raw.size() + 7;
  // This builds a 7-byte ADTS header without CRC (0xF1 marks protection absent) and one channel.
  // The 13-bit frame length, header included, is split over bytes 3 to 5. For 200 raw bytes the
  // length is 207: byte 4 gets 207 >> 3 = 25 and byte 5 gets 7 in its top three bits.
  const uint8_t header[7] = {0xFF,
                             0xF1,
                             uint8_t((1 << 6) | (11 << 2) | 0),  // LC, 8000 Hz
                             uint8_t((1 << 6) | (len >> 11)),
                             uint8_t(len >> 3),
                             uint8_t(((len & 7) << 5) | 0x1F),
                             0xFC};
  std::vector<uint8_t> f(len);
  memcpy(f.data(), header, 7);
  memcpy(f.data() + 7, raw.data(), raw.size());
  return f;
}

TEST(AudioCodecTest, AacRawAndAdtsFramesDecodeToTheTone) {
  std::vector<EncodedFrame> aac = EncodeAac(20, 500);
  ASSERT_EQ(aac.size(), 20u);
  // The same frames are decoded once as bare raw blocks and once inside ADTS headers, each time
  // with a fresh decoder.
  for (bool adts : {false, true}) {
    CAudioCodec codec;
    codec.SetDecoder(CODEC_AAC);
    std::vector<int16_t> all;
    for (const EncodedFrame& f : aac) {
      std::vector<uint8_t> frame = adts ? WithAdtsHeader(f.data) : f.data;
      std::vector<int16_t> pcm(kSoundDecodeSamples);
      int bytes = codec.DecodeToPcm(frame.data(), frame.size(), pcm.data(), pcm.size());
      ASSERT_GE(bytes, 0) << (adts ? "adts" : "raw");
      all.insert(all.end(), pcm.begin(), pcm.begin() + bytes / 2);
    }
    // At least 18 of the 20 frames of 1024 samples must come out, which allows for frames the
    // decoder holds back.
    EXPECT_GE(all.size(), 18u * 1024) << (adts ? "adts" : "raw");
    // The first 4096 samples are skipped, which leaves the decoder's start-up output out of the
    // count.
    EXPECT_NEAR(ToneHz(all, 4096), 500, 10) << (adts ? "adts" : "raw");
  }
  // Garbage as a first frame: an error, not a crash.
  CAudioCodec codec;
  codec.SetDecoder(CODEC_AAC);
  std::vector<uint8_t> junk(300, 0xA5);
  std::vector<int16_t> pcm(kSoundDecodeSamples);
  EXPECT_EQ(codec.DecodeToPcm(junk.data(), junk.size(), pcm.data(), pcm.size()), -1);
  // Broken configuration bytes clear the codec.
  const uint8_t bad_config[2] = {0xF8, 0x00};
  codec.SetDecoder(CODEC_AAC, bad_config, sizeof bad_config);
  // Configuration bytes the decoder rejects leave no codec selected, so codec() reads 0.
  EXPECT_EQ(codec.codec(), 0u);
}

}  // namespace
