// The platform's sound: PCM output streams that play sound as it arrives,
// and PCM capture in fixed pieces. 16-bit signed samples, native byte order.
//
// Backends are tried in the order of one table (sound_backends.cpp):
// PulseAudio (which PipeWire also serves), then a null backend that accepts
// and discards everything, so headless runs work without a sound server.
// $ZORVIX_SOUND=null (or pulse) forces one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sound {

struct PcmFormat {
  int rate = 8000;
  int channels = 1;
};

// One output stream. Write is called by the thread that delivers frames; Stop
// by the UI thread. Implementations are thread-safe.
class IPcmOutput {
 public:
  virtual ~IPcmOutput() = default;

  // Queues samples for playing now. Sound never waits longer than the
  // backend's latency bound: what would exceed it is dropped. When the queue
  // runs dry the output is silence. Returns the samples accepted.
  virtual size_t Write(const int16_t* samples, size_t count) = 0;

  // Stops playing and discards what is queued; the next Write starts again.
  virtual void Stop() = 0;

  // The backend's name ("pulse", "null").
  virtual const char* Backend() const = 0;

  // Samples dropped so far because the queue was full.
  virtual uint64_t DroppedSamples() const = 0;
};

// Capture from the default source (or $ZORVIX_SOUND_SOURCE), delivered in
// pieces of `piece_samples` on the capture's own thread until destroyed.
class IPcmCapture {
 public:
  virtual ~IPcmCapture() = default;  // stops and joins the capture thread
  virtual const char* Backend() const = 0;
};

using PieceCallback = std::function<void(const int16_t* samples, size_t count)>;

// The first backend that opens; never null (the null backend always opens).
std::unique_ptr<IPcmOutput> OpenPcmOutput(const PcmFormat& format);

// The first backend that opens, or null when none can capture.
std::unique_ptr<IPcmCapture> OpenPcmCapture(const PcmFormat& format, int piece_samples,
                                            PieceCallback on_piece);

}  // namespace sound
