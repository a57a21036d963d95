/*
 * Tests the simulated clip encoder, its on-disk clip cache and the frame pacer. SmallSpec gives
 * one small parameter set that every test encodes from. NalTypes and DecodeAll check that the
 * encoded frames are Annex B streams whose key frames open with parameter sets and that each frame
 * decodes to one picture. The cache test reads a clip back by its cache name, and the pacer test
 * collects headered frames from a running pacer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "../app/temp_dir.h"
#include "media/dispatch/frame_header.h"
#include "sim/media/clip.h"
#include "sim/media/frame_pacer.h"

namespace {

// Parameters small enough to encode in moments: 176x96 for one second, with a key frame every 10
// frames.
sim::ClipParams SmallSpec(sim::ClipCodec codec) {
  sim::ClipParams params;
  params.title = "Porch / cam";
  params.codec = codec;
  params.width = 176;
  params.height = 96;
  params.seconds = 1;
  params.gop_frames = 10;
  params.bitrate_kbps = 200;
  return params;
}

// NAL unit types of a frame, found after each 4-byte start code.
std::vector<int> NalTypes(const std::vector<uint8_t>& f, bool hevc) {
  std::vector<int> types;
  // The bound `i + 4 < size` keeps the header byte after a start code in range. After a match, `i
  // += 3` plus the loop's `++i` resumes past the start code; a start code at 0 resumes the scan at
  // 4.
  for (size_t i = 0; i + 4 < f.size(); ++i) {
    if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 1) {
      // H.265 keeps the type in bits 1 to 6 of the first header byte and H.264 in the low 5 bits.
      // For example, 0x40 gives HEVC type 32 and 0x67 gives H.264 type 7.
      types.push_back(hevc ? (f[i + 4] >> 1) & 0x3F : f[i + 4] & 0x1F);
      i += 3;
    }
  }
  return types;
}

// Decodes every frame; returns the number of pictures.
int DecodeAll(const sim::Clip& clip) {
  const AVCodec* codec = avcodec_find_decoder(
      clip.params.codec == sim::ClipCodec::H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* pic = av_frame_alloc();
  int pictures = 0;
  // The decoder may hold pictures back, so this runs after each packet and again after the flush.
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, pic) == 0) ++pictures;
  };
  for (const auto& f : clip.frames) {
    // The packet borrows the frame's bytes with no copy; the cast is needed because the packet's
    // data pointer is non-const.
    pkt->data = const_cast<uint8_t*>(f.data.data());
    pkt->size = static_cast<int>(f.data.size());
    EXPECT_EQ(avcodec_send_packet(ctx, pkt), 0);
    drain();
  }
  // A null packet puts the decoder into draining mode so its buffered pictures come out; without
  // it the count falls short.
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&pic);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return pictures;
}

TEST(ClipTest, ClipsAreDecodableAnnexBWithParameterSetsBeforeEveryKeyFrame) {
  for (auto codec : {sim::ClipCodec::H264, sim::ClipCodec::H265}) {
    const bool hevc = codec == sim::ClipCodec::H265;
    std::string error;
    auto clip = sim::EncodeClip(SmallSpec(codec), &error);
    ASSERT_TRUE(clip) << error;
    // One second at the 25 frames a second the encoder uses.
    ASSERT_EQ(clip->frames.size(), 25u);
    EXPECT_TRUE(clip->frames[0].key);
    int keys = 0;
    for (const auto& f : clip->frames) {
      ASSERT_GE(f.data.size(), 5u);
      EXPECT_EQ(0, memcmp(f.data.data(), "\0\0\0\1", 4));
      std::vector<int> types = NalTypes(f.data, hevc);
      const int first_parameter_set = hevc ? 32 : 7;  // VPS / SPS
      // Checks both ways: every key frame starts with the parameter set, and no other frame does.
      EXPECT_EQ(f.key, !types.empty() && types[0] == first_parameter_set) << hevc;
      keys += f.key;
    }
    EXPECT_EQ(keys, 3);  // frames 0, 10 and 20
    EXPECT_EQ(DecodeAll(*clip), 25);
  }
}

TEST(ClipTest, CacheStoresOnDiskAndReadsBack) {
  TempDir dir;
  auto params = SmallSpec(sim::ClipCodec::H264);
  params.title = "cache-probe";
  std::string error;
  auto first = sim::GetClip(params, dir.path(), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(sim::GetClip(params, dir.path(), &error), first);  // same object from memory
  std::string path = dir.file(sim::ClipCacheName(params));
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(sim::ClipCacheName(params).find('/'), std::string::npos);

  // Another params of the same size reads a truncated cache file as absent and encodes anew.
  auto other = params;
  // Changing only the title gives a different cache name, so the truncated copy lies exactly where
  // GetClip looks for `other`.
  other.title = "cache-probe-2";
  std::string other_path = dir.file(sim::ClipCacheName(other));
  WriteFile(other_path, ReadFile(path).substr(0, 100));
  auto second = sim::GetClip(other, dir.path(), &error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->frames.size(), 25u);
}

TEST(FramePacerTest, SendsHeaderedFramesAtTheClipRate) {
  std::string error;
  auto clip = sim::EncodeClip(SmallSpec(sim::ClipCodec::H264), &error);
  ASSERT_TRUE(clip) << error;
  std::mutex m;
  std::vector<FrameHeader> headers;
  // The sink runs on the pacer's side while the test sleeps, so `headers` is guarded by `m` and
  // read afterwards under the same lock.
  sim::FramePacer pacer(clip, {WIRE_CODEC_H264, 1, true}, [&](const uint8_t* d, size_t n) {
    std::lock_guard<std::mutex> lock(m);
    FrameHeader h = ParseFrameHeader(d);
    EXPECT_EQ(h.length + kFrameHeaderSize, n);
    headers.push_back(h);
    return true;
  });
  pacer.Start();
  // 300 ms at 40 ms a frame is about 8 frames; the bounds of 3 to 12 leave room for scheduling.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pacer.Stop();
  // A second Stop must do no harm.
  pacer.Stop();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_GE(headers.size(), 3u);
  EXPECT_LE(headers.size(), 12u);
  EXPECT_EQ(headers[0].codec, WIRE_CODEC_H264);
  EXPECT_EQ(headers[0].lens, 1);
  EXPECT_EQ(headers[0].flags, 1);  // starts with the key frame
  // 40 ms between frames is 25 fps.
  EXPECT_EQ(headers[1].timestamp - headers[0].timestamp, 40u);
}

}  // namespace
