// Cloud playback figures: from Locate to the first picture the tile's sink
// draws into its window (slot already cached; slot downloaded from a
// simulated store on loopback), and DES decryption of a 1080p key frame.
//
//   build/default/bench/cloud/bench_cloud
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "bench/cloud/first_picture.h"
#include "cloud/cs_player.h"
#include "cloud/oss_cacher.h"
#include "sim/account/account_service.h"
#include "sim/media/clip.h"
#include "sim/store/data_writer.h"
#include "sim/store/object_store.h"

namespace {

using Clock = std::chrono::steady_clock;

// The simulator parses this against time(nullptr), so the record's "day": -1 lands yesterday. That
// puts it inside the two-day window asked for at 286. Its 1200 s duration leaves room for the
// moment 62 s in.
const char* kScenario = R"({
  "object_store": {"clip_width": 1280, "clip_height": 720},
  "accounts": [{"user": "bench@example.com", "password": "pw", "devices": [
    {"id": 21, "name": "Bench Cam", "uuid": "UBENCH", "des_key": "benchkey", "device_type": "wifi",
     "camera": {"lenses": 1, "video_codec": "h264", "audio_codec": "g711a"},
     "cloud_records": [{"day": -1, "time": "10:00:00", "duration": 1200, "tag": "motion", "ossid": "1"}],
     "storage": {"1": {"from": "aliyun", "AccessKeyId": "K", "AccessKeySecret": "S",
       "SecurityToken": "T", "endPoint": "http://localhost:0", "bucket": "bench", "rootPath": "r"}}}]}]})";

// With 15 runs, Percentile's median is the 8th sorted value (ceil(7.5) = 8) and its p90 the 14th
// (ceil(13.5) = 14), the second slowest.
constexpr int kStarts = 15;

// One start as the tile makes it: a fresh sink, then the locate.
StartupRun PlayOnce(CCsPlayerFw* player, BenchWindowFactory* windows, FirstPictureClock* clock,
                    int64_t moment) {
  // The clock keeps only the first note after a reset, so it is cleared before each start;
  // otherwise the previous start's moments would stay.
  clock->Reset();
  const auto start = BenchClock::now();
  player->StartPlayer(new ClockedAvRender(windows->window(), clock));
  player->Locate(moment);
  // The wait is bounded at 20 s. A start with no picture keeps -1 from PictureMs, and PrintStartup
  // counts it as one that showed no picture.
  clock->WaitForPicture();
  // Both times are read before StopPlayer, measured from the same start as the sink was handed
  // over.
  StartupRun run{clock->FrameMs(start), clock->PictureMs(start)};
  player->StopPlayer();
  return run;
}

