// The cameras of the signed-in account as the main window holds them: one
// DeviceNode per camera in list order, rebuilt on every refresh, with the
// background connects that follow a refresh. The windows include only this
// header (the session headers stay out of Qt code).
//
// UI thread, except the preload callback (a connecting thread).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/device_record.h"
#include "ui/core/tile_status.h"

class CQuarnServer;
class DeviceNode;

// From this many cameras on, [env] disable_preload switches the background
// connects off, and no thumbnails are downloaded.
constexpr int kManyDevices = 36;

class DeviceList {
 public:
  explicit DeviceList(CQuarnServer* account);
  ~DeviceList();  // Clear
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // Breaks off pending connects and destroys every node (waiting for their
  // connecting threads).
  void Clear();
  // Clear, then fetches the list and builds the nodes: 0 or the service's code.
  int Refresh();
  // For nodes built by a caller (tests).
  void Adopt(std::vector<DeviceRecord> records);

  int size() const { return static_cast<int>(nodes_.size()); }
  DeviceNode* node(int i) const;
  const DeviceRecord& record(int i) const { return records_[i]; }
  int IndexOf(const DeviceNode* node) const;
  // The node's session exists and answers (false while it connects).
  bool IsAlive(int i) const;
  // UI thread, after a background connect said it ended: joins its thread so
  // the node's session may be used.
  void SettleConnect(int i);

  // Background connects of the online cameras that are not low-power ones
  // (skipped with [env] disable_preload and kManyDevices or more). After a
  // successful connect the capabilities are fetched and `on_connected`
  // (index) runs on the connecting thread; it should only post to the UI.
  void StartPreload(std::function<void(int index)> on_connected);

 private:
  struct PreloadContext;
  CQuarnServer* const account_;
  std::vector<std::unique_ptr<DeviceNode>> nodes_;
  std::vector<DeviceRecord> records_;                      // as listed at the refresh
  std::vector<std::unique_ptr<PreloadContext>> contexts_;  // freed after the nodes
  std::function<void(int)> on_connected_;
};

// The facts a tile asks about its device's session after an error.
SessionFacts SessionFactsOf(DeviceNode* device);
// Closes the device's session (a tile's error closed it).
void CloseSessionOf(DeviceNode* device);
// The device's session exists and answers.
bool SessionAliveOf(DeviceNode* device);
DeviceRecord RecordOf(const DeviceNode* device);
