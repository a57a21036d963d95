/*
 * Builds the device side of the simulator from a scenario: each device's JSON entry becomes a
 * SimCameraConfig, with its media settings and faults read with fallbacks and clamps.
 * CameraSimService parses everything in its constructor but runs nothing until Start. Start brings
 * up the P2P server, builds the init string from the host and the server's actual port, and starts
 * one SimCamera per config with that string. Once every camera runs, a low-priority thread
 * pre-encodes their live clips. Stop undoes this in reverse order, and FindSimCamera hands tests a
 * running camera by name or p2p id.
 */
#include "sim/camera/camera_service.h"

#include <cjson/cJSON.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "sim/camera/camera_media.h"
#include "sim/camera/sim_camera.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

// A padded key frame beyond this is no test of anything but memory.
constexpr int64_t kMaxOversizeKeyBytes = 8 << 20;

// Gives the fallback when the member is absent or is not a string; a present string is copied into
// the result.
std::string Text(const cJSON* object, const char* name, const std::string& fallback = "") {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) ? item->valuestring : fallback;
}

bool Flag(const cJSON* object, const char* name, bool fallback = false) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  if (cJSON_IsBool(item)) return cJSON_IsTrue(item);
  if (cJSON_IsNumber(item)) return item->valuedouble != 0;
  return fallback;
}

// The double is truncated toward zero, so 2.9 gives 2 and -1.5 gives -1; a non-number gives the
// fallback.
int64_t Number(const cJSON* object, const char* name, int64_t fallback) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsNumber(item) ? static_cast<int64_t>(item->valuedouble) : fallback;
}

// A missing or non-object "faults" gives default-constructed faults. Otherwise each absent member
// takes the fallback written here: reject_result becomes 1 and sd_announced_total becomes -1.
// offline is not read here; the caller sets it.
SimCameraFaults FaultsFrom(const cJSON* f) {
  SimCameraFaults faults;
  if (!cJSON_IsObject(f)) return faults;
  faults.refuse_auth = Flag(f, "refuse_auth");
  faults.answer_delay_ms = static_cast<int>(Number(f, "answer_delay_ms", 0));
  faults.delay_only_code = static_cast<uint32_t>(Number(f, "delay_only_code", 0));
  faults.drop_answers = Flag(f, "drop_answers");
  faults.unsolicited_frames = Flag(f, "unsolicited_frames");
  faults.close_after_sec = static_cast<int>(Number(f, "close_after_sec", 0));
  faults.silent = Flag(f, "silent");
  faults.sd_announced_total = Number(f, "sd_announced_total", -1);
  faults.reject_code = static_cast<uint32_t>(Number(f, "reject_code", 0));
  faults.reject_result = static_cast<int32_t>(Number(f, "reject_result", 1));
  faults.refuse_stream_start = Flag(f, "refuse_stream_start");
  faults.drop_session_after_frames = static_cast<int>(Number(f, "drop_session_after_frames", 0));
  faults.stall_channel = static_cast<int>(Number(f, "stall_channel", 0));
  faults.stall_after_frames = static_cast<int>(Number(f, "stall_after_frames", 0));
  faults.stall_per_stream = Flag(f, "stall_per_stream");
  // Clamped in 64 bits before narrowing to uint32, so a negative value becomes 0 and 20000000
  // becomes 8388608.
  faults.oversize_key_bytes = static_cast<uint32_t>(
      std::clamp<int64_t>(Number(f, "oversize_key_bytes", 0), 0, kMaxOversizeKeyBytes));
  faults.frames_before_key = static_cast<int>(Number(f, "frames_before_key", 0));
  return faults;
}

