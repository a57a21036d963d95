// PulseAudio capture: a thread reads fixed pieces with the blocking simple
// interface and hands each to the callback.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/sound/sound_backends.h"

namespace sound {
namespace {

class PulseCapture : public IPcmCapture {
 public:
  PulseCapture(pa_simple* conn, int piece_samples, PieceCallback on_piece)
      : conn_(conn), piece_samples_(piece_samples), on_piece_(std::move(on_piece)) {
    // The thread starts last, after every member it reads has been set.
    thread_ = std::thread(&PulseCapture::Run, this);
  }
  ~PulseCapture() override {
    // The flag stops the loop, the join waits out the read in progress, and only then is the
    // connection freed, because the thread still uses it until the join returns.
    running_ = false;
    thread_.join();  // a read returns within one piece
    pa_simple_free(conn_);
  }
  const char* Backend() const override { return "pulse"; }

 private:
  void Run() {
    // The buffer is allocated once and reused for every piece. The callback gets a pointer into it
    // that is valid only during the call.
    std::vector<int16_t> piece(static_cast<size_t>(piece_samples_));
    while (running_) {
      int error = 0;
      // The blocking read returns only after a full piece has arrived. On any error the loop ends
      // and capture stops for good.
      if (pa_simple_read(conn_, piece.data(), piece.size() * 2, &error) < 0) break;
      // The flag is checked again because destruction may have begun during the read, and then no
      // callback follows.
      if (running_) on_piece_(piece.data(), piece.size());
    }
  }

  pa_simple* const conn_;
  const int piece_samples_;
  const PieceCallback on_piece_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<IPcmCapture> OpenPulseCapture(const PcmFormat& format, int piece_samples,
                                              PieceCallback on_piece) {
  // A zero or negative piece size is refused before a connection is opened.
  if (piece_samples <= 0) return nullptr;
  pa_sample_spec sample_spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(format.rate),
                             static_cast<uint8_t>(format.channels)};
  pa_buffer_attr attr;
  // The value -1 leaves these sizes to the server's default.
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  // The server's fragment matches one piece in bytes: 160 mono samples give 320.
  attr.fragsize = static_cast<uint32_t>(piece_samples * format.channels * 2);
  const char* source = getenv("ZORVIX_SOUND_SOURCE");
  // An empty variable counts as unset, so the null source picks the server's default.
  if (source && *source == '\0') source = nullptr;
  int error = 0;
  pa_simple* conn = pa_simple_new(nullptr, "Zorvix", PA_STREAM_RECORD, source, "talkback",
                                  &sample_spec, nullptr, &attr, &error);
  // No server or a refused source means no capture, and the caller gets null.
  if (!conn) return nullptr;
  return std::make_unique<PulseCapture>(conn, piece_samples, std::move(on_piece));
}

}  // namespace sound
