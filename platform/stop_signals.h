// Stop signals (SIGINT, SIGTERM, SIGHUP) for our programs.
//
// The command-line services (the simulated cloud, the P2P server) hand the
// signals to one waiting thread instead of interrupting whatever thread
// happens to run. The viewer and zorvix-cli turn them into an orderly quit,
// so that a running recording is closed with its index rather than cut off.
#pragma once

#include <functional>

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
// starts afterwards, and ignores SIGPIPE. Call before starting any thread.
void BlockStopSignals();

// Waits for SIGINT or SIGTERM (blocked by BlockStopSignals) and returns it.
int WaitForStopSignal();

// From now on the first SIGINT, SIGTERM or SIGHUP calls `on_stop(signal)` on
// a thread of its own (never inside the signal handler, so it may lock and
// post). A second stop signal ends the process at once, as it would have
// without this call, for a quit that hangs. Later calls replace `on_stop`.
void OnStopSignal(std::function<void(int signal)> on_stop);

// The stop signal that OnStopSignal caught, or 0: a window closing because
// of it quits without asking questions.
int StopSignalReceived();

// The signal's short name ("SIGTERM"), for messages.
const char* StopSignalName(int signal);
