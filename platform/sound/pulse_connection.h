// The process's one connection to the sound server, shared by all streams.
#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

namespace sound {

class PulseConnection {
 public:
  // The live connection, or a new one; null when no server answers. The
  // connection closes when the last holder lets go.
  static std::shared_ptr<PulseConnection> Get();

  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }

  // With the loop locked: waits until the stream is ready (true) or failed.
  bool WaitStreamReady(pa_stream* stream);

 private:
  PulseConnection() = default;
  bool Connect();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Holds the loop's lock (every call on the context or its streams needs it).
class PulseLock {
 public:
  explicit PulseLock(PulseConnection& c) : loop_(c.loop()) { pa_threaded_mainloop_lock(loop_); }
  ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
  PulseLock(const PulseLock&) = delete;
  PulseLock& operator=(const PulseLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

}  // namespace sound
