// SD-card playback start on a connected session: StartSdPlayback and
// PlaySdAt, as the tile makes them with a fresh sink, to the first picture
// drawn into the window, against a simulated camera (1280x720 H.264 at 25
// frames a second, a key frame every second) on loopback. Prints the median
// and the 90th percentile of N starts. Target: under 500 ms.
//
//   sd_playback_bench [N]
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "base/log.h"
#include "bench/cloud/first_picture.h"
#include "device/device_time.h"
#include "device/p2p_client.h"
#include "device/ppcs_init.h"
#include "sim/camera/sim_camera.h"
#include "transport/init_string.h"
#include "transport/p2p_server.h"

namespace {

SimCameraConfig CameraConfig() {
  SimCameraConfig c;
  c.p2p_id = "ZRVX-000903-BENCH";
  c.password = "bench-password";
  c.uuid = c.p2p_id;
  c.device_type = "wifi";
  c.name = "SD Bench";
  c.ext_instructions = "pbrate";
  c.sd_total_mb = 16000;
  c.media.width = 1280;
  c.media.height = 720;
  c.media.fps = 25;
  c.media.bitrate_kbps = 2000;
  return c;
}

// One start; `receivers_ms` gets how long StartSdPlayback alone took.
StartupRun PlayOnce(CP2pClient* client, BenchWindowFactory* windows, FirstPictureClock* clock,
                    int64_t moment, double* receivers_ms) {
  clock->Reset();
  const auto start = BenchClock::now();
  const int started = client->StartSdPlayback(new ClockedAvRender(windows->window(), clock));
  *receivers_ms = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
  if (started != 0 || client->PlaySdAt(moment) < 0)
    fprintf(stderr, "sd_playback_bench: playback did not start\n");
  clock->WaitForPicture(std::chrono::seconds(10));
  StartupRun run{clock->FrameMs(start), clock->PictureMs(start)};
  client->StopSdPlayback();
  // What the camera wrote before it heard the stop is flushed by the next
  // start; give it the time to have arrived.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  char dir[] = "/tmp/zorvix-sd-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  InitConfigDir("Zorvix", dir);
  LogInit(LOG_TO_FILE, (std::string(dir) + "/zorvix.log").c_str(), 0);

  P2pServer server;
  P2pServerOptions options;
  options.port = 0;
  std::string error;
  if (!server.Start(options, &error)) {
    fprintf(stderr, "server: %s\n", error.c_str());
    return 1;
  }
  const std::string init = MakeInitString({{"127.0.0.1", server.port()}});
  WriteConfigString("env", "p2p_init", init);
  _ppcsInit();

  int rc = 1;
  {
    const SimCameraConfig config = CameraConfig();
    SimCamera camera(config);
    CP2pClient client;
    if (!camera.Start(init, &error)) {
      fprintf(stderr, "camera: %s\n", error.c_str());
    } else if (client.Connect(nullptr, config.p2p_id, config.password, 0x08) != 0) {
      fprintf(stderr, "sd_playback_bench: no session to the camera\n");
    } else {
      DeviceTime today = DeviceTimeFromSeconds(static_cast<int64_t>(time(nullptr)));
      today.hour = today.minute = today.second = 0;
      std::vector<CloudRecord> list;
      client.GetSdRecordList(SecondsFromDeviceTime(today), 86400, &list);
      if (list.size() < 4) {
        fprintf(stderr, "sd_playback_bench: the card lists %zu recordings\n", list.size());
      } else {
        FirstPictureClock clock;
        BenchWindowFactory windows(&clock);
        const int64_t moment = list[3].start + 10;
        double receivers_ms = 0;
        PlayOnce(&client, &windows, &clock, moment,
                 &receivers_ms);  // warm-up: the camera loads its clip
        std::vector<StartupRun> runs;
        std::vector<double> receivers;
        for (int i = 0; i < n; ++i) {
          runs.push_back(PlayOnce(&client, &windows, &clock, moment, &receivers_ms));
          receivers.push_back(receivers_ms);
        }
        printf(
            "StartSdPlayback + PlaySdAt -> first picture in the window, %d starts (fresh sink, "
            "1280x720 H.264)\n",
            n);
        PrintStartup("SD card", runs, 500);
        printf("%-18s of the time to the sink, StartSdPlayback itself: median %.1f ms\n", "",
               Percentile(receivers, 0.5));
        rc = 0;
      }
    }
    client.CloseSession();
  }
  P2pShutdown();
  server.Stop();
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  std::filesystem::remove_all(dir);
  return rc;
}
