// Device sessions end to end on loopback: a real P2P server, a simulated
// camera and the viewer's session, command and capability code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "app/config.h"
#include "base/log.h"
#include "device/command_protocol.h"
#include "device/connect_params.h"
#include "device/device_caps.h"
#include "device/device_commands.h"
#include "device/p2p_session.h"
#include "device/ppcs_init.h"
#include "device/result_codes.h"
#include "sim/camera/camera_answers.h"
#include "sim/camera/sim_camera.h"
#include "transport/init_string.h"
#include "transport/p2p_api.h"
#include "transport/p2p_server.h"

namespace {

using namespace std::chrono_literals;

// Short keep-alive so that a silent camera is noticed within seconds.
constexpr int kAliveSec = 2;

// One P2P server and one initialised transport per test process.
class Loopback : public ::testing::Environment {
 public:
  // The order matters. The config dir and the log exist before anything logs, and the server must
  // be listening before its port can go into the init string. The keep-alive variable is set
  // before _ppcsInit so the initialisation sees it.
  void SetUp() override {
    char dir_template[] = "/tmp/zorvix-device-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns null on failure, so dir_template holds the
    // created path afterwards.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    dir_ = dir_template;
    InitConfigDir("Zorvix", dir_);
    log_path_ = dir_ + "/zorvix.log";
    LogInit(LOG_TO_FILE, log_path_.c_str(), 0);

    P2pServerOptions options;
    // Port 0 lets the system pick a free port, which server_.port() reads back.
    options.port = 0;
    // Only ids beginning with ZRVX are accepted; ConnectErrors relies on this for
    // DEV_ERR_INVALID_ID.
    options.accepted_prefixes = {"ZRVX"};
    std::string error;
    ASSERT_TRUE(server_.Start(options, &error)) << error;
    init_string_ = MakeInitString({{"127.0.0.1", server_.port()}});
    ASSERT_FALSE(init_string_.empty());
    WriteConfigString("env", "p2p_init", init_string_);
    setenv("PPCS_SESS_ALIVE_SEC", std::to_string(kAliveSec).c_str(), 1);
    _ppcsInit();
  }

  void TearDown() override {
    // The transport shuts down before its server stops, and the log is closed before the directory
    // holding it is removed.
    P2pShutdown();
    server_.Stop();
    LogInit(0, nullptr, 0);
    // The path comes from the fixed template with letters filled in, so single quotes keep it one
    // shell word.
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir_.c_str());
  }

