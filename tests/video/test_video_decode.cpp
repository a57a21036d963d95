// Decoding: SPS readers on real parameter sets, codec instance creation and
// re-creation, the H.265 split, and decoded pictures against libavcodec's own.
#include <gtest/gtest.h>

#include <random>

#include "media/decode/sps_reader.h"
#include "media/decode/video_dec_ddraw.h"
#include "media/decode/video_decoder.h"
#include "tests/video/fake_video_window.h"
#include "tests/video/nal_rewrite.h"
#include "tests/video/stream_maker.h"

namespace {

// 16 and 64 values for x264's custom quantisation matrices.
const char* kCqm4 = "cqm4=6,13,20,28,13,20,28,32,20,28,32,37,28,32,37,42";
// Builds 64 comma-separated values. (i x 37) mod 40 ranges over 0 to 39, so the entries lie
// between 6 and 45.
std::string Cqm8() {
  std::string s = "cqm8=";
  for (int i = 0; i < 64; ++i) s += std::to_string(6 + (i * 37) % 40) + (i < 63 ? "," : "");
  return s;
}

// The first NAL of `type` in the unit, from its header byte to the next start code.
std::vector<uint8_t> FindNal(const AccessUnit& unit, bool hevc, int type) {
  // The NAL type sits in bits 1 to 6 of the H.265 header byte and in the low five bits for H.264.
  // An empty vector means the unit holds no NAL of that type.
  for (size_t off : NalOffsets(unit)) {
    int t = hevc ? (unit[off] >> 1) & 0x3F : unit[off] & 0x1F;
    if (t != type) continue;
    size_t len = NalUnitLength(unit.data() + off, unit.size() - off);
    return std::vector<uint8_t>(unit.begin() + off, unit.begin() + off + len);
  }
  return {};
}

struct SpsCase {
  const char* name;
  StreamSpec stream;
  int want_width, want_height;  // what the reader reports
};

// want sizes are what the readers report, not the encoded size. H.264 rounds up to whole 16-pixel
// macroblocks, 1080 to 1088 and 202x122 to 208x128. H.265 keeps 1080 but also reports 208x128 for
// 202x122.
std::vector<SpsCase> SpsCases() {
  std::vector<SpsCase> cases = {
      {"h264_1080p", {false, 1920, 1080, 1}, 1920, 1088},
      {"h264_odd_size", {false, 202, 122, 1}, 208, 128},
      {"h264_small", {false, 176, 144, 1}, 176, 144},
      {"h265_1080p", {true, 1920, 1080, 1}, 1920, 1080},
      {"h265_odd_size", {true, 202, 122, 1}, 208, 128},
  };
  // Uses the veryfast preset instead of the default ultrafast, with both custom matrices and
  // 8x8dct on. Height 200 is reported as 208.
  SpsCase cqm{"h264_high_custom_matrix", {false, 352, 200, 1}, 352, 208};
  cqm.stream.preset = "veryfast";
  cqm.stream.extra_params = std::string(kCqm4) + ":" + Cqm8() + ":8x8dct=1";
  cases.push_back(cqm);
  return cases;
}

TEST(SpsReader, ReadsSizesOfRealParameterSets) {
  for (const SpsCase& c : SpsCases()) {
    SCOPED_TRACE(c.name);
    auto units = EncodeTestStream(c.stream);
    ASSERT_FALSE(units.empty());
    // NAL type 33 is the H.265 SPS and type 7 the H.264 SPS.
    auto sps = FindNal(units[0], c.stream.hevc, c.stream.hevc ? 33 : 7);
    ASSERT_FALSE(sps.empty());
    // An exact-size heap copy, so a read past the end is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[sps.size()]);
    std::copy(sps.begin(), sps.end(), copy.get());
    int w = 0, h = 0;
    bool ok = c.stream.hevc ? ReadH265SpsSize(copy.get(), sps.size(), &w, &h)
                            : ReadH264SpsSize(copy.get(), sps.size(), &w, &h);
    ASSERT_TRUE(ok);
    EXPECT_EQ(w, c.want_width);
    EXPECT_EQ(h, c.want_height);

    // Every shorter prefix either reads the same size or fails; none reads past its end.
    for (size_t n = 0; n < sps.size(); ++n) {
      std::unique_ptr<uint8_t[]> part(new uint8_t[n ? n : 1]);
      std::copy(sps.begin(), sps.begin() + n, part.get());
      int pw = 0, ph = 0;
      bool pok = c.stream.hevc ? ReadH265SpsSize(part.get(), n, &pw, &ph)
                               : ReadH264SpsSize(part.get(), n, &pw, &ph);
      // A prefix may fail to read, but a successful read must agree with the full SPS.
      if (pok) {
        EXPECT_TRUE(pw == w && ph == h);
      }
    }
  }
}

TEST(SpsReader, SkipsScalingListsOfAHighProfileSps) {
  // x264 signals its custom matrices (cqm) in the PPS; the same lists written
  // into the SPS give the stream a camera encoder would send.
  SpsCase c = SpsCases().back();
  auto units = EncodeTestStream(c.stream);
  ASSERT_FALSE(units.empty());
  AccessUnit key = MoveScalingListsIntoSps(units[0]);
  ASSERT_FALSE(key.empty());
  auto sps = FindNal(key, false, 7);
  ASSERT_GT(sps.size(), FindNal(units[0], false, 7).size() + 20);  // eight lists added
  EXPECT_EQ(sps[1], 100);                                          // High profile

  int w = 0, h = 0;
  ASSERT_TRUE(ReadH264SpsSize(sps.data(), sps.size(), &w, &h));
  EXPECT_EQ(w, 352);
  EXPECT_EQ(h, 208);

  // The rewritten frame is a valid stream: libavcodec and the wrapper decode it.
  ASSERT_EQ(ReferenceDecode({key}, false).size(), 1u);
  CVideoDecoder d;
  d.FixCodec(CODEC_H264);
  DecodedPicture pic;
  EXPECT_EQ(d.Decode(key.data(), key.size(), &pic), 1);
  // 352 / 16 = 22 and 208 / 16 = 13 macroblocks, while the decoded picture keeps the encoded
  // height of 200.
  EXPECT_EQ(d.H264Params().width_mbs, 22);
  EXPECT_EQ(d.H264Params().height_mbs, 13);
  ASSERT_TRUE(pic.valid);
  EXPECT_EQ(pic.height, 200);
}

TEST(SpsReader, EmulationPreventionBytesAreSkipped) {
  // A baseline SPS for 1920x1088 whose max_num_ref_frames field makes two zero
  // bytes followed by a small one, so an emulation-prevention byte is needed
  // before the width is reached.
  for (uint32_t refs = 1; refs < (1u << 20); refs = refs * 2 + 1) {
    // refs runs through 1, 3, 7, 15 up to 2^20 - 1, and frame_num through 0 to 7. The first
    // combination whose escaped NAL grows is read, and then the test returns.
    for (uint32_t frame_num = 0; frame_num < 8; ++frame_num) {
      BitWriter b;
      // Writes the H.264 SPS NAL header, then profile 66 (Baseline), the constraint flags byte and
      // the level byte.
      b.Bits(0x67, 8);
      b.Bits(66, 8);
      b.Bits(0, 8);
      b.Bits(30, 8);
      b.Ue(0);          // sps id
      b.Ue(frame_num);  // log2_max_frame_num_minus4
      b.Ue(2);          // pic_order_cnt_type
      b.Ue(refs);       // max_num_ref_frames
      b.Bit(0);
      // pic_width_in_mbs_minus1 119 and pic_height_in_map_units_minus1 67 give 120 x 16 = 1920 and
      // 68 x 16 = 1088.
      b.Ue(119);
      b.Ue(67);
      b.Bit(1);
      std::vector<uint8_t> rbsp = b.Finish();
      std::vector<uint8_t> nal = AddEmulationPrevention(rbsp);
      // A combination that needs no emulation-prevention byte tests nothing here.
      if (nal.size() == rbsp.size()) continue;
      int w = 0, h = 0;
      ASSERT_TRUE(ReadH264SpsSize(nal.data(), nal.size(), &w, &h));
      EXPECT_EQ(w, 1920);
      EXPECT_EQ(h, 1088);
      return;
    }
  }
  FAIL() << "no SPS needed an emulation-prevention byte";
}

TEST(SpsReader, GarbageNeverCrashes) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    size_t n = rng() % 64;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[n ? n : 1]);
    // A quarter of the bytes are zero, which makes start-code and 00 00 03 patterns frequent.
    // Return values are ignored; only a crash or a sanitizer report fails the test.
    for (size_t j = 0; j < n; ++j) buf[j] = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    int w, h;
    ReadH264SpsSize(buf.get(), n, &w, &h);
    ReadH265SpsSize(buf.get(), n, &w, &h);
  }
}

