/*
 * Puts the H.264 C interface on the shared libavcodec core. H264Dec_Create checks the macroblock
 * size and builds a single-threaded AvVideoDecoder behind an opaque handle. H264Dec_Decode sends
 * each call's input to Send, Flush or Next and turns the core's result into an H264DEC_ code,
 * filling the caller's picture only on a picture result. H264Dec_Delete destroys the object.
 */
#include "codecs/video/h264_dec.h"

#include <cstring>

#include "codecs/video/av_video_decoder.h"

extern "C" {
#include <libavutil/frame.h>
}

using codecs::AvVideoDecoder;

namespace {

// This allows 512 macroblocks a side; the pixel-area limit is left to AvVideoDecoder::Create.
constexpr int kMaxSideMbs = codecs::kMaxVideoSide / 16;

void FillPicture(const AVFrame* f, H264DecPicture* out) {
  // Zeroing leaves right_trim and bottom_trim at 0.
  memset(out, 0, sizeof(*out));
  out->y = f->data[0];
  out->u = f->data[1];
  out->v = f->data[2];
  // libavcodec already applies the cropping window: nothing left to trim.
  out->coded_width = f->width;
  out->coded_height = f->height;
  out->luma_stride = f->linesize[0];
  out->chroma_stride = f->linesize[1];
  out->key_frame = f->key_frame ? 1 : 0;
}

// kError, and any value not listed, becomes H264DEC_BROKEN_STREAM.
int ToResult(AvVideoDecoder* d, AvVideoDecoder::Result r, H264DecPicture* out) {
  switch (r) {
    case AvVideoDecoder::Result::kPicture:
      FillPicture(d->Picture(), out);
      return H264DEC_PICTURE;
    case AvVideoDecoder::Result::kNeedInput:
      return H264DEC_NEED_INPUT;
    case AvVideoDecoder::Result::kDrained:
      return H264DEC_NO_PICTURE;
    case AvVideoDecoder::Result::kUnsupported:
      return H264DEC_UNSUPPORTED;
    case AvVideoDecoder::Result::kError:
      break;
  }
  return H264DEC_BROKEN_STREAM;
}

}  // namespace

extern "C" {

void* H264Dec_Create(const H264DecParams* p) {
  if (!p || p->reserved0 != 0 || p->reserved1 != 0) return nullptr;
  if (p->width_mbs <= 0 || p->height_mbs <= 0 || p->width_mbs > kMaxSideMbs ||
      p->height_mbs > kMaxSideMbs)
    return nullptr;
  return AvVideoDecoder::Create(AvVideoDecoder::Codec::kH264, p->width_mbs * 16, p->height_mbs * 16,
                                1)
      .release();
}

int H264Dec_Decode(void* handle, const uint8_t* buffer, int32_t length, int32_t, int32_t,
                   H264DecPicture* out, int32_t flush) {
  auto* d = static_cast<AvVideoDecoder*>(handle);
  if (!d || !out || length < 0 || (length > 0 && !buffer) ||
      static_cast<size_t>(length) > codecs::kMaxAccessUnitBytes)
    return H264DEC_BAD_ARGUMENT;
  // A non-empty buffer is always sent, whatever flush says; only an empty call looks at flush.
  if (length > 0) return ToResult(d, d->Send(buffer, static_cast<size_t>(length)), out);
  return ToResult(d, flush ? d->Flush() : d->Next(), out);
}

void H264Dec_Delete(void* handle) { delete static_cast<AvVideoDecoder*>(handle); }

}  // extern "C"
