/*
 * Keeps a process-wide map from integer ids to shared sessions behind one mutex. AddSession starts
 * a session's threads before it gets an id, so a session that fails to start is never listed.
 * FindSession hands out a shared reference, while TakeSession and TakeViewerSessions remove
 * entries so that callers close them outside the registry lock.
 */
#include "transport/session_registry.h"

#include <climits>
#include <map>
#include <mutex>

namespace p2p {

namespace {

struct Registry {
  std::mutex mu;  // guards the fields below
  std::map<int, std::shared_ptr<Session>> sessions;
  int next_id = 1;  // ids are not reused until the counter wraps
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: sessions may close during exit
  return *registry;
}

}  // namespace

int AddSession(std::shared_ptr<Session> session) {
  int rc = session->Start();
  if (rc != 0) return rc;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  while (r.sessions.count(r.next_id)) r.next_id = r.next_id == INT_MAX ? 1 : r.next_id + 1;
  int id = r.next_id;
  r.next_id = r.next_id == INT_MAX ? 1 : r.next_id + 1;
  r.sessions[id] = std::move(session);
  return id;
}

std::shared_ptr<Session> FindSession(int id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  auto it = r.sessions.find(id);
  return it == r.sessions.end() ? nullptr : it->second;
}

std::shared_ptr<Session> TakeSession(int id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  auto it = r.sessions.find(id);
  if (it == r.sessions.end()) return nullptr;
  std::shared_ptr<Session> session = std::move(it->second);
  r.sessions.erase(it);
  return session;
}

std::vector<std::shared_ptr<Session>> TakeViewerSessions() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mu);
  std::vector<std::shared_ptr<Session>> taken;
  for (auto it = r.sessions.begin(); it != r.sessions.end();) {
    if (!it->second->is_device()) {
      taken.push_back(std::move(it->second));
      it = r.sessions.erase(it);
    } else {
      ++it;
    }
  }
  return taken;
}

}  // namespace p2p