  // Reads the whole log file on each call; tests search it with find for lines the session code
  // wrote.
  static std::string ReadLog() {
    std::ifstream in(instance->log_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Set by the registration below before main; gtest owns the object once it is added, so nothing
  // here deletes it.
  static Loopback* instance;
  std::string init_string_;

 private:
  std::string dir_;
  std::string log_path_;
  P2pServer server_;
};

Loopback* Loopback::instance = nullptr;

// Runs during static initialisation, so the environment is registered before the tests run and its
// SetUp happens once before the first test.
const auto* const kRegistered = [] {
  Loopback::instance = new Loopback;
  return ::testing::AddGlobalTestEnvironment(Loopback::instance);
}();

// A camera config with a fresh id for every test.
SimCameraConfig CameraConfig(const char* type = "wifi") {
  // serial counts calls, and the process id spreads runs apart. With getpid() % 900 equal to 7,
  // the third call gives 100 + 2 + 7000 = 7102 and the id "ZRVX-007102-TESTA".
  static int serial = 0;
  char id[32];
  snprintf(id, sizeof id, "ZRVX-%06d-TESTA", 100 + serial++ + 1000 * (getpid() % 900));
  SimCameraConfig c;
  c.p2p_id = id;
  c.password = "secret-123";
  c.uuid = std::string("uuid-") + id;
  c.device_type = type;
  c.multi_channels = "2";
  c.support_ptz = "yes";
  // The grammar's documented example, so a capability query reports two zoom lenses.
  c.cap_zoom = "2lenses;times:L1.0,E3.0F6.0";
  c.ext_instructions = "pbrate";
  c.sd_total_mb = 16000;
  c.keep_alive_sec = kAliveSec;
  c.sd_records_per_day = 24;
  return c;
}

// Uses EXPECT because ASSERT cannot return from a function that returns a value; the camera is
// handed back even if Start failed.
std::unique_ptr<SimCamera> StartCamera(const SimCameraConfig& config) {
  auto camera = std::make_unique<SimCamera>(config);
  std::string error;
  EXPECT_TRUE(camera->Start(Loopback::instance->init_string_, &error)) << error;
  return camera;
}

// Waits (bounded) until `done` holds; for state that fire-and-forget commands change.
template <typename Pred>
bool Eventually(Pred done, std::chrono::milliseconds limit = 3000ms) {
  // Polls every 10 ms, and the predicate is checked once more after the deadline so that a
  // condition met during the last sleep still counts.
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

struct Connected {
  std::unique_ptr<SimCamera> camera;
  std::unique_ptr<P2pSession> session;
  ConnectReport report;
  int result = 0;
};

// 0x08 is what ConnectFlagsFor gives non-low-power types. An empty password means the camera's
// own.
Connected Connect(const SimCameraConfig& config, uint8_t flags = 0x08, std::string password = "") {
  Connected c;
  c.camera = StartCamera(config);
  if (password.empty()) password = config.password;
  c.result =
      ZorvixConnect(nullptr, config.p2p_id.c_str(), password.c_str(), &c.session, flags, &c.report);
  return c;
}

TEST(DeviceSession, DirectSessionAuthenticatesAndDescribesItself) {
  Connected c = Connect(CameraConfig());
  ASSERT_EQ(c.result, 0);
  ASSERT_TRUE(c.session);
  EXPECT_EQ(c.session->connection_mode, P2P_MODE_DIRECT);
  EXPECT_FALSE(c.report.relayed);
  EXPECT_EQ(c.report.remote_ip, "127.0.0.1");
  EXPECT_TRUE(IsSessionAlive(c.session.get()));
  // Every channel slot of the new session points back to it.
  for (const ChannelSlot& slot : c.session->channel_slots) EXPECT_EQ(slot.owner, c.session.get());
  std::string log = Loopback::ReadLog();
  EXPECT_NE(log.find("Mode=P2P"), std::string::npos);
  EXPECT_NE(log.find("authentication consume"), std::string::npos);

  DeviceCaps caps;
  ASSERT_EQ(QueryDeviceCaps(c.session.get(), &caps), 0);
  EXPECT_EQ(caps.lens_count, 2);
  // "yes" on two lenses puts relative mode into both two-bit fields: 1 + (1 << 2) = 5.
  EXPECT_EQ(caps.ptz_modes, 0x5u);
  EXPECT_EQ(caps.zoom.lens_count, 2);
  EXPECT_EQ(caps.ext_instructions, EXT_PBRATE);
  EXPECT_EQ(caps.sd_present, 1);
  EXPECT_EQ(c.camera->state().auth_accepted, 1);

  CloseP2pSession(&c.session);
  CloseP2pSession(&c.session);  // twice is harmless
  EXPECT_FALSE(IsSessionAlive(c.session.get()));
  // The camera notices the close asynchronously, hence the bounded wait.
  EXPECT_TRUE(Eventually([&] { return c.camera->state().sessions == 0; }));
}

TEST(DeviceSession, UnreachableCameraIsRelayed) {
  SimCameraConfig config = CameraConfig();
  // A camera that cannot be reached directly is reached in relay mode, logged as "Mode=RLY", and
  // commands still work over it.
  config.direct_reachable = false;
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.session->connection_mode, P2P_MODE_RELAY);
  EXPECT_TRUE(c.report.relayed);
  EXPECT_NE(Loopback::ReadLog().find("Mode=RLY"), std::string::npos);
  int lens = -1;
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
  // 0 is the camera's main lens before any change.
  EXPECT_EQ(lens, 0);
}

TEST(DeviceSession, ConnectThroughAServerString) {
  SimCameraConfig config = CameraConfig();
  auto camera = StartCamera(config);
  std::unique_ptr<P2pSession> session;
  // The init string is passed explicitly here instead of nullptr.
  ASSERT_EQ(ZorvixConnect(Loopback::instance->init_string_.c_str(), config.p2p_id.c_str(),
                          config.password.c_str(), &session, 0x08),
            0);
  EXPECT_NE(Loopback::ReadLog().find("Mode=P2P"), std::string::npos);
  CloseP2pSession(&session);
}

TEST(DeviceSession, SecondInitialisationStillCountsAsSuccess) {
  _ppcsInit();  // the transport answers "already initialised"
  std::string log = Loopback::ReadLog();
  EXPECT_NE(log.find("P2P API Version: "), std::string::npos);
  // Neither failure line may appear, so the "already initialised" answer counts as success.
  EXPECT_EQ(log.find("PPCS_Initialize failed"), std::string::npos);
  EXPECT_EQ(log.find("PPCS_NetworkDetect failed"), std::string::npos);
}

TEST(DeviceSession, IdSuffixAfterCommaIsLoggedButNotUsed) {
  SimCameraConfig config = CameraConfig();
  auto camera = StartCamera(config);
  std::string id = config.p2p_id + ",extra";
  std::unique_ptr<P2pSession> session;
  ASSERT_EQ(ZorvixConnect(nullptr, id.c_str(), config.password.c_str(), &session, 0x08), 0);
  // The log keeps the id with its suffix and prints the flags in hex without padding, so 0x08
  // appears as 0x8.
  EXPECT_NE(Loopback::ReadLog().find("connect to " + id + "..., fConnFlags:0x8"),
            std::string::npos);
  CloseP2pSession(&session);
}

TEST(DeviceSession, WrongPasswordAndRefusingCameraFail) {
  SimCameraConfig config = CameraConfig();
  Connected c = Connect(config, 0x08, "not-the-password");
  // A wrong password gives DEV_ERR_AUTH_FAILED and no session is handed back; the camera counts
  // one refusal.
  EXPECT_EQ(c.result, DEV_ERR_AUTH_FAILED);
  EXPECT_FALSE(c.session);
  EXPECT_NE(Loopback::ReadLog().find("authenticate failed"), std::string::npos);
  EXPECT_EQ(c.camera->state().auth_refused, 1);

  SimCameraFaults refuse;
  refuse.refuse_auth = true;
  // Once the camera refuses all authentication, even the right password fails, and the refused
  // session is closed on the camera side.
  c.camera->SetFaults(refuse);
  std::unique_ptr<P2pSession> session;
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), config.password.c_str(), &session, 0x08),
            DEV_ERR_AUTH_FAILED);
  EXPECT_TRUE(Eventually([&] { return c.camera->state().sessions == 0; }));
}

