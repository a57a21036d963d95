// The scenario of the simulated world: accounts, their cameras, each camera's
// cloud recordings and storage credentials, and the settings of each
// simulated service. Read from a JSON file (format in sim/README.md) or from
// the built-in demo.
//
// Every simulated part reads the same Scenario. Each device keeps its whole
// JSON entry (`entry`), so a part can read the members that concern it (the
// simulated cameras read "camera", the object stores read "storage" and
// "cloud_records") without this model knowing them.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A scenario file larger than this is refused.
inline constexpr size_t kMaxScenarioBytes = 64u << 20;

// One cloud recording, times resolved to seconds since 1970.
struct ScenarioRecord {
  int64_t start = 0;
  int64_t end = 0;
  std::string tag;         // "motion", "body", ...
  std::string ossid;       // storage location, a decimal text
  std::string image_path;  // may hold "{base}", the account service's base URL
  int is_body = 0;
};

struct ScenarioDevice {
  std::string id;           // "id" as text
  std::string name;         // "name"
  std::string uuid;         // "uuid"
  std::string device_type;  // "device_type"
  bool online = false;      // "is_online" != 0
  // The whole entry as written, relative record times resolved (each
  // "cloud_records" element also carries "start_time" and "end_time").
  // Owned by the Scenario's document.
  const cJSON* entry = nullptr;
  std::vector<ScenarioRecord> cloud_records;  // in the order written

  // The entry's "storage" credentials for `ossid`, or null.
  const cJSON* Storage(const std::string& ossid) const;
};

struct ScenarioAccount {
  std::string user;  // phone number or e-mail address
  std::string password;
  std::vector<ScenarioDevice> devices;
  const cJSON* entry = nullptr;
};

struct Scenario {
  int64_t start_time = 0;           // "now" when relative times were resolved
  std::string dir;                  // folder of the scenario file; "" for the built-in one
  std::shared_ptr<cJSON> document;  // the whole scenario; entries point into it
  std::vector<ScenarioAccount> accounts;

  // The top-level object of a service's settings (e.g. "account_service"), or null.
  const cJSON* Section(const char* name) const;
  // The device with that id or uuid in any account, or null.
  const ScenarioDevice* FindDevice(const std::string& id_or_uuid) const;
};

// Parses a scenario text, resolving relative times against `now`.
bool ParseScenario(const std::string& text, int64_t now, Scenario* out, std::string* error);

// Reads and parses a scenario file; `out->dir` becomes its folder.
bool LoadScenarioFile(const std::string& path, int64_t now, Scenario* out, std::string* error);

// The built-in demo scenario (sim/scenarios/demo.json, embedded at build time).
const char* DemoScenarioText();

// Local midnight of the day `day_offset` days from the day of `now`, plus
// the seconds of `time_of_day` ("HH:MM[:SS]"); false when the time is malformed.
bool ResolveLocalTime(int64_t now, int day_offset, const std::string& time_of_day, int64_t* out);
