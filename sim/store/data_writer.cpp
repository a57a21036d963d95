/*
 * Builds cloud-recording ".data" files frame by frame. MakeDataFile walks a 40 ms grid across the
 * requested window, picks the clip frame for each step, and hands every sync, video and sound
 * payload to AppendDataFrame. AppendDataFrame encrypts the payload with EncryptPayload and
 * prefixes the 16-byte header. The G.711 encoders turn the synthetic tone into sound payloads. No
 * state is kept between calls, so the output depends only on the spec and the clips.
 */
#include "sim/store/data_writer.h"

#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/des.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace simstore {

namespace {

constexpr int kFrameMs = 40;  // 25 video frames a second; 40 ms sound frames
constexpr int kSampleRate = 8000;
// 8000 * 40 / 1000 = 320 samples per frame, and as many bytes once G.711-encoded.
constexpr int kSamplesPerFrame = kSampleRate * kFrameMs / 1000;
constexpr double kToneHz = 440.0;

void PutBe32(std::string* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(static_cast<char>((v >> s) & 0xFF));
}

}  // namespace

uint8_t AlawFromPcm(int16_t sample) {
  // Dropping three bits brings the sample into A-law's 13-bit magnitude range.
  int pcm = sample >> 3;  // 13-bit magnitude domain
  int mask = 0xD5;
  // Negative samples take the other mask and map -1 to 0 and -2 to 1, so the mask alone carries
  // the sign.
  if (pcm < 0) {
    mask = 0x55;
    pcm = -pcm - 1;
  }
  static const int kSegEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
  int seg = 0;
  while (seg < 8 && pcm > kSegEnd[seg]) ++seg;
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  // The segment goes in bits 4-6 with four mantissa bits below it; for example, 0 encodes to 0xD5
  // and -8 to 0x55.
  int aval = seg << 4;
  aval |= seg < 2 ? (pcm >> 1) & 0x0F : (pcm >> seg) & 0x0F;
  return static_cast<uint8_t>(aval ^ mask);
}

uint8_t UlawFromPcm(int16_t sample) {
  constexpr int kBias = 0x84;
  int pcm = sample;
  int mask = 0xFF;
  if (pcm < 0) {
    pcm = -pcm;
    mask = 0x7F;
  }
  // Clamping to 32635 before adding the 0x84 bias keeps the sum within 15 bits. For example, 0
  // becomes 132, which gives segment 0 and mantissa 0 and encodes to 0xFF.
  pcm = std::min(pcm, 32635) + kBias;
  int seg = 0;
  for (int v = pcm >> 7; v > 1 && seg < 7; v >>= 1) ++seg;
  int uval = (seg << 4) | ((pcm >> (seg + 3)) & 0x0F);
  return static_cast<uint8_t>(uval ^ mask);
}

std::string EncryptPayload(const std::string& des_key, const uint8_t* plain, size_t length) {
  // A multiple of 8 still gets a whole pad block: 16 bytes become 24, and 13 bytes become 16 with
  // three pad bytes of value 3.
  const size_t pad = 8 - length % 8;  // 1 to 8 bytes, each holding the count
  std::vector<uint8_t> padded(length + pad, static_cast<uint8_t>(pad));
  if (length) memcpy(padded.data(), plain, length);
  DES_cblock key = {0};
  // Keys shorter than 8 bytes are zero-padded and longer ones are cut to 8.
  memcpy(key, des_key.data(), std::min<size_t>(des_key.size(), 8));
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  DES_cblock iv;
  // The IV is copied because the CBC call advances it in place, and the shared constant must stay
  // the same for the next payload.
  memcpy(iv, kRecordingIv, sizeof iv);
  std::string out(padded.size(), '\0');
  DES_ncbc_encrypt(padded.data(), reinterpret_cast<uint8_t*>(out.data()),
                   static_cast<long>(padded.size()), &schedule, &iv, DES_ENCRYPT);
  return out;
}

void AppendDataFrame(std::string* out, const std::string& des_key, uint8_t lens, uint8_t media,
                     uint16_t key, uint32_t timestamp, const uint8_t* data, size_t length) {
  std::string payload = EncryptPayload(des_key, data, length);
  out->push_back(static_cast<char>(lens));
  out->push_back(static_cast<char>(media));
  out->push_back(static_cast<char>(key >> 8));
  out->push_back(static_cast<char>(key & 0xFF));
  // The header records the encrypted, padded length, not the plain length.
  PutBe32(out, static_cast<uint32_t>(payload.size()));
  PutBe32(out, timestamp);
  // Four reserved zero bytes bring the header to 16 bytes.
  PutBe32(out, 0);
  *out += payload;
}

std::string MakeDataFile(const DataFileSpec& params, const sim::Clip& lens0,
                         const sim::Clip* lens1) {
  std::string out;
  if (lens0.frames.empty()) return out;
  const int64_t clip_frames = static_cast<int64_t>(lens0.frames.size());
  // The first frame time on the recording's 40 ms grid at or after from_ms.
  int64_t offset = params.from_ms - params.record_start_ms;
  int64_t first =
      params.record_start_ms + (offset <= 0 ? 0 : (offset + kFrameMs - 1) / kFrameMs * kFrameMs);
  std::vector<uint8_t> sound(kSamplesPerFrame);
  for (int64_t t = first; t < params.to_ms; t += kFrameMs) {
    const uint32_t ts = static_cast<uint32_t>(t);
    // Clip frames repeat: with a 250-frame clip, t = record_start + 10 s gives index 250 % 250 =
    // 0.
    const int64_t index = ((t - params.record_start_ms) / kFrameMs) % clip_frames;
    const sim::EncodedFrame& f0 = lens0.frames[static_cast<size_t>(index)];
    if (f0.key) {
      uint8_t sync[4];
      uint32_t second = static_cast<uint32_t>(t / 1000);
      // The wall-clock second is written as little-endian bytes, only before key frames, with key
      // flag 1 and lens 0.
      for (int i = 0; i < 4; ++i) sync[i] = static_cast<uint8_t>(second >> (8 * i));
      AppendDataFrame(&out, params.des_key, 0, 0, 1, ts, sync, sizeof sync);
    }
    AppendDataFrame(&out, params.des_key, 0, params.video_media, f0.key ? 1 : 0, ts, f0.data.data(),
                    f0.data.size());
    if (lens1 && !lens1->frames.empty()) {
      const auto& f1 =
          lens1->frames[static_cast<size_t>(index % static_cast<int64_t>(lens1->frames.size()))];
      AppendDataFrame(&out, params.des_key, 1, params.video_media, f1.key ? 1 : 0, ts,
                      f1.data.data(), f1.data.size());
    }
    if (params.audio_media != 0) {
      // This is the absolute sample position at 8 kHz, so the tone joins without a phase jump
      // across frames and across files.
      const int64_t first_sample = t * kSampleRate / 1000;
      for (int i = 0; i < kSamplesPerFrame; ++i) {
        // 440 whole cycles a second: the phase only needs the sample within its second.
        double phase = 2.0 * M_PI * kToneHz *
                       static_cast<double>((first_sample + i) % kSampleRate) / kSampleRate;
        auto pcm = static_cast<int16_t>(8000.0 * std::sin(phase));
        // Media 51 selects µ-law; any other non-zero type gets A-law.
        sound[i] = params.audio_media == 51 ? UlawFromPcm(pcm) : AlawFromPcm(pcm);
      }
      AppendDataFrame(&out, params.des_key, 0, params.audio_media, 0, ts, sound.data(),
                      sound.size());
    }
  }
  return out;
}

}  // namespace simstore
