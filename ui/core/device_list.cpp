/*
 * Keeps the account's devices as two parallel vectors, records and owned nodes, rebuilt by Refresh
 * or Adopt, and starts background connects for the eligible ones. Each preload callback gets a
 * PreloadContext pointer owned by contexts_, which Clear empties only after the nodes, whose
 * destruction waits for their connecting threads. The free functions at the end answer a tile's
 * questions about one node's session and accept a null node.
 */
#include "ui/core/device_list.h"

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "device/device_node.h"
#include "device/p2p_client.h"
#include "device/ppcs_init.h"

// Each context is on the heap, so its address stays fixed while contexts_ grows. It tells the
// shared callback which list and which index connected.
struct DeviceList::PreloadContext {
  DeviceList* list;
  int index;
};

DeviceList::DeviceList(CQuarnServer* account) : account_(account) {}

DeviceList::~DeviceList() { Clear(); }

void DeviceList::Clear() {
  if (!nodes_.empty()) BreakPendingConnects();
  nodes_.clear();  // each node waits for its connecting thread
  records_.clear();
  contexts_.clear();
}

int DeviceList::Refresh() {
  Clear();
  if (!account_) return -1;
  std::vector<DeviceRecord> records;
  const int rc = account_->GetDeviceList(&records);
  if (rc != 0) return rc;
  Adopt(std::move(records));
  return 0;
}

void DeviceList::Adopt(std::vector<DeviceRecord> records) {
  Clear();
  records_ = std::move(records);
  for (const auto& r : records_) nodes_.push_back(std::make_unique<DeviceNode>(r, account_));
}

DeviceNode* DeviceList::node(int i) const {
  return i >= 0 && i < size() ? nodes_[i].get() : nullptr;
}

int DeviceList::IndexOf(const DeviceNode* n) const {
  for (int i = 0; i < size(); ++i)
    if (nodes_[i].get() == n) return i;
  return -1;
}

bool DeviceList::IsAlive(int i) const {
  DeviceNode* n = node(i);
  // A node busy connecting is left alone (its client belongs to that thread).
  if (!n || n->IsConnecting() || !n->client()) return false;
  return n->client()->IsConnected() && n->client()->IsAlive();
}

void DeviceList::SettleConnect(int i) {
  if (DeviceNode* n = node(i)) n->WaitUntilP2pConnectingFinished();
}

void DeviceList::StartPreload(std::function<void(int index)> on_connected) {
  // Preload is skipped only when the config switch is set and the list holds at least kManyDevices
  // entries. With 35 devices it still runs.
  if (ReadConfigInt(cfg::kDisablePreload) != 0 && size() >= kManyDevices) return;
  on_connected_ = std::move(on_connected);
  for (int i = 0; i < size(); ++i) {
    const DeviceRecord& r = records_[i];
    // Offline devices, and devices whose type contains "lp", get no background connect.
    if (r.is_online == 0 || r.device_type.find("lp") != std::string::npos) continue;
    contexts_.push_back(std::make_unique<PreloadContext>(PreloadContext{this, i}));
    nodes_[i]->StartConnecting(
        [](DeviceNode* node, int result, void* context) {
          auto* ctx = static_cast<PreloadContext*>(context);
          // A failed connect (a nonzero result) fetches no capabilities and does not call
          // on_connected.
          if (result != 0) return;
          node->GetP2pClient()->GetDeviceCaps();
          if (ctx->list->on_connected_) ctx->list->on_connected_(ctx->index);
        },
        contexts_.back().get());
  }
}

SessionFacts SessionFactsOf(DeviceNode* device) {
  SessionFacts f;
  CP2pClient* c = device ? device->client() : nullptr;
  if (!c) return f;
  f.stream_flags = static_cast<int>(c->GetStreamFlags());
  DeviceCaps caps;
  // is_4g is filled only from a connected session whose capability query returns 0; otherwise it
  // keeps SessionFacts' default.
  if (c->IsConnected() && c->GetDeviceCaps(&caps) == 0) f.is_4g = caps.is_4g != 0;
  return f;
}

void CloseSessionOf(DeviceNode* device) {
  if (device && device->client()) device->client()->CloseSession();
}

bool SessionAliveOf(DeviceNode* device) {
  CP2pClient* c = device ? device->client() : nullptr;
  return c && c->IsConnected() && c->IsAlive();
}

DeviceRecord RecordOf(const DeviceNode* device) {
  // A null device gives a default-built record.
  return device ? device->record() : DeviceRecord{};
}