// "WxH" with sensible bounds (even sides: 4:2:0 pictures); false otherwise.
bool ParseSize(const std::string& text, int* width, int* height) {
  // "640x360" gives w=640, x='x', h=360. "640 x 360" fails because %c reads the space, while
  // trailing text as in "640x360p" is ignored. On failure the outputs are left untouched.
  int w = 0, h = 0;
  char x = 0;
  if (sscanf(text.c_str(), "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X')) return false;
  // Rejects, for example, 641x360 (odd width) and 4096x2160 (too wide).
  if (w < 16 || h < 16 || w > 3840 || h > 2160 || w % 2 || h % 2) return false;
  *width = w;
  *height = h;
  return true;
}

// The event tag names of the recordings, as the account service knows them.
uint8_t TagCode(const std::string& name) {
  // The index in this array is the code sent: "motion" is 1 and "fire" is 11. Matching is
  // case-sensitive.
  static const char* const kTags[] = {"none",  "motion", "body",   "sound",  "pir",     "smoke",
                                      "tempL", "tempH",  "humidL", "humidH", "generic", "fire"};
  for (size_t i = 0; i < sizeof kTags / sizeof kTags[0]; ++i) {
    if (name == kTags[i]) return static_cast<uint8_t>(i);
  }
  // Unknown names get 0, the same code as "none".
  return 0;
}

// Starts from the SimMediaConfig defaults; each numeric member falls back to its current default
// and is then clamped. An unknown audio codec is only logged, and the config is still returned.
SimMediaConfig MediaFrom(const cJSON* cam, const std::string& base_dir, const std::string& id) {
  SimMediaConfig m;
  // Any count of 2 or more gives 2; anything else, including 0 or a negative count, gives 1.
  m.lenses = Number(cam, "lenses", 1) >= 2 ? 2 : 1;
  const std::string video = Text(cam, "video_codec", "h264");
  // Any other string keeps the default video codec.
  if (video == "h265" || video == "H265" || video == "hevc") m.video_codec = sim::ClipCodec::H265;
  const std::string sound = Text(cam, "audio_codec", "g711a");
  if (!sim::ParseSoundCodec(sound, &m.sound_codec)) {
    LogPrint(LOG_ERROR, stderr, "CameraConfigFromScenario", "%s: unknown audio_codec \"%s\"\n",
             id.c_str(), sound.c_str());
  }
  // An absent or invalid size keeps the default sides, because ParseSize writes only on success.
  ParseSize(Text(cam, "video_size"), &m.width, &m.height);
  ParseSize(Text(cam, "video_small_size"), &m.small_width, &m.small_height);
  // For example, 60 fps becomes 30 and 0 becomes 1.
  m.fps = static_cast<int>(std::clamp<int64_t>(Number(cam, "video_fps", m.fps), 1, 30));
  m.clip_seconds =
      static_cast<int>(std::clamp<int64_t>(Number(cam, "clip_seconds", m.clip_seconds), 1, 60));
  m.bitrate_kbps =
      static_cast<int>(std::clamp<int64_t>(Number(cam, "video_kbps", m.bitrate_kbps), 50, 8000));
  m.sound_seconds =
      static_cast<int>(std::clamp<int64_t>(Number(cam, "sound_seconds", m.sound_seconds), 1, 60));
  m.talkback_wav = Text(cam, "talkback_wav");
  // "talk.wav" with base_dir "/s" becomes "/s/talk.wav"; absolute paths, and any path when
  // base_dir is empty, stay as they are.
  if (!m.talkback_wav.empty() && m.talkback_wav[0] != '/' && !base_dir.empty()) {
    m.talkback_wav = base_dir + "/" + m.talkback_wav;
  }
  return m;
}

class CameraSimService : public ISimService {
 public:
  CameraSimService(const SimOptions& options, const Scenario& scenario) : options_(options) {
    const cJSON* p2p = scenario.Section("p2p_server");
    const cJSON* prefixes = cJSON_GetObjectItemCaseSensitive(p2p, "accepted_prefixes");
    const cJSON* prefix;
    // A missing "accepted_prefixes" gives a null array, which the cJSON loop skips; non-string
    // entries are skipped too.
    cJSON_ArrayForEach(prefix, prefixes) {
      if (cJSON_IsString(prefix)) server_options_.accepted_prefixes.push_back(prefix->valuestring);
    }
    // Absent members keep the P2pServerOptions defaults.
    server_options_.relay_capacity =
        static_cast<int>(Number(p2p, "relay_capacity", server_options_.relay_capacity));
    server_options_.offline_after_sec =
        static_cast<int>(Number(p2p, "offline_after_sec", server_options_.offline_after_sec));
    server_options_.host = options.host;
    server_options_.port = options.p2p_port;
    // Devices without a "p2p_id" are skipped. configs_ keeps account order, then device order.
    for (const auto& account : scenario.accounts) {
      for (const auto& device : account.devices) {
        SimCameraConfig config;
        if (CameraConfigFromScenario(device, &config, scenario.dir)) configs_.push_back(config);
      }
    }
  }

  ~CameraSimService() override { Stop(); }

  const char* Name() const override { return "p2p"; }

  // The server must start first, because the init string carries its actual port.
  bool Start(std::string* error) override {
    if (!server_.Start(server_options_, error)) return false;
    init_string_ = MakeInitString({{options_.host, server_.port()}});
    for (const auto& config : configs_) {
      auto camera = std::make_unique<SimCamera>(config);
      // On the first camera that fails, Stop tears down the cameras already started and the
      // server; the camera's error text is passed back.
      if (!camera->Start(init_string_, error)) {
        Stop();
        return false;
      }
      cameras_.push_back(std::move(camera));
    }
    LogPrint(LOG_MILESTONE, stderr, "CameraSimService::Start",
             "P2P server on %s:%d, %zu camera(s)\n", options_.host.c_str(), server_.port(),
             cameras_.size());
    // Reset so that a Start after an earlier Stop runs the warm-up again.
    stop_warm_up_ = false;
    warm_up_ = std::thread(&CameraSimService::WarmUp, this);
    return true;
  }

  // The warm-up thread is joined first, so it no longer reads configs while cameras go down. Every
  // camera is asked to stop before any is joined, so their threads wind down in parallel.
  void Stop() override {
    stop_warm_up_ = true;
    if (warm_up_.joinable()) warm_up_.join();
    for (auto& camera : cameras_) camera->RequestStop();
    for (auto& camera : cameras_) camera->Stop();
    cameras_.clear();
    server_.Stop();
  }

  // A linear search; the first camera whose device name or p2p id matches wins.
  SimCamera* Find(const std::string& name) const {
    for (const auto& camera : cameras_)
      if (camera->config().name == name || camera->config().p2p_id == name) return camera.get();
    return nullptr;
  }

  void Describe(cJSON* ready) const override {
    std::string address = options_.host + ":" + std::to_string(server_.port());
    cJSON_AddStringToObject(ready, "p2p_server", address.c_str());
    cJSON_AddStringToObject(ready, "p2p_init", init_string_.c_str());
  }

 private:
  SimOptions options_;
  P2pServerOptions server_options_;
  std::vector<SimCameraConfig> configs_;
  P2pServer server_;
  std::string init_string_;
  std::vector<std::unique_ptr<SimCamera>> cameras_;  // stopped before the server
  std::thread warm_up_;
  std::atomic<bool> stop_warm_up_{false};

  // Encodes every camera's clips that are not cached yet, one after the
  // other at low priority, so that a viewer's first stream rarely waits for
  // an encoder (a stream start that comes first simply encodes its own).
  void WarmUp() {
    // With PRIO_PROCESS and a thread id, Linux lowers the niceness of this thread alone, not of
    // the whole simulator.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    for (const auto& config : configs_) {
      for (int lens = 0; lens < config.media.lenses; ++lens) {
        // The full (1) and reduced (5) profiles of each lens, the two clips LiveClipParams
        // distinguishes.
        for (uint8_t profile : {uint8_t{1}, uint8_t{5}}) {
          // Checked before every clip, so Stop waits at most for one encode in progress.
          if (stop_warm_up_) return;
          const std::string cache =
              config.media.cache_dir.empty() ? sim::DefaultClipCacheDir() : config.media.cache_dir;
          std::string error;
          // A failed clip is logged and the loop goes on with the next one.
          if (!sim::GetClip(LiveClipParams(config, lens, profile), cache, &error)) {
            LogPrint(LOG_ERROR, stderr, "CameraSimService::WarmUp", "%s: %s\n",
                     config.p2p_id.c_str(), error.c_str());
          }
        }
      }
    }
    LogPrint(LOG_DETAIL, stderr, "CameraSimService::WarmUp", "every clip is ready\n");
  }
};

}  // namespace

