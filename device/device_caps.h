// DeviceCaps: what a camera says about itself in its capability answer
// (command 0x8024), and the Cap-Zoom description with its small grammar.
#pragma once

#include <cstdint>

struct P2pSession;

// One zoom stage of a Cap-Zoom text.
struct ZOOMDESC {
  int32_t kind = 0;  // 0 "L", 1 "E", 2 "S"
  float value = 0.0f;
  float f_value = 0.0f;  // the "F" suffix, else the value
  int32_t nSteps = 0;    // the "/" suffix, 0 when absent
};

inline constexpr int kZoomStagesMax = 4;

struct ZoomDescription {
  int32_t lens_count = 1;
  int32_t total_steps = 0;
  float zoom_product = 0.0f;
  float focal_product = 0.0f;
  int32_t step_mode = 0;  // 3 when every stage gives its nSteps
  int32_t stage_count = 0;
  ZOOMDESC stages[kZoomStagesMax];
};

// Pan-tilt modes, two bits per lens (bits 2i and 2i + 1 for lens i).
enum : uint32_t {
  PTZ_MODE_NONE = 0,
  PTZ_MODE_RELATIVE = 1,
  PTZ_MODE_ABSOLUTE = 2,
  PTZ_MODE_HYBRID = 3,
};

// Extended instruction bits.
enum : uint32_t {
  EXT_CLOSE_DEVICE = 0x01,
  EXT_PBRATE = 0x02,
  EXT_ALARM_BELL = 0x04,
  EXT_ALARMTONE = 0x08,
  EXT_STATUS_LED = 0x10,
  EXT_CLOSE_PLAN = 0x20,
  EXT_AI_SWITCH = 0x40,
  EXT_IPCONFIG = 0x80,
};

inline constexpr int kTypeKeywordSize = 16;

struct DeviceCaps {
  uint32_t auto_tracking = 0;     // bit i: lens i tracks automatically
  uint32_t ptz_modes = 0;         // two bits per lens, PTZ_MODE_*
  uint32_t double_light = 0;      // bit i: lens i has double light
  uint32_t microphone = 0;        // bit i: lens i has a microphone
  int32_t sd_present = 0;         // 1 when the camera has an SD card
  uint32_t ext_instructions = 0;  // EXT_* bits
  ZoomDescription zoom;
  int32_t lens_count = 1;     // 1 or 2
  int32_t linked_lenses = 1;  // 0 when the two lenses are independent
  int32_t is_4g = 0;
  int32_t battery_kind = 0;                  // 1 "Dormant", 2 "Yes"
  int32_t device_kind = 0;                   // 1 "DriveRec", 2 "DoorBell"
  char type_keyword[kTypeKeywordSize] = {};  // "wifi", "lpwifi", ..., or the "D" text
};

// The capability answer is at most this long.
inline constexpr int kCapsAnswerMax = 1024;

// Parses a Cap-Zoom text into *out (reset first). 1 on success, 0 when the
// description is inconsistent (the caller then zeroes it).
int ParseZoomDescription(const char* text, ZoomDescription* out);

// Fills *caps from a capability answer, starting from the defaults. Text that
// is not JSON, missing members and members of the wrong type keep the defaults.
void ParseDeviceCaps(const char* json, DeviceCaps* caps);

// Asks the camera (0x8024 with "{}", 8000 ms) and parses the answer. 0 on
// success (also for an answer that is not JSON), DEV_ERR_NO_SESSION without a
// session, or the command's error.
int QueryDeviceCaps(P2pSession* session, DeviceCaps* caps);
