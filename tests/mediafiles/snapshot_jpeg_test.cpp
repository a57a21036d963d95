// Snapshots through libjpeg-turbo: size, fidelity against the picture,
// strided and packed input, encoder errors.
#include "media/record/snapshot_jpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>

#include "tests/mediafiles/media_test_util.h"

namespace {

// A picture with a smooth pattern, in planes of the given strides, placed
// one after another in one buffer when `packed`.
struct TestPicture {
  // `pic` holds pointers into `buffer`. A moved vector keeps its storage, so returning a
  // TestPicture by value keeps them valid. A copied TestPicture would still point at the source's
  // buffer.
  std::vector<uint8_t> buffer;
  DecodedPicture pic;
};

// The planes lie back to back in one buffer: Y is luma_stride × h, then U and V are each
// chroma_stride × h/2. For 350x290 with strides 416/224, that is 120640 + 2 × 32480 bytes. Padding
// bytes past each row's width stay 0x55.
TestPicture MakePicture(int w, int h, int luma_stride, int chroma_stride) {
  TestPicture t;
  size_t luma = size_t(luma_stride) * h, chroma = size_t(chroma_stride) * (h / 2);
  t.buffer.assign(luma + 2 * chroma, 0x55);
  uint8_t* y = t.buffer.data();
  uint8_t* u = y + luma;
  uint8_t* v = u + chroma;
  for (int r = 0; r < h; r++)
    for (int c = 0; c < w; c++)
      y[size_t(r) * luma_stride + c] = uint8_t(128 + 60 * std::sin(c / 37.0) * std::cos(r / 23.0) +
                                               30 * std::sin((r + c) / 91.0));
  for (int r = 0; r < h / 2; r++)
    for (int c = 0; c < w / 2; c++) {
      // Chroma stays within 128 ± 40. U varies only across a row and V only down the columns, so a
      // swapped or misaligned plane lowers the PSNR.
      u[size_t(r) * chroma_stride + c] = uint8_t(128 + 40 * std::sin(c / 29.0));
      v[size_t(r) * chroma_stride + c] = uint8_t(128 + 40 * std::cos(r / 31.0));
    }
  t.pic = DecodedPicture{1, y, u, v, w, h, luma_stride, chroma_stride};
  return t;
}

struct DecodedJpeg {
  int width = 0, height = 0;
  std::vector<uint8_t> y, u, v;  // packed planes, 4:2:0
};

// `mgr` must be the first member so that the `c->err` pointer, which points at it, can be cast
// back to the whole DecodeError to reach `back`.
struct DecodeError {
  jpeg_error_mgr mgr;
  jmp_buf back;
};

bool DecodeRaw(const std::vector<uint8_t>& jpeg, DecodedJpeg* out) {
  jpeg_decompress_struct d;
  DecodeError err;
  d.err = jpeg_std_error(&err.mgr);
  // libjpeg's standard error_exit ends the process. This capture-free lambda converts to a plain
  // function pointer and longjmps back to the setjmp below instead.
  err.mgr.error_exit = [](j_common_ptr c) {
    longjmp(reinterpret_cast<DecodeError*>(c->err)->back, 1);
  };
  // setjmp returns nonzero only when the decoder fails and error_exit jumps back. The decompressor
  // is then destroyed and the decode is reported as failed.
  if (setjmp(err.back)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), jpeg.size());
  jpeg_read_header(&d, TRUE);
  // Raw output yields the subsampled Y, Cb and Cr planes without colour conversion or upsampling.
  // Each jpeg_read_raw_data call must then take one full band of 16 luma rows for 4:2:0.
  d.raw_data_out = TRUE;
  d.out_color_space = JCS_YCbCr;
  jpeg_start_decompress(&d);
  out->width = int(d.output_width);
  out->height = int(d.output_height);
  // Raw output writes whole 16-pixel MCU columns, so rows are padded to pw: 350 becomes 352 and
  // 1920 stays 1920.
  const int w = out->width, h = out->height, pw = (w + 15) & ~15;
  std::vector<uint8_t> y(size_t(pw) * h), u(size_t(pw / 2) * h / 2), v(size_t(pw / 2) * h / 2);
  JSAMPROW yr[16], ur[8], vr[8];
  JSAMPARRAY planes[3] = {yr, ur, vr};
  // Each call fills one band: 16 luma rows starting at the current scanline and 8 rows of each
  // chroma plane at half that row.
  while (d.output_scanline < d.output_height) {
    int band = int(d.output_scanline);
    for (int i = 0; i < 16; i++) yr[i] = &y[size_t(band + i) * pw];
    for (int i = 0; i < 8; i++) {
      ur[i] = &u[size_t(band / 2 + i) * (pw / 2)];
      vr[i] = &v[size_t(band / 2 + i) * (pw / 2)];
    }
    jpeg_read_raw_data(&d, planes, 16);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  // The padded rows are copied into planes exactly w and w/2 wide, so they compare directly with
  // the picture's visible pixels.
  out->y.resize(size_t(w) * h);
  out->u.resize(size_t(w / 2) * (h / 2));
  out->v.resize(out->u.size());
  for (int r = 0; r < h; r++) memcpy(&out->y[size_t(r) * w], &y[size_t(r) * pw], w);
  for (int r = 0; r < h / 2; r++) {
    memcpy(&out->u[size_t(r) * (w / 2)], &u[size_t(r) * (pw / 2)], w / 2);
    memcpy(&out->v[size_t(r) * (w / 2)], &v[size_t(r) * (pw / 2)], w / 2);
  }
  return true;
}

// Only the decoded area is compared, reading the source through its own strides. When the JPEG
// keeps 1072 of 1080 rows, the dropped rows do not count.
double Psnr(const DecodedJpeg& d, const DecodedPicture& p) {
  double sum = 0;
  size_t n = 0;
  auto add = [&](const std::vector<uint8_t>& plane, const uint8_t* src, int stride, int w, int h) {
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        double e = double(plane[size_t(r) * w + c]) - src[size_t(r) * stride + c];
        sum += e * e;
        n++;
      }
  };
  add(d.y, p.y, p.luma_stride, d.width, d.height);
  add(d.u, p.u, p.chroma_stride, d.width / 2, d.height / 2);
  add(d.v, p.v, p.chroma_stride, d.width / 2, d.height / 2);
  double mse = sum / double(n);
  // A perfect match would take the log of infinity, so 99 dB stands in for it. As an example, mse
  // 65.025 gives 10 × log10(65025 / 65.025) = 30 dB.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Each test gets a fresh temporary directory, and the whole tree is removed afterwards.
class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }
  std::string dir_;
};

