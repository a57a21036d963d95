// DeviceRecord: one camera of the account, as the device list describes it.
// Each device node keeps a copy; the P2P session is opened from its p2p id,
// password, P2P platform, device type, connect way and uuid.
#pragma once

#include <cstdint>
#include <string>

class JsonRef;

struct DeviceRecord {
  std::string id;                  // "id", written in decimal; sent as "device_id"
  std::string name;                // "name"
  std::string uuid;                // "uuid": the camera's folder in cloud storage
  std::string p2p_id;              // "p2p_id"
  std::string password;            // "password": the device password
  std::string image_path;          // "image_path": thumbnail URL or path
  std::string current_version;     // "current_version"
  std::string timezone;            // "timezone"
  std::string des_key;             // "des_key": key of the cloud media files
  std::string device_type;         // "device_type": wifi, lpwifi, sim, lpsim, drsim, ...
  std::string p2p_platform;        // "p2p_platform" without its first five characters
  int32_t is_online = 0;           // "is_online"
  int32_t bind_type = 0;           // "bind_type"
  int32_t update_status = 0;       // "update_status"
  int64_t cloud_expiry = 0;        // "expiration_time" of the cloud plan
  int32_t cloud_mode = 0;          // 1 continuous recording, 2 event recording, 0 no plan
  int32_t cloud_days = 0;          // "save_days" of the cloud plan
  std::string sim_type;            // "type" of "sim_server_data"
  int64_t sim_expiry = 0;          // "expiration_time" of "sim_server_data"
  bool upgrade_available = false;  // "is_upgrade" != 0
  std::string connect_way;         // "connect_way"
};

// Fills `out` from one item of the device list. Missing or mistyped members
// give their fallback (empty text, 0, false); an item never fails.
void ReadDeviceRecord(const JsonRef& item, DeviceRecord* out);
