/*
 * Opens a camera session in a fixed order: resolve the device through the account, start the P2P
 * transport, connect the node, then read capabilities. The destructor undoes these steps in
 * reverse.
 */
#include "tools/cli_session.h"

#include <cstdio>

#include "device/ppcs_init.h"
#include "device/tile_status.h"
#include "tools/cli_account.h"

MediaSession::~MediaSession() {
  node_.reset();  // closes the session first
  // transport_ becomes true only after _ppcsInit has run, so a failed device lookup never shuts
  // down a transport it did not start.
  if (transport_) P2pShutdown();
}

int MediaSession::Open(const CliOptions& o, const std::string& key) {
  DeviceRecord record;
  if (int rc = CliResolveDevice(o, &qs_, key, &record)) return rc;
  _ppcsInit();
  transport_ = true;
  node_ = std::make_unique<DeviceNode>(record, &qs_);
  int rc = node_->ConnectNow();
  if (rc != 0) {
    return CliFail("connect to %s failed: %d (%s)", CliPrintable(record.name).c_str(), rc,
                   ConnectFailureMessage(rc).c_str());
  }
  rc = client()->GetDeviceCaps(&caps_);
  if (rc != 0) return CliFail("capability query failed: %d", rc);
  printf("connected to %s (%s)\n", CliPrintable(record.name).c_str(),
         CliPrintable(record.p2p_id).c_str());
  return 0;
}
