/*
 * Turns scenario JSON into the Scenario model. ParseScenario parses the text once and keeps the
 * document alive through a shared pointer, then walks the accounts, each account's devices
 * (ReadDevice) and each device's cloud records (ReadRecord). Records given as "ago" or
 * "day"/"time" are resolved against `now`, and their absolute "start_time" and "end_time" are
 * written back into the same JSON entry, so a service reading the raw entry sees the same times as
 * the model. The first malformed account, device or record stops the parse with an error naming
 * it. LoadScenarioFile wraps this with the file's size limit, its name in errors and its folder.
 */
#include "sim/scenario/scenario.h"

#include <time.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string Text(const cJSON* obj, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  return cJSON_IsString(v) ? v->valuestring : "";
}

// A number, or a decimal text; `def` otherwise.
int64_t Integer(const cJSON* obj, const char* key, int64_t def) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  // The finite and range checks keep the cast to int64_t defined. Fractions are truncated toward
  // zero, so 59.9 becomes 59, and a number outside the range falls through to `def`.
  if (cJSON_IsNumber(v) && std::isfinite(v->valuedouble) && std::fabs(v->valuedouble) < 9e18) {
    return static_cast<int64_t>(v->valuedouble);
  }
  // Text is read as base 10, so text that does not start with digits yields 0 rather than `def`.
  if (cJSON_IsString(v)) return strtoll(v->valuestring, nullptr, 10);
  return def;
}

// A number or a text, as text ("" when absent).
std::string IdText(const cJSON* obj, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  if (cJSON_IsString(v)) return v->valuestring;
  // Numeric ids go through Integer, so 12 and 12.7 both become "12".
  if (cJSON_IsNumber(v)) return std::to_string(Integer(obj, key, 0));
  return "";
}

void SetNumber(cJSON* obj, const char* key, int64_t value) {
  // Deleting first keeps a single member of that name; adding alone would put a second member
  // beside the old one.
  cJSON_DeleteItemFromObjectCaseSensitive(obj, key);
  cJSON_AddNumberToObject(obj, key, static_cast<double>(value));
}

bool ReadRecord(cJSON* item, int64_t now, ScenarioRecord* r, std::string* error) {
  if (!cJSON_IsObject(item)) {
    *error = "a cloud record is not an object";
    return false;
  }
  bool relative = cJSON_HasObjectItem(item, "day") || cJSON_HasObjectItem(item, "time");
  // "ago" wins over "day"/"time": the start is that many seconds before `now` and the length
  // defaults to 60 s, so "ago" 600 with no duration gives now-600 to now-540.
  if (cJSON_HasObjectItem(item, "ago")) {
    r->start = now - Integer(item, "ago", 0);
    r->end = r->start + Integer(item, "duration", 60);
    SetNumber(item, "start_time", r->start);
    SetNumber(item, "end_time", r->end);
  } else if (relative) {
    // With only "day" given, the record starts at local midnight of that day.
    std::string time_of_day = cJSON_HasObjectItem(item, "time") ? Text(item, "time") : "00:00:00";
    if (!ResolveLocalTime(now, static_cast<int>(Integer(item, "day", 0)), time_of_day, &r->start)) {
      *error = "bad cloud record time \"" + time_of_day + "\"";
      return false;
    }
    // Without "duration", "end_time" is taken as an absolute time; with neither member the record
    // lasts 60 s.
    r->end = cJSON_HasObjectItem(item, "duration") ? r->start + Integer(item, "duration", 0)
                                                   : Integer(item, "end_time", r->start + 60);
    SetNumber(item, "start_time", r->start);
    SetNumber(item, "end_time", r->end);
  } else {
    // Records without relative members are taken as written and their entry is left untouched;
    // missing times become 0.
    r->start = Integer(item, "start_time", 0);
    r->end = Integer(item, "end_time", 0);
  }
  r->tag = Text(item, "tag");
  r->ossid = IdText(item, "ossid");
  r->image_path = Text(item, "image_path");
  r->is_body = static_cast<int>(Integer(item, "is_body", 0));
  return true;
}

bool ReadDevice(cJSON* entry, int64_t now, ScenarioDevice* d, std::string* error) {
  if (!cJSON_IsObject(entry)) {
    *error = "a device is not an object";
    return false;
  }
  // The pointer stays valid only as long as the Scenario's document lives.
  d->entry = entry;
  d->id = IdText(entry, "id");
  d->uuid = Text(entry, "uuid");
  // The id may come from a number or a text, but both id and uuid must end up non-empty.
  if (d->id.empty() || d->uuid.empty()) {
    *error = "a device needs \"id\" and \"uuid\"";
    return false;
  }
  d->name = Text(entry, "name");
  d->device_type = Text(entry, "device_type");
  d->online = Integer(entry, "is_online", 0) != 0;
  cJSON* records = cJSON_GetObjectItemCaseSensitive(entry, "cloud_records");
  cJSON* item = nullptr;
  // The loop runs zero times when "cloud_records" is absent, so a device without recordings is
  // accepted.
  cJSON_ArrayForEach(item, records) {
    ScenarioRecord r;
    if (!ReadRecord(item, now, &r, error)) {
      *error = "device " + d->id + ": " + *error;
      return false;
    }
    d->cloud_records.push_back(std::move(r));
  }
  return true;
}

}  // namespace

