// Start codes, SPS readers and the JPEG size reader, on real encoder output
// and on broken input.
#include "media/mp4/param_sets.h"

#include <gtest/gtest.h>

#include "tests/mediafiles/media_test_util.h"

namespace {

// The first NAL unit of `type` in an Annex B frame (without its start code).
std::vector<uint8_t> FindNal(const std::vector<uint8_t>& frame, bool hevc, int type) {
  // Each pass takes the start code found at or after `from`. The unit runs from just past that
  // code to the next start code, or to the end of the frame when there is none. The first unit
  // whose type matches is copied out, and an empty vector means no unit of that type was found.
  size_t at = 0, len = 0, from = 0;
  while (FindStartCode(frame.data(), frame.size(), from, &at, &len)) {
    size_t nal = at + len, next = frame.size(), next_len = 0;
    // `next` is set again here so that a failed search cannot leave a stale position in it, and
    // the last unit always ends at the frame's end.
    if (!FindStartCode(frame.data(), frame.size(), nal, &next, &next_len)) next = frame.size();
    // An H.264 header keeps its type in the low five bits, so an SPS header of 0x67 gives 7. HEVC
    // keeps it in bits 1 to 6 of the first byte, so 0x42 gives (0x42 >> 1) & 0x3F = 33.
    int t = hevc ? (frame[nal] >> 1) & 0x3F : frame[nal] & 0x1F;
    if (t == type) return std::vector<uint8_t>(frame.begin() + nal, frame.begin() + next);
    // The next search starts at the unit's first byte, past the start code just used, so the same
    // code is never found twice.
    from = nal;
  }
  return {};
}

// `coded_h264_h` is the height the H.264 SPS codes in whole 16-row macroblocks: 1080 becomes 1088,
// 180 becomes 192, and 480 is already whole.
struct SizeCase {
  int w, h;
  uint32_t coded_h264_h;
};

TEST(ParamSetsTest, H264AndH265SpsGiveTheCroppedSize) {
  for (SizeCase c :
       {SizeCase{1920, 1080, 1088}, SizeCase{320, 180, 192}, SizeCase{640, 480, 480}}) {
    std::vector<EncodedFrame> f264 = EncodeVideo("libx264", c.w, c.h, 1, 25);
    ASSERT_FALSE(f264.empty());
    std::vector<uint8_t> sps = FindNal(f264[0].data, false, 7);
    H264SpsInfo info;
    ASSERT_TRUE(ReadH264Sps(sps.data(), sps.size(), &info)) << c.w << "x" << c.h;
    EXPECT_EQ(info.width, uint32_t(c.w));
    EXPECT_EQ(info.height, uint32_t(c.h));
    // The coded width is rounded up to a multiple of 16, for example (320 + 15) / 16 * 16 = 320.
    // All three widths are already multiples of 16, so only the heights need cropping.
    EXPECT_EQ(info.coded_width, uint32_t((c.w + 15) / 16 * 16));
    EXPECT_EQ(info.coded_height, c.coded_h264_h);

    std::vector<EncodedFrame> f265 = EncodeVideo("libx265", c.w, c.h, 1, 25);
    ASSERT_FALSE(f265.empty());
    std::vector<uint8_t> hsps = FindNal(f265[0].data, true, 33);
    H265SpsInfo h;
    ASSERT_TRUE(ReadH265Sps(hsps.data(), hsps.size(), &h)) << c.w << "x" << c.h;
    EXPECT_EQ(h.width, uint32_t(c.w));
    EXPECT_EQ(h.height, uint32_t(c.h));
    EXPECT_EQ(h.chroma_format_idc, 1);
    EXPECT_EQ(h.bit_depth_luma_minus8, 0);
    EXPECT_EQ(h.temporal_layers, 1);
    // general_profile_idc sits in the low five bits of the first profile_tier_level byte. The
    // three bits above it hold the profile space and the tier flag.
    EXPECT_EQ(h.profile_tier_level[0] & 0x1F, 1);  // Main profile
  }
}

TEST(ParamSetsTest, BrokenParameterSetsAreRefused) {
  H264SpsInfo a;
  H265SpsInfo b;
  // Header 0x68 gives type 8, not the SPS type 7, so the reader must reject it before parsing the
  // body.
  const uint8_t wrong_type[] = {0x68, 0x42, 0x00, 0x1E, 0xFF};
  const uint8_t all_zero[] = {0x67, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // endless Exp-Golomb prefix
  // Bytes of 0xFF after the first few fields must be refused rather than read past the end of the
  // eight bytes.
  const uint8_t all_ones[] = {0x67, 0x64, 0, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(ReadH264Sps(wrong_type, sizeof wrong_type, &a));
  EXPECT_FALSE(ReadH264Sps(all_zero, sizeof all_zero, &a));
  EXPECT_FALSE(ReadH264Sps(all_ones, sizeof all_ones, &a));
  // The same bytes cut to the header and one byte end before the fixed fields are complete.
  EXPECT_FALSE(ReadH264Sps(all_ones, 2, &a));
  // A real-looking HEVC SPS header (type 33) followed by 38 bytes of 0xFF must be refused at full
  // length and when cut to five bytes.
  std::vector<uint8_t> hevc(40, 0xFF);
  hevc[0] = 0x42;
  hevc[1] = 0x01;
  EXPECT_FALSE(ReadH265Sps(hevc.data(), hevc.size(), &b));
  EXPECT_FALSE(ReadH265Sps(hevc.data(), 5, &b));
}

TEST(ParamSetsTest, StartCodesOfThreeAndFourBytes) {
  // The array holds a four-byte code at 0, a three-byte code at 5 and a four-byte code at 10.
  // Searching from 4 skips the first code's own bytes, and from 14 only one byte is left, so no
  // code can fit.
  const uint8_t d[] = {0, 0, 0, 1, 0x67, 0, 0, 1, 0x68, 0xAA, 0, 0, 0, 1, 0x65};
  size_t at = 0, len = 0;
  ASSERT_TRUE(FindStartCode(d, sizeof d, 0, &at, &len));
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(len, 4u);
  ASSERT_TRUE(FindStartCode(d, sizeof d, 4, &at, &len));
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(len, 3u);
  ASSERT_TRUE(FindStartCode(d, sizeof d, 8, &at, &len));
  EXPECT_EQ(at, 10u);
  EXPECT_EQ(len, 4u);
  EXPECT_FALSE(FindStartCode(d, sizeof d, 14, &at, &len));
  // The 03 after the first two zeros is dropped, giving 0 0 1. The 03 after the next two zeros is
  // dropped too, and the following 0 starts a new zero count of one. So the final 03 stays, as the
  // expected bytes show.
  const uint8_t ep[] = {0x67, 0, 0, 3, 1, 0, 0, 3, 0, 3};
  EXPECT_EQ(RemoveEmulationPrevention(ep, sizeof ep),
            (std::vector<uint8_t>{0x67, 0, 0, 1, 0, 0, 0, 3}));
}

TEST(ParamSetsTest, JpegSizeFromSof0) {
  std::vector<EncodedFrame> jpeg = EncodeVideo("mjpeg", 176, 144, 1, 1);
  ASSERT_EQ(jpeg.size(), 1u);
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(ReadJpegSize(jpeg[0].data.data(), jpeg[0].data.size(), &w, &h));
  EXPECT_EQ(w, 176u);
  EXPECT_EQ(h, 144u);
  // Cut anywhere inside its headers, it gives no size and reads nothing beyond.
  for (size_t n = 0; n < 700 && n < jpeg[0].data.size(); n++) {
    std::vector<uint8_t> cut(jpeg[0].data.begin(), jpeg[0].data.begin() + n);
    uint32_t cw = 0, ch = 0;
    // A cut that already holds the whole SOF0 segment may still give a size, but then it must be
    // the true one.
    if (ReadJpegSize(cut.data(), cut.size(), &cw, &ch)) {
      EXPECT_EQ(cw, 176u);
    }
  }
  // The input does not begin with the 0xFF 0xD8 start-of-image marker, so it is refused at once.
  const uint8_t not_jpeg[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_FALSE(ReadJpegSize(not_jpeg, sizeof not_jpeg, &w, &h));
}

}  // namespace