void BenchLocate() {
  // mkdtemp fills in the XXXXXX in place. On failure the locate figures are skipped without a
  // message.
  char pattern[] = "/tmp/zorvix-bench-cloud-XXXXXX";
  if (!mkdtemp(pattern)) return;
  std::string dir = pattern;
  // Config, data and log all go under the temporary directory, which the last line removes.
  InitConfigDir("Zorvix", dir + "/config");
  SetDataDirOverride(dir + "/data");
  LogInit(LOG_TO_FILE, (dir + "/zorvix.log").c_str(), 0);
  Scenario scenario;
  std::string error;
  if (!ParseScenario(kScenario, time(nullptr), &scenario, &error)) return;
  ObjectStoreService stores(scenario, "127.0.0.1", true);
  AccountService account(scenario, "127.0.0.1", 0);
  if (!stores.Start(&error) || !account.Start(&error)) {
    fprintf(stderr, "bench_cloud: %s\n", error.c_str());
    return;
  }
  CQuarnServer qs;
  std::vector<DeviceRecord> devices;
  std::vector<CloudRecord> day;
  const int64_t now = time(nullptr);
  // Each call reports failure as nonzero, so the or-chain stops at the first failure. day.empty()
  // guards the day[0] read below.
  if (qs.InitEndpointsAt(account.BaseUrl()) || qs.Login("bench@example.com", "pw") ||
      qs.GetDeviceList(&devices) || qs.GetVideoRecord(devices[0].id, now - 2 * 86400, now, &day) ||
      day.empty()) {
    fprintf(stderr, "bench_cloud: the simulated account service did not answer\n");
    return;
  }
  // One player, cache and downloader per camera, as the device node keeps them.
  const std::string cache_root = DataDir();
  COssCacher cacher(devices[0], cache_root);
  CCsPlayerFw player(&qs, devices[0], &cacher);
  player.SetRecordList(day);
  FirstPictureClock clock;
  BenchWindowFactory windows(&clock);
  const int64_t moment = day[0].start + 62;
  // Deleting the camera's folder under the cache root makes the next start fetch the slot from the
  // store again.
  const auto clear_cache = [&] { std::filesystem::remove_all(cache_root + "/" + devices[0].uuid); };
  // Warm-up: the store makes its objects once, the player fetches its credentials.
  PlayOnce(&player, &windows, &clock, moment);

  std::vector<StartupRun> downloaded, cached;
  // The download counter is sampled before the loop. At 310, fewer than 15 new attempts means some
  // downloaded starts were really served from the cache.
  const int requests_before = player.DownloadsTried();
  for (int i = 0; i < kStarts; ++i) {
    clear_cache();
    downloaded.push_back(PlayOnce(&player, &windows, &clock, moment));
  }
  if (player.DownloadsTried() - requests_before < kStarts)
    printf("bench_cloud: some downloaded starts were served from the cache\n");
  // These starts follow the last downloaded one, whose slot is still cached because nothing clears
  // it here.
  for (int i = 0; i < kStarts; ++i) cached.push_back(PlayOnce(&player, &windows, &clock, moment));
  printf("Locate -> first picture in the window, %d starts each (fresh sink, 1280x720 H.264)\n",
         kStarts);
  // The goals, 300 ms cached and 800 ms downloaded, are compared with each case's p90 total.
  PrintStartup("cached slot", cached, 300);
  PrintStartup("downloaded slot", downloaded, 800);
  account.Stop();
  stores.Stop();
  // Logging goes back to the console before the directory holding the log file is removed.
  LogInit(LOG_TO_CONSOLE, nullptr, 0);
  std::filesystem::remove_all(dir);
}

void BenchDecrypt() {
  sim::ClipParams params;
  params.title = "bench";
  params.width = 1920;
  params.height = 1080;
  params.seconds = 1;
  params.gop_frames = 25;
  params.bitrate_kbps = 4000;  // a camera's 1080p main stream
  std::string error;
  auto clip = sim::GetClip(params, sim::DefaultClipCacheDir(), &error);
  if (!clip) {
    fprintf(stderr, "bench_cloud: %s\n", error.c_str());
    return;
  }
  // The simulator's picture compresses far better than a real scene, so a
  // 200 KB payload (a busy 1080p key frame) is measured too.
  std::vector<uint8_t> busy(200 * 1024, 0x5A);
  // The pointers refer into clip and busy, which both outlive the loop.
  struct Case {
    const char* what;
    const uint8_t* data;
    size_t size;
  } cases[] = {{"DES-CBC decrypt, 1080p key frame (sim)", clip->frames[0].data.data(),
                clip->frames[0].data.size()},
               {"DES-CBC decrypt, 200 KB key frame", busy.data(), busy.size()}};
  DeviceRecord record;
  record.des_key = "benchkey";
  COssCacher cacher(record, "/tmp");
  for (const Case& c : cases) {
    // Encrypted with the same key the cacher was given, so Decrypt undoes it.
    std::string cipher = simstore::EncryptPayload("benchkey", c.data, c.size);
    std::vector<uint8_t> plain(cipher.size());
    constexpr int kRuns = 100;
    auto start = Clock::now();
    for (int i = 0; i < kRuns; ++i) {
      cacher.Decrypt(reinterpret_cast<const uint8_t*>(cipher.data()),
                     static_cast<int>(cipher.size()), plain.data());
    }
    // Each measurement is the average of 100 decryptions.
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kRuns;
    // Bytes per millisecond divided by 1000 gives MB/s: 200 000 bytes in 2 ms is 100 MB/s.
    printf("%-40s %7.3f ms for %zu bytes (%.0f MB/s)\n", c.what, ms, cipher.size(),
           cipher.size() / ms / 1000.0);
  }
}

}  // namespace

// Either step that fails prints and returns, so the other still runs; the exit status is always 0.
int main() {
  BenchDecrypt();
  BenchLocate();
  return 0;
}
