// The message a failed connect shows: a text id for the codes the user can
// act on, else the transport's own text for the code (0 here).
#pragma once

int ConnectErrorTextId(int code);

// Attempts of OpenDevice's connect-and-start loop before the tile gives up:
// a camera that accepts the session but refuses the stream would otherwise
// be asked forever with the window frozen.
constexpr int kOpenDeviceAttempts = 3;
