/*
 * Sets up one shared test environment per process, which gtest registers and runs around all
 * tests. SetUp creates a temporary folder for the configuration and the log, fixes the time zone
 * at UTC+8, starts a loopback P2P server, writes its init string into the configuration and
 * initialises the transport. TearDown undoes these steps in reverse. The static accessors and the
 * camera helpers read g_world, so they work only between SetUp and TearDown. MediaCameraConfig
 * hands out a fresh camera identity on each call, and StartTestCamera starts a camera against the
 * shared server.
 */
#include "tests/devmedia/devmedia_world.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "base/log.h"
#include "device/ppcs_init.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

// The environment's state, created in SetUp and deleted in TearDown.
struct World {
  std::string dir;
  std::string init_string;
  P2pServer server;
};
World* g_world = nullptr;

// Registration runs during static initialisation, before main, and gtest takes ownership of the
// environment object.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new DevmediaWorld);

}  // namespace

void DevmediaWorld::SetUp() {
  g_world = new World;
  // mkdtemp replaces the XXXXXX in place, so after the call pattern holds the real folder path.
  char pattern[] = "/tmp/zorvix-devmedia-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  g_world->dir = pattern;
  // The configuration and the log share this folder, so ReadLog finds the log here and TearDown
  // removes both with one remove_all.
  InitConfigDir("Zorvix", g_world->dir);
  LogInit(LOG_TO_FILE, (g_world->dir + "/zorvix.log").c_str(), 0);
  LogSetLevel(LOG_TRACE);
  // SD times are read as local time; the tests' dates are at UTC+8.
  setenv("TZ", "CST-8", 1);
  // tzset makes the process pick up the TZ value just set.
  tzset();

  P2pServerOptions options;
  // Port 0 lets the server choose a free port, which port() reads after Start.
  options.port = 0;
  // The prefix matches the "ZRVX-" ids that MediaCameraConfig makes.
  options.accepted_prefixes = {"ZRVX"};
  std::string error;
  ASSERT_TRUE(g_world->server.Start(options, &error)) << error;
  g_world->init_string = MakeInitString({{"127.0.0.1", g_world->server.port()}});
  WriteConfigString("env", "p2p_init", g_world->init_string);
  // Set before the transport is initialised, and equal to the keep_alive_sec each
  // MediaCameraConfig camera gets.
  setenv("PPCS_SESS_ALIVE_SEC", std::to_string(kAliveSec).c_str(), 1);
  _ppcsInit();
}

void DevmediaWorld::TearDown() {
  // The transport is shut down before the server it talks to is stopped.
  P2pShutdown();
  g_world->server.Stop();
  LogInit(0, nullptr, 0);
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing.
  std::filesystem::remove_all(g_world->dir, ec);
  delete g_world;
  g_world = nullptr;
}

const std::string& DevmediaWorld::InitString() { return g_world->init_string; }

std::string DevmediaWorld::Dir() { return g_world->dir; }

// Returns the whole log so far, or an empty string if the file cannot be opened.
std::string DevmediaWorld::ReadLog() {
  std::ifstream in(g_world->dir + "/zorvix.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

SimCameraConfig MediaCameraConfig(int lenses, const char* type) {
  static int serial = 0;
  char id[32];
  // Ids grow from 100 and are offset by 1000 times the process id mod 900. With pid 12345 (12345 %
  // 900 = 645), the first id is "ZRVX-645100-MEDIA" and the next "ZRVX-645101-MEDIA", so cameras
  // in one process never repeat an id.
  snprintf(id, sizeof id, "ZRVX-%06d-MEDIA", 100 + serial++ + 1000 * (getpid() % 900));
  SimCameraConfig c;
  c.p2p_id = id;
  c.password = "secret-123";
  c.uuid = std::string("uuid-") + id;
  c.device_type = type;
  c.multi_channels = std::to_string(lenses);
  c.ext_instructions = "pbrate";
  c.sd_total_mb = 16000;
  c.keep_alive_sec = kAliveSec;
  return c;
}

std::unique_ptr<TestCamera> StartTestCamera(TestCameraOptions options) {
  auto camera = std::make_unique<TestCamera>(std::move(options));
  // EXPECT rather than ASSERT: a failed start marks the test failed but still returns the camera.
  EXPECT_TRUE(camera->Start(DevmediaWorld::InitString()));
  return camera;
}
