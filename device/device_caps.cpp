/*
 * Turns a camera's JSON capability answer into a DeviceCaps record. QueryDeviceCaps sends the
 * request with an empty JSON object and hands the answer text to ParseDeviceCaps. ParseDeviceCaps
 * resets the record, then reads the "feature" object and after it the "setting" object. Members
 * that are missing or have the wrong type leave the defaults. Per-lens values are bit masks
 * indexed by array position.
 */
#include "device/device_caps.h"

#include <cjson/cJSON.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/log.h"
#include "base/secret_mask.h"
#include "device/command_protocol.h"
#include "device/p2p_session.h"
#include "device/result_codes.h"

namespace {

// Masks have one bit per lens and pan-tilt modes two; array elements past
// these bounds have no bit and are ignored.
constexpr int kMaskLensMax = 32;
// 16 lenses at two bits each fill the 32-bit ptz_modes.
constexpr int kPtzLensMax = 16;

// Lets unique_ptr free the parsed tree, whether or not ParseDeviceCaps returns early.
struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};

// A member's string value ("" counts as a string); null when absent or not a
// string. Member names are compared ignoring ASCII case.
const char* StringMember(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItem(object, name);
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

const char* NonEmptyStringMember(const cJSON* object, const char* name) {
  const char* s = StringMember(object, name);
  return s && *s ? s : nullptr;
}

// Matching ignores case. "yes" counts as relative, and any unknown text as no pan-tilt.
uint32_t PtzMode(const char* text) {
  if (!strcasecmp(text, "yes") || !strcasecmp(text, "relative")) return PTZ_MODE_RELATIVE;
  if (!strcasecmp(text, "absolute")) return PTZ_MODE_ABSOLUTE;
  if (!strcasecmp(text, "hybrid")) return PTZ_MODE_HYBRID;
  return PTZ_MODE_NONE;
}

void ParseLensCount(const cJSON* feature, DeviceCaps* caps) {
  const char* text = NonEmptyStringMember(feature, "MultiChannels");
  if (!text) return;
  int count = atoi(text);
  // atoi reads the leading digits and the count is clamped to 1 or 2, so "3" gives 2 and "abc"
  // gives 1. The independent flag is cleared only when the text from its third character on equals
  // "independ". For example, "2,independ" gives count 2 and linked_lenses 0.
  caps->lens_count = count < 1 ? 1 : (count > 2 ? 2 : count);
  if (strlen(text) > 2 && !strcasecmp(text + 2, "independ")) caps->linked_lenses = 0;
}

void ParsePtz(const cJSON* feature, DeviceCaps* caps) {
  const cJSON* item = cJSON_GetObjectItem(feature, "SupportPTZ");
  if (cJSON_IsArray(item)) {
    int lens = 0;
    const cJSON* element;
    cJSON_ArrayForEach(element, item) {
      if (lens >= kPtzLensMax) break;
      // Lens i's mode goes to bits 2i and 2i+1, so ["relative","absolute"] gives 1 | 2<<2 = 9. A
      // non-string element still takes a lens slot.
      if (cJSON_IsString(element)) caps->ptz_modes |= PtzMode(element->valuestring) << (2 * lens);
      ++lens;
    }
  } else if (cJSON_IsString(item)) {
    uint32_t mode = PtzMode(item->valuestring);
    // One string applies to every counted lens, so the lens count must already be parsed. With two
    // lenses, "hybrid" gives 3 | 3<<2 = 15.
    for (int lens = 0; lens < caps->lens_count; ++lens) caps->ptz_modes |= mode << (2 * lens);
  }
}

// "yes" per lens, as an array or one string for every counted lens.
uint32_t ParseLensMask(const cJSON* feature, const char* name, int lens_count) {
  const cJSON* item = cJSON_GetObjectItem(feature, name);
  uint32_t mask = 0;
  if (cJSON_IsArray(item)) {
    int lens = 0;
    const cJSON* element;
    cJSON_ArrayForEach(element, item) {
      if (lens >= kMaskLensMax) break;
      // The bit position is the array index, so ["no","yes"] gives mask 2.
      if (cJSON_IsString(element) && !strcasecmp(element->valuestring, "yes")) mask |= 1u << lens;
      ++lens;
    }
  } else if (cJSON_IsString(item) && !strcasecmp(item->valuestring, "yes")) {
    for (int lens = 0; lens < lens_count; ++lens) mask |= 1u << lens;
  }
  return mask;
}

void ParseExtInstructions(const cJSON* feature, DeviceCaps* caps) {
  static const struct {
    const char* name;
    uint32_t bit;
  } kNames[] = {
      {"close-device", EXT_CLOSE_DEVICE}, {"pbrate", EXT_PBRATE},
      {"alarm-bell", EXT_ALARM_BELL},     {"alarmtone", EXT_ALARMTONE},
      {"status-led", EXT_STATUS_LED},     {"close-plan", EXT_CLOSE_PLAN},
      {"ai-switch", EXT_AI_SWITCH},       {"ipconfig", EXT_IPCONFIG},
  };
  const cJSON* item = cJSON_GetObjectItem(feature, "ExtInstructions");
  // Array elements must match a name exactly and case-sensitively. A single string instead matches
  // by substring, so "alarm-bell,ipconfig" sets both bits.
  if (cJSON_IsArray(item)) {
    const cJSON* element;
    cJSON_ArrayForEach(element, item) {
      if (!cJSON_IsString(element)) continue;
      for (const auto& n : kNames) {
        if (!strcmp(element->valuestring, n.name)) caps->ext_instructions |= n.bit;
      }
    }
  } else if (cJSON_IsString(item)) {
    for (const auto& n : kNames) {
      if (strstr(item->valuestring, n.name)) caps->ext_instructions |= n.bit;
    }
  }
}

void SetTypeKeyword(const cJSON* feature, DeviceCaps* caps) {
  const char* keyword;
  if (caps->is_4g) {
    // The derived keyword depends on is_4g, device_kind and battery_kind, which is why
    // ParseFeature calls this last. A non-empty "D" member overrides it.
    keyword = caps->device_kind == 1 ? "drsim" : (caps->battery_kind != 0 ? "lpsim" : "sim");
  } else {
    keyword = caps->device_kind == 1 ? "drwifi" : (caps->battery_kind != 0 ? "lpwifi" : "wifi");
  }
  if (const char* d = NonEmptyStringMember(feature, "D")) keyword = d;
  // The field holds 15 characters and a terminator; a longer "D" is cut.
  snprintf(caps->type_keyword, sizeof caps->type_keyword, "%s", keyword);
}

void ParseFeature(const cJSON* feature, DeviceCaps* caps) {
  // The lens count first: single-string masks cover the lenses counted here.
  ParseLensCount(feature, caps);
  if (const char* zoom = NonEmptyStringMember(feature, "Cap-Zoom")) {
    if (!ParseZoomDescription(zoom, &caps->zoom)) {
      caps->zoom = ZoomDescription{};  // inconsistent: all zero, the lens count too
      // A fresh ZoomDescription starts with lens_count 1, so this line is needed on top of the
      // reset.
      caps->zoom.lens_count = 0;
    }
  }
  ParsePtz(feature, caps);
  caps->auto_tracking = ParseLensMask(feature, "AutoTracking", caps->lens_count);
  caps->double_light = ParseLensMask(feature, "DoubleLight", caps->lens_count);
  caps->microphone = ParseLensMask(feature, "Microphone", caps->lens_count);
  ParseExtInstructions(feature, caps);

  const cJSON* g4 = cJSON_GetObjectItem(feature, "4G");
  // A non-empty string or any object counts as 4G. An empty string or any other type leaves 0.
  if ((cJSON_IsString(g4) && *g4->valuestring) || cJSON_IsObject(g4)) caps->is_4g = 1;

  if (const char* type = StringMember(feature, "DeviceType")) {
    // Names are compared ignoring case, and any other DeviceType keeps device_kind 0.
    if (!strcasecmp(type, "DriveRec")) caps->device_kind = 1;
    if (!strcasecmp(type, "DoorBell")) caps->device_kind = 2;
  }
  if (const char* battery = NonEmptyStringMember(feature, "BatteryCam")) {
    if (!strcasecmp(battery, "Dormant")) caps->battery_kind = 1;
    if (!strcasecmp(battery, "Yes")) caps->battery_kind = 2;
  }
  SetTypeKeyword(feature, caps);
}

void ParseSetting(const cJSON* setting, DeviceCaps* caps) {
  const cJSON* total = cJSON_GetObjectItem(setting, "SDTotal");
  if (cJSON_IsNumber(total)) {
    // A number counts as present from 1 upward. A string is parsed as a decimal integer and counts
    // when above 0. Text with no leading digits leaves sd_present unchanged.
    caps->sd_present = total->valuedouble >= 1.0 ? 1 : 0;
  } else if (cJSON_IsString(total)) {
    char* end = nullptr;
    long long value = strtoll(total->valuestring, &end, 10);
    if (end != total->valuestring) caps->sd_present = value > 0 ? 1 : 0;
  }
}

}  // namespace

