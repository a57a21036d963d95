/*
 * Runs one simulated camera. A control thread logs the device in and out of the P2P transport as
 * the offline fault changes, puts low-power types to sleep and wakes them, accepts sessions and
 * reaps finished ones. Each session runs its own thread that reads command frames, checks
 * authentication, sends answers and drives a SessionMedia. mutex_ guards running_, faults_,
 * state_, device_ and sessions_. Faults are read again on every loop pass, read and answer, so
 * SetFaults takes effect inside open sessions. Stop joins the control thread, which joins every
 * session thread before logging the device out.
 */
#include "sim/camera/sim_camera.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/command_protocol.h"
#include "device/device_commands.h"
#include "device/p2p_session.h"
#include "sim/camera/camera_answers.h"
#include "sim/camera/camera_media.h"
#include "transport/p2p_api.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads are short so that faults, stops and deadlines are noticed quickly.
constexpr uint32_t kPollMs = 100;
// Operations of the SD playback command (its second field).
constexpr uint32_t kSdOpStop = 1;
constexpr uint32_t kSdOpSetRate = 4;
constexpr uint32_t kSdOpPlayAt = 16;

// Requests are small; a larger announced body is a broken viewer.
constexpr uint32_t kMaxRequestBody = 64 * 1024;

// Whole seconds, truncated: 1.9 s gives 1.
int64_t SecondsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t).count();
}

}  // namespace

// Owned by sessions_. drop and done cross threads. done is set last, so a reaped session has
// already closed its channel and updated the counts.
struct SimCamera::Session {
  int sid = -1;
  uint8_t flags = 0;
  Clock::time_point opened = Clock::now();
  bool authenticated = false;           // touched by the session's thread only
  bool silent = false;                  // touched by the session's thread only
  std::unique_ptr<SessionMedia> media;  // used by the session's thread only
  std::atomic<bool> drop{false};        // a media fault asks for the session to end
  std::atomic<bool> done{false};
  std::thread thread;
};

// faults_ starts as the config's faults; SetFaults later replaces it as a whole.
SimCamera::SimCamera(SimCameraConfig config) : config_(std::move(config)) {
  faults_ = config_.faults;
}

SimCamera::~SimCamera() { Stop(); }

// running_ is set under the lock first, so a second Start fails. When the offline fault is set at
// start, login is skipped; the control loop logs in once the fault clears. A failed login resets
// running_ and starts no thread.
bool SimCamera::Start(const std::string& init_string, std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
      if (error) *error = "already running";
      return false;
    }
    running_ = true;
  }
  init_string_ = init_string;
  if (!faults().offline && !OpenDevice(error)) {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    return false;
  }
  control_ = std::thread(&SimCamera::ControlLoop, this);
  return true;
}

// Only flags and wakes; it does not join, so a caller can signal many cameras before waiting on
// any.
void SimCamera::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  stop_cv_.notify_all();
}

// A second Stop finds the thread already joined and just returns.
void SimCamera::Stop() {
  RequestStop();
  if (control_.joinable()) control_.join();
}

void SimCamera::SetFaults(const SimCameraFaults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_ = faults;
}

SimCameraFaults SimCamera::faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

SimCameraState SimCamera::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

// Low-power types log in asleep and report awake as false. A negative result is the transport's
// code, which is logged and put into `error`.
bool SimCamera::OpenDevice(std::string* error) {
  const bool low_power = IsLowPowerType(config_.device_type);
  P2pDeviceConfig dc{};
  dc.device_id = config_.p2p_id.c_str();
  dc.init_string = init_string_.c_str();
  dc.max_sessions = config_.max_sessions;
  dc.direct_reachable = config_.direct_reachable ? 1 : 0;
  dc.keep_alive_sec = config_.keep_alive_sec;
  dc.start_asleep = low_power ? 1 : 0;
  int device = P2pDeviceOpen(&dc);
  if (device < 0) {
    LogPrint(LOG_ERROR, stderr, "SimCamera::OpenDevice", "%s: login refused (%d)\n",
             config_.p2p_id.c_str(), device);
    if (error) *error = "login of " + config_.p2p_id + " refused (" + std::to_string(device) + ")";
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  device_ = device;
  state_.awake = !low_power;
  state_.logged_in = true;
  return true;
}

// The device is taken under the lock but closed outside it. With no device open, only logged_in is
// cleared.
void SimCamera::CloseDevice() {
  int device;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    device = device_;
    device_ = -1;
    state_.logged_in = false;
  }
  if (device >= 0) P2pDeviceClose(device);
}