// `out` is written only when the function returns true.
bool CameraConfigFromScenario(const ScenarioDevice& device, SimCameraConfig* out,
                              const std::string& base_dir) {
  const cJSON* entry = device.entry;
  SimCameraConfig c;
  c.p2p_id = Text(entry, "p2p_id");
  if (c.p2p_id.empty()) return false;
  c.password = Text(entry, "password");
  c.uuid = device.uuid;
  c.device_type = device.device_type;
  c.name = device.name;
  c.faults.offline = !device.online;

  const cJSON* cam = cJSON_GetObjectItemCaseSensitive(entry, "camera");
  const bool two_lenses = Number(cam, "lenses", 1) >= 2;
  // A two-lens camera reports "2", or "2,independ" with "independent_lenses"; otherwise "1".
  c.multi_channels = two_lenses ? (Flag(cam, "independent_lenses") ? "2,independ" : "2") : "1";
  c.support_ptz = Flag(cam, "pan_tilt") ? "yes" : "";
  c.is_4g = Flag(cam, "four_g");
  // Without "battery", battery_cam keeps its default.
  if (Flag(cam, "battery")) c.battery_cam = IsLowPowerType(c.device_type) ? "Dormant" : "Yes";
  const bool sd = Flag(cam, "sd_card");
  // With "sd_card" the card is 32768 MB and a day has 24 records by default. An explicit
  // "sd_records_per_day" is taken even without a card.
  c.sd_total_mb = sd ? 32768 : 0;
  c.sd_records_per_day = static_cast<int>(Number(cam, "sd_records_per_day", sd ? 24 : 0));
  c.sd_record_sec =
      static_cast<int>(std::clamp<int64_t>(Number(cam, "sd_record_sec", 60), 2, 86400));
  const cJSON* tags = cJSON_GetObjectItemCaseSensitive(cam, "sd_tags");
  // Only an array replaces the default tags; an empty array leaves none.
  if (cJSON_IsArray(tags)) {
    c.sd_tags.clear();
    const cJSON* tag;
    cJSON_ArrayForEach(tag, tags) {
      if (cJSON_IsString(tag)) c.sd_tags.push_back(TagCode(tag->valuestring));
    }
  }
  c.media = MediaFrom(cam, base_dir, c.p2p_id);
  // These defaults depend on the lens count and the card, so they are read after both.
  c.cap_zoom = Text(cam, "cap_zoom", two_lenses ? "2lenses;times:L1.0,E3.0F6.0" : "");
  c.ext_instructions = Text(cam, "ext_instructions", sd ? "pbrate" : "");
  // rfind at position 0 tests for a prefix: a device_type starting with "dr" defaults to
  // "DriveRec".
  c.device_kind = Text(cam, "device_kind", c.device_type.rfind("dr", 0) == 0 ? "DriveRec" : "");
  c.max_sessions = static_cast<int>(Number(cam, "max_sessions", c.max_sessions));
  c.direct_reachable = Flag(cam, "direct", true);
  // FaultsFrom never sets offline, so the value from "is_online" is carried over before the
  // assignment.
  SimCameraFaults faults = FaultsFrom(cJSON_GetObjectItemCaseSensitive(cam, "faults"));
  faults.offline = c.faults.offline;
  c.faults = faults;
  *out = c;
  return true;
}

// The dynamic_cast gives null for a service of another kind, which then yields null.
SimCamera* FindSimCamera(ISimService& service, const std::string& name) {
  auto* cameras = dynamic_cast<CameraSimService*>(&service);
  return cameras ? cameras->Find(name) : nullptr;
}

std::unique_ptr<ISimService> MakeCameraSimService(const SimOptions& options,
                                                  const Scenario& scenario) {
  return std::make_unique<CameraSimService>(options, scenario);
}