void ParseDeviceCaps(const char* json, DeviceCaps* caps) {
  *caps = DeviceCaps{};
  // A null text is parsed as an empty one. Anything that does not parse to a JSON object leaves
  // every default.
  std::unique_ptr<cJSON, JsonDeleter> root(cJSON_Parse(json ? json : ""));
  if (!cJSON_IsObject(root.get())) return;
  const cJSON* feature = cJSON_GetObjectItem(root.get(), "feature");
  if (cJSON_IsObject(feature)) ParseFeature(feature, caps);
  const cJSON* setting = cJSON_GetObjectItem(root.get(), "setting");
  if (cJSON_IsObject(setting)) ParseSetting(setting, caps);
}

int QueryDeviceCaps(P2pSession* s, DeviceCaps* caps) {
  *caps = DeviceCaps{};
  if (!s) return DEV_ERR_NO_SESSION;
  // One byte more than the longest answer, so the text always ends.
  char answer[kCapsAnswerMax + 1] = {};
  // The body is the two bytes "{}" with no terminator. The size passed is kCapsAnswerMax, so a
  // longer answer is cut there and the last buffer byte stays zero.
  int r = P2pCommand(s->session_id, CMD_GET_CAPABILITIES, "{}", 2, answer, kCapsAnswerMax,
                     kCmdTimeoutMs);
  if (r < 0) return r;
  if (LogWanted(LOG_DETAIL))
    LogPrint(LOG_DETAIL, stdout, "QueryDeviceCaps", "%s\n", MaskSecrets(answer).c_str());
  // A generic success answer returns 0 and leaves the buffer empty, which parses to the defaults.
  ParseDeviceCaps(answer, caps);
  return 0;
}