TEST(DeviceSession, PasswordOf48CharactersOrMoreSendsTheFirst48) {
  SimCameraConfig config = CameraConfig();
  config.password = std::string(48, 'a') + "-and-more-after-48";
  Connected c = Connect(config);
  EXPECT_EQ(c.result, 0);
  CloseP2pSession(&c.session);
  // Only the first 48 bytes travel: a different tail is not noticed.
  std::string other_tail = std::string(48, 'a') + "#";
  std::unique_ptr<P2pSession> session;
  // Succeeds because this password and the configured one share their first 48 characters.
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), other_tail.c_str(), &session, 0x08), 0);
  CloseP2pSession(&session);
}

TEST(DeviceSession, LowPowerCameraWakesAndTakesTheTimeToken) {
  SimCameraConfig config = CameraConfig("lpwifi");
  auto camera = StartCamera(config);
  // For "lpwifi" this yields a time token built from the current time, not the plain password.
  uint64_t now = static_cast<uint64_t>(time(nullptr));
  std::string token = AuthPasswordFor(config.device_type, config.uuid, config.password, now);
  std::unique_ptr<P2pSession> session;

  // Asleep, it cannot be reached without the wake-up flag.
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), token.c_str(), &session, 0x08),
            DEV_ERR_OFFLINE);

  // The codes test shows this is 0x7E; the camera records the flags it was woken with.
  uint8_t flags = ConnectFlagsFor("lpwifi", "wifi");
  ASSERT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), token.c_str(), &session, flags), 0);
  EXPECT_TRUE(camera->state().awake);
  EXPECT_EQ(camera->state().last_connect_flags, flags);
  CloseP2pSession(&session);

  std::string foreign = MakeTimeToken(now, "someone-else");
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), foreign.c_str(), &session, flags),
            DEV_ERR_AUTH_FAILED);
  // A token from an hour earlier is refused like one made with a foreign key.
  std::string stale = MakeTimeToken(now - 3600, config.uuid);
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), stale.c_str(), &session, flags),
            DEV_ERR_AUTH_FAILED);
}