// wait_for with a predicate returns the predicate's value. So this is true when the whole time
// passed, and false as soon as running_ turns false: a Stop during a 2000 ms answer delay ends it
// early.
bool SimCamera::SleepUnlessStopping(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !stop_cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running_; });
}

// Each pass takes a snapshot of faults and device, then does one step and loops. The steps, in
// order: an offline fault logs out; with no fault and no device it logs in, retrying after 500 ms;
// with the fault and no device it idles and reaps; when asleep it waits for a wakeup; otherwise it
// accepts.
void SimCamera::ControlLoop() {
  const bool low_power = IsLowPowerType(config_.device_type);
  bool asleep = low_power;
  Clock::time_point idle_since = Clock::now();
  for (;;) {
    SimCameraFaults f;
    int device;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_) break;
      f = faults_;
      device = device_;
    }
    if (f.offline && device >= 0) {
      // After continue, the next pass reaches the branch for an absent device.
      CloseDevice();  // the transport closes the sessions; their threads end
      continue;
    }
    if (!f.offline && device < 0) {
      if (!OpenDevice(nullptr)) SleepUnlessStopping(500);
      // A low-power type logs in asleep again, matching start_asleep in OpenDevice.
      asleep = low_power;
      continue;
    }
    if (device < 0) {
      SleepUnlessStopping(static_cast<int>(kPollMs));
      ReapSessions(false);
      continue;
    }
    if (asleep) {
      // Wakeup is taken as a return of 0. The idle timer restarts so the camera does not fall
      // asleep again on the next pass.
      if (P2pDeviceWaitWakeup(device, kPollMs) == 0) {
        P2pDeviceSetAwake(device, 1);
        asleep = false;
        idle_since = Clock::now();
        std::lock_guard<std::mutex> lock(mutex_);
        state_.awake = true;
      }
      continue;
    }

    uint8_t flags = 0;
    // The short accept wait makes the loop notice a stop or a fault change within about 100 ms.
    int sid = P2pDeviceAccept(device, kPollMs, &flags);
    if (sid >= 0) {
      auto session = std::make_unique<Session>();
      session->sid = sid;
      session->flags = flags;
      // Only this thread reaps, so the entry cannot be joined before its thread is assigned below.
      Session* raw = session.get();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        state_.sessions++;
        state_.last_connect_flags = flags;
        sessions_.push_back(std::move(session));
      }
      LogPrint(LOG_DETAIL, stderr, "SimCamera::ControlLoop", "%s: session %d, flags 0x%x\n",
               config_.p2p_id.c_str(), sid, flags);
      raw->thread = std::thread(&SimCamera::RunSession, this, raw);
    }
    ReapSessions(false);

    // A low-power camera sleeps once it has had no session for sleep_after_idle_sec; any open
    // session restarts the count.
    if (low_power) {
      bool idle;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        idle = sessions_.empty();
      }
      if (!idle) {
        idle_since = Clock::now();
      } else if (SecondsSince(idle_since) >= config_.sleep_after_idle_sec) {
        P2pDeviceSetAwake(device, 0);
        asleep = true;
        std::lock_guard<std::mutex> lock(mutex_);
        state_.awake = false;
      }
    }
  }
  // The session threads see running_ false within a poll, so this join ends; logout follows.
  ReapSessions(true);
  CloseDevice();
}

// With `all` every session is taken, done or not. The entries are moved out under the lock.
void SimCamera::ReapSessions(bool all) {
  std::list<std::unique_ptr<Session>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = sessions_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined without the lock: the session threads take it themselves.
  for (auto& s : finished) {
    if (s->thread.joinable()) s->thread.join();
  }
}

