// CVideoDecoder: a thin wrapper over the H.264 and H.265 libraries that
// watches the sequence parameter sets, creates the codec instance once the
// picture size is known, and re-creates it when the 16-pixel-rounded size
// changes.
//
// One thread at a time (the thread delivering the stream's frames).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/video/h264_dec.h"
#include "codecs/video/h265_dec.h"
#include "media/av_types.h"
#include "media/decode/decoded_picture.h"

class CVideoDecoder {
 public:
  CVideoDecoder() = default;
  ~CVideoDecoder();
  CVideoDecoder(const CVideoDecoder&) = delete;
  CVideoDecoder& operator=(const CVideoDecoder&) = delete;

  // The codec this decoder is for: 0 until FixCodec, then the first frame's
  // codec (refused unless 1 or 13).
  int CodecKind() const { return kind_; }
  // The first frame fixes the codec; later calls change nothing.
  void FixCodec(int codec);

  // Creates an instance for width x height (each rounded up to 16 pixels), under
  // CodecLock. True when an instance exists afterwards.
  bool OpenCodec(int codec, int width, int height);

  // Decodes one frame (Annex B, beginning with a start code). 1 handled, with
  // or without a picture; 0 refused or failed. `out` is written only when a
  // picture comes out, and cleared when the instance that made it is deleted.
  int Decode(const uint8_t* frame, size_t length, DecodedPicture* out);

  // What the current instance was made with (zeros when there is none).
  bool HasInstance() const { return handle_ != nullptr; }
  const H264DecParams& H264Params() const { return h264_params_; }
  const H265DecInitParams& H265Params() const { return h265_params_; }
  // Instances created so far (tests and diagnostics).
  int CreatedCount() const { return created_count_; }

 private:
  int DecodeH264(const uint8_t* frame, size_t length, DecodedPicture* out);
  int DecodeH265(const uint8_t* frame, size_t length, DecodedPicture* out);
  int DecodeH265Nal(const uint8_t* part, size_t length, DecodedPicture* out);
  int DecodeH265Bytes(const uint8_t* data, size_t length, DecodedPicture* out);
  void DeleteInstance(DecodedPicture* out);
  void ClearContext();

  int kind_ = 0;
  // The codec context: the library handle, its creation parameters (which
  // also remember the size it was made for) and, for H.265, the last video
  // parameter set.
  void* handle_ = nullptr;
  H264DecParams h264_params_{};
  H265DecInitParams h265_params_{};
  std::vector<uint8_t> saved_vps_;
  bool has_saved_vps_ = false;
  // The stream was rejected since the last readable parameter set: the next
  // one re-creates the instance, so a decoder left waiting on broken pictures
  // starts clean at the next key frame.
  bool broken_since_sps_ = false;
  int created_count_ = 0;
};

// How an H.265 frame that begins with a video parameter set is handed to the
// decoder: each parameter set (NAL type 32 or more) alone, then the first
// other unit together with everything after it. `last_decides` is true when
// the last part is such a unit (its result is the call's result).
struct NalPart {
  size_t offset;
  size_t length;
};
std::vector<NalPart> SplitH265Frame(const uint8_t* frame, size_t length, bool* last_decides);
