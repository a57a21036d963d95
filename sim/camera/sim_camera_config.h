// What one simulated camera is: its identity, the capability answer it gives,
// its limits, and the faults a scenario or a test can switch on.
#pragma once

#include <cstdint>
#include <string>

// Faults, switchable while the camera runs (SimCamera::SetFaults).
struct SimCameraFaults {
  bool refuse_auth = false;        // every password is refused (status 1)
  int answer_delay_ms = 0;         // answers wait this long before they are sent ...
  uint32_t delay_only_code = 0;    // ... only those to this request code (0 = all)
  bool drop_answers = false;       // requests get no answer at all
  bool unsolicited_frames = false; // unrelated frames precede every answer
  int close_after_sec = 0;         // sessions are closed this long after they open (0 = never)
  bool silent = false;             // sessions stop all traffic, keep-alives included
  bool offline = false;            // logged out of the P2P server
  int64_t sd_announced_total = -1; // total the list answer announces; -1 = the true count
  uint32_t reject_code = 0;        // requests with this code get a generic answer ...
  int32_t reject_result = 1;       // ... with this result instead of their answer
};

struct SimCameraConfig {
  std::string p2p_id;        // e.g. "ZRVX-000123-ABCDE"
  std::string password;      // the device password
  std::string uuid;          // key of the low-power cameras' time token
  std::string device_type;   // "wifi", "lpwifi", "sim", "lpsim", "drsim", ...

  // Members of the capability answer ("" / 0 / false = left out).
  std::string multi_channels = "1";  // "MultiChannels", e.g. "2" or "2,independ"
  std::string support_ptz;           // "SupportPTZ", e.g. "yes"
  std::string cap_zoom;              // "Cap-Zoom", e.g. "2lenses;times:L1.0,E3.0F6.0"
  std::string ext_instructions;      // "ExtInstructions", e.g. "pbrate,ipconfig"
  bool is_4g = false;                // "4G"
  std::string battery_cam;           // "BatteryCam": "Dormant" or "Yes"
  std::string device_kind;           // "DeviceType": "DriveRec" or "DoorBell"
  int sd_total_mb = 0;               // "SDTotal" of "setting"
  std::string caps_json;             // non-empty: sent as it is instead

  int max_sessions = 4;
  bool direct_reachable = true;      // false: viewers reach it through the relay only
  int keep_alive_sec = 0;            // 0 = the viewer's
  int sd_records_per_day = 24;       // recordings on the SD card for any day
  int sleep_after_idle_sec = 20;     // low-power cameras: back to sleep without sessions
  int auth_skew_sec = 300;           // time tokens accepted this far off the clock

  SimCameraFaults faults;
};

// Whether the device type makes a low-power camera (sleeps, time token).
inline bool IsLowPowerType(const std::string& device_type) {
  return device_type.find("lp") != std::string::npos;
}
