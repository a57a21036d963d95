/*
 * Shares one PulseAudio threaded main loop and context among all streams. Get hands out the live
 * connection if any holder still has it, or else builds and connects a new one. Callers hold
 * PulseLock around calls on the context or its streams, and WaitStreamReady waits under that lock.
 */
#include "platform/sound/pulse_connection.h"

#include <mutex>

namespace sound {
namespace {

std::mutex g_mutex;  // guards g_connection
// A weak pointer, so the registry itself never keeps the connection open.
std::weak_ptr<PulseConnection> g_connection;

void OnContextState(pa_context*, void* userdata) {
  // Waking the waiters lets the loops in Connect and WaitStreamReady check the state again.
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

std::shared_ptr<PulseConnection> PulseConnection::Get() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (auto live = g_connection.lock()) return live;
  std::shared_ptr<PulseConnection> conn(new PulseConnection);
  // On failure the half-built connection is destroyed here, and the destructor frees what was
  // made.
  if (!conn->Connect()) return nullptr;
  g_connection = conn;
  return conn;
}

bool PulseConnection::Connect() {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Zorvix");
  if (!context_) return false;
  pa_context_set_state_callback(context_, OnContextState, loop_);
  // No autospawn: a missing server means no sound, not a surprise daemon.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  if (pa_threaded_mainloop_start(loop_) < 0) return false;
  // pa_threaded_mainloop_wait needs the loop locked, and it releases the lock while it waits.
  pa_threaded_mainloop_lock(loop_);
  bool ready = false;
  for (;;) {
    pa_context_state_t s = pa_context_get_state(context_);
    if (s == PA_CONTEXT_READY) {
      ready = true;
      break;
    }
    // Failed or terminated states end the wait with no connection.
    if (!PA_CONTEXT_IS_GOOD(s)) break;
    pa_threaded_mainloop_wait(loop_);
  }
  pa_threaded_mainloop_unlock(loop_);
  return ready;
}

bool PulseConnection::WaitStreamReady(pa_stream* stream) {
  for (;;) {
    pa_stream_state_t s = pa_stream_get_state(stream);
    if (s == PA_STREAM_READY) return true;
    // A failed or terminated stream returns false rather than waiting forever.
    if (!PA_STREAM_IS_GOOD(s)) return false;
    pa_threaded_mainloop_wait(loop_);
  }
}

PulseConnection::~PulseConnection() {
  // The loop thread is stopped before the context is torn down, so no callback runs on a context
  // being freed.
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_) pa_threaded_mainloop_free(loop_);
}

}  // namespace sound
