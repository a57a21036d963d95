/*
 * Wraps the H.264 and H.265 libraries behind one Decode call per Annex B frame. The first frame
 * fixes the codec. Each readable SPS is compared with the size the current instance was made for;
 * a different size, or a stream marked broken since the last SPS, makes it delete and re-create
 * the instance under CodecLock before the frame is fed. H.265 frames that open with a VPS are
 * split so that each parameter set goes in alone.
 */
#include "media/decode/video_decoder.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/log.h"
#include "media/decode/codec_lock.h"
#include "media/decode/sps_reader.h"

namespace {

// The H.264 library gives out pictures one per call; a stream cannot have more
// than this many waiting behind one frame (the DPB holds at most 16).
constexpr int kMaxDrainedPictures = 17;
// A video parameter set is a few dozen bytes; a larger one is not kept.
constexpr size_t kMaxSavedVpsBytes = 64 * 1024;

// Gives each H.265 instance in the process its own channel id; it is atomic because tiles create
// instances on different threads.
std::atomic<uint32_t> g_h265_channel{0};

void* HeapAlloc(uint32_t, uint32_t bytes) { return malloc(bytes); }
void HeapFree(uint32_t, void* memory) { free(memory); }
void NoLog(uint32_t, int32_t, const char*) {}

int RoundUp16(int v) { return (v + 15) / 16 * 16; }

// The H.264 type is the low five bits of the header (7 is an SPS). The H.265 type is bits 1 to 6
// of the first header byte (32 is a VPS, 33 an SPS).
int H264NalType(const uint8_t* nal) { return nal[0] & 0x1F; }
int H265NalType(const uint8_t* nal) { return (nal[0] >> 1) & 0x3F; }

}  // namespace

CVideoDecoder::~CVideoDecoder() { DeleteInstance(nullptr); }

void CVideoDecoder::FixCodec(int codec) {
  // Once kind_ is set, it is not replaced here, so a stream keeps its first codec.
  if (kind_ != 0) return;
  kind_ = codec;
  ClearContext();
}

void CVideoDecoder::ClearContext() {
  // Zeroed parameters match no real size, so the next readable SPS creates an instance.
  h264_params_ = {};
  h265_params_ = {};
  saved_vps_.clear();
  has_saved_vps_ = false;
}

void CVideoDecoder::DeleteInstance(DecodedPicture* out) {
  // The destructor passes null; the decode paths pass their output so that it never points into a
  // freed instance.
  if (!handle_) return;
  {
    std::lock_guard<std::mutex> lock(CodecLock());
    if (kind_ == CODEC_H265)
      H265Dec_Delete(handle_);
    else
      H264Dec_Delete(handle_);
  }
  handle_ = nullptr;
  // The planes of the last picture went with the instance.
  if (out) *out = {};
}

bool CVideoDecoder::OpenCodec(int codec, int width, int height) {
  std::lock_guard<std::mutex> lock(CodecLock());
  if (codec == CODEC_H264) {
    h264_params_ = {};
    // The size is stored in whole macroblocks: 1920 x 1088 gives 120 x 68.
    h264_params_.width_mbs = (width + 15) / 16;
    h264_params_.height_mbs = (height + 15) / 16;
    h264_params_.max_ref_frames = 16;
    h264_params_.flags = 0x30;
    handle_ = H264Dec_Create(&h264_params_);
    if (handle_) kind_ = CODEC_H264;
  } else if (codec == CODEC_H265) {
    h265_params_ = {};
    h265_params_.channel_id = g_h265_channel.fetch_add(1);
    h265_params_.iMaxWidth = RoundUp16(width);
    h265_params_.iMaxHeight = RoundUp16(height);
    h265_params_.iMaxRefNum = 4;
    h265_params_.eThreadType = H265D_SLICE_THREADS;
    h265_params_.eOutputOrder = H265D_LOW_DELAY_ORDER;
    h265_params_.MallocFxn = HeapAlloc;
    h265_params_.FreeFxn = HeapFree;
    h265_params_.LogFxn = NoLog;
    void* h = nullptr;
    if (IHW265D_Create(&h, &h265_params_) == H265D_OK) {
      handle_ = h;
      kind_ = CODEC_H265;
    }
  }
  if (handle_) ++created_count_;
  return handle_ != nullptr && kind_ != 0;
}