TEST(DeviceSession, LateAnswerIsSkipped) {
  SimCameraConfig config = CameraConfig();
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  // Moving the main lens to 1 makes the later lens reply differ from the default 0, so the right
  // frame can be told apart.
  ASSERT_EQ(SetMainLensCmd(c.session.get(), 1), 0);

  SimCameraFaults late;
  late.answer_delay_ms = 400;
  // Only capability answers are delayed. 400 ms against the 100 ms passed to P2pCommand makes that
  // call time out while its answer is still on the way.
  late.delay_only_code = CMD_GET_CAPABILITIES;
  c.camera->SetFaults(late);
  char answer[kCapsAnswerMax];
  EXPECT_EQ(
      P2pCommand(c.session->session_id, CMD_GET_CAPABILITIES, "{}", 2, answer, sizeof answer, 100),
      DEV_ERR_TIMEOUT);
  // The capability answer arrives while the main lens is awaited.
  int lens = -1;
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
  // 1 shows the lens answer was read and the late capability frame passed over.
  EXPECT_EQ(lens, 1);
}

TEST(DeviceSession, UnsolicitedFramesAreSkipped) {
  Connected c = Connect(CameraConfig());
  ASSERT_EQ(c.result, 0);
  SimCameraFaults noisy;
  // The camera mixes in frames nobody asked for; each command must skip them and still return its
  // own answer.
  noisy.unsolicited_frames = true;
  c.camera->SetFaults(noisy);
  const float zoom_in[3] = {-1.0f, -1.0f, 1.0f};
  // Only a negative result counts as failure; a positive return is allowed.
  ASSERT_GE(SetLensZoomCmd(c.session.get(), zoom_in), 0);
  float zoom[3] = {};
  ASSERT_EQ(GetLensZoomCmd(c.session.get(), zoom), 0);
  EXPECT_FLOAT_EQ(zoom[2], 1.0f);
  DeviceCaps caps;
  EXPECT_EQ(QueryDeviceCaps(c.session.get(), &caps), 0);
  EXPECT_EQ(caps.lens_count, 2);
}

TEST(DeviceSession, GenericAnswersBecomeOwnCodes) {
  SimCameraConfig config = CameraConfig();
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  const struct {
    int32_t result;
    int own;
  } kCases[] = {{0, 0}, {1, -10100}, {3, -10102}, {7, -10106}, {8, -1}, {-5, -1}};
  for (const auto& k : kCases) {
    SimCameraFaults reject;
    reject.reject_code = CMD_GET_MAIN_LENS;
    reject.reject_result = k.result;
    c.camera->SetFaults(reject);
    int lens = -1;
    EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), k.own) << k.result;
  }

  // A generic rejection of the password is returned as it is.
  SimCameraFaults reject_auth;
  reject_auth.reject_code = CMD_AUTHENTICATE;
  reject_auth.reject_result = 2;
  c.camera->SetFaults(reject_auth);
  std::unique_ptr<P2pSession> second;
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), config.password.c_str(), &second, 0x08),
            -10101);
  EXPECT_FALSE(second);
}

TEST(DeviceSession, AnswerLongerThanTheBuffer) {
  SimCameraConfig config = CameraConfig();
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  std::string full = BuildCapabilityJson(config);
  // The answer must be longer than the 16-byte buffer for this test to mean anything.
  ASSERT_GT(full.size(), 16u);
  char small[16];
  EXPECT_EQ(P2pCommand(c.session->session_id, CMD_GET_CAPABILITIES, "{}", 2, small, sizeof small,
                       kCmdTimeoutMs),
            static_cast<int>(full.size()));
  EXPECT_EQ(std::string(small, sizeof small), full.substr(0, sizeof small));
  // The next frame starts cleanly.
  int lens = -1;
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), 0);
  EXPECT_EQ(lens, 0);
}

