// The session calls (both sides) and the device calls; the viewer's
// initialisation and connect live in viewer.cpp.
#include "transport/p2p_api.h"

#include <map>
#include <memory>
#include <mutex>

#include "transport/device.h"
#include "transport/init_string.h"
#include "transport/session_registry.h"
#include "transport/wire.h"

using namespace p2p;

// Each session call holds the shared_ptr from FindSession for its whole run, so the Session object
// stays alive even if the id is removed meanwhile. Unknown ids give -11.
int P2pCheck(int session, P2pSessionInfo* info) {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? s->Check(info) : P2P_ERROR_INVALID_SESSION_HANDLE;
}

int P2pRead(int session, uint8_t channel, char* buffer, int* size, uint32_t timeout_ms) {
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) {
    // Zeroing *size means a caller that ignores the code still sees no bytes read.
    if (size) *size = 0;
    return P2P_ERROR_INVALID_SESSION_HANDLE;
  }
  return s->Read(channel, buffer, size, timeout_ms);
}

int P2pBreakRead(int session, uint8_t channel) {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? s->BreakRead(channel) : P2P_ERROR_INVALID_SESSION_HANDLE;
}

int P2pWrite(int session, uint8_t channel, const char* data, int size) {
  std::shared_ptr<Session> s = FindSession(session);
  return s ? s->Write(channel, data, size) : P2P_ERROR_INVALID_SESSION_HANDLE;
}

int P2pCheckBuffer(int session, uint8_t channel, uint32_t* write_size, uint32_t* read_size) {
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return P2P_ERROR_INVALID_SESSION_HANDLE;
  // A failed session still fills the counts but answers with its failure.
  return s->CheckBuffer(channel, write_size, read_size);
}

int P2pClose(int session) {
  std::shared_ptr<Session> s = TakeSession(session);
  if (!s) return P2P_ERROR_INVALID_SESSION_HANDLE;
  s->Close();
  // Once the id was found, the result is always success. Close returns nothing to report.
  return P2P_SUCCESSFUL;
}

int P2pSessionSetSilent(int session, int silent) {
  std::shared_ptr<Session> s = FindSession(session);
  if (!s) return P2P_ERROR_INVALID_SESSION_HANDLE;
  s->SetSilent(silent != 0);
  return P2P_SUCCESSFUL;
}

// --- devices --------------------------------------------------------------------

namespace {

struct DeviceTable {
  std::mutex mu;  // guards the fields below
  std::map<int, std::shared_ptr<Device>> devices;
  // Device handles start at 1 and only grow, so a closed handle is never reused within the
  // process.
  int next_handle = 1;
};

DeviceTable& Devices() {
  static DeviceTable* table = new DeviceTable;  // outlives every caller at exit
  return *table;
}

std::shared_ptr<Device> FindDevice(int handle) {
  // The mutex covers only the lookup. The returned shared_ptr keeps the device alive while its
  // call runs unlocked.
  std::lock_guard lock(Devices().mu);
  auto it = Devices().devices.find(handle);
  return it == Devices().devices.end() ? nullptr : it->second;
}

}  // namespace

int P2pDeviceOpen(const P2pDeviceConfig* config) {
  // Null pointers and max_sessions below 1 give -5, a malformed id gives -4, and an unparsable
  // server list gives -5.
  if (!config || !config->device_id || !config->init_string || config->max_sessions < 1)
    return P2P_ERROR_INVALID_PARAMETER;
  if (!IsValidDeviceId(config->device_id)) return P2P_ERROR_INVALID_ID;
  std::vector<P2pServerAddress> servers;
  if (!ParseServerList(config->init_string, &servers)) return P2P_ERROR_INVALID_PARAMETER;
  auto device = std::make_shared<Device>(*config, std::move(servers));
  // Start, which may wait for the first login answer, runs before the table lock is taken, so
  // other device calls are not held up. A device that fails to start never gets a handle.
  int rc = device->Start();
  if (rc != 0) return rc;
  std::lock_guard lock(Devices().mu);
  int handle = Devices().next_handle++;
  Devices().devices[handle] = std::move(device);
  return handle;
}

int P2pDeviceAccept(int device, uint32_t timeout_ms, uint8_t* flags) {
  std::shared_ptr<Device> d = FindDevice(device);
  // Device calls answer an unknown handle with -5, whereas session calls use -11.
  return d ? d->Accept(timeout_ms, flags) : P2P_ERROR_INVALID_PARAMETER;
}

int P2pDeviceBreak(int device) {
  std::shared_ptr<Device> d = FindDevice(device);
  if (!d) return P2P_ERROR_INVALID_PARAMETER;
  d->Break();
  return P2P_SUCCESSFUL;
}

int P2pDeviceClose(int device) {
  std::shared_ptr<Device> d;
  {
    // The entry is removed under the lock and Close runs after it is released. A second
    // P2pDeviceClose with the same handle finds nothing and returns -5.
    std::lock_guard lock(Devices().mu);
    auto it = Devices().devices.find(device);
    if (it == Devices().devices.end()) return P2P_ERROR_INVALID_PARAMETER;
    d = std::move(it->second);
    Devices().devices.erase(it);
  }
  d->Close();
  return P2P_SUCCESSFUL;
}

int P2pDeviceWaitWakeup(int device, uint32_t timeout_ms) {
  std::shared_ptr<Device> d = FindDevice(device);
  return d ? d->WaitWakeup(timeout_ms) : P2P_ERROR_INVALID_PARAMETER;
}

int P2pDeviceSetAwake(int device, int awake) {
  std::shared_ptr<Device> d = FindDevice(device);
  if (!d) return P2P_ERROR_INVALID_PARAMETER;
  d->SetAwake(awake != 0);
  return P2P_SUCCESSFUL;
}

int P2pDeviceBlockDirect(int device, int blocked) {
  std::shared_ptr<Device> d = FindDevice(device);
  if (!d) return P2P_ERROR_INVALID_PARAMETER;
  d->BlockDirect(blocked != 0);
  return P2P_SUCCESSFUL;
}