int CVideoDecoder::Decode(const uint8_t* frame, size_t length, DecodedPicture* out) {
  if (!frame || !out) return 0;
  if (kind_ == CODEC_H264) return DecodeH264(frame, length, out);
  if (kind_ == CODEC_H265) return DecodeH265(frame, length, out);
  return 0;
}

int CVideoDecoder::DecodeH264(const uint8_t* frame, size_t length, DecodedPicture* out) {
  const size_t sc = StartCodeLength(frame, length);
  // Needs a start code with a unit after it; the cap fits the library's int32_t length.
  if (sc == 0 || length <= sc || length > INT32_MAX) return 0;
  const uint8_t* nal = frame + sc;

  if (H264NalType(nal) == 7) {
    int width, height;
    const size_t nal_len = NalUnitLength(nal, length - sc);
    // The SPS is read over the length NalUnitLength gives for this unit. The check is in
    // macroblocks: 1080 and 1088 both give 68 rows, so neither one forces a re-creation.
    if (ReadH264SpsSize(nal, nal_len, &width, &height)) {
      if ((width + 15) / 16 != h264_params_.width_mbs ||
          (height + 15) / 16 != h264_params_.height_mbs || broken_since_sps_) {
        broken_since_sps_ = false;
        DeleteInstance(out);
        ClearContext();
        if (!OpenCodec(CODEC_H264, RoundUp16(width), RoundUp16(height))) {
          LogPrint(LOG_ERROR, stderr, "CVideoDecoder::Decode",
                   "cannot create an H.264 decoder for %dx%d", width, height);
          h264_params_ = {};
          return 0;
        }
      }
    } else {
      // A parameter set we cannot read is not given to the decoder either:
      // junk there could leave it waiting for pictures that never come.
      LogPrint(LOG_DETAIL, stderr, "CVideoDecoder::Decode", "unreadable H.264 SPS refused\n");
      return 0;
    }
  }
  if (!handle_) return 0;

  H264DecPicture pic{};
  // The whole frame goes in, start code included; later pictures are drained by calls with no
  // input.
  int rc = H264Dec_Decode(handle_, frame, static_cast<int32_t>(length), 0, 0, &pic, 0);
  for (int drained = 0;; ++drained) {
    if (rc == H264DEC_NEED_INPUT || rc == H264DEC_NO_PICTURE) return 1;
    if (rc != H264DEC_PICTURE) {
      if (rc == H264DEC_BROKEN_STREAM) broken_since_sps_ = true;
      // A failure after at least one picture still counts as handled, because out already holds
      // that picture.
      return drained > 0 ? 1 : 0;  // a picture already came out
    }
    // A picture without chroma planes is not given out, but it still counts toward the drain
    // limit.
    if (pic.u && pic.v) {
      out->valid = 1;
      out->y = pic.y;
      out->u = pic.u;
      out->v = pic.v;
      out->width = pic.coded_width - pic.right_trim;
      out->height = pic.coded_height - pic.bottom_trim;
      out->luma_stride = pic.luma_stride;
      out->chroma_stride = pic.chroma_stride;
    }
    // Stops after the picture at drained == kMaxDrainedPictures, so one call gives at most 18
    // pictures.
    if (drained >= kMaxDrainedPictures) return 1;
    // Only the last picture of the call stays in the output.
    rc = H264Dec_Decode(handle_, nullptr, 0, 0, 0, &pic, 0);
  }
}

std::vector<NalPart> SplitH265Frame(const uint8_t* frame, size_t length, bool* last_decides) {
  std::vector<NalPart> parts;
  *last_decides = false;
  // For VPS, SPS, PPS, slice: three parts of one unit each, then the slice together with the rest,
  // and last_decides is true.
  size_t start = 0;
  size_t sc = StartCodeLength(frame, length);
  while (sc != 0 && start + sc < length) {
    const size_t next = FindStartCode(frame, length, start + sc);
    // With no further start code, the rest becomes one part and last_decides stays false.
    if (next >= length) {
      parts.push_back({start, length - start});  // the last part: no further start code
      return parts;
    }
    parts.push_back({start, next - start});
    start = next;
    sc = StartCodeLength(frame + start, length - start);
    if (start + sc >= length) return parts;  // a start code with nothing after it
    // A value below 0x40 means a NAL type below 32, which is not a parameter set.
    if ((frame[start + sc] & 0x7E) < 0x40) {
      parts.push_back({start, length - start});  // the slice and everything after it
      *last_decides = true;
      return parts;
    }
  }
  return parts;
}