// 1080 rows hold 67 whole 16-row bands, so the snapshot keeps 67 × 16 = 1072 rows and drops the
// partial band.
TEST_F(SnapshotTest, FullHdPictureGivesA1072RowJpegMatchingThePicture) {
  TestPicture t = MakePicture(1920, 1080, 1920, 960);
  ASSERT_TRUE(WriteSnapshotJpeg(t.pic, Path("a.jpg").c_str()));
  DecodedJpeg d;
  ASSERT_TRUE(DecodeRaw(ReadFileBytes(Path("a.jpg")), &d));
  EXPECT_EQ(d.width, 1920);
  EXPECT_EQ(d.height, 1072);
  EXPECT_GT(Psnr(d, t.pic), 30.0);
  // A second reader must also accept the file and report the cropped height.
  auto streams = ProbeStreams(Path("a.jpg"));
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["height"], "1072");
}

TEST_F(SnapshotTest, StridedAndPackedPicturesGiveTheSameJpeg) {
  // The strides exceed the width, except for the odd-sized 350x290 case. Its packed chroma stride
  // of 175 is exactly half the width.
  struct Case {
    int w, h, luma_stride, chroma_stride;
  } cases[] = {{1920, 1080, 2048, 1024},
               {1920, 1080, 1984, 1024},
               {352, 288, 384, 192},
               {350, 290, 350, 175},
               {350, 290, 416, 224}};
  for (const Case& c : cases) {
    // The packed layout uses strides of w and w/2, so any difference in output can only come from
    // how the encoder follows the strides.
    TestPicture packed = MakePicture(c.w, c.h, c.w, c.w / 2);
    TestPicture strided = MakePicture(c.w, c.h, c.luma_stride, c.chroma_stride);
    ASSERT_TRUE(WriteSnapshotJpeg(packed.pic, Path("p.jpg").c_str()));
    ASSERT_TRUE(WriteSnapshotJpeg(strided.pic, Path("s.jpg").c_str()));
    std::vector<uint8_t> a = ReadFileBytes(Path("p.jpg")), b = ReadFileBytes(Path("s.jpg"));
    EXPECT_FALSE(a.empty());
    // The files must be byte-identical, which proves the encoder reads no padding byte, since
    // those are 0x55 in every layout.
    EXPECT_EQ(a, b) << c.w << "x" << c.h << " stride " << c.luma_stride;
    DecodedJpeg d;
    ASSERT_TRUE(DecodeRaw(a, &d));
    // The width is rounded down to even and the height to a whole band: 350 stays 350, 290 becomes
    // 288 and 1080 becomes 1072.
    EXPECT_EQ(d.width, c.w & ~1);
    EXPECT_EQ(d.height, c.h & ~15);
    EXPECT_GT(Psnr(d, packed.pic), 30.0) << c.w << "x" << c.h;
  }
}

TEST_F(SnapshotTest, EncoderErrorAbandonsOnlyThatSnapshot) {
  // Fewer than 16 rows: the encoder refuses an empty image.
  TestPicture tiny = MakePicture(64, 8, 64, 32);
  EXPECT_FALSE(WriteSnapshotJpeg(tiny.pic, Path("tiny.jpg").c_str()));
  EXPECT_TRUE(ReadFileBytes(Path("tiny.jpg")).empty());  // no file left behind
  // Wider than JPEG allows.
  TestPicture wide = MakePicture(70000, 16, 70000, 35000);
  EXPECT_FALSE(WriteSnapshotJpeg(wide.pic, Path("wide.jpg").c_str()));
  // Still working afterwards.
  TestPicture ok = MakePicture(64, 32, 64, 32);
  // A later snapshot still succeeds, so a failed encode leaves no state behind that would break
  // the next one.
  EXPECT_TRUE(WriteSnapshotJpeg(ok.pic, Path("ok.jpg").c_str()));
}

TEST_F(SnapshotTest, BadArguments) {
  TestPicture ok = MakePicture(64, 32, 64, 32);
  // The directory `missing` is never created, so the file cannot be opened.
  EXPECT_FALSE(WriteSnapshotJpeg(ok.pic, Path("missing/x.jpg").c_str()));
  DecodedPicture empty;
  EXPECT_FALSE(WriteSnapshotJpeg(empty, Path("e.jpg").c_str()));
  DecodedPicture narrow_stride = ok.pic;
  // A luma stride of 10 is narrower than the 64-pixel width, so rows would overlap.
  narrow_stride.luma_stride = 10;
  EXPECT_FALSE(WriteSnapshotJpeg(narrow_stride, Path("n.jpg").c_str()));
}

}  // namespace
