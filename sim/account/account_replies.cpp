/*
 * Builds the JSON reply strings of the simulated account service from scenario data. OkReply and
 * FailReply wrap every reply. DeviceListData and RecordListData build the data parts, copying
 * scenario entries and replacing "{base}" with the service's base URL. ParseLocalTimeText and
 * BodyText read request fields.
 */
#include "sim/account/account_replies.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/local_time.h"

namespace {

std::string PrintUnformatted(cJSON* json) {
  char* text = cJSON_PrintUnformatted(json);
  // cJSON_PrintUnformatted returns null when it fails, which yields an empty string here.
  std::string out = text ? text : "";
  cJSON_free(text);
  return out;
}

// Replaces "{base}" in the top-level string members of `obj`.
void FillBase(cJSON* obj, const std::string& base) {
  cJSON* member = nullptr;
  cJSON_ArrayForEach(member, obj) {
    // Only direct string members are rewritten; nested objects and arrays keep their marks.
    if (cJSON_IsString(member) && strstr(member->valuestring, "{base}")) {
      cJSON_SetValuestring(member, WithBase(member->valuestring, base).c_str());
    }
  }
}

cJSON* DeviceItem(const ScenarioDevice& device, const std::string& base) {
  // A deep copy, so removing members never touches the scenario's own entry.
  cJSON* item = cJSON_Duplicate(device.entry, true);
  for (const char* key : kSimulationOnlyMembers) cJSON_DeleteItemFromObjectCaseSensitive(item, key);
  FillBase(item, base);
  return item;
}

}  // namespace

std::string OkReply(cJSON* data) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, "ok", 1);
  // root takes ownership of data, and cJSON_Delete(root) frees both.
  if (data) cJSON_AddItemToObject(root, "data", data);
  std::string out = PrintUnformatted(root);
  cJSON_Delete(root);
  return out;
}

std::string FailReply(int code, const char* msg) {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddNumberToObject(root, "ok", 0);
  cJSON_AddNumberToObject(root, "code", code);
  cJSON_AddStringToObject(root, "msg", msg);
  std::string out = PrintUnformatted(root);
  cJSON_Delete(root);
  return out;
}

std::string WithBase(const std::string& text, const std::string& base) {
  static const std::string kMark = "{base}";
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(kMark, from)) != std::string::npos; from = at + kMark.size()) {
    out.append(text, from, at - from);
    out += base;
  }
  out.append(text, from, std::string::npos);
  return out;
}

cJSON* DeviceListData(const ScenarioAccount& account, const std::string& device_id, int page,
                      int limit, const std::string& base) {
  cJSON* items = cJSON_CreateArray();
  size_t total = account.devices.size();
  if (!device_id.empty()) {
    total = 0;
    for (const auto& d : account.devices) {
      if (d.id != device_id) continue;
      cJSON_AddItemToArray(items, DeviceItem(d, base));
      total = 1;
      break;
    }
  } else {
    // Pages count from 1: page 2 with limit 200 shows indexes 200 to 399. A page past the end
    // gives no items, while total stays the full count. Callers pass page and limit of at least 1.
    size_t first = static_cast<size_t>(page - 1) * static_cast<size_t>(limit);
    for (size_t i = first; i < total && i < first + static_cast<size_t>(limit); ++i) {
      cJSON_AddItemToArray(items, DeviceItem(account.devices[i], base));
    }
  }
  cJSON* data = cJSON_CreateObject();
  cJSON_AddItemToObject(data, "items", items);
  cJSON_AddNumberToObject(data, "total", static_cast<double>(total));
  cJSON_AddNumberToObject(data, "page", page);
  cJSON_AddNumberToObject(data, "limit", limit);
  return data;
}

cJSON* RecordListData(const ScenarioDevice& device, int64_t from, int64_t to,
                      const std::string& base) {
  cJSON* items = cJSON_CreateArray();
  for (const auto& r : device.cloud_records) {
    // Keeps a record that ends after from and starts no later than to: [100, 200] is dropped for
    // from 200 but kept for to 100.
    if (r.end <= from || r.start > to) continue;
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, "start_time", static_cast<double>(r.start));
    cJSON_AddNumberToObject(item, "end_time", static_cast<double>(r.end));
    cJSON_AddStringToObject(item, "tag", r.tag.c_str());
    cJSON_AddStringToObject(item, "ossid", r.ossid.c_str());
    cJSON_AddStringToObject(item, "image_path", WithBase(r.image_path, base).c_str());
    cJSON_AddNumberToObject(item, "is_body", r.is_body);
    cJSON_AddItemToArray(items, item);
  }
  return items;
}

bool ParseLocalTimeText(const std::string& text, int64_t* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  // The trailing %c is filled only when text follows the seconds, which makes the count 7 and
  // fails the parse; fewer than six fields fail too.
  if (sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
    return false;
  }
  // Day and time ranges are left to LocalTimeToSeconds.
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12) return false;
  return LocalTimeToSeconds(y, mo, d, h, mi, s, out);
}

std::string BodyText(const cJSON* body, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(body, key);
  if (cJSON_IsString(v)) return v->valuestring;
  // Numbers become integer text, so 12.7 gives "12"; the 9e18 bound keeps the cast within long
  // long.
  if (cJSON_IsNumber(v) && std::fabs(v->valuedouble) < 9e18) {
    return std::to_string(static_cast<long long>(v->valuedouble));
  }
  return "";
}
