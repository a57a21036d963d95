/*
 * Holds one camera's record together with its session client and cloud player, both made on first
 * use, and connects that client. ConnectP2p builds connect flags and a time-based password from a
 * copy of the record. After an authentication failure it retries once with a record fetched again
 * from the account service, which it stores under record_mutex_. StartConnecting runs the same
 * connect on connecting_, which the UI thread joins in WaitUntilP2pConnectingFinished, Disconnect
 * or the destructor before it touches the client again.
 */
#include "device/device_node.h"

#include <chrono>
#include <ctime>
#include <system_error>
#include <utility>

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "cloud/cs_player.h"
#include "cloud/oss_cacher.h"
#include "device/connect_params.h"
#include "device/result_codes.h"

namespace {

// An empty server string becomes null, so Connect gets no server.
const char* ServerOrNull(const std::string& server) {
  return server.empty() ? nullptr : server.c_str();
}

}  // namespace

// record_ is declared before cloud_cache_, so it is already filled when the cacher is built from
// it; reordering these members would hand the cacher a moved-from record.
DeviceNode::DeviceNode(DeviceRecord record, CQuarnServer* account, std::string cache_root)
    : record_(std::move(record)),
      account_(account),
      cloud_cache_(
          std::make_unique<COssCacher>(record_, cache_root.empty() ? DataDir() : cache_root)) {}

// The player is freed before the cache it was given, and the connecting thread is joined before
// the client it uses is freed.
DeviceNode::~DeviceNode() {
  cloud_player_.reset();  // stops its threads first
  WaitUntilP2pConnectingFinished();
  client_.reset();  // its destructor closes the session
  cloud_cache_.reset();
}

CCsPlayerFw* DeviceNode::GetCloudPlayer() {
  // Null while there is no account; later calls reuse the first player.
  if (!cloud_player_ && account_) {
    cloud_player_ = std::make_unique<CCsPlayerFw>(account_, record(), cloud_cache_.get());
  }
  return cloud_player_.get();
}

DeviceRecord DeviceNode::record() const {
  std::lock_guard<std::mutex> lock(record_mutex_);
  return record_;
}

CP2pClient* DeviceNode::GetP2pClient() {
  if (!client_) client_ = std::make_unique<CP2pClient>();
  return client_.get();
}

int DeviceNode::ConnectP2p(CP2pClient* client) {
  if (!client) return DEV_ERR_INVALID_PARAMETER;
  // Any nonzero LAN-only setting fails at once, without touching the client.
  if (ReadConfigInt(cfg::kLanOnly) != 0) {
    last_result_ = DEV_ERR_OFFLINE;
    return DEV_ERR_OFFLINE;
  }
  const DeviceRecord d = record();
  const uint8_t flags = ConnectFlagsFor(d.device_type, d.connect_way);
  // The password is built anew at each connect from the current time.
  const std::string password =
      AuthPasswordFor(d.device_type, d.uuid, d.password, static_cast<uint64_t>(time(nullptr)));
  int result = client->Connect(ServerOrNull(d.p2p_platform), d.p2p_id, password, flags);
  last_result_ = result;

  // Only an authentication failure with an account present is retried; when the refresh fails, the
  // authentication error stays the result.
  if (result == DEV_ERR_AUTH_FAILED && account_) {
    // The password may have changed since the list was fetched: one more
    // try with the record as the account service has it now.
    DeviceRecord fresh = d;
    int rc = account_->GetDevice(d.id, &fresh);
    if (rc == 0) {
      {
        std::lock_guard<std::mutex> lock(record_mutex_);
        // Written under the lock because record() may copy it on the UI thread while this runs on
        // the connecting thread.
        record_ = fresh;
      }
      // The device password as it is, for every device type.
      result = client->Connect(ServerOrNull(fresh.p2p_platform), fresh.p2p_id, fresh.password,
                               ConnectFlagsFor(fresh.device_type, fresh.connect_way));
      last_result_ = result;
    } else {
      LogPrint(LOG_ERROR, stderr, "DeviceNode::ConnectP2p", "refreshing %s failed: %d\n",
               d.id.c_str(), rc);
    }
  }
  LogPrint(LOG_MILESTONE, stdout, "DeviceNode::ConnectP2p", "uuid: %s\n", d.uuid.c_str());
  return result;
}

int DeviceNode::ConnectNow() { return ConnectP2p(GetP2pClient()); }

bool DeviceNode::StartConnecting(ConnectDone done, void* context) {
  WaitUntilP2pConnectingFinished();
  // The client is made here, on the calling thread, so the connecting thread's GetP2pClient only
  // finds it and never creates client_ at the same time as a UI call.
  GetP2pClient();
  try {
    connecting_ = std::thread([this, done, context] {
      int result = ConnectNow();
      if (done) done(this, result, context);
    });
  } catch (const std::system_error& e) {
    LogPrint(LOG_ERROR, stderr, "DeviceNode::StartConnecting", "no thread: %s\n", e.what());
    last_result_ = DEV_ERR_THREAD;
    return false;
  }
  return true;
}

int DeviceNode::WaitUntilP2pConnectingFinished() {
  if (connecting_.joinable()) {
    auto start = std::chrono::steady_clock::now();
    connecting_.join();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    const DeviceRecord d = record();
    LogPrint(LOG_TRACE, stdout, "DeviceNode::WaitUntilP2pConnectingFinished",
             "WaitUntilP2pConnectingFinished() of [%s,%s] takes time(ms): %d\n", d.uuid.c_str(),
             d.p2p_id.c_str(), static_cast<int>(ms));
  }
  // Returned even when no thread was pending: the result of the latest connect.
  return last_result_;
}

void DeviceNode::Disconnect() {
  WaitUntilP2pConnectingFinished();
  // Joining first keeps the close from racing a connect still in progress.
  if (client_) client_->CloseSession();
}
