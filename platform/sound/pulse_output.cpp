// PulseAudio playback (PipeWire serves the same interface).
//
// One connection to the server per process, shared by every output stream and
// closed with the last one. Each stream writes sound as it arrives. The
// server plays silence when the stream runs dry, so an underrun never
// replays old sound; and what would queue more than kMaxQueuedMs is dropped,
// so a camera whose clock runs fast never makes the sound lag behind.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/sound/pulse_connection.h"
#include "platform/sound/sound_backends.h"

namespace sound {
namespace {

// The latency the server aims at: how much sound it keeps queued.
constexpr int kTargetLatencyMs = 100;
// Sound is held back until this much is queued, at the start and after an underrun.
constexpr int kPrebufferMs = 80;
// Never more than this queued: a bound on latency under clock drift or bursts.
constexpr int kMaxQueuedMs = 250;
// A queue that stays above this for kTrimAfterMs is cut back to the target:
// after a stall and a burst of frames the latency would otherwise stay high
// (sound is written as it arrives, nothing else ever shortens the queue).
constexpr int kTrimAboveMs = 150;
constexpr int kTrimAfterMs = 1000;
// The server-side buffer: 4 seconds, like the ring it replaces.
constexpr int kBufferMs = 4000;

uint32_t MsToBytes(const PcmFormat& f, int ms) {
  return static_cast<uint32_t>(static_cast<int64_t>(f.rate) * f.channels * 2 * ms / 1000);
}

class PulseOutput : public IPcmOutput {
 public:
  PulseOutput(std::shared_ptr<PulseConnection> conn, pa_stream* stream, const PcmFormat& format)
      : conn_(std::move(conn)), stream_(stream), format_(format) {}

  ~PulseOutput() override {
    PulseLock lock(*conn_);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }

  size_t Write(const int16_t* samples, size_t count) override {
    if (count == 0) return 0;
    PulseLock lock(*conn_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return 0;
    const size_t frame_bytes = static_cast<size_t>(format_.channels) * 2;
    const size_t max_queued = MsToBytes(format_, kMaxQueuedMs);
    const size_t queued = QueuedBytes();
    size_t room = max_queued > queued ? max_queued - queued : 0;
    const auto now = std::chrono::steady_clock::now();
    if (queued <= MsToBytes(format_, kTrimAboveMs)) {
      high_since_ = now;
    } else if (now - high_since_ >= std::chrono::milliseconds(kTrimAfterMs)) {
      const size_t target = MsToBytes(format_, kTargetLatencyMs);
      room = queued < target ? target - queued : 0;  // drop until back at the target
    }
    size_t bytes = std::min(count * 2, room / frame_bytes * frame_bytes);
    if (bytes < count * 2) dropped_ += count - bytes / 2;
    if (bytes == 0) return 0;
    if (corked_) {
      pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
      corked_ = false;
    }
    // After an underrun the server's read position has moved past our write
    // position; sound written there would be skipped. Write at the read position.
    pa_seek_mode_t seek = underflow_.exchange(false) ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE;
    if (pa_stream_write(stream_, samples, bytes, nullptr, 0, seek) < 0) return 0;
    return bytes / 2;
  }

  void Stop() override {
    PulseLock lock(*conn_);
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    pa_operation_unref(pa_stream_flush(stream_, nullptr, nullptr));
    pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
    corked_ = true;
  }

  const char* Backend() const override { return "pulse"; }

  // Bytes written and not yet played, from the server's last timing report
  // moved forward by the time since (the report can be up to ~100 ms old).
  size_t QueuedBytes() {
    const pa_timing_info* t = pa_stream_get_timing_info(stream_);
    if (!t || t->write_index_corrupt || t->read_index_corrupt) return 0;
    int64_t read = t->read_index;
    if (t->playing) {
      pa_usec_t age = pa_timeval_age(&t->timestamp);  // the report's stamp is wall-clock time
      read += static_cast<int64_t>(pa_usec_to_bytes(age, pa_stream_get_sample_spec(stream_)));
    }
    int64_t queued = t->write_index - read;
    return queued > 0 ? static_cast<size_t>(queued) : 0;
  }
  uint64_t DroppedSamples() const override { return dropped_; }

 private:
  const std::shared_ptr<PulseConnection> conn_;
  pa_stream* const stream_;  // used under the connection's lock
  const PcmFormat format_;
  bool corked_ = false;  // under the connection's lock
  // Since when the queue has been above kTrimAboveMs (now when it is not);
  // under the connection's lock.
  std::chrono::steady_clock::time_point high_since_ = std::chrono::steady_clock::now();
  std::atomic<uint64_t> dropped_{0};

 public:
  std::atomic<bool> underflow_{false};  // set by the server's loop thread
};

void OnStreamState(pa_stream*, void* userdata) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

std::unique_ptr<IPcmOutput> OpenPulseOutput(const PcmFormat& format) {
  auto conn = PulseConnection::Get();
  if (!conn) return nullptr;
  PulseLock lock(*conn);
  pa_sample_spec sample_spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(format.rate),
                             static_cast<uint8_t>(format.channels)};
  pa_stream* stream = pa_stream_new(conn->context(), "camera sound", &sample_spec, nullptr);
  if (!stream) return nullptr;
  pa_stream_set_state_callback(stream, OnStreamState, conn->loop());
  pa_buffer_attr attr;
  attr.maxlength = MsToBytes(format, kBufferMs);
  attr.tlength = MsToBytes(format, kTargetLatencyMs);
  attr.prebuf = MsToBytes(format, kPrebufferMs);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
  if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0 ||
      !conn->WaitStreamReady(stream)) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return nullptr;
  }
  auto out = std::make_unique<PulseOutput>(conn, stream, format);
  pa_stream_set_underflow_callback(
      stream, [](pa_stream*, void* p) { static_cast<PulseOutput*>(p)->underflow_ = true; },
      out.get());
  return out;
}

}  // namespace sound
