// DeviceNode: one camera of the account, as the device list and the tiles
// use it: its device record, the session client (CP2pClient), how it
// connects (ConnectP2p) and the background connect after a list refresh, and
// its cloud player (CCsPlayerFw) with the camera's cloud file cache.
//
// Threads: the UI thread owns the node. A background connect runs ConnectNow
// on the node's connecting thread; until WaitUntilP2pConnectingFinished (or
// Disconnect, or the destructor) has joined it, the UI leaves the client
// alone. The record may be replaced by a connect (refreshed after an
// authentication failure), so it is read through record(), a copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "account/device_record.h"
#include "device/p2p_client.h"

class CCsPlayerFw;
class COssCacher;
class CQuarnServer;

class DeviceNode {
 public:
  // Called on the connecting thread when a background connect ends: (node,
  // result, context). It should only hand the result to the UI thread.
  using ConnectDone = void (*)(DeviceNode* node, int result, void* context);

  // `account` (may be null) refreshes the record after an authentication
  // failure and gives the cloud player its storage credentials; it must
  // outlive the node. `cache_root` is the data folder of the cloud cache
  // ("" = DataDir()).
  DeviceNode(DeviceRecord record, CQuarnServer* account, std::string cache_root = "");
  // Frees the cloud player, waits for a connecting thread, closes and frees
  // the client, then frees the cloud cache.
  ~DeviceNode();
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;

  DeviceRecord record() const;

  // The session client, created on first use.
  CP2pClient* GetP2pClient();
  // The client when it exists, else null (never creates it).
  CP2pClient* client() const { return client_.get(); }

  // The cloud player, created on first use (null without an account client).
  CCsPlayerFw* GetCloudPlayer();

  // Connects `client` as the record says: the connect flags of its type and
  // connect way, a time token for "lp" cameras, its P2P server string. After
  // an authentication failure, the record is fetched again from the account
  // service and the connect repeated once with the fresh password. -10008 at
  // once in LAN-only mode. Stores and returns the result.
  int ConnectP2p(CP2pClient* client);
  // GetP2pClient, then ConnectP2p.
  int ConnectNow();

  // Starts ConnectNow on the connecting thread (after waiting for an earlier
  // one); `done` (may be null) is called with the result on that thread.
  // False (and the result DEV_ERR_THREAD) when no thread can be started.
  bool StartConnecting(ConnectDone done, void* context);
  // Waits for the connecting thread, if any; the last connect result.
  int WaitUntilP2pConnectingFinished();
  bool IsConnecting() const { return connecting_.joinable(); }

  // Waits for a connecting thread, then closes the client's session.
  void Disconnect();

  int last_connect_result() const { return last_result_; }
  // The account service the node was made with (may be null).
  CQuarnServer* account() const { return account_; }

 private:
  mutable std::mutex record_mutex_;  // guards record_ (a connect may refresh it)
  DeviceRecord record_;
  CQuarnServer* const account_;
  std::unique_ptr<COssCacher> cloud_cache_;  // made with the node
  std::unique_ptr<CP2pClient> client_;
  std::unique_ptr<CCsPlayerFw> cloud_player_;
  std::thread connecting_;  // the UI thread starts and joins it
  std::atomic<int> last_result_{0};
};
