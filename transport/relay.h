// The server's relay: copies bytes both ways between a viewer's and a
// device's connection, holding at most kRelayBufferBytes per direction (TCP
// flow control does the rest, so a slow side slows the other, never grows
// memory). It does not look into the session's frames.
#pragma once

#include "transport/net.h"

namespace p2p {

// Returns when both directions have ended, a side failed, the relay was idle
// for kRelayIdleLimitSec, or `stop` was signalled.
void RunRelay(int a, int b, const CancelToken& stop);

}  // namespace p2p
