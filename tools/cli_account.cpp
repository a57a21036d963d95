/*
 * Helpers several commands share: sign-in with options falling back to the saved login, camera
 * lookup, result-code messages and date parsing. CliResolveDevice chains CliSignIn, the account's
 * device list and CliFindDevice, and each failure goes through CliFail, so callers just return the
 * nonzero status. The date parsers check the exact length and end their sscanf format with a %c,
 * so a count one higher than the fields means trailing text and is refused.
 */
#include "tools/cli_account.h"

#include <time.h>

#include <cstdio>

#include "app/config.h"
#include "base/local_time.h"

std::string CliExplain(int rc) {
  switch (rc) {
    case QS_TRANSFER_ERROR:
      return "no connection, or the service did not answer in time";
    case QS_BAD_RESPONSE:
      return "the service sent an unreadable answer";
    case QS_FAILED:
      return "the service refused without a reason";
    default:
      break;
  }
  // Codes the switch does not name and that fall in 100 to 599 read as HTTP, e.g. 404 gives "HTTP
  // status 404"; any other, e.g. 700, gives "the service answered with code 700".
  if (rc >= 100 && rc <= 599) return "HTTP status " + std::to_string(rc);
  return "the service answered with code " + std::to_string(rc);
}

int CliSignIn(const CliOptions& o, CQuarnServer* qs, std::string* user_out,
              bool* from_command_line) {
  std::string user = o.user, password = o.password;
  if (user.empty() || password.empty()) {
    SavedLogin saved = ReadSavedLogin();
    if (user.empty()) user = saved.user;
    // The saved password is used only for the saved user, so --user bob without --password, with
    // alice saved, leaves it empty and fails below.
    if (password.empty() && user == saved.user) password = saved.password;
  }
  // Set before the checks, so the caller learns the account even when sign-in then fails.
  if (user_out) *user_out = user;
  // Only --user counts here; a password from the options with the saved user still reports false.
  if (from_command_line) *from_command_line = !o.user.empty();
  if (user.empty() || password.empty()) {
    return CliFail("no account: give --user and --password (or sign in once with 'login')");
  }
  std::string where = o.server;
  // Without --server, the kTest configuration flag picks the test discovery URL over the normal
  // one.
  if (where.empty()) {
    where =
        ReadConfigString(ReadConfigInt(cfg::kTest) ? cfg::kDiscoveryUrlTest : cfg::kDiscoveryUrl);
  }
  if (int rc = qs->InitEndpointsAt(where)) {
    return CliFail("cannot reach the account service at %s (%d: %s)", where.c_str(), rc,
                   CliExplain(rc).c_str());
  }
  if (int rc = qs->Login(user, password)) {
    return CliFail("sign-in as %s failed (%d: %s)", user.c_str(), rc, CliExplain(rc).c_str());
  }
  return 0;
}

const DeviceRecord* CliFindDevice(const std::vector<DeviceRecord>& devices,
                                  const std::string& key) {
  // Exact ids are tried across all cameras before any name, so an id wins over a camera named the
  // same; among equal names the first in the list wins.
  for (const auto& d : devices) {
    if (d.id == key || d.uuid == key || d.p2p_id == key) return &d;
  }
  for (const auto& d : devices) {
    if (d.name == key) return &d;
  }
  return nullptr;
}

int CliResolveDevice(const CliOptions& o, CQuarnServer* qs, const std::string& key,
                     DeviceRecord* out) {
  if (int rc = CliSignIn(o, qs)) return rc;
  std::vector<DeviceRecord> devices;
  if (int rc = qs->GetDeviceList(&devices)) {
    return CliFail("cannot list the cameras (%d: %s)", rc, CliExplain(rc).c_str());
  }
  const DeviceRecord* found = CliFindDevice(devices, key);
  if (!found) return CliFail("no camera with id, uuid or name '%s'", key.c_str());
  *out = *found;
  return 0;
}

namespace {

// The fields as local time, refusing dates that do not exist (2024-02-30).
bool LocalToSeconds(int y, int mo, int d, int h, int mi, int s, int64_t* out) {
  return LocalTimeToSeconds(y, mo, d, h, mi, s, out, /*exact=*/true);
}

}  // namespace

bool CliParseDay(const std::string& text, int64_t* out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // "2024-2-301" has ten characters but reads 2024, 2, 30 and then '1' into tail, giving 4, so it
  // is refused.
  if (text.size() != 10 || sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) {
    return false;
  }
  return LocalToSeconds(y, m, d, 0, 0, 0, out);
}

bool CliParseLocalTime(const std::string& text, int64_t* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (text.size() != 19 ||
      sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return false;
  }
  // Only the upper bounds are checked here; whether the day exists is left to the exact
  // conversion.
  if (h > 23 || mi > 59 || s > 59) return false;
  return LocalToSeconds(y, mo, d, h, mi, s, out);
}