void SimCamera::RunSession(Session* s) {
  // Whether the session goes on; applies the silence fault on the way.
  auto keep_going = [this, s]() {
    SimCameraFaults f;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!running_) return false;
      f = faults_;
    }
    if (f.silent != s->silent) {
      P2pSessionSetSilent(s->sid, f.silent ? 1 : 0);
      s->silent = f.silent;
    }
    if (s->drop) return false;
    if (f.close_after_sec > 0 && SecondsSince(s->opened) >= f.close_after_sec) {
      LogPrint(LOG_DETAIL, stderr, "SimCamera::RunSession", "%s: closing session %d after %d s\n",
               config_.p2p_id.c_str(), s->sid, f.close_after_sec);
      return false;
    }
    return true;
  };
  // Reads exactly `len` bytes; false when the session ends first.
  auto read_full = [&](uint8_t* buffer, uint32_t len) {
    uint32_t got = 0;
    while (got < len) {
      if (!keep_going()) return false;
      int n = static_cast<int>(len - got);
      int r = P2pRead(s->sid, CH_COMMAND, reinterpret_cast<char*>(buffer + got), &n, kPollMs);
      if (r < 0 && r != P2P_ERROR_TIME_OUT) return false;
      if (n > 0) got += static_cast<uint32_t>(n);
    }
    return true;
  };

  // drop_session only sets s->drop; keep_going sees it on the next read poll and ends the loop.
  SessionMediaContext media;
  media.sid = s->sid;
  media.config = &config_;
  media.faults = [this] { return faults(); };
  media.talkback = &talkback_;
  media.drop_session = [s] { s->drop = true; };
  s->media = std::make_unique<SessionMedia>(media);

  for (;;) {
    uint8_t header[kCmdHeaderSize];
    if (!read_full(header, kCmdHeaderSize)) break;
    // The code is at offset 0 and the body length at offset 4, both little-endian.
    uint32_t code = ReadLe32(header);
    uint32_t length = ReadLe32(header + 4);
    // An oversized body ends the session without being read.
    if (length > kMaxRequestBody) {
      LogPrint(LOG_ERROR, stderr, "SimCamera::RunSession", "%s: request 0x%x of %u bytes\n",
               config_.p2p_id.c_str(), code, length);
      break;
    }
    std::vector<uint8_t> body(length);
    if (length > 0 && !read_full(body.data(), length)) break;
    HandleCommand(s, code, body);
  }

  s->media->Stop();  // every stream ends before the session does
  P2pClose(s->sid);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.sessions--;
  }
  // Set last: ReapSessions joins this thread only after done is true.
  s->done = true;
}

// drop_answers discards the answer silently. The delay covers every request when delay_only_code
// is 0, otherwise only that request, and a stop during the delay drops the answer. Unsolicited
// frames go out before each real answer.
void SimCamera::SendAnswer(Session* s, uint32_t request, uint32_t code, const void* body,
                           uint32_t len) {
  SimCameraFaults f = faults();
  if (f.drop_answers) return;
  if (f.answer_delay_ms > 0 && (f.delay_only_code == 0 || f.delay_only_code == request)) {
    if (!SleepUnlessStopping(f.answer_delay_ms)) return;
  }
  if (f.unsolicited_frames) {
    // A generic answer to a request nobody made, and a frame of an unknown kind.
    uint8_t generic[8];
    WriteLe32(generic, 0x7FFE);
    WriteLe32(generic + 4, 0);
    _P2pSendCmd(s->sid, CMD_GENERIC_ANSWER, generic, sizeof generic);
    uint8_t junk[16] = {0xEE, 0xEE};
    _P2pSendCmd(s->sid, 0x0FFE, junk, sizeof junk);
  }
  _P2pSendCmd(s->sid, code, body, len);
}