TEST(DeviceSession, CommandsChangeTheCameraState) {
  Connected c = Connect(CameraConfig());
  ASSERT_EQ(c.result, 0);
  P2pSession* s = c.session.get();
  EXPECT_GE(PtzMoveCmd(s, PTZ_UP), 0);
  EXPECT_GE(PtzMoveCmd(s, PTZ_RIGHT), 0);
  EXPECT_GE(PtzMoveCmd(s, PTZ_STOP), 0);
  EXPECT_GE(SetStreamProfileCmd(s, 1, PROFILE_REDUCED), 0);
  EXPECT_GE(StartLiveVideoCmd(s, 1), 0);
  EXPECT_GE(StartLiveAudioCmd(s), 0);
  EXPECT_GE(SdSetRateCmd(s, 2), 0);
  EXPECT_EQ(SetMainLensCmd(s, 1), 0);  // answered, so everything before it was handled
  SimCameraState st = c.camera->state();
  // One PTZ_UP and one PTZ_RIGHT each move a step, and the later PTZ_STOP leaves tilt and pan in
  // place and only sets the direction.
  EXPECT_EQ(st.tilt, 1);
  EXPECT_EQ(st.pan, 1);
  EXPECT_EQ(st.ptz_direction, PTZ_STOP);
  EXPECT_EQ(st.profile[1], PROFILE_REDUCED);
  EXPECT_TRUE(st.live[1]);
  EXPECT_TRUE(st.audio);
  EXPECT_EQ(st.sd_rate, 2);
  EXPECT_EQ(st.main_lens, 1);

  // Closing a session stops the receive slots marked running.
  c.session->channel_slots[SLOT_LIVE_AUDIO].run = true;
  CloseP2pSession(&c.session);
  // Live audio was started above; the running mark on its slot is what closing acts on.
  EXPECT_TRUE(Eventually([&] { return !c.camera->state().audio; }));
}

TEST(DeviceSession, OperationsWithoutSession) {
  int lens = 0;
  float zoom[3];
  DeviceCaps caps;
  std::vector<SdRecord> records;
  // Operations that need a session refuse with DEV_ERR_NO_SESSION, while the stop operations below
  // return 0 on a null session.
  EXPECT_EQ(StartLiveVideoCmd(nullptr, 0), DEV_ERR_NO_SESSION);
  EXPECT_EQ(GetMainLensCmd(nullptr, &lens), DEV_ERR_NO_SESSION);
  EXPECT_EQ(GetLensZoomCmd(nullptr, zoom), DEV_ERR_NO_SESSION);
  EXPECT_EQ(PtzMoveCmd(nullptr, PTZ_UP), DEV_ERR_NO_SESSION);
  EXPECT_EQ(QueryDeviceCaps(nullptr, &caps), DEV_ERR_NO_SESSION);
  EXPECT_EQ(GetSdRecordListCmd(nullptr, {}, {}, &records), DEV_ERR_NO_SESSION);
  EXPECT_EQ(StopLiveVideoCmd(nullptr, 0), 0);
  EXPECT_EQ(StopLiveAudioCmd(nullptr), 0);
  EXPECT_EQ(StopTalkCmd(nullptr), 0);
  EXPECT_EQ(SdStopCmd(nullptr), 0);
  EXPECT_FALSE(IsSessionAlive(nullptr));
}

// 2024-03-15, local time.
DeviceTime DayStart() {
  // Only the date is set; the round trip through seconds fills the other fields of the record.
  DeviceTime t;
  t.year = 2024;
  t.month = 3;
  t.day = 15;
  return DeviceTimeFromSeconds(SecondsFromDeviceTime(t));
}
// 86399 s is one second short of 24 × 3600, which gives the last second of the same day.
DeviceTime DayEnd() { return DeviceTimeFromSeconds(SecondsFromDeviceTime(DayStart()) + 86399); }

TEST(DeviceSession, SdRecordListPackets) {
  const struct {
    int per_day;
    int64_t announced;  // -1 = the true count
    int expected;
  } kCases[] = {
      {0, -1, 0},            // total 0 with the last flag
      {24, -1, 24},          // one packet
      {600, -1, 600},        // several packets
      {600, 5, 5},           // more records than announced: kept to the total
      {10, 0xFFFFFFFF, 10},  // a hostile total allocates nothing extra
  };
  SimCameraConfig config = CameraConfig();
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.per_day);
    SimCameraConfig per_day = config;
    // Characters 14 and 15 fall in the "TESTA" tail and turn it into "TEBAA", "TEBBA" and so on,
    // so each row gets its own camera with its own announced total.
    per_day.p2p_id[14] = 'B';  // a separate camera per row
    per_day.p2p_id[15] = static_cast<char>('A' + (&k - kCases));
    per_day.sd_records_per_day = k.per_day;
    per_day.faults.sd_announced_total = k.announced;
    Connected row = Connect(per_day);
    ASSERT_EQ(row.result, 0);
    std::vector<SdRecord> records;
    int r = GetSdRecordListCmd(row.session.get(), DayStart(), DayEnd(), &records);
    EXPECT_GE(r, 0);
    // ASSERT, because records[0] is read below.
    ASSERT_EQ(static_cast<int>(records.size()), k.expected);
    if (k.expected > 0) {
      // A non-empty list returns exactly 0; the empty row needs only a result that is not
      // negative.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(SecondsFromDeviceTime(records[0].start), SecondsFromDeviceTime(DayStart()));
      EXPECT_GE(records[0].duration_sec, 2u);
    }
    int lens = -1;
    EXPECT_EQ(GetMainLensCmd(row.session.get(), &lens), 0);  // the channel is clean afterwards
  }
}