// --- instances ---

TEST(VideoDecoder, InstanceSizeFrom1080pParameterSets) {
  {
    auto units = EncodeTestStream({false, 1920, 1080, 1});
    ASSERT_FALSE(units.empty());
    CVideoDecoder d;
    d.FixCodec(CODEC_H264);
    DecodedPicture pic;
    EXPECT_EQ(d.Decode(units[0].data(), units[0].size(), &pic), 1);
    // 1920 / 16 = 120, and 1080 rounded up to 1088 gives 68 macroblock rows.
    EXPECT_EQ(d.H264Params().width_mbs, 120);
    EXPECT_EQ(d.H264Params().height_mbs, 68);
    EXPECT_EQ(d.H264Params().max_ref_frames, 16);
    EXPECT_EQ(d.H264Params().flags, 0x30);
    ASSERT_TRUE(pic.valid);
    EXPECT_EQ(pic.width, 1920);
    EXPECT_EQ(pic.height, 1080);
  }
  {
    auto units = EncodeTestStream({true, 1920, 1080, 1});
    ASSERT_FALSE(units.empty());
    CVideoDecoder d;
    d.FixCodec(CODEC_H265);
    DecodedPicture pic;
    EXPECT_EQ(d.Decode(units[0].data(), units[0].size(), &pic), 1);
    // The instance is sized for the rounded height of 1088, while the picture keeps 1080.
    EXPECT_EQ(d.H265Params().iMaxWidth, 1920);
    EXPECT_EQ(d.H265Params().iMaxHeight, 1088);
    EXPECT_EQ(d.H265Params().iMaxRefNum, 4);
    ASSERT_TRUE(pic.valid);
    EXPECT_EQ(pic.width, 1920);
    EXPECT_EQ(pic.height, 1080);
  }
}