void SimCamera::HandleCommand(Session* s, uint32_t code, const std::vector<uint8_t>& body) {
  // Bodies shorter than their command's layout read as zero-padded.
  std::vector<uint8_t> b = body;
  if (b.size() < 64) b.resize(64, 0);
  // A request code 0x10 is answered as 0x11; an odd code stays the same.
  const uint32_t answer_code = code | 1;  // answers carry the request code with bit 0 set

  const SimCameraFaults f = faults();
  const bool stream_start = code == CMD_START_LIVE || code == CMD_START_AUDIO ||
                            (code == CMD_SD_PLAYBACK && ReadLe32(b.data() + 4) == kSdOpPlayAt);
  // Only authenticated sessions are refused, so login still works under this fault.
  const bool refused = f.refuse_stream_start && stream_start && s->authenticated;
  // reject_code is checked before anything else, CMD_AUTHENTICATE included. It answers with
  // reject_result, while a refused stream start answers 1.
  if ((f.reject_code != 0 && f.reject_code == code) || refused) {
    uint8_t generic[kGenericAnswerSize];
    WriteLe32(generic, code);
    WriteLe32(generic + 4, static_cast<uint32_t>(refused ? 1 : f.reject_result));
    SendAnswer(s, code, CMD_GENERIC_ANSWER, generic, sizeof generic);
    return;
  }

  if (code == CMD_AUTHENTICATE) {
    // The password is read at body offset 8 and checked against the current wall-clock time.
    bool ok = !f.refuse_auth &&
              PasswordAccepted(config_, b.data() + 8, static_cast<uint64_t>(time(nullptr)));
    s->authenticated = ok;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      (ok ? state_.auth_accepted : state_.auth_refused)++;
    }
    uint8_t answer[8] = {};
    WriteLe32(answer, ok ? 0 : 1);
    SendAnswer(s, code, answer_code, answer, sizeof answer);
    return;
  }
  // Unauthenticated commands get no answer at all.
  if (!s->authenticated) return;  // nothing else is served before authentication

  switch (code) {
    case CMD_GET_CAPABILITIES: {
      std::string json = BuildCapabilityJson(config_);
      SendAnswer(s, code, answer_code, json.data(), static_cast<uint32_t>(json.size()));
      return;
    }
    case CMD_GET_MAIN_LENS:
    case CMD_SET_MAIN_LENS: {
      int lens;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Any nonzero value selects lens 1.
        if (code == CMD_SET_MAIN_LENS) state_.main_lens = ReadLe32(b.data() + 4) ? 1 : 0;
        lens = state_.main_lens;
      }
      uint8_t answer[8] = {};
      WriteLe32(answer + 4, static_cast<uint32_t>(lens));
      SendAnswer(s, code, answer_code, answer, sizeof answer);
      // The answer goes out before the running streams restart.
      if (code == CMD_SET_MAIN_LENS) HandleMediaCommand(s, code, b);
      return;
    }
    case CMD_GET_ZOOM: {
      float zoom;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        zoom = state_.zoom;
      }
      uint8_t answer[12];
      WriteLeF32(answer, -1.0f);
      WriteLeF32(answer + 4, -1.0f);
      WriteLeF32(answer + 8, zoom);
      SendAnswer(s, code, answer_code, answer, sizeof answer);
      return;
    }
    case CMD_SD_RECORD_LIST: {
      // The same plan the SD player plays from, so list and playback agree.
      std::vector<SdRecord> records = BuildSdRecords(SdCardPlanOf(config_), GetDeviceTime(b.data()),
                                                     GetDeviceTime(b.data() + 8));
      for (const auto& packet : BuildSdListPackets(records, f.sd_announced_total)) {
        SendAnswer(s, code, CMD_SD_RECORD_LIST, packet.data(),
                   static_cast<uint32_t>(packet.size()));
      }
      return;
    }
    default:
      break;
  }

  // Commands without an answer: they change the state and start or stop media.
  HandleMediaCommand(s, code, b);
}

// Field offsets differ per command: the live stream index is at 4, SET_PROFILE's stream at 0 and
// its profile at 4, the zoom float at 8 and the PTZ direction at 0.
void SimCamera::HandleMediaCommand(Session* s, uint32_t code, const std::vector<uint8_t>& b) {
  SessionMedia& media = *s->media;
  switch (code) {
    case CMD_START_LIVE:
    case CMD_STOP_LIVE:
      SwitchLive(&media, ReadLe32(b.data() + 4), code == CMD_START_LIVE);
      return;
    case CMD_SET_MAIN_LENS:
      FollowMainLens(&media);  // answered before
      return;
    case CMD_START_AUDIO:
    case CMD_STOP_AUDIO:
      SwitchSound(&media, code == CMD_START_AUDIO);
      return;
    case CMD_START_TALK:
    case CMD_STOP_TALK:
      SwitchTalk(&media, code == CMD_START_TALK);
      return;
    case CMD_SET_PROFILE:
      SetProfile(&media, ReadLe32(b.data()), b[4]);
      return;
    case CMD_SD_PLAYBACK:
      HandleSdPlayback(&media, b);
      return;
    case CMD_SET_ZOOM:
      SetZoom(ReadLeF32(b.data() + 8));
      return;
    case CMD_PTZ_MOVE:
      MovePanTilt(b[0]);
      return;
    default:
      LogPrint(LOG_DETAIL, stderr, "SimCamera::HandleCommand", "%s: unknown command 0x%x\n",
               config_.p2p_id.c_str(), code);
      return;
  }
}

