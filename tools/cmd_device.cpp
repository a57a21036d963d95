// `connect`, `ptz`, `lens`, `zoom`: a camera's P2P session from the command
// line. DEVICE is a camera of the account (id, uuid or name; signs in like
// `devices`), or "-" with the camera given directly:
//   --p2p-id ID --device-password PW [--type T] [--uuid U] [--connect-way W]
//   [--p2p-server INIT]
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "account/device_record.h"
#include "account/quarn_server.h"
#include "app/config.h"
#include "device/connect_params.h"
#include "device/device_caps.h"
#include "device/device_commands.h"
#include "device/p2p_session.h"
#include "device/ppcs_init.h"
#include "device/result_codes.h"
#include "tools/cli.h"
#include "tools/cli_account.h"
#include "tools/cli_getopt.h"

namespace {

// Printed both alone, when --p2p-id is missing, and after a parse error.
const char* kDirectHelp =
    "DEVICE '-' needs --p2p-id ID --device-password PW [--type T] [--uuid U] "
    "[--connect-way W] [--p2p-server INIT]";

// The options of DEVICE '-'.
enum DirectOption {
  // Values start at 256 so no option id can equal a single-character option code.
  kDirectP2pId = 256,
  kDirectPassword,
  kDirectType,
  kDirectUuid,
  kDirectConnectWay,
  kDirectServer,
};

// The all-null last entry ends the table, as getopt_long-style option arrays require.
constexpr option kDirectOptions[] = {
    {"p2p-id", required_argument, nullptr, kDirectP2pId},
    {"device-password", required_argument, nullptr, kDirectPassword},
    {"type", required_argument, nullptr, kDirectType},
    {"uuid", required_argument, nullptr, kDirectUuid},
    {"connect-way", required_argument, nullptr, kDirectConnectWay},
    {"p2p-server", required_argument, nullptr, kDirectServer},
    {nullptr, 0, nullptr, 0},
};

// The camera named on the command line; `rest` gets the words after DEVICE
// and its options.
int ResolveDevice(const CliOptions& o, const std::vector<std::string>& args, DeviceRecord* out,
                  std::vector<std::string>* rest) {
  if (args.empty()) return CliFail("which camera? (DEVICE: id, uuid, name, or - with options)");
  // "-" skips the account: the camera is described wholly by options, and no sign-in happens.
  if (args[0] == "-") {
    DeviceRecord d;
    // "wifi" is the type unless --type replaces it; the later ConnectFlagsFor and AuthPasswordFor
    // both depend on it.
    d.device_type = "wifi";
    // Ids outside the table are ignored, and the lambda never reports an error; the error string
    // parameter is unused.
    auto take = [&d](int id, const char* value, std::string*) {
      switch (id) {
        case kDirectP2pId:
          d.p2p_id = value;
          break;
        case kDirectPassword:
          d.password = value;
          break;
        case kDirectType:
          d.device_type = value;
          break;
        case kDirectUuid:
          d.uuid = value;
          break;
        case kDirectConnectWay:
          d.connect_way = value;
          break;
        case kDirectServer:
          d.p2p_platform = value;
          break;
      }
      return true;
    };
    std::string error;
    // Only the words after "-" are parsed; there are no short options, and words that are not
    // options go to `rest`.
    if (!CliGetopt({args.begin() + 1, args.end()}, "", kDirectOptions, CliWords::kAnywhere, take,
                   rest, &error)) {
      return CliFail("%s (%s)", error.c_str(), kDirectHelp);
    }
    // Only --p2p-id is required; an empty device password is passed on as it is.
    if (d.p2p_id.empty()) return CliFail("%s", kDirectHelp);
    // The p2p id doubles as the name, so messages that print d.name have something to show.
    d.name = d.p2p_id;
    *out = d;
    return 0;
  }

  CQuarnServer qs;
  if (int rc = CliResolveDevice(o, &qs, args[0], out)) return rc;
  // Everything after the DEVICE word is left for the command to check.
  rest->assign(args.begin() + 1, args.end());
  return 0;
}

// Codes not listed here all read as plain "error"; the number itself is printed next to this text.
std::string CodeText(int code) {
  switch (code) {
    case DEV_ERR_AUTH_FAILED:
      return "authentication failed";
    case DEV_ERR_SESSION_CLOSED:
      return "session closed by the device";
    case DEV_ERR_TIMEOUT:
      return "time-out";
    case DEV_ERR_INVALID_ID:
      return "invalid device id";
    case DEV_ERR_OFFLINE:
      return "device off line";
    case DEV_ERR_NO_RELAY:
      return "no relay server";
    case DEV_ERR_SESSION_TIMEOUT:
      return "session timed out";
    case DEV_ERR_MAX_SESSIONS:
      return "device has reached its maximum of sessions";
    default:
      return "error";
  }
}

// An open session to the camera; the transport lives as long as it does.
class CliSession {
 public:
  // The session is closed before the transport is shut down. initialised_ is set before
  // connecting, so the transport is shut down even when the connect failed.
  ~CliSession() {
    CloseP2pSession(&session_);
    if (initialised_) P2pShutdown();
  }

