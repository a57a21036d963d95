// `login`, `devices`, `records DEVICE DAY`: the account service from the
// command line. Each command finds the service (--server, else the
// configured discovery URL) and signs in (--user/--password, else the saved
// [login] entries).
#include <time.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "tools/cli.h"

namespace {

// A short explanation of a result code for the user.
std::string Explain(int rc) {
  switch (rc) {
    case QS_TRANSFER_ERROR: return "no connection, or the service did not answer in time";
    case QS_BAD_RESPONSE: return "the service sent an unreadable answer";
    case QS_FAILED: return "the service refused without a reason";
    default: break;
  }
  if (rc >= 100 && rc <= 599) return "HTTP status " + std::to_string(rc);
  return "the service answered with code " + std::to_string(rc);
}

struct Credentials {
  std::string user;
  std::string password;
  bool from_command_line = false;
};

Credentials ChooseCredentials(const CliOptions& o) {
  Credentials c{o.user, o.password, !o.user.empty()};
  if (c.user.empty() || c.password.empty()) {
    SavedLogin saved = ReadSavedLogin();
    if (c.user.empty()) c.user = saved.user;
    if (c.password.empty() && c.user == saved.user) c.password = saved.password;
  }
  return c;
}

// Discovery and sign-in; returns 0 or the exit status after a message.
int Connect(const CliOptions& o, CQuarnServer* qs, Credentials* c) {
  *c = ChooseCredentials(o);
  if (c->user.empty() || c->password.empty()) {
    return CliFail("no account: give --user and --password (or sign in once with 'login')");
  }
  std::string where = o.server.empty() ? ReadConfigString(ReadConfigInt(cfg::kTest)
                                                              ? cfg::kDiscoveryUrlTest
                                                              : cfg::kDiscoveryUrl)
                                       : o.server;
  int rc = qs->InitEndpointsAt(where);
  if (rc != 0) {
    return CliFail("cannot reach the account service at %s (%d: %s)", where.c_str(), rc,
                   Explain(rc).c_str());
  }
  rc = qs->Login(c->user, c->password);
  if (rc != 0) {
    return CliFail("sign-in as %s failed (%d: %s)", c->user.c_str(), rc, Explain(rc).c_str());
  }
  return 0;
}

int RunLogin(const CliOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return CliFail("login takes no arguments");
  CQuarnServer qs;
  Credentials c;
  if (int rc = Connect(o, &qs, &c)) return rc;
  printf("Logged in as %s\n", c.user.c_str());
  // Credentials given on the command line become the saved defaults.
  if (c.from_command_line) {
    if (!WriteSavedLogin(c.user, c.password, true)) {
      return CliFail("signed in, but cannot save the login to %s", ConfigPath().c_str());
    }
    printf("saved to %s\n", ConfigPath().c_str());
  }
  return 0;
}

void PrintDeviceTable(const std::vector<DeviceRecord>& devices) {
  const char* headers[] = {"id", "name", "uuid", "type", "online"};
  size_t width[5];
  for (int i = 0; i < 5; ++i) width[i] = strlen(headers[i]);
  auto cells = [](const DeviceRecord& d) {
    return std::vector<std::string>{d.id, d.name, d.uuid, d.device_type, d.is_online ? "yes" : "no"};
  };
  for (const auto& d : devices) {
    auto row = cells(d);
    for (int i = 0; i < 5; ++i) width[i] = std::max(width[i], row[i].size());
  }
  auto print_row = [&](const std::vector<std::string>& row) {
    for (int i = 0; i < 5; ++i) {
      if (i < 4) printf("%-*s  ", static_cast<int>(width[i]), row[i].c_str());
      else printf("%s\n", row[i].c_str());
    }
  };
  print_row({headers, headers + 5});
  for (const auto& d : devices) print_row(cells(d));
}

int RunDevices(const CliOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return CliFail("devices takes no arguments");
  CQuarnServer qs;
  Credentials c;
  if (int rc = Connect(o, &qs, &c)) return rc;
  std::vector<DeviceRecord> devices;
  int rc = qs.GetDeviceList(&devices);
  if (rc != 0) return CliFail("cannot list the cameras (%d: %s)", rc, Explain(rc).c_str());
  PrintDeviceTable(devices);
  return 0;
}

// Local midnight of "YYYY-MM-DD"; false when it is not a real date.
bool ParseDay(const std::string& text, int64_t* out) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (text.size() != 10 || sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) {
    return false;
  }
  struct tm lt {};
  lt.tm_year = y - 1900;
  lt.tm_mon = m - 1;
  lt.tm_mday = d;
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  // mktime normalises 2024-02-30 into March: refuse what changed.
  if (t == static_cast<time_t>(-1) || lt.tm_year != y - 1900 || lt.tm_mon != m - 1 ||
      lt.tm_mday != d) {
    return false;
  }
  *out = static_cast<int64_t>(t);
  return true;
}

std::string ClockText(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm lt {};
  localtime_r(&tt, &lt);
  char text[16];
  strftime(text, sizeof text, "%H:%M:%S", &lt);
  return text;
}

const DeviceRecord* FindDevice(const std::vector<DeviceRecord>& devices, const std::string& key) {
  for (const auto& d : devices) {
    if (d.id == key || d.uuid == key) return &d;
  }
  for (const auto& d : devices) {
    if (d.name == key) return &d;
  }
  return nullptr;
}

int RunRecords(const CliOptions& o, const std::vector<std::string>& args) {
  if (args.size() != 2) return CliFail("usage: records DEVICE DAY (DAY as YYYY-MM-DD)");
  int64_t day = 0;
  if (!ParseDay(args[1], &day)) return CliFail("'%s' is not a day (YYYY-MM-DD)", args[1].c_str());
  CQuarnServer qs;
  Credentials c;
  if (int rc = Connect(o, &qs, &c)) return rc;
  std::vector<DeviceRecord> devices;
  int rc = qs.GetDeviceList(&devices);
  if (rc != 0) return CliFail("cannot list the cameras (%d: %s)", rc, Explain(rc).c_str());
  const DeviceRecord* device = FindDevice(devices, args[0]);
  if (!device) return CliFail("no camera with id, uuid or name '%s'", args[0].c_str());

  std::vector<CloudRecord> records;
  rc = qs.GetVideoRecord(device->id, day, day + 86399, &records);
  if (rc != 0) {
    return CliFail("cannot fetch the cloud recordings (%d: %s)", rc, Explain(rc).c_str());
  }
  printf("%zu recording(s) of %s on %s\n", records.size(), device->name.c_str(), args[1].c_str());
  if (records.empty()) return 0;
  printf("%-8s  %-8s  %7s  %-8s  %5s  %-6s  %s\n", "start", "end", "seconds", "tag", "ossid",
         "person", "image");
  for (const auto& r : records) {
    printf("%-8s  %-8s  %7d  %-8s  %5d  %-6s  %s\n", ClockText(r.start).c_str(),
           ClockText(r.start + r.duration).c_str(), r.duration, CloudTagName(r.tag), r.ossid,
           r.is_body ? "yes" : "no", r.image_path.c_str());
  }
  return 0;
}

CliRegistrar login({"login", "login                     sign in (saves --user/--password)", RunLogin});
CliRegistrar devices({"devices", "devices                   the account's cameras", RunDevices});
CliRegistrar records({"records",
                      "records DEVICE DAY        cloud recordings of a day (DEVICE: id, uuid or "
                      "name; DAY: YYYY-MM-DD)",
                      RunRecords});

}  // namespace
