/*
 * Stop signals take one of two paths. In the first, BlockStopSignals blocks them and one thread
 * takes them with WaitForStopSignal. In the second, OnStopSignal installs a handler that writes
 * the first signal's number as one byte into a pipe, and a detached watcher thread runs the
 * current callback for it.
 */
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>

namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// The handler only writes the signal's number into a pipe; a thread reads it
// and runs the callback outside signal context.
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;  // the first stop signal's number

std::mutex& CallbackMutex() {
  static std::mutex m;
  return m;
}
std::function<void(int)>& Callback() {
  static std::function<void(int)> f;
  return f;
}

void Handler(int sig) {
  if (g_signalled) {
    // The orderly quit did not finish: the signal's own effect.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_signalled = sig;
  // write may change errno, and restoring it keeps the interrupted code's errno intact.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  ssize_t ignored = write(g_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void Watch() {
  for (;;) {
    unsigned char byte = 0;
    ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    std::function<void(int)> f;
    {
      std::lock_guard<std::mutex> lock(CallbackMutex());
      // The callback runs on a copy, outside the lock, so it may itself call OnStopSignal without
      // deadlocking on the non-recursive mutex.
      f = Callback();
    }
    if (f) f(byte);
  }
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int WaitForStopSignal() {
  // SIGHUP is not in this set, so WaitForStopSignal never returns it.
  const sigset_t set = StopSet();
  int sig = 0;
  sigwait(&set, &sig);
  return sig;
}

void OnStopSignal(std::function<void(int)> on_stop) {
  {
    std::lock_guard<std::mutex> lock(CallbackMutex());
    Callback() = std::move(on_stop);
  }
  static std::once_flag once;
  std::call_once(once, [] {
    // If the pipe cannot be made, no thread or handler is installed and the signals keep their
    // default effect.
    if (pipe2(g_pipe, O_CLOEXEC) != 0) return;
    std::thread(Watch).detach();
    struct sigaction sa {};
    sa.sa_handler = Handler;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes most system calls interrupted in other threads resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  });
}

int StopSignalReceived() { return g_signalled; }

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}