TEST(VideoDecoder, RecreatedOnlyWhenTheRoundedSizeChanges) {
  for (bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "h265" : "h264");
    const int codec = hevc ? CODEC_H265 : CODEC_H264;
    // 640x360 and 640x368 round to the same 16-pixel size; 656x368 does not.
    auto a = EncodeTestStream({hevc, 640, 360, 1});
    auto b = EncodeTestStream({hevc, 640, 368, 1});
    auto c = EncodeTestStream({hevc, 656, 368, 1});
    ASSERT_TRUE(!a.empty() && !b.empty() && !c.empty());
    CVideoDecoder d;
    d.FixCodec(codec);
    DecodedPicture pic;
    // 360 and 368 both give 23 macroblock rows, so b reuses the instance while reporting its own
    // height. 656 gives 41 columns against 40, so c creates a second instance.
    EXPECT_EQ(d.Decode(a[0].data(), a[0].size(), &pic), 1);
    EXPECT_EQ(d.CreatedCount(), 1);
    EXPECT_EQ(d.Decode(b[0].data(), b[0].size(), &pic), 1);
    EXPECT_EQ(d.CreatedCount(), 1);
    EXPECT_EQ(pic.height, 368);
    EXPECT_EQ(d.Decode(c[0].data(), c[0].size(), &pic), 1);
    EXPECT_EQ(d.CreatedCount(), 2);
    ASSERT_TRUE(pic.valid);
    EXPECT_EQ(pic.width, 656);
  }
}

TEST(VideoDecoder, NothingBeforeTheFirstSequenceParameterSet) {
  for (bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "h265" : "h264");
    // gop 3 makes units 0 and 3 key frames. Units 1 and 2 are fed first, so nothing decodes until
    // unit 3 brings the parameter sets.
    auto units = EncodeTestStream({hevc, 176, 144, 6, 3});  // I P P I P P
    ASSERT_EQ(units.size(), 6u);
    CVideoDecDDraw dec(nullptr);
    const int codec = hevc ? CODEC_H265 : CODEC_H264;
    for (int i : {1, 2}) {
      EXPECT_EQ(dec.DecodeAndShow(codec, units[i].data(), units[i].size(), 2), 0);
      DecodedPicture pic;
      EXPECT_FALSE(dec.GetLastPicture(&pic));
    }
    EXPECT_FALSE(dec.Decoder().HasInstance());
    for (int i = 3; i < 6; ++i) {
      EXPECT_EQ(dec.DecodeAndShow(codec, units[i].data(), units[i].size(), 2), 1);
      DecodedPicture pic;
      ASSERT_TRUE(dec.GetLastPicture(&pic)) << "frame " << i;  // no added latency
    }
  }
}

