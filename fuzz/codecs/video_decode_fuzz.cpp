// Damaged video streams through the decoders' call interfaces. The first
// byte chooses H.264 or H.265; the rest is access units, each preceded by a
// 16-bit little-endian length, decoded in turn and then flushed. Pictures
// handed out are read whole, so planes shorter than announced are seen.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/video/h264_dec.h"
#include "codecs/video/h265_dec.h"
#include "fuzz/support/fuzz_input.h"

namespace {

// Being volatile, the store in Touch cannot be dropped, so the plane reads before it must happen.
volatile uint8_t sink;

// Reads the first and last luma byte of each row, and the chroma edges of each half-height row.
// This assumes 4:2:0 planes, with (w + 1) / 2 for odd widths: w = 321 gives index 160.
void Touch(const uint8_t* y, const uint8_t* u, const uint8_t* v, int w, int h, int ls, int cs) {
  if (!y || w <= 0 || h <= 0) return;
  uint8_t acc = 0;
  for (int r = 0; r < h; ++r) acc ^= y[r * ls] ^ y[r * ls + w - 1];
  for (int r = 0; r < (h + 1) / 2; ++r) acc ^= u[r * cs + (w + 1) / 2 - 1] ^ v[r * cs];
  sink = acc;
}

void DecodeH264(fuzz::Cursor& in) {
  H264DecParams params = {0, 0, 20, 15, 4, 0x30, nullptr};  // 320 x 240
  void* dec = H264Dec_Create(&params);
  if (!dec) return;
  H264DecPicture pic;
  // The visible size is the coded size minus the right and bottom trims.
  auto take = [&]() {
    Touch(pic.y, pic.u, pic.v, pic.coded_width - pic.right_trim, pic.coded_height - pic.bottom_trim,
          pic.luma_stride, pic.chroma_stride);
  };
  for (int i = 0; i < 64 && in.left() > 0; ++i) {
    std::string unit = in.Bytes(in.U16());
    // Each unit is copied into a vector of its exact size, so a decoder read past the unit is
    // detectable.
    std::vector<uint8_t> au(unit.begin(), unit.end());
    if (H264Dec_Decode(dec, au.data(), static_cast<int32_t>(au.size()), 0, 0, &pic, 0) ==
        H264DEC_PICTURE)
      take();
  }
  // Calls with no input and the last flag set drain the pictures the decoder still holds, up to 32
  // of them.
  for (int i = 0; i < 32; ++i) {
    if (H264Dec_Decode(dec, nullptr, 0, 0, 0, &pic, 1) != H264DEC_PICTURE) break;
    take();
  }
  H264Dec_Delete(dec);
}

void DecodeH265(fuzz::Cursor& in) {
  H265DecInitParams params = {};
  params.iMaxWidth = 320;
  params.iMaxHeight = 240;
  params.iMaxRefNum = 4;
  params.eThreadType = H265D_SINGLE_THREAD;
  params.eOutputOrder = H265D_LOW_DELAY_ORDER;
  void* dec = nullptr;
  // A failed create, or a null handle, returns without any delete call.
  if (IHW265D_Create(&dec, &params) != H265D_OK || !dec) return;
  H265DecOutArgs out = {};
  auto take = [&]() {
    Touch(out.y, out.u, out.v, static_cast<int>(out.width), static_cast<int>(out.height),
          static_cast<int>(out.luma_stride), static_cast<int>(out.chroma_stride));
  };
  for (int i = 0; i < 64 && in.left() > 0; ++i) {
    std::string unit = in.Bytes(in.U16());
    std::vector<uint8_t> au(unit.begin(), unit.end());
    H265DecInArgs args = {au.data(), static_cast<uint32_t>(au.size()), {}};
    if (IHW265D_Decode(dec, &args, &out) == H265D_OK) take();
  }
  for (int i = 0; i < 32; ++i) {
    H265DecInArgs flush = {};
    if (IHW265D_Decode(dec, &flush, &out) != H265D_OK) break;
    take();
  }
  H265Dec_Delete(dec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 256 KiB are dropped to bound run time. The low bit of the first byte picks H.265
  // over H.264.
  if (size > 256 * 1024) return 0;
  fuzz::Cursor in(data, size);
  if (in.U8() & 1)
    DecodeH265(in);
  else
    DecodeH264(in);
  return 0;
}