const cJSON* ScenarioDevice::Storage(const std::string& ossid) const {
  const cJSON* storage = cJSON_GetObjectItemCaseSensitive(entry, "storage");
  const cJSON* creds = cJSON_GetObjectItemCaseSensitive(storage, ossid.c_str());
  return cJSON_IsObject(creds) ? creds : nullptr;
}

const cJSON* Scenario::Section(const char* name) const {
  const cJSON* s = cJSON_GetObjectItemCaseSensitive(document.get(), name);
  return cJSON_IsObject(s) ? s : nullptr;
}

const ScenarioDevice* Scenario::FindDevice(const std::string& id_or_uuid) const {
  for (const auto& a : accounts) {
    for (const auto& d : a.devices) {
      // Returns the first match in account order, then device order; the one text is compared
      // against both the id and the uuid.
      if (d.id == id_or_uuid || d.uuid == id_or_uuid) return &d;
    }
  }
  return nullptr;
}

bool ResolveLocalTime(int64_t now, int day_offset, const std::string& time_of_day, int64_t* out) {
  int h = 0, m = 0, s = 0;
  int n = sscanf(time_of_day.c_str(), "%d:%d:%d", &h, &m, &s);
  // At least hours and minutes must parse, so "8" fails while "08:30" gives 08:30:00.
  if (n < 2 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
  // Offsets are bounded to about a century either way.
  if (day_offset < -36500 || day_offset > 36500) return false;
  time_t t = static_cast<time_t>(now);
  struct tm lt {};
  localtime_r(&t, &lt);
  // mktime normalizes the out-of-range day, so day -1 from the 1st lands on the last day of the
  // previous month. A tm_isdst of -1 lets mktime choose daylight saving for the target date
  // instead of reusing today's.
  lt.tm_mday += day_offset;
  lt.tm_hour = h;
  lt.tm_min = m;
  lt.tm_sec = s;
  lt.tm_isdst = -1;
  time_t r = mktime(&lt);
  if (r == static_cast<time_t>(-1)) return false;
  *out = static_cast<int64_t>(r);
  return true;
}

bool ParseScenario(const std::string& text, int64_t now, Scenario* out, std::string* error) {
  // With cJSON_Delete as the deleter, the tree is freed when the last Scenario copy sharing it
  // goes away, and every entry pointer dies with it.
  std::shared_ptr<cJSON> doc(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
  if (!cJSON_IsObject(doc.get())) {
    *error = "the scenario is not a JSON object";
    return false;
  }
  // Built in a local and moved into *out only on success, so a failed parse leaves *out unchanged.
  Scenario s;
  s.start_time = now;
  s.document = doc;
  cJSON* accounts = cJSON_GetObjectItemCaseSensitive(doc.get(), "accounts");
  if (!cJSON_IsArray(accounts)) {
    *error = "the scenario has no \"accounts\" array";
    return false;
  }
  cJSON* a = nullptr;
  cJSON_ArrayForEach(a, accounts) {
    ScenarioAccount account;
    account.entry = a;
    account.user = Text(a, "user");
    account.password = Text(a, "password");
    // Only the user is checked here.
    if (account.user.empty()) {
      *error = "an account needs \"user\" and \"password\"";
      return false;
    }
    cJSON* d = nullptr;
    cJSON_ArrayForEach(d, cJSON_GetObjectItemCaseSensitive(a, "devices")) {
      ScenarioDevice device;
      if (!ReadDevice(d, now, &device, error)) return false;
      account.devices.push_back(std::move(device));
    }
    s.accounts.push_back(std::move(account));
  }
  *out = std::move(s);
  return true;
}

bool LoadScenarioFile(const std::string& path, int64_t now, Scenario* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // tellg gives -1 on failure; that case is refused here together with files above
  // kMaxScenarioBytes.
  if (size < 0 || static_cast<uint64_t>(size) > kMaxScenarioBytes) {
    *error = path + ": too large";
    return false;
  }
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), size);
  if (!ParseScenario(text, now, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  size_t slash = path.rfind('/');
  // "scenarios/a.json" gives "scenarios", and a bare "a.json" gives ".".
  out->dir = slash == std::string::npos ? "." : path.substr(0, slash);
  return true;
}
