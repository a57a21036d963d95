// The process-wide table of open sessions (viewer and device side share one
// id space). Calls look a session up and hold it (shared_ptr) for their
// duration, so P2pClose on another thread cannot free it under them.
#pragma once

#include <memory>
#include <vector>

#include "transport/session.h"

namespace p2p {

// Starts the session's threads and gives it an id (>= 0), or returns -22.
int AddSession(std::shared_ptr<Session> session);
std::shared_ptr<Session> FindSession(int id);
// Removes the session from the table and returns it (null when unknown).
std::shared_ptr<Session> TakeSession(int id);
// Removes and returns every viewer-side session (for P2pDeInitialize).
std::vector<std::shared_ptr<Session>> TakeViewerSessions();

}  // namespace p2p
