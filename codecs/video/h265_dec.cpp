/*
 * Puts the H.265 C interface on the shared libavcodec core. IHW265D_Create checks the parameters
 * and builds the decoder before it allocates the handle. The handle goes in the caller's memory
 * when MallocFxn is given, and it holds a copy of the parameters next to the decoder.
 * IHW265D_Decode sends input or drains, reports the newest picture and logs rejected data through
 * LogFxn. H265Dec_Delete gives the memory back through the matching free function.
 */
#include "codecs/video/h265_dec.h"

#include <cstring>
#include <memory>
#include <new>

#include "codecs/video/av_video_decoder.h"

extern "C" {
#include <libavutil/frame.h>
}

using codecs::AvVideoDecoder;

namespace {

// What a handle points to; allocated through the caller's MallocFxn when given.
struct H265Handle {
  H265DecInitParams params;
  std::unique_ptr<AvVideoDecoder> decoder;
};

void Log(const H265Handle* h, int32_t level, const char* message) {
  if (h->params.LogFxn) h->params.LogFxn(h->params.channel_id, level, message);
}

void FillOut(const AVFrame* f, H265DecOutArgs* out) {
  out->width = static_cast<uint32_t>(f->width);
  out->height = static_cast<uint32_t>(f->height);
  out->luma_stride = static_cast<uint32_t>(f->linesize[0]);
  out->chroma_stride = static_cast<uint32_t>(f->linesize[1]);
  out->y = f->data[0];
  out->u = f->data[1];
  out->v = f->data[2];
  out->key_frame = f->key_frame ? 1 : 0;
}

}  // namespace

extern "C" {

int IHW265D_Create(void** handle, const H265DecInitParams* p) {
  if (!handle || !p) return H265D_BAD_ARGUMENT;
  *handle = nullptr;
  // Both allocation callbacks must be given, or neither, because memory from MallocFxn has to go
  // back through FreeFxn.
  if ((p->MallocFxn == nullptr) != (p->FreeFxn == nullptr)) return H265D_BAD_ARGUMENT;
  if (p->iMaxWidth <= 0 || p->iMaxHeight <= 0 || p->iMaxWidth % 16 || p->iMaxHeight % 16)
    return H265D_BAD_ARGUMENT;
  // Slice threading gets two threads; any other eThreadType runs on one.
  int threads = p->eThreadType == H265D_SLICE_THREADS ? 2 : 1;
  auto decoder =
      AvVideoDecoder::Create(AvVideoDecoder::Codec::kH265, p->iMaxWidth, p->iMaxHeight, threads);
  if (!decoder) return H265D_CREATE_FAILED;

  void* memory = p->MallocFxn ? p->MallocFxn(p->channel_id, sizeof(H265Handle))
                              : ::operator new(sizeof(H265Handle), std::nothrow);
  if (!memory) return H265D_CREATE_FAILED;
  // The decoder is built before the memory is taken, so a failed creation never needs FreeFxn; on
  // an allocation failure the unique_ptr frees the decoder.
  auto* h = new (memory) H265Handle{*p, std::move(decoder)};
  *handle = h;
  return H265D_OK;
}

int IHW265D_Decode(void* handle, const H265DecInArgs* in, H265DecOutArgs* out) {
  auto* h = static_cast<H265Handle*>(handle);
  if (!h || !in || !out || (in->length > 0 && !in->stream) ||
      in->length > codecs::kMaxAccessUnitBytes)
    return H265D_BAD_ARGUMENT;
  memset(out, 0, sizeof(*out));
  AvVideoDecoder& d = *h->decoder;

  AvVideoDecoder::Result r = in->length > 0 ? d.Send(in->stream, in->length) : d.Flush();
  bool got = false;
  // Keep only the newest picture this input completed.
  while (r == AvVideoDecoder::Result::kPicture) {
    got = true;
    // With input, Next is called until nothing more is pending, so only the last picture is
    // reported. When flushing, one picture is given out per call.
    r = in->length > 0 ? d.Next() : AvVideoDecoder::Result::kDrained;
  }
  if (got) {
    FillOut(d.Picture(), out);
    return H265D_OK;
  }
  switch (r) {
    case AvVideoDecoder::Result::kError:
      Log(h, 1, "broken H.265 data rejected");
      return H265D_BROKEN_STREAM;
    case AvVideoDecoder::Result::kUnsupported:
      Log(h, 1, "H.265 stream is not 8-bit 4:2:0");
      return H265D_UNSUPPORTED;
    default:
      return H265D_NO_PICTURE;
  }
}

void H265Dec_Delete(void* handle) {
  auto* h = static_cast<H265Handle*>(handle);
  if (!h) return;
  // These are copied out first because the destructor ends the params that hold them, and the
  // memory is freed only after it.
  H265DecFreeFxn free_fxn = h->params.FreeFxn;
  uint32_t channel = h->params.channel_id;
  h->~H265Handle();
  if (free_fxn)
    free_fxn(channel, h);
  else
    ::operator delete(h, std::nothrow);
}

}  // extern "C"
