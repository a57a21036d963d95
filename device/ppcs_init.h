// Starting and stopping the P2P transport for the whole process.
#pragma once

#include <string>

// Keep-alive seconds of every session: $PPCS_SESS_ALIVE_SEC when set, else 8.
int SessionAliveSec();

// The initialisation text handed to the transport.
std::string MakeP2pInitJson(const std::string& init_string, int alive_sec);

// [env] p2p_init, or when it is empty the init string of the simulated
// cloud's P2P server.
std::string ConfiguredInitString();

// Initialises the transport once per process and runs its network detection,
// logging the version and any failure. Always 0: start-up goes on after a
// failure, and every later connect then reports its own error.
int _ppcsInit();

// Initialises the transport with a given init string (a private P2P server,
// such as the in-process simulated cloud's); 0 or the transport's error.
int InitTransportWith(const std::string& init_string);

// Breaks off every connect under way (a list refresh, sign-out).
void BreakPendingConnects();

// The counterpart at process exit.
void P2pShutdown();
