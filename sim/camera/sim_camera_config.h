// What one simulated camera is: its identity, the capability answer it gives,
// its limits, and the faults a scenario or a test can switch on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/media/clip.h"
#include "sim/media/sound_clip.h"

// Faults, switchable while the camera runs (SimCamera::SetFaults).
struct SimCameraFaults {
  bool refuse_auth = false;         // every password is refused (status 1)
  int answer_delay_ms = 0;          // answers wait this long before they are sent ...
  uint32_t delay_only_code = 0;     // ... only those to this request code (0 = all)
  bool drop_answers = false;        // requests get no answer at all
  bool unsolicited_frames = false;  // unrelated frames precede every answer
  int close_after_sec = 0;          // sessions are closed this long after they open (0 = never)
  bool silent = false;              // sessions stop all traffic, keep-alives included
  bool offline = false;             // logged out of the P2P server
  int64_t sd_announced_total = -1;  // total the list answer announces; -1 = the true count
  uint32_t reject_code = 0;         // requests with this code get a generic answer ...
  int32_t reject_result = 1;        // ... with this result instead of their answer

  // Media faults.
  bool refuse_stream_start = false;  // 0x01FF, 0x0300 and the start form of 0x031A get a
                                     // generic answer with result 1 and start nothing
  int drop_session_after_frames =
      0;                          // the session is closed after this many media frames (0 = never)
  int stall_channel = 0;          // this media channel (1-4) goes quiet ...
  int stall_after_frames = 0;     // ... after this many of its frames (the session lives on)
  bool stall_per_stream = false;  // ... counted from each start of the stream, so that a
                                  // restart on the same session brings it back for a while
  uint32_t oversize_key_bytes = 0;  // video key frames are padded (filler data) to this size
  int frames_before_key = 0;        // live streams begin with this many frames before the key frame
};

// What the camera streams. The picture shows the camera's name, the lens and
// a running clock; the sound is a short melody.
struct SimMediaConfig {
  int lenses = 1;  // 2: stream index 1 and dual SD recordings
  sim::ClipCodec video_codec = sim::ClipCodec::H264;
  int width = 640, height = 360;              // profile 1 (full view)
  int small_width = 320, small_height = 180;  // profile 5 (reduced view)
  int fps = 15;
  int clip_seconds = 6;    // the picture loops after this
  int bitrate_kbps = 600;  // profile 1; profile 5 gets a third
  sim::SoundCodec sound_codec = sim::SoundCodec::G711A;
  int sound_seconds = 4;     // the melody loops after this
  std::string cache_dir;     // clips; "" = sim::DefaultClipCacheDir()
  std::string talkback_wav;  // "" = none; else written when a talk ends
  // Benchmarks: live sound plays these 8 kHz samples (looped) instead of the
  // melody, and `sound_frame_sent(n)` runs as the n-th live sound frame of a
  // stream (0, 1, ...; counting on through loops) has gone to the session.
  std::shared_ptr<const std::vector<int16_t>> sound_pcm;
  std::function<void(uint64_t frame)> sound_frame_sent;
};

struct SimCameraConfig {
  std::string p2p_id;       // e.g. "ZRVX-000123-ABCDE"
  std::string password;     // the device password
  std::string uuid;         // key of the low-power cameras' time token
  std::string device_type;  // "wifi", "lpwifi", "sim", "lpsim", "drsim", ...
  std::string name;         // shown in the picture

  // Members of the capability answer ("" / 0 / false = left out).
  std::string multi_channels = "1";  // "MultiChannels", e.g. "2" or "2,independ"
  std::string support_ptz;           // "SupportPTZ", e.g. "yes"
  std::string cap_zoom;              // "Cap-Zoom", e.g. "2lenses;times:L1.0,E3.0F6.0"
  std::string ext_instructions;      // "ExtInstructions", e.g. "pbrate,ipconfig"
  bool is_4g = false;                // "4G"
  std::string battery_cam;           // "BatteryCam": "Dormant" or "Yes"
  std::string device_kind;           // "DeviceType": "DriveRec" or "DoorBell"
  int sd_total_mb = 0;               // "SDTotal" of "setting"
  std::string caps_json;             // non-empty: sent as it is instead

  int max_sessions = 4;
  bool direct_reachable = true;              // false: viewers reach it through the relay only
  int keep_alive_sec = 0;                    // 0 = the viewer's
  int sd_records_per_day = 24;               // recordings on the SD card for any day
  int sd_record_sec = 60;                    // their length (at most the spacing less a second)
  std::vector<uint8_t> sd_tags = {0, 1, 2};  // their event types, in turn
  int sleep_after_idle_sec = 20;             // low-power cameras: back to sleep without sessions
  int auth_skew_sec = 300;                   // time tokens accepted this far off the clock

  SimMediaConfig media;
  SimCameraFaults faults;
};

// Whether the device type makes a low-power camera (sleeps, time token).
inline bool IsLowPowerType(const std::string& device_type) {
  return device_type.find("lp") != std::string::npos;
}
