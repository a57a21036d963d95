// For the command-line services (the simulated cloud, the P2P server): the
// stop signals go to one waiting thread instead of interrupting whatever
// thread happens to run.
#pragma once

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
// starts afterwards, and ignores SIGPIPE. Call before starting any thread.
void BlockStopSignals();

// Waits for SIGINT or SIGTERM (blocked by BlockStopSignals) and returns it.
int WaitForStopSignal();