  int Open(const DeviceRecord& d, bool print) {
    _ppcsInit();
    initialised_ = true;
    // Flags depend only on the device type and connect way; they are kept so that `connect` can
    // print them.
    flags_ = ConnectFlagsFor(d.device_type, d.connect_way);
    // The password sent is derived from the type, uuid, stored password and the current Unix time,
    // not the stored password itself.
    std::string password =
        AuthPasswordFor(d.device_type, d.uuid, d.password, static_cast<uint64_t>(time(nullptr)));
    // An empty --p2p-server or record field becomes nullptr, not an empty string.
    int rc = ZorvixConnect(d.p2p_platform.empty() ? nullptr : d.p2p_platform.c_str(),
                           d.p2p_id.c_str(), password.c_str(), &session_, flags_, &report_);
    // The flags are printed before the result is checked, so they also appear ahead of a failure
    // message.
    if (print) printf("connect flags:  0x%02X\n", flags_);
    if (rc != 0)
      return CliFail("connect to %s failed: %d (%s)", d.p2p_id.c_str(), rc, CodeText(rc).c_str());
    return 0;
  }

  P2pSession* get() { return session_.get(); }
  const ConnectReport& report() const { return report_; }

 private:
  std::unique_ptr<P2pSession> session_;
  ConnectReport report_;
  uint8_t flags_ = 0;
  bool initialised_ = false;
};

void PrintCaps(const DeviceCaps& c) {
  printf("capabilities:\n");
  // Linked or independent is shown only for cameras with more than one lens.
  printf("  lenses:       %d%s\n", c.lens_count,
         c.lens_count > 1 ? (c.linked_lenses ? " (linked)" : " (independent)") : "");
  printf("  pan-tilt:     0x%X\n", c.ptz_modes);
  printf("  zoom:         lens count %d, %d stage(s), total steps %d, zoom x%.2f, F %.2f%s\n",
         c.zoom.lens_count, c.zoom.stage_count, c.zoom.total_steps, c.zoom.zoom_product,
         c.zoom.focal_product, c.zoom.step_mode == 3 ? ", stepped" : "");
  printf("  4G:           %s\n", c.is_4g ? "yes" : "no");
  printf("  battery:      %d\n", c.battery_kind);
  printf("  device kind:  %d\n", c.device_kind);
  printf("  type:         %s\n", c.type_keyword);
  printf("  SD card:      %s\n", c.sd_present ? "yes" : "no");
  printf("  instructions: 0x%02X\n", c.ext_instructions);
  printf("  masks:        auto-tracking 0x%X, double light 0x%X, microphone 0x%X\n",
         c.auto_tracking, c.double_light, c.microphone);
}

int RunConnect(const CliOptions& o, const std::vector<std::string>& args) {
  DeviceRecord d;
  std::vector<std::string> rest;
  if (int rc = ResolveDevice(o, args, &d, &rest)) return rc;
  if (!rest.empty()) return CliFail("connect takes only DEVICE");
  CliSession s;
  if (int rc = s.Open(d, true)) return rc;
  const ConnectReport& r = s.report();
  printf("session mode:   %s (%d)\n", r.relayed ? "RLY" : "P2P", s.get()->connection_mode);
  printf("remote address: %s:%d\n", r.remote_ip.c_str(), r.remote_port);
  printf("connect time:   %d ms\n", r.connect_ms);
  printf("authentication: %d ms\n", r.auth_ms);
  DeviceCaps caps;
  // Capabilities are queried only after the connect report has been printed, so a failed query
  // still leaves the timings on screen.
  if (int rc = QueryDeviceCaps(s.get(), &caps)) {
    return CliFail("capability query failed: %d (%s)", rc, CodeText(rc).c_str());
  }
  PrintCaps(caps);
  return 0;
}

// Fire-and-forget commands are followed by a query, whose answer proves the
// camera has handled them before the session closes.
int Barrier(P2pSession* s) {
  int lens = 0;
  // The main lens read here is discarded; only whether the query succeeded matters.
  int rc = GetMainLensCmd(s, &lens);
  // Only negative codes count as failure, matching the command checks that use this.
  return rc < 0 ? CliFail("the camera did not answer: %d (%s)", rc, CodeText(rc).c_str()) : 0;
}

int RunPtz(const CliOptions& o, const std::vector<std::string>& args) {
  DeviceRecord d;
  std::vector<std::string> rest;
  if (int rc = ResolveDevice(o, args, &d, &rest)) return rc;
  static const struct {
    const char* word;
    uint8_t direction;
  } kDirections[] = {{"up", PTZ_UP},
                     {"down", PTZ_DOWN},
                     {"left", PTZ_LEFT},
                     {"right", PTZ_RIGHT},
                     {"stop", PTZ_STOP}};
  int direction = -1;
  for (const auto& k : kDirections) {
    // Exactly one word is accepted. "ptz cam up left" leaves direction at -1 and prints the usage,
    // as does an unknown word.
    if (rest.size() == 1 && rest[0] == k.word) direction = k.direction;
  }
  if (direction < 0) return CliFail("usage: ptz DEVICE up|down|left|right|stop");
  CliSession s;
  if (int rc = s.Open(d, false)) return rc;
  int rc = PtzMoveCmd(s.get(), static_cast<uint8_t>(direction));
  if (rc < 0) return CliFail("pan-tilt command failed: %d", rc);
  // Without this query, the session could close before the camera acted on the move.
  if (int b = Barrier(s.get())) return b;
  printf("pan-tilt %s sent\n", rest[0].c_str());
  return 0;
}

int RunLens(const CliOptions& o, const std::vector<std::string>& args) {
  DeviceRecord d;
  std::vector<std::string> rest;
  if (int rc = ResolveDevice(o, args, &d, &rest)) return rc;
  // Accepts either no word, which only reads the lens, or exactly "0" or "1".
  if (rest.size() > 1 || (rest.size() == 1 && rest[0] != "0" && rest[0] != "1")) {
    return CliFail("usage: lens DEVICE [0|1]");
  }
  CliSession s;
  if (int rc = s.Open(d, false)) return rc;
  // A setting is followed by a read-back, so the printed lens is what the camera reports, not what
  // was asked.
  if (rest.size() == 1) {
    int rc = SetMainLensCmd(s.get(), rest[0] == "1" ? 1 : 0);
    if (rc < 0) return CliFail("setting the main lens failed: %d (%s)", rc, CodeText(rc).c_str());
  }
  int lens = 0;
  int rc = GetMainLensCmd(s.get(), &lens);
  if (rc < 0) return CliFail("reading the main lens failed: %d (%s)", rc, CodeText(rc).c_str());
  printf("main lens: %d\n", lens);
  return 0;
}

int RunZoom(const CliOptions& o, const std::vector<std::string>& args) {
  DeviceRecord d;
  std::vector<std::string> rest;
  if (int rc = ResolveDevice(o, args, &d, &rest)) return rc;
  if (rest.size() > 1 || (rest.size() == 1 && rest[0] != "0" && rest[0] != "1")) {
    return CliFail("usage: zoom DEVICE [0|1]");
  }
  CliSession s;
  if (int rc = s.Open(d, false)) return rc;
  if (rest.size() == 1) {
    // Only the third entry carries the 0/1 choice; the first two are -1.
    const float target[3] = {-1.0f, -1.0f, rest[0] == "1" ? 1.0f : 0.0f};
    int rc = SetLensZoomCmd(s.get(), target);
    if (rc < 0) return CliFail("setting the zoom failed: %d", rc);
  }
  float zoom[3] = {};
  int rc = GetLensZoomCmd(s.get(), zoom);
  if (rc < 0) return CliFail("reading the zoom failed: %d (%s)", rc, CodeText(rc).c_str());
  // Only the third value is printed, the same slot that a set writes.
  printf("zoom: %.1f\n", zoom[2]);
  return 0;
}

// The help texts pad the usage to a column, so the descriptions line up in the command list.
CliRegistrar connect_cmd({"connect",
                          "connect DEVICE            open a P2P session; mode, times, capabilities",
                          RunConnect});
CliRegistrar ptz_cmd({"ptz", "ptz DEVICE up|down|left|right|stop   pan-tilt move", RunPtz});
CliRegistrar lens_cmd({"lens", "lens DEVICE [0|1]         read or set the main lens", RunLens});
CliRegistrar zoom_cmd({"zoom", "zoom DEVICE [0|1]         read or set the lens zoom", RunZoom});

}  // namespace
