#include "app/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
constexpr size_t kAltStackSize = 64 * 1024;

// Written before any crash, read by the handler: no allocation in the handler.
char g_path[4096];
char g_alt_stack[kAltStackSize];

// Async-signal-safe output helpers.
void Put(int fd, const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    ssize_t w = write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

void PutHex(int fd, unsigned long v) {
  char buf[2 + 16 + 1];
  char* p = buf + sizeof buf - 1;
  *p = '\0';
  do {
    *--p = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v != 0);
  *--p = 'x';
  *--p = '0';
  Put(fd, p);
}

void PutDec(int fd, long v) {
  char buf[24];
  char* p = buf + sizeof buf - 1;
  *p = '\0';
  bool neg = v < 0;
  unsigned long u = neg ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (neg) *--p = '-';
  Put(fd, p);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void OnCrash(int sig, siginfo_t* info, void*) {
  int fd = open(g_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    Put(fd, "Zorvix crash report\nsignal: ");
    PutDec(fd, sig);
    Put(fd, " (");
    Put(fd, SignalName(sig));
    Put(fd, ")\nfault address: ");
    PutHex(fd, reinterpret_cast<unsigned long>(info ? info->si_addr : nullptr));
    Put(fd, "\nprocess: ");
    PutDec(fd, getpid());
    Put(fd, "\nbacktrace:\n");
    void* frames[kMaxFrames];
    int n = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, n, fd);
    close(fd);
  }
  // End the process with the same signal, so the parent sees how it died.
  signal(sig, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // the handler runs with `sig` blocked
  raise(sig);
  _exit(128 + sig);
}

}  // namespace

void InstallCrashReport(const std::string& path) {
  size_t n = path.size() < sizeof g_path - 1 ? path.size() : sizeof g_path - 1;
  memcpy(g_path, path.data(), n);
  g_path[n] = '\0';

  static bool installed = false;
  if (installed) return;
  installed = true;

  // backtrace() loads libgcc on its first call, which is not safe inside a
  // signal handler: make that first call now.
  void* warmup[1];
  backtrace(warmup, 1);

  stack_t ss{};
  ss.ss_sp = g_alt_stack;
  ss.ss_size = sizeof g_alt_stack;
  sigaltstack(&ss, nullptr);

  struct sigaction sa {};
  sa.sa_sigaction = OnCrash;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}
