// The H.265 decoder library: Annex B NAL units in, 8-bit 4:2:0 planes out.
#pragma once

#include <cstdint>

extern "C" {

// Thread types (eThreadType).
enum : int32_t {
  H265D_SINGLE_THREAD = 0,
  H265D_SLICE_THREADS = 1,  // slice threading only: never a frame of delay
};

// Output orders (eOutputOrder).
enum : int32_t {
  H265D_DISPLAY_ORDER = 0,
  H265D_LOW_DELAY_ORDER = 1,  // each picture as soon as the stream's reorder depth allows
};

typedef void* (*H265DecMallocFxn)(uint32_t channel_id, uint32_t bytes);
typedef void (*H265DecFreeFxn)(uint32_t channel_id, void* memory);
typedef void (*H265DecLogFxn)(uint32_t channel_id, int32_t level, const char* message);

// Creation parameters, in this order.
struct H265DecInitParams {
  uint32_t channel_id;  // handed back to the callbacks
  int32_t iMaxWidth;    // largest picture, a multiple of 16
  int32_t iMaxHeight;
  int32_t iMaxRefNum;  // accepted for the interface; the decoder sizes its own
  int32_t eThreadType;
  int32_t eOutputOrder;
  int32_t reserved;            // 0
  H265DecMallocFxn MallocFxn;  // the handle's own memory; null = operator new
  H265DecFreeFxn FreeFxn;
  H265DecLogFxn LogFxn;  // decode errors; may be null
};

struct H265DecInArgs {
  const uint8_t* stream;  // one or more NAL units with start codes; null/0 = flush
  uint32_t length;
  int32_t reserved[3];  // 0
};

// The planes belong to the library and stay valid until it outputs the next
// picture or is deleted.
struct H265DecOutArgs {
  uint32_t width;
  uint32_t height;
  uint32_t luma_stride;
  uint32_t chroma_stride;
  uint8_t* y;
  uint8_t* u;
  uint8_t* v;
  int32_t key_frame;
};

// Results.
enum : int {
  H265D_OK = 0,          // IHW265D_Create: created; IHW265D_Decode: a picture
  H265D_NO_PICTURE = 1,  // nothing to output yet
  H265D_BAD_ARGUMENT = -1,
  H265D_BROKEN_STREAM = -2,  // the data was rejected; the decoder stays usable
  H265D_UNSUPPORTED = -3,    // not 8-bit 4:2:0
  H265D_CREATE_FAILED = -4,
};

// Creates a decoder for pictures up to iMaxWidth x iMaxHeight (at most 8192 a
// side and 35651584 pixels). 0 and *handle set on success.
int IHW265D_Create(void** handle, const H265DecInitParams* params);

// Decodes the input; when it completes several pictures the newest is output.
int IHW265D_Decode(void* handle, const H265DecInArgs* in, H265DecOutArgs* out);

// Frees the handle (null is allowed).
void H265Dec_Delete(void* handle);

}  // extern "C"