SimCamera::LiveSetting SimCamera::CurrentLiveSetting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {state_.main_lens, {state_.profile[0], state_.profile[1]}};
}

int SimCamera::LensOf(int stream, int) const {
  // Stream index i is lens i, whichever lens is the main one: the viewer
  // puts the main lens' stream in its main window and exchanges the windows
  // itself when it makes the other lens the main one (0x043E). A camera
  // that also moved its lenses between the streams would undo that.
  return stream;
}

// An index above 1 is ignored and changes no state. The stream's profile comes from the state, not
// from the request.
void SimCamera::SwitchLive(SessionMedia* media, uint32_t index, bool on) {
  if (index > 1) return;
  const LiveSetting live = CurrentLiveSetting();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.live[index] = on;
  }
  const int stream = static_cast<int>(index);
  if (on) {
    media->StartLive(stream, LensOf(stream, live.main_lens), live.profile[stream]);
  } else {
    media->StopLive(stream);
  }
}

void SimCamera::FollowMainLens(SessionMedia* media) {
  // Running streams change their lens, starting with a key frame.
  const LiveSetting live = CurrentLiveSetting();
  for (int stream = 0; stream < 2; ++stream) {
    if (media->LiveRunning(stream)) {
      media->StartLive(stream, LensOf(stream, live.main_lens), live.profile[stream]);
    }
  }
}

void SimCamera::SwitchSound(SessionMedia* media, bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.audio = on;
  }
  if (on) {
    media->StartSound();
  } else {
    media->StopSound();
  }
}

void SimCamera::SwitchTalk(SessionMedia* media, bool on) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.talk = on;
  }
  if (on) {
    media->StartTalk();
  } else {
    media->StopTalk();
  }
}

// The profile is stored even while no stream runs, so the next StartLive uses it. A running stream
// restarts only when the value really changed.
void SimCamera::SetProfile(SessionMedia* media, uint32_t stream, uint8_t profile) {
  if (stream > 1) return;
  const LiveSetting live = CurrentLiveSetting();
  bool changed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    changed = state_.profile[stream] != profile;
    state_.profile[stream] = profile;
  }
  const int index = static_cast<int>(stream);
  if (changed && media->LiveRunning(index)) {
    media->StartLive(index, LensOf(index, live.main_lens), profile);
  }
}

// Play time is read at offset 12. Any op other than play, stop and set-rate is ignored.
void SimCamera::HandleSdPlayback(SessionMedia* media, const std::vector<uint8_t>& b) {
  const uint32_t op = ReadLe32(b.data() + 4);
  if (op == kSdOpPlayAt) {
    const int64_t at = SecondsFromDeviceTime(GetDeviceTime(b.data() + 12));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.sd_playing = true;
    }
    media->SdPlayAt(at);
  } else if (op == kSdOpStop) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.sd_playing = false;
    }
    media->SdStop();
  } else if (op == kSdOpSetRate) {
    const uint32_t rate = ReadLe32(b.data() + 8);
    // A rate above kSdRateMax is ignored, leaving both the state and the player unchanged.
    if (rate > static_cast<uint32_t>(kSdRateMax)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_.sd_rate = static_cast<int>(rate);
    }
    media->SdSetRate(static_cast<int>(rate));
  }
}

void SimCamera::SetZoom(float zoom) {
  std::lock_guard<std::mutex> lock(mutex_);
  state_.zoom = zoom;
}

// pan and tilt count steps with no bounds. Other directions are recorded but move nothing.
void SimCamera::MovePanTilt(uint8_t direction) {
  if (config_.support_ptz.empty()) return;  // a fixed camera ignores it
  std::lock_guard<std::mutex> lock(mutex_);
  state_.ptz_direction = direction;
  if (direction == PTZ_UP) state_.tilt++;
  if (direction == PTZ_DOWN) state_.tilt--;
  if (direction == PTZ_LEFT) state_.pan--;
  if (direction == PTZ_RIGHT) state_.pan++;
}