TEST(VideoDecoder, H265FrameSplitIntoFourParts) {
  auto units = EncodeTestStream({true, 176, 144, 1});
  ASSERT_FALSE(units.empty());
  const AccessUnit& key = units[0];
  bool last_decides = false;
  // A key frame must split into VPS (32), SPS (33) and PPS (34) parts and then one slice part. The
  // parts are contiguous and end at the end of the unit.
  auto parts = SplitH265Frame(key.data(), key.size(), &last_decides);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_TRUE(last_decides);
  const int want_types[] = {32, 33, 34};
  for (int i = 0; i < 3; ++i) {
    const uint8_t* p = key.data() + parts[i].offset;
    size_t sc = StartCodeLength(p, parts[i].length);
    ASSERT_GT(sc, 0u);
    EXPECT_EQ((p[sc] >> 1) & 0x3F, want_types[i]);
    // Each parameter set alone: no further start code inside the part.
    EXPECT_EQ(FindStartCode(p, parts[i].length, sc), parts[i].length);
    EXPECT_EQ(parts[i].offset + parts[i].length, parts[i + 1].offset);
  }
  const uint8_t* slice = key.data() + parts[3].offset;
  int slice_type = (slice[StartCodeLength(slice, parts[3].length)] >> 1) & 0x3F;
  // 19 and 20 are the two H.265 IDR slice types.
  EXPECT_TRUE(slice_type == 19 || slice_type == 20);
  EXPECT_EQ(parts[3].offset + parts[3].length, key.size());
}

TEST(VideoDecoder, PicturesEqualLibavcodecsOwnDecode) {
  for (bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "h265" : "h264");
    // 208x120 over 8 frames with gop 4 gives two key frames. Every picture must be drawn, and the
    // drawn sums must equal libavcodec's element by element, in order.
    auto units = EncodeTestStream({hevc, 208, 120, 8, 4});
    ASSERT_EQ(units.size(), 8u);
    auto want = ReferenceDecode(units, hevc);
    ASSERT_EQ(want.size(), 8u);
    FakeRenderFactory factory;
    auto window = factory.AddWindow();
    CVideoDecDDraw dec(window.get(), &factory);
    ASSERT_EQ(dec.RendererCount(), 1);
    for (const AccessUnit& u : units)
      EXPECT_EQ(dec.DecodeAndShow(hevc ? CODEC_H265 : CODEC_H264, u.data(), u.size(), 2), 1);
    ASSERT_EQ(factory.renders.size(), 1u);
    EXPECT_EQ(factory.renders[0]->drawn, want);
    EXPECT_EQ(window->pictures_drawn, 8);
  }
}

TEST(VideoDecoder, CodecFixedByFirstFrame) {
  auto h264 = EncodeTestStream({false, 176, 144, 1});
  auto h265 = EncodeTestStream({true, 176, 144, 1});
  CVideoDecDDraw dec(nullptr);
  EXPECT_EQ(dec.DecodeAndShow(CODEC_H264, h264[0].data(), h264[0].size(), 2), 1);
  // An H.265 frame now goes down the H.264 path: it is not a valid H.264 SPS
  // frame, so it is refused or dropped, never decoded as H.265.
  dec.DecodeAndShow(CODEC_H265, h265[0].data(), h265[0].size(), 2);
  EXPECT_EQ(dec.Decoder().CodecKind(), CODEC_H264);

  CVideoDecDDraw jpeg(nullptr);
  // The first frame, of kind 12, gives 0, and the same instance then also returns 0 for a valid
  // H.264 frame.
  EXPECT_EQ(jpeg.DecodeAndShow(12, h264[0].data(), h264[0].size(), 2), 0);
  EXPECT_EQ(jpeg.DecodeAndShow(CODEC_H264, h264[0].data(), h264[0].size(), 2), 0);
}