int CVideoDecoder::DecodeH265(const uint8_t* frame, size_t length, DecodedPicture* out) {
  const size_t sc = StartCodeLength(frame, length);
  if (sc == 0 || length <= sc) return 0;
  // A frame that does not begin with a VPS goes in whole as one unit, and its result is the call's
  // result.
  if ((frame[sc] & 0x7E) != 0x40) return DecodeH265Nal(frame, length, out);

  bool last_decides = false;
  const std::vector<NalPart> parts = SplitH265Frame(frame, length, &last_decides);
  int rc = 1;
  for (const NalPart& p : parts) rc = DecodeH265Nal(frame + p.offset, p.length, out);
  // When the split ends on parameter sets only, their failures are not reported.
  return last_decides ? rc : 1;
}

int CVideoDecoder::DecodeH265Bytes(const uint8_t* data, size_t length, DecodedPicture* out) {
  H265DecInArgs in{};
  in.stream = data;
  in.length = static_cast<uint32_t>(length);
  H265DecOutArgs o{};
  int rc = IHW265D_Decode(handle_, &in, &o);
  // Only an OK result with both chroma planes writes out; a null out, as for the replayed VPS,
  // takes no picture.
  if (rc == H265D_OK && out && o.u && o.v) {
    out->valid = 1;
    out->y = o.y;
    out->u = o.u;
    out->v = o.v;
    out->width = static_cast<int32_t>(o.width);
    out->height = static_cast<int32_t>(o.height);
    out->luma_stride = static_cast<int32_t>(o.luma_stride);
    out->chroma_stride = static_cast<int32_t>(o.chroma_stride);
  }
  return rc;
}

int CVideoDecoder::DecodeH265Nal(const uint8_t* part, size_t length, DecodedPicture* out) {
  const size_t sc = StartCodeLength(part, length);
  if (sc == 0 || length < sc + 2 || length > UINT32_MAX) return 0;
  const uint8_t* nal = part + sc;
  const int type = H265NalType(nal);

  if (type == 32) {
    // The VPS is copied with its start code so that it can be fed later as its own unit. When an
    // instance exists, it is also decoded below.
    if (length <= kMaxSavedVpsBytes) {
      saved_vps_.assign(part, part + length);
      has_saved_vps_ = true;
    }
  } else if (type == 33) {
    int width, height;
    const size_t nal_len = NalUnitLength(nal, length - sc);
    if (ReadH265SpsSize(nal, nal_len, &width, &height)) {
      // The check is in 16-pixel steps: a 1080-high SPS gives 1088, the value iMaxHeight was made
      // with.
      if (RoundUp16(width) != h265_params_.iMaxWidth ||
          RoundUp16(height) != h265_params_.iMaxHeight || broken_since_sps_) {
        broken_since_sps_ = false;
        // Unlike H.264, the context is not cleared here, so a kept VPS survives the re-creation.
        DeleteInstance(out);
        if (!OpenCodec(CODEC_H265, width, height)) {
          LogPrint(LOG_ERROR, stderr, "CVideoDecoder::Decode",
                   "cannot create an H.265 decoder for %dx%d", width, height);
          h265_params_ = {};
          return 0;
        }
      }
    } else {
      LogPrint(LOG_DETAIL, stderr, "CVideoDecoder::Decode", "unreadable H.265 SPS refused\n");
      return 0;
    }
    // Any kept VPS is fed ahead of this SPS, to the new instance or the existing one, and then
    // dropped.
    if (has_saved_vps_ && handle_) {
      DecodeH265Bytes(saved_vps_.data(), saved_vps_.size(), nullptr);
      saved_vps_.clear();
      has_saved_vps_ = false;
    }
  }
  if (!handle_) return 0;
  int rc = DecodeH265Bytes(part, length, out);
  if (rc == H265D_BROKEN_STREAM) broken_since_sps_ = true;
  return rc >= 0 ? 1 : 0;
}
