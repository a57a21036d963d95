// The libavcodec core shared by the H.264 and H.265 libraries: Annex B access
// units in, 8-bit 4:2:0 pictures out, without added latency.
//
// Latency: no frame threading (it holds pictures back by one per thread), so a
// stream without reordering gives its picture from the call that sends it.
// Safety: the context refuses pictures larger than the creation size
// (max_pixels), input is copied into a padded packet, and anything libavcodec
// rejects is reported as kError; the last picture stays intact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace codecs {

// Largest picture either library is created for: 8192 pixels a side and the
// area of the highest H.264/H.265 levels (139264 macroblocks).
constexpr int kMaxVideoSide = 8192;
constexpr int64_t kMaxVideoPixels = 139264LL * 256;
// Largest access unit accepted in one call; bigger input is a bad argument.
constexpr size_t kMaxAccessUnitBytes = 32u << 20;

class AvVideoDecoder {
 public:
  enum class Codec { kH264, kH265 };
  enum class Result {
    kPicture,      // a new picture is held (Picture())
    kNeedInput,    // nothing pending: send more data
    kDrained,      // after a flush: every picture has been given out
    kError,        // the data was rejected (broken or oversized)
    kUnsupported,  // a picture came out in a format other than 8-bit 4:2:0
  };

  // Null when the size is out of bounds or libavcodec cannot open the codec.
  // `slice_threads` > 1 allows slice threading (never frame threading).
  static std::unique_ptr<AvVideoDecoder> Create(Codec codec, int max_width, int max_height,
                                                int slice_threads);
  ~AvVideoDecoder();
  AvVideoDecoder(const AvVideoDecoder&) = delete;
  AvVideoDecoder& operator=(const AvVideoDecoder&) = delete;

  // Sends one access unit (one or more NAL units) and fetches the first
  // picture it completes. `len` must be 1..kMaxAccessUnitBytes.
  Result Send(const uint8_t* data, size_t len);
  // Fetches a further pending picture without sending anything.
  Result Next();
  // Enters draining (once) and fetches the next picture; kDrained when none is
  // left, after which the decoder accepts new input again.
  Result Flush();

  // The picture of the last kPicture result; valid until the next kPicture.
  const AVFrame* Picture() const { return held_; }
  bool HasPicture() const;

 private:
  AvVideoDecoder() = default;
  Result Receive();

  AVCodecContext* ctx_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* held_ = nullptr;     // the picture given out last
  AVFrame* scratch_ = nullptr;  // receives the next one before it replaces held_
  bool draining_ = false;
};

}  // namespace codecs
