#include "account/device_record.h"

#include <cinttypes>
#include <cstdio>

#include "account/json_ref.h"

namespace {

// The id as the service's integer, written as an unsigned decimal number.
std::string DecimalId(int64_t v) {
  char text[32];
  if (v >= 0)
    snprintf(text, sizeof text, "%" PRId64, v);
  else
    snprintf(text, sizeof text, "%u", static_cast<uint32_t>(v));
  return text;
}

int32_t Int32(const JsonRef& ref) { return static_cast<int32_t>(ref.Integer()); }

// The platform text names the P2P server after a five-character prefix.
std::string PlatformServer(const JsonRef& ref) {
  std::string s = ref.String();
  return s.size() > 5 ? s.substr(5) : std::string();
}

}  // namespace

void ReadDeviceRecord(const JsonRef& item, DeviceRecord* out) {
  DeviceRecord r;
  r.id = DecimalId(item["id"].Integer());
  r.name = item["name"].String();
  r.uuid = item["uuid"].String();
  r.p2p_id = item["p2p_id"].String();
  r.password = item["password"].String();
  r.image_path = item["image_path"].String();
  r.current_version = item["current_version"].String();
  r.timezone = item["timezone"].String();
  r.des_key = item["des_key"].String();
  r.device_type = item["device_type"].String();
  r.p2p_platform = PlatformServer(item["p2p_platform"]);
  r.is_online = Int32(item["is_online"]);
  r.bind_type = Int32(item["bind_type"]);
  r.update_status = Int32(item["update_status"]);

  // The cloud plan: "server_data" when it carries an expiry, else "car_server_data".
  JsonRef plan = item["server_data"];
  if (!plan["expiration_time"].Valid()) plan = item["car_server_data"];
  if (plan["expiration_time"].Valid()) {
    r.cloud_expiry = plan["expiration_time"].Integer();
    r.cloud_mode = plan["mode"].String() == "CONTINUOUS" ? 1 : 2;
    r.cloud_days = Int32(plan["save_days"]);
  }
  JsonRef sim = item["sim_server_data"];
  if (sim.HasKey("type")) {
    r.sim_type = sim["type"].String();
    r.sim_expiry = sim["expiration_time"].Integer();
  }
  (void)item["ai_server_data"];  // carried by the service, not used here
  r.upgrade_available = item["is_upgrade"].Integer() != 0;
  r.connect_way = item["connect_way"].String();
  *out = std::move(r);
}