TEST(VideoDecoder, BrokenFramesAreErrorsNotCrashes) {
  for (bool hevc : {false, true}) {
    SCOPED_TRACE(hevc ? "h265" : "h264");
    const int codec = hevc ? CODEC_H265 : CODEC_H264;
    auto units = EncodeTestStream({hevc, 176, 144, 4, 2});
    ASSERT_EQ(units.size(), 4u);
    CVideoDecDDraw dec(nullptr);
    std::mt19937 rng(hevc ? 3 : 4);
    ASSERT_EQ(dec.DecodeAndShow(codec, units[0].data(), units[0].size(), 2), 1);
    for (int i = 0; i < 40; ++i) {
      // Cycles through units 1 to 3 and halves every odd one. Random bytes from offset 8 on are
      // then overwritten at gaps of 1 to 16, leaving the first 8 bytes intact.
      AccessUnit bad = units[1 + i % 3];
      if (i % 2) bad.resize(bad.size() / 2);  // truncated
      for (size_t j = 8; j < bad.size(); j += 1 + rng() % 16) bad[j] = static_cast<uint8_t>(rng());
      // An exact-size heap copy lets the sanitizer catch reads past the end of the damaged frame.
      std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size()]);
      std::copy(bad.begin(), bad.end(), exact.get());
      int rc = dec.DecodeAndShow(codec, exact.get(), bad.size(), 2);
      EXPECT_TRUE(rc == 0 || rc == 1);
    }
    // Garbage after a start code, including a fake SPS header.
    for (uint8_t header : {uint8_t(0x67), uint8_t(0x42), uint8_t(0x40), uint8_t(0x65)}) {
      // By the type formulas in FindNal, 0x67 is an H.264 SPS header and 0x42 an H.265 one, 0x40
      // is an H.265 VPS and 0x65 an H.264 IDR slice.
      std::vector<uint8_t> junk = {0, 0, 0, 1, header};
      for (int j = 0; j < 40; ++j) junk.push_back(static_cast<uint8_t>(rng()));
      dec.DecodeAndShow(codec, junk.data(), junk.size(), 2);
    }
    std::vector<uint8_t> tiny = {0, 0, 0, 1};
    // A bare start code and a zero length both yield 0.
    EXPECT_EQ(dec.DecodeAndShow(codec, tiny.data(), tiny.size(), 2), 0);
    EXPECT_EQ(dec.DecodeAndShow(codec, tiny.data(), 0, 2), 0);
    // The next key frame decodes again.
    EXPECT_EQ(dec.DecodeAndShow(codec, units[2].data(), units[2].size(), 2), 1);
    DecodedPicture pic;
    EXPECT_TRUE(dec.GetLastPicture(&pic));
  }
}

// --- windows ---

TEST(VideoDecDDraw, AtMostFiveWindowsNoDuplicatesNoDeadOnes) {
  FakeRenderFactory factory;
  std::vector<std::shared_ptr<FakeVideoWindow>> w;
  for (int i = 0; i < 7; ++i) w.push_back(factory.AddWindow());
  w[6]->alive = false;
  // The constructor attaches w[0], so one renderer exists before any AttachWindow call.
  CVideoDecDDraw dec(w[0].get(), &factory);
  EXPECT_EQ(dec.RendererCount(), 1);
  EXPECT_EQ(dec.AttachWindow(w[0].get()), 0);  // duplicate
  EXPECT_EQ(dec.AttachWindow(w[6].get()), 0);  // not a live window
  EXPECT_EQ(dec.AttachWindow(nullptr), 0);
  // Windows 1 to 4 bring the count up to the limit of five.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(dec.AttachWindow(w[i].get()), 1);
  EXPECT_EQ(dec.AttachWindow(w[5].get()), 0);  // a sixth
  EXPECT_EQ(dec.RendererCount(), 5);

  auto units = EncodeTestStream({false, 176, 144, 1});
  EXPECT_EQ(dec.DecodeAndShow(CODEC_H264, units[0].data(), units[0].size(), 2), 1);
  // One decoded picture reaches each of the five renderers.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(factory.renders[i]->drawn.size(), 1u);

  VideoRect r{10, 20, 110, 120};
  dec.SetViewRect(w[2].get(), &r, kAnchorStretch);
  EXPECT_EQ(factory.renders[2]->ViewRect(), r);
  dec.SetViewRect(w[5].get(), &r, kAnchorStretch);  // no renderer: ignored

  dec.DetachWindows();
  EXPECT_EQ(dec.RendererCount(), 0);
  EXPECT_EQ(w[0]->target, nullptr);  // the window no longer routes events
  // With every window detached, decoding still succeeds and returns 1.
  EXPECT_EQ(dec.DecodeAndShow(CODEC_H264, units[0].data(), units[0].size(), 2), 1);
}

TEST(VideoDecDDraw, NoFactoryMeansNoWindows) {
  FakeVideoWindow w;
  // With the factory set to null and none passed to the constructor, no renderer is attached, even
  // for a live window.
  SetVideoRenderFactory(nullptr);
  CVideoDecDDraw dec(&w);
  EXPECT_EQ(dec.RendererCount(), 0);
}

}  // namespace
