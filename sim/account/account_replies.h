// The answers of the simulated account service, built from the scenario:
// pure functions, free of the HTTP server.
#pragma once

#include <cjson/cJSON.h>

#include <cstdint>
#include <string>

#include "sim/scenario/scenario.h"

// Members of a scenario device that belong to the simulation and are not
// part of a device list item.
inline constexpr const char* kSimulationOnlyMembers[] = {"cloud_records", "storage", "camera",
                                                         "thumbnail_file"};

// {"ok":1,"data":DATA} (takes `data`; null gives no "data" member).
std::string OkReply(cJSON* data);
// {"ok":0,"code":CODE,"msg":MSG}.
std::string FailReply(int code, const char* msg);

// A copy of `text` with every "{base}" replaced by `base`.
std::string WithBase(const std::string& text, const std::string& base);

// The data of "/device/list": {"items":[...],"total":N,"page":P,"limit":L}.
// With a non-empty `device_id` only that camera (an empty list when absent).
cJSON* DeviceListData(const ScenarioAccount& account, const std::string& device_id, int page,
                      int limit, const std::string& base);

// The data of "/device/record_info": the recordings that overlap [from, to].
cJSON* RecordListData(const ScenarioDevice& device, int64_t from, int64_t to,
                      const std::string& base);

// "YYYY-MM-DD HH:MM:SS" in local time; false when malformed.
bool ParseLocalTimeText(const std::string& text, int64_t* out);

// A member that is a string (or a number, as decimal text); "" otherwise.
std::string BodyText(const cJSON* body, const char* key);
