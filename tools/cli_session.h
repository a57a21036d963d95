// The camera session of zorvix-cli's media commands: the account, the
// transport and the camera's node, opened together and torn down in order.
#pragma once

#include <memory>
#include <string>

#include "account/quarn_server.h"
#include "device/device_caps.h"
#include "device/device_node.h"
#include "device/p2p_client.h"
#include "tools/cli.h"

// The account, the transport and the camera's node, torn down in order.
class MediaSession {
 public:
  ~MediaSession();

  // Signs in, finds the camera, connects and reads its capabilities. 0, or
  // the exit status after a message.
  int Open(const CliOptions& o, const std::string& key);

  CP2pClient* client() { return node_->GetP2pClient(); }
  const DeviceCaps& caps() const { return caps_; }

 private:
  CQuarnServer qs_;
  bool transport_ = false;
  std::unique_ptr<DeviceNode> node_;
  DeviceCaps caps_;
};
