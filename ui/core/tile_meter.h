// What a tile knows about the stream it shows, measured from the frames the
// render sink receives: the time of the newest picture of each window (the
// tile itself and its picture-in-picture window), codec, picture size from
// the sequence parameter sets, frames per second and bit rate over the last
// two seconds. Nothing here is estimated: a tile that receives nothing says
// so.
//
// StreamMeter is written by the receiving thread (through MeteredSink) and
// read by the UI thread; one mutex guards it, held only for bookkeeping.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "media/sink/av_render.h"

// What one window of a tile receives.
struct LensMeasure {
  bool seen = false;          // a frame arrived since the meter was reset
  int64_t newest_ms = 0;      // MonotonicMs of the newest frame (0: none)
  uint32_t codec = 0;         // media codec (CODEC_H264, CODEC_H265)
  int width = 0, height = 0;  // from the last sequence parameter set (0: not yet read)
  double fps = 0;             // frames in the last window, per second
  double kbps = 0;            // payload bits in the last window, per millisecond
  uint64_t frames = 0;        // since the reset
};

class StreamMeter {
 public:
  // The window the rates are measured over.
  static constexpr int64_t kRateWindowMs = 2000;

  // One video frame for window `lens` (0 the tile, 1 picture-in-picture)
  // arrived at `now_ms`. Receiving thread.
  void OnVideoFrame(int lens, uint32_t codec, const uint8_t* data, uint32_t length, bool key,
                    int64_t now_ms);
  // Forgets everything (a new stream begins).
  void Reset();

  // The newest frame of window `lens`, 0 when none arrived.
  int64_t NewestMs(int lens) const;
  // Everything about window `lens` as of `now_ms`.
  LensMeasure Measure(int lens, int64_t now_ms) const;

 private:
  struct Arrival {
    int64_t ms;
    uint32_t bytes;
  };
  struct Lens {
    LensMeasure m;
    std::deque<Arrival> recent;  // within kRateWindowMs of the newest
  };
  mutable std::mutex mutex_;
  Lens lenses_[2];
};

// Reads the picture size from the parameter sets of an Annex B access unit
// (H.264 or H.265 by `codec`); false when it holds none.
bool PictureSizeOfAccessUnit(uint32_t codec, const uint8_t* data, size_t size, int* width,
                             int* height);

// The tile's render sink: CAvRender, with every video frame counted by the
// tile's meter first.
class MeteredSink : public CAvRender {
 public:
  MeteredSink(const LensView* views, int count, AvEventTargetPtr notify_window,
              std::shared_ptr<StreamMeter> meter);
  // Playback: position events 7 to 10 go to `event_window` with `event_message`.
  MeteredSink(const LensView* views, int count, AvEventTargetPtr notify_window,
              AvEventTargetPtr event_window, uint32_t event_message,
              std::shared_ptr<StreamMeter> meter);
  MeteredSink(WindowHandle video_window, AvEventTargetPtr notify_window,
              std::shared_ptr<StreamMeter> meter);

  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override;

 private:
  const std::shared_ptr<StreamMeter> meter_;
};
