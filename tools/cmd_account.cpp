// `login`, `devices`, `records DEVICE DAY`: the account service from the
// command line. Each command finds the service (--server, else the
// configured discovery URL) and signs in (--user/--password, else the saved
// [login] entries).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "tools/cli.h"
#include "tools/cli_account.h"

namespace {

int RunLogin(const CliOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return CliFail("login takes no arguments");
  CQuarnServer qs;
  std::string user;
  bool from_command_line = false;
  // CliSignIn reports whether the credentials came from --user/--password; only then is anything
  // saved.
  if (int rc = CliSignIn(o, &qs, &user, &from_command_line)) return rc;
  printf("Logged in as %s\n", user.c_str());
  // Credentials given on the command line become the saved defaults.
  if (from_command_line) {
    // The saved login is o.user/o.password, not `user`, the name printed above. A failed save
    // still follows a successful sign-in, so the message says so.
    if (!WriteSavedLogin(o.user, o.password, true)) {
      return CliFail("signed in, but cannot save the login to %s", ConfigPath().c_str());
    }
    printf("saved to %s\n", ConfigPath().c_str());
  }
  return 0;
}

// Two passes: first every column's width is the longest of its header and every escaped cell, then
// each row is printed padded to those widths. An empty list prints only the header row.
void PrintDeviceTable(const std::vector<DeviceRecord>& devices) {
  const char* headers[] = {"id", "name", "uuid", "type", "online"};
  size_t width[5];
  for (int i = 0; i < 5; ++i) width[i] = strlen(headers[i]);
  auto cells = [](const DeviceRecord& d) {
    return std::vector<std::string>{CliPrintable(d.id), CliPrintable(d.name), CliPrintable(d.uuid),
                                    CliPrintable(d.device_type), d.is_online ? "yes" : "no"};
  };
  for (const auto& d : devices) {
    auto row = cells(d);
    // Widths come from the escaped text, so a name holding one tab counts as the 4 characters of
    // "\x09" and the columns stay aligned on screen.
    for (int i = 0; i < 5; ++i) width[i] = std::max(width[i], row[i].size());
  }
  auto print_row = [&](const std::vector<std::string>& row) {
    for (int i = 0; i < 5; ++i) {
      // The last column (online) is not padded, so lines carry no trailing spaces.
      if (i < 4)
        printf("%-*s  ", static_cast<int>(width[i]), row[i].c_str());
      else
        printf("%s\n", row[i].c_str());
    }
  };
  // The header row is built from the five header pointers as a vector of strings, so it goes
  // through the same printer as the data rows.
  print_row({headers, headers + 5});
  for (const auto& d : devices) print_row(cells(d));
}

int RunDevices(const CliOptions& o, const std::vector<std::string>& args) {
  if (!args.empty()) return CliFail("devices takes no arguments");
  CQuarnServer qs;
  if (int rc = CliSignIn(o, &qs)) return rc;
  std::vector<DeviceRecord> devices;
  int rc = qs.GetDeviceList(&devices);
  if (rc != 0) return CliFail("cannot list the cameras (%d: %s)", rc, CliExplain(rc).c_str());
  PrintDeviceTable(devices);
  return 0;
}

// Formats a Unix time as local HH:MM:SS; the date is dropped, so an end time past midnight shows
// only its clock time.
std::string ClockText(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm lt {};
  localtime_r(&tt, &lt);
  char text[16];
  strftime(text, sizeof text, "%H:%M:%S", &lt);
  return text;
}

int RunRecords(const CliOptions& o, const std::vector<std::string>& args) {
  if (args.size() != 2) return CliFail("usage: records DEVICE DAY (DAY as YYYY-MM-DD)");
  int64_t day = 0;
  if (!CliParseDay(args[1], &day))
    return CliFail("'%s' is not a day (YYYY-MM-DD)", args[1].c_str());
  CQuarnServer qs;
  DeviceRecord found;
  if (int rc = CliResolveDevice(o, &qs, args[0], &found)) return rc;
  const DeviceRecord* device = &found;

  std::vector<CloudRecord> records;
  // Both ends are inclusive: from `day` through day + 86399, which is 86400 seconds. If `day` is
  // 0, that is 0..86399.
  int rc = qs.GetVideoRecord(device->id, day, day + 86399, &records);
  if (rc != 0) {
    return CliFail("cannot fetch the cloud recordings (%d: %s)", rc, CliExplain(rc).c_str());
  }
  printf("%zu recording(s) of %s on %s\n", records.size(), CliPrintable(device->name).c_str(),
         args[1].c_str());
  // With no recordings, only the count line is printed, with no table header.
  if (records.empty()) return 0;
  printf("%-8s  %-8s  %7s  %-8s  %5s  %-6s  %s\n", "start", "end", "seconds", "tag", "ossid",
         "person", "image");
  for (const auto& r : records) {
    // The end column is start + duration, formatted by ClockText like the start.
    printf("%-8s  %-8s  %7d  %-8s  %5d  %-6s  %s\n", ClockText(r.start).c_str(),
           ClockText(r.start + r.duration).c_str(), r.duration, CloudTagName(r.tag), r.ossid,
           r.is_body ? "yes" : "no", CliPrintable(r.image_path).c_str());
  }
  return 0;
}

// Each CliRegistrar pairs a command word with its help line and its handler.
CliRegistrar login({"login", "login                     sign in (saves --user/--password)",
                    RunLogin});
CliRegistrar devices({"devices", "devices                   the account's cameras", RunDevices});
CliRegistrar records({"records",
                      "records DEVICE DAY        cloud recordings of a day (DEVICE: id, uuid or "
                      "name; DAY: YYYY-MM-DD)",
                      RunRecords});

}  // namespace