TEST(DeviceSession, KeepAliveLossIsDetected) {
  Connected c = Connect(CameraConfig());
  ASSERT_EQ(c.result, 0);
  SimCameraFaults silent;
  silent.silent = true;
  c.camera->SetFaults(silent);
  auto start = std::chrono::steady_clock::now();
  char byte;
  int size = 1;
  // The read may wait kAliveSec + 3 s, but keep-alive loss must end it well before that, within
  // kAliveSec + 1.5 s.
  int r = P2pRead(c.session->session_id, CH_COMMAND, &byte, &size, (kAliveSec + 3) * 1000);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r, P2P_ERROR_SESSION_CLOSED_TIMEOUT);
  EXPECT_EQ(OwnCodeFromP2p(r), DEV_ERR_SESSION_TIMEOUT);
  EXPECT_LE(waited, std::chrono::seconds(kAliveSec) + 1500ms);
  EXPECT_FALSE(IsSessionAlive(c.session.get()));
}

TEST(DeviceSession, CameraClosingTheSessionIsReported) {
  SimCameraConfig config = CameraConfig();
  // The camera closes the session about a second after connecting, which the 5 s read below sees
  // as a remote close.
  config.faults.close_after_sec = 1;
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  int lens = 0;
  char header[8];
  int r = ReadExactCmd(c.session->session_id, header, sizeof header, 5000);
  EXPECT_EQ(r, P2P_ERROR_SESSION_CLOSED_REMOTE);
  // After the remote close, commands report DEV_ERR_SESSION_CLOSED.
  EXPECT_EQ(GetMainLensCmd(c.session.get(), &lens), DEV_ERR_SESSION_CLOSED);
}

TEST(DeviceSession, SessionsBeyondTheMaximumAreRefused) {
  SimCameraConfig config = CameraConfig();
  // With one session allowed, a second connect to the same camera is refused with
  // DEV_ERR_MAX_SESSIONS.
  config.max_sessions = 1;
  Connected c = Connect(config);
  ASSERT_EQ(c.result, 0);
  std::unique_ptr<P2pSession> second;
  EXPECT_EQ(ZorvixConnect(nullptr, config.p2p_id.c_str(), config.password.c_str(), &second, 0x08),
            DEV_ERR_MAX_SESSIONS);
}

TEST(DeviceSession, ConnectErrors) {
  std::unique_ptr<P2pSession> session;
  // Never logged in.
  EXPECT_EQ(ZorvixConnect(nullptr, "ZRVX-999999-NEVER", "x", &session, 0x08), DEV_ERR_OFFLINE);
  // A prefix the server does not accept, and an id that is no id.
  EXPECT_EQ(ZorvixConnect(nullptr, "ABCD-123456-XYZAB", "x", &session, 0x08), DEV_ERR_INVALID_ID);
  EXPECT_EQ(ZorvixConnect(nullptr, "not an id", "x", &session, 0x08), DEV_ERR_INVALID_ID);
  // The offline error is logged with its code and its P2pErrorText, whose trailing newline lies
  // outside the searched part.
  EXPECT_NE(Loopback::ReadLog().find("failed: (-6)Device is not on line now"), std::string::npos);

  // A camera that went off line.
  SimCameraConfig config = CameraConfig();
  auto camera = StartCamera(config);
  SimCameraFaults offline;
  offline.offline = true;
  camera->SetFaults(offline);
  // Waits until the camera has dropped its login before connecting.
  ASSERT_TRUE(Eventually([&] { return !camera->state().logged_in; }));
  int result =
      ZorvixConnect(nullptr, config.p2p_id.c_str(), config.password.c_str(), &session, 0x08);
  EXPECT_FALSE(session);
  // Seen moments ago, so the server reports a time-out rather than "never seen".
  EXPECT_TRUE(result == DEV_ERR_TIMEOUT || result == DEV_ERR_OFFLINE) << result;
}

}  // namespace
