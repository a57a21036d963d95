// The H.264 decoder library: Annex B access units in, 8-bit 4:2:0 planes out.
#pragma once

#include <cstdint>

extern "C" {

// Creation parameters, 32-bit fields in this order.
struct H264DecParams {
  int32_t reserved0;       // must be 0
  int32_t reserved1;       // must be 0
  int32_t width_mbs;       // picture width in 16-pixel macroblocks
  int32_t height_mbs;      // picture height in macroblocks
  int32_t max_ref_frames;  // accepted for the interface; the decoder sizes its own
  int32_t flags;           // accepted for the interface (callers pass 0x30)
  void* user;              // unused, null
};

// One output picture. The planes belong to the library and stay valid until it
// outputs the next picture or is deleted.
struct H264DecPicture {
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t coded_width;  // the decoded width before trimming
  int32_t coded_height;
  int32_t luma_stride;
  int32_t chroma_stride;  // both chroma planes
  int32_t right_trim;     // pixels to take off coded_width
  int32_t bottom_trim;    // pixels to take off coded_height
  int32_t key_frame;      // 1 for an intra picture
};

// Results of H264Dec_Decode.
enum : int {
  H264DEC_PICTURE = 0,         // *out holds a picture
  H264DEC_NEED_INPUT = -1,     // no picture yet: send more data
  H264DEC_NO_PICTURE = -2,     // flushing: no picture is pending any more
  H264DEC_BAD_ARGUMENT = -3,   // null handle/out, negative length, oversized input
  H264DEC_BROKEN_STREAM = -4,  // the data was rejected; the decoder stays usable
  H264DEC_UNSUPPORTED = -5,    // the stream is not 8-bit 4:2:0
};

// A handle, or null when the parameters are out of range (reserved fields not
// 0, a size of 0 or above 512 macroblocks a side or 139264 in all).
void* H264Dec_Create(const H264DecParams* params);

// Decodes `length` bytes (a whole access unit, one or more NAL units with start
// codes). With length 0 and flush 1 it gives out the pictures still held, one
// per call, then H264DEC_NO_PICTURE; with length 0 and flush 0 it only asks
// for a further pending picture. `reserved0` and `reserved1` are 0.
int H264Dec_Decode(void* handle, const uint8_t* buffer, int32_t length, int32_t reserved0,
                   int32_t reserved1, H264DecPicture* out, int32_t flush);

// Frees the handle (null is allowed).
void H264Dec_Delete(void* handle);

}  // extern "C"
