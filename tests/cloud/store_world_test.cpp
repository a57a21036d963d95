// The cloud part against the simulated object stores and account service on
// loopback: a day plays from a chosen moment for each kind of store, the
// cache spares requests, expired tokens are renewed, a skewed store clock is
// reported, downloads leave no partial files, and `cloud play --record`.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/log.h"
#include "cloud/cs_accessor.h"
#include "cloud/cs_player.h"
#include "cloud/object_download.h"
#include "cloud/oss_cacher.h"
#include "cloud/slot_downloader.h"
#include "sim/account/account_service.h"
#include "sim/scenario/scenario.h"
#include "sim/store/object_store.h"
#include "tests/support/recording_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Three cameras, one per kind of store; a minute of recordings yesterday at
// 08:00 and 09:00. Store endpoints on port 0 get free ports at start.
const char* kScenario = R"({
  "object_store": {"clip_width": 176, "clip_height": 96},
  "accounts": [{"user": "cloud@example.com", "password": "pw", "devices": [
    {"id": 11, "name": "Oss Cam", "uuid": "UOSS", "des_key": "oss-key1", "device_type": "wifi",
     "camera": {"lenses": 1, "video_codec": "h264", "audio_codec": "g711a"},
     "cloud_records": [{"day": -1, "time": "08:00:00", "duration": 60, "tag": "motion", "ossid": "1"},
                       {"day": -1, "time": "09:00:00", "duration": 60, "tag": "motion", "ossid": "1"}],
     "storage": {"1": {"from": "aliyun", "AccessKeyId": "K1", "AccessKeySecret": "S1",
       "SecurityToken": "T1", "endPoint": "http://localhost:0", "bucket": "b-oss", "rootPath": "r"}}},
    {"id": 12, "name": "S3 Cam", "uuid": "US3", "des_key": "s3", "device_type": "wifi",
     "camera": {"lenses": 1, "video_codec": "h265", "audio_codec": "g711u"},
     "cloud_records": [{"day": -1, "time": "08:00:00", "duration": 60, "tag": "motion", "ossid": "2"}],
     "storage": {"2": {"from": "ctyun", "AccessKeyId": "K2", "AccessKeySecret": "S2",
       "SecurityToken": "T2", "endPoint": "http://localhost:0", "bucket": "b-s3", "rootPath": "r"}}},
    {"id": 13, "name": "Cos Cam", "uuid": "UCOS", "des_key": "cos-key-long", "device_type": "wifi",
     "camera": {"lenses": 2, "video_codec": "h264", "audio_codec": "g711a"},
     "cloud_records": [{"day": -1, "time": "08:00:00", "duration": 60, "tag": "motion", "ossid": "3"}],
     "storage": {"3": {"from": "txyun", "AccessKeyId": "K3", "AccessKeySecret": "S3",
       "SecurityToken": "T3", "endPoint": "http://localhost:0", "bucket": "b-cos", "rootPath": "r"}}}
  ]}]})";

// Fixture that builds a whole loopback world for each test. It makes a temporary directory for
// config, data and log, starts the simulated object stores and account service from kScenario, and
// logs a client in with the device list read. Each test starts from an empty cache because
// TearDown removes the directory.
class StoreWorld : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so dir_ is read from pattern after the call;
    // a null return means no directory was made, and the test stops there.
    char pattern[] = "/tmp/zorvix-cloud-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Config, data and log all point inside dir_. Nothing from the machine's own folders is read,
    // and TearDown can remove everything in one call.
    InitConfigDir("Zorvix", dir_ + "/config");
    SetDataDirOverride(dir_ + "/data");
    LogInit(LOG_TO_FILE, (dir_ + "/zorvix.log").c_str(), 0);
    std::string error;
    // The scenario is parsed against the current time, so records with "day": -1 land yesterday
    // relative to now. Day later asks for the last three days, which covers them.
    ASSERT_TRUE(ParseScenario(kScenario, time(nullptr), &scenario_, &error)) << error;
    stores_ = std::make_unique<ObjectStoreService>(scenario_, "127.0.0.1");
    ASSERT_TRUE(stores_->Start(&error)) << error;  // before the account service: it names the ports
    account_ = std::make_unique<AccountService>(scenario_, "127.0.0.1", 0);
    ASSERT_TRUE(account_->Start(&error)) << error;
    // The client is pointed at the account service's base URL and logs in. The tests index
    // devices_ as 0, 1, 2 and expect the three cameras of kScenario in that order, which the size
    // check partly guards.
    qs_ = std::make_unique<CQuarnServer>();
    ASSERT_EQ(qs_->InitEndpointsAt(account_->BaseUrl()), 0);
    ASSERT_EQ(qs_->Login("cloud@example.com", "pw"), 0);
    ASSERT_EQ(qs_->GetDeviceList(&devices_), 0);
    ASSERT_EQ(devices_.size(), 3u);
  }

  // Teardown runs in reverse order: the client goes first, then the services it talks to. Logging
  // returns to the console before the directory holding the log file is removed. The null checks
  // cover a SetUp that stopped at an assertion before a service was made.
  void TearDown() override {
    qs_.reset();
    if (account_) account_->Stop();
    if (stores_) stores_->Stop();
    LogInit(LOG_TO_CONSOLE, nullptr, 0);
    SetDataDirOverride("");
    std::filesystem::remove_all(dir_);
  }

  // Asks for the records of the last three days ending now. A failing call is reported as a
  // nonfatal failure and whatever list came back is returned, so callers check it with ASSERT.
  std::vector<CloudRecord> Day(const DeviceRecord& d) {
    const int64_t now = time(nullptr);
    std::vector<CloudRecord> records;
    EXPECT_EQ(qs_->GetVideoRecord(d.id, now - 3 * 86400, now, &records), 0);
    return records;
  }

  // Polls done every 5 ms until it returns true or ms milliseconds of steady time pass. done is
  // evaluated before each deadline check, so a condition met during the last sleep still counts.
  // The default of 15000 ms allows about 3000 polls.
  template <typename F>
  static bool WaitFor(F done, int ms = 15000) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Counts the video frames of one lens. Each bool adds 1 when the frame's codec is a video codec
  // and the lens taken from the frame type equals lens; lens 0 is the first lens.
  static size_t VideoFrames(RecordingSink& sink, uint32_t lens = 0) {
    size_t n = 0;
    for (auto& f : sink.Frames())
      n += IsVideoCodec(FrameCodec(f.type)) && FrameLens(f.type) == lens;
    return n;
  }

  // dir_ is the per-test temporary root. The services and client are held by pointer so they can
  // be made only after the scenario parses, and reset in TearDown.
  std::string dir_;
  Scenario scenario_;
  std::unique_ptr<ObjectStoreService> stores_;
  std::unique_ptr<AccountService> account_;
  std::unique_ptr<CQuarnServer> qs_;
  std::vector<DeviceRecord> devices_;
};

// For each camera, plays yesterday's first recording from 12 s in at speed 2. It then checks the
// first video frame, the audio codec, the mute flag, the first segment start and the second-lens
// event.
TEST_F(StoreWorld, ADayPlaysFromAChosenMomentForEachKindOfStore) {
  for (const DeviceRecord& d : devices_) {
    SCOPED_TRACE(d.name);
    auto day = Day(d);
    ASSERT_FALSE(day.empty());
    // Slots of a recording start at +0, +5, +10, so +12 falls in the slot beginning at +10. The
    // first segment-start event must therefore report start + 10, as checked below.
    const int64_t moment = day[0].start + 12;  // the slot of +10
    COssCacher cacher(d, DataDir());
    RecordingSink sink;
    CCsPlayerFw player(qs_.get(), d, &cacher);
    player.SetRecordList(day);
    player.StartPlayer(&sink);
    player.SetSpeed(2);
    player.Locate(moment);
    // Waits for 40 first-lens video frames. For the two-lens camera it then also waits for 5
    // frames of lens 1, so that the second-lens event has had a chance to arrive.
    ASSERT_TRUE(WaitFor([&] { return VideoFrames(sink) >= 40; }));
    if (d.name == "Cos Cam") {
      ASSERT_TRUE(WaitFor([&] { return VideoFrames(sink, 1) >= 5; }));
    }
    player.StopPlayer();

    auto frames = sink.Frames();
    // The expected codecs follow the scenario: only "S3 Cam" is set to h265 and g711u, the other
    // two to h264 and g711a.
    const uint32_t video = d.name == "S3 Cam" ? CODEC_H265 : CODEC_H264;
    const uint32_t audio = d.name == "S3 Cam" ? CODEC_G711U : CODEC_G711A;
    // The first video frame in arrival order must be a key frame in the camera's video codec.
    auto first_video = std::find_if(frames.begin(), frames.end(),
                                    [](auto& f) { return IsVideoCodec(FrameCodec(f.type)); });
    ASSERT_NE(first_video, frames.end());
    EXPECT_EQ(FrameCodec(first_video->type), video);
    EXPECT_EQ(first_video->key, 1);
    // An Annex B key frame of the clip, decrypted.
    ASSERT_GE(first_video->data.size(), 5u);
    // Index 3 is the last byte of the four-byte start code 00 00 00 01 that opens an Annex B
    // frame.
    EXPECT_EQ(first_video->data[3], 1);
    bool sound = false;
    for (auto& f : frames) sound |= FrameCodec(f.type) == audio;
    EXPECT_TRUE(
        sound);  // in the camera's codec (the sink mutes it at 4x, the player still delivers)
    EXPECT_TRUE(sink.muted);
    // first_position keeps only the first segment-start event; -1 marks none seen, so a missing
    // event fails the comparison with start + 10.
    int64_t first_position = -1;
    bool second_lens = false;
    for (auto& e : sink.Events()) {
      if (e.code == AV_EVENT_SEGMENT_START && first_position < 0)
        first_position = static_cast<uint32_t>(e.value);
      // Only the two-lens camera may emit the first-frame event for lens 1.
      second_lens |= e.code == AV_EVENT_FIRST_FRAME_LENS1;
    }
    EXPECT_EQ(first_position, day[0].start + 10);
    EXPECT_EQ(second_lens, d.name == "Cos Cam");
  }
}

// A second playback over the same cacher must be served entirely from files the first one left.
// The store's request count must stay the same, and the new player must try no download.
TEST_F(StoreWorld, TheSameMomentAgainMakesNoRequest) {
  const DeviceRecord& d = devices_[0];
  auto day = Day(d);
  COssCacher cacher(d, DataDir());
  {
    RecordingSink sink;
    CCsPlayerFw player(qs_.get(), d, &cacher);
    player.SetRecordList(day);
    player.StartPlayer(&sink);
    player.Locate(day[0].start);
    // Waiting until kPrefetchSlots downloads were tried means the prefetched slots were fetched
    // before the first player stops.
    ASSERT_TRUE(WaitFor([&] { return player.DownloadsTried() >= kPrefetchSlots; }));
    player.StopPlayer();
  }
  // Read after the first player has stopped and gone out of scope, so any later request can only
  // come from the second player.
  const int requests = stores_->RequestCount();
  RecordingSink sink;
  CCsPlayerFw player(qs_.get(), d, &cacher);
  player.SetRecordList(day);
  player.StartPlayer(&sink);
  player.Locate(day[0].start);
  ASSERT_TRUE(WaitFor([&] { return VideoFrames(sink) >= 10; }));
  // The extra 100 ms gives a late prefetch time to show up in the request count before the
  // comparison.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  player.StopPlayer();
  EXPECT_EQ(stores_->RequestCount(), requests);
  EXPECT_EQ(player.DownloadsTried(), 0);
}

// Downloads once with fresh credentials, then expires every issued token. The second download must
// fetch a new token and retry.
TEST_F(StoreWorld, AnExpiredTokenIsRenewed) {
  const DeviceRecord& d = devices_[0];
  auto day = Day(d);
  ASSERT_EQ(day.size(), 2u);
  COssCacher cacher(d, DataDir());
  CCloudSlotDownloader downloader(qs_.get(), d, &cacher);
  std::string path;
  // DownloadSlot returns 0 and sets path to the final file; no .tmp sibling may remain after a
  // success.
  ASSERT_EQ(downloader.DownloadSlot(1, day[0].start, &path), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  EXPECT_EQ(account_->RequestCount("/device/token"), 1);

  stores_->ExpireIssuedTokens();
  ASSERT_EQ(downloader.DownloadSlot(1, day[1].start, &path), 0);
  // A second token request shows that the refusal led to renewal rather than to a failure.
  EXPECT_EQ(account_->RequestCount("/device/token"), 2);
  EXPECT_EQ(downloader.DownloadsTried(), 3);  // refused once, then fresh credentials
}

// Moves the store clock an hour ahead. The third device, asked directly, must get
// CS_ERR_TIME_SKEWED with no file left. A player on the first device must then report the same
// code as a download-error event and deliver no frame.
TEST_F(StoreWorld, ASkewedClockGives4000001AndEvent24) {
  stores_->SetClockSkew(3600);
  const DeviceRecord& d = devices_[2];  // COS
  auto day = Day(d);
  COssCacher cacher(d, DataDir());
  CCloudSlotDownloader downloader(qs_.get(), d, &cacher);
  std::string path;
  EXPECT_EQ(downloader.DownloadSlot(3, day[0].start, &path), CS_ERR_TIME_SKEWED);
  // Whatever path holds after the failure, no file may exist there.
  EXPECT_FALSE(std::filesystem::exists(path));

  RecordingSink sink;
  COssCacher oss_cacher(devices_[0], DataDir());
  CCsPlayerFw oss_player(qs_.get(), devices_[0], &oss_cacher);
  oss_player.SetRecordList(Day(devices_[0]));
  oss_player.StartPlayer(&sink);
  oss_player.Locate(Day(devices_[0])[0].start);
  ASSERT_TRUE(WaitFor([&] {
    for (auto& e : sink.Events()) {
      if (e.code == AV_EVENT_DOWNLOAD_ERROR) return true;
    }
    return false;
  }));
  oss_player.StopPlayer();
  // Every download-error event, not only the first, must carry the skew code.
  for (auto& e : sink.Events()) {
    if (e.code == AV_EVENT_DOWNLOAD_ERROR) {
      EXPECT_EQ(e.value, CS_ERR_TIME_SKEWED);
    }
  }
  EXPECT_TRUE(sink.Frames().empty());
}

// Sends signed requests straight through COssAccessor, each with one credential field altered. A
// bad secret or an unknown key id maps to CS_ERR_CREDENTIALS, while a forged token keeps the raw
// HTTP status.
TEST_F(StoreWorld, SignaturesThatDoNotHoldAreClassified) {
  const DeviceRecord& d = devices_[1];  // S3
  auto day = Day(d);
  JsonRef creds;
  // Real credentials for storage id 2 come from the account service. Each bad case is a copy with
  // a single field changed, so only that field differs from a request that works.
  ASSERT_EQ(qs_->GetDeviceToken(d.id, 2, &creds), 0);
  StoreCredentials good = ReadStoreCredentials(creds);
  COssCacher cacher(d, DataDir());
  std::string key, path;
  // Gives the object key of the slot at the first recording's start and the cache path that key
  // would be stored at.
  cacher.ObjectKey(day[0].start, &key);
  cacher.LocalPath(key, &path);
  struct Case {
    const char* what;
    StoreCredentials c;
    int expected;
  };
  StoreCredentials bad_secret = good, bad_key = good, bad_token = good, missing = good;
  bad_secret.secret = "wrong";
  bad_key.key_id = "NOBODY";
  bad_token.token = "T2/forged";
  Case cases[] = {{"signature", bad_secret, CS_ERR_CREDENTIALS},
                  {"key id", bad_key, CS_ERR_CREDENTIALS},
                  {"token", bad_token, 403}};  // a code nobody classified keeps the status
  // Each case also checks that a refused download leaves neither the final file nor the .tmp file.
  for (Case& c : cases) {
    COssAccessor a(qs_.get(), d.uuid, 2, c.c);
    EXPECT_EQ(a.Download(key, path), c.expected) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.what;
  }
  // A slot without a recording: a bare 404, so the player skips it.
  COssAccessor a(qs_.get(), d.uuid, 2, good);
  // One hour before the first recording, which the scenario puts at 08:00, so no object exists
  // there. Both Download and Probe must return 404.
  cacher.ObjectKey(day[0].start - 3600, &key);
  cacher.LocalPath(key, &path);
  EXPECT_EQ(a.Download(key, path), 404);
  EXPECT_EQ(a.Probe(a.ObjectUrl(key)), 404);
}

// With RLIMIT_FSIZE at 4096 bytes, any write past 4 KiB fails. SIGXFSZ is ignored so that the
// write returns an error instead of ending the test process.
TEST_F(StoreWorld, AFullDiskFailsTheDownloadAndLeavesNoFile) {
  const DeviceRecord& d = devices_[0];
  auto day = Day(d);
  COssCacher cacher(d, DataDir());
  CCloudSlotDownloader downloader(qs_.get(), d, &cacher);
  std::string path;
  // Files may not grow past 4 KiB while this runs: a stand-in for a full disk.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  int rc = downloader.DownloadSlot(1, day[0].start, &path);
  // The old limit is restored right after the download, before any expectation runs, so later
  // writes by the test and by gtest are not capped.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  // The failed write must surface as libcurl's write-error code.
  EXPECT_EQ(rc, CURLE_WRITE_ERROR);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

// DownloadUrl fetches without signing. A regular file named blocked sits where a folder is needed,
// so creating the temporary file fails with CS_ERR_TEMP_FILE. On a normal path, missing folders
// are created.
TEST_F(StoreWorld, UnwritableFoldersAndUnsignedDownloads) {
  std::string blocked = dir_ + "/blocked";
  std::filesystem::create_directories(dir_);
  FILE* f = fopen(blocked.c_str(), "w");  // a file where a folder should be
  fclose(f);
  EXPECT_EQ(DownloadUrl(account_->BaseUrl() + "/thumb/UOSS.jpg", blocked + "/x/thumb.jpg"),
            CS_ERR_TEMP_FILE);
  std::string thumb = dir_ + "/new/folder/thumb.jpg";
  EXPECT_EQ(DownloadUrl(account_->BaseUrl() + "/thumb/UOSS.jpg", thumb), 0);
  EXPECT_GT(std::filesystem::file_size(thumb), 100u);
  // A 404 must not replace or delete the earlier complete file at the same target path.
  EXPECT_EQ(DownloadUrl(account_->BaseUrl() + "/nothing-here", thumb), 404);
  EXPECT_TRUE(std::filesystem::exists(thumb));  // the older copy stays
}

// Runs the command-line client against the account service to record four seconds of playback from
// 5 s into the first recording, then measures the mp4 with ffprobe.
TEST_F(StoreWorld, CloudPlayRecordsAnMp4OfTheExpectedDuration) {
  auto day = Day(devices_[0]);
  char when[32];
  // The moment is passed to the command line as local wall time in %Y-%m-%d %H:%M:%S form.
  time_t t = static_cast<time_t>(day[0].start + 5);
  struct tm tm {};
  localtime_r(&t, &tm);
  strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  const std::string mp4 = dir_ + "/cloud.mp4";
  std::string cmd = std::string(ZORVIX_CLI_PATH) + " --config-dir " + dir_ + "/cli --data-dir " +
                    dir_ + "/cli-data --server " + account_->BaseUrl() +
                    " --user cloud@example.com --password pw cloud play 'Oss Cam' '" + when +
                    "' --seconds 4 --speed 2 --record " + mp4 + " > " + dir_ + "/cli.txt 2>&1";
  // system returns 0 only when the shell and the client both exit with success; all output goes to
  // cli.txt inside dir_.
  ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
  // ffprobe prints the container duration as a bare number. The check below accepts anything from
  // 3.5 to 4.5 s.
  std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 " + mp4;
  FILE* p = popen(probe.c_str(), "r");
  ASSERT_NE(p, nullptr);
  double duration = 0;
  ASSERT_EQ(fscanf(p, "%lf", &duration), 1);
  pclose(p);
  EXPECT_NEAR(duration, 4.0, 0.5);
}

}  // namespace

namespace {

// A store that answers every GET with `serve`, on a free loopback port.
class HostileStore {
 public:
  // The handler matches every path. bind_to_any_port picks a free loopback port before the
  // listening thread starts, so Url can be used as soon as the constructor returns.
  explicit HostileStore(std::function<void(httplib::Response&)> serve) {
    server_.Get(".*", [serve](const httplib::Request&, httplib::Response& res) { serve(res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop ends listen_after_bind so the thread can be joined; destroying a joinable std::thread
  // would terminate the program.
  ~HostileStore() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/x.data"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Two servers whose bodies never end. One announces 10 GiB in its length; the other sends 1 MiB
// chunks with no length. DownloadUrl must stop with CS_ERR_TOO_LARGE and leave no file.
TEST(StoreLimits, AnObjectPastTheLimitIsRefusedAndNothingIsLeft) {
  struct Case {
    const char* what;
    std::function<void(httplib::Response&)> serve;
  };
  const Case cases[] = {
      {"ten gigabytes announced",
       [](httplib::Response& res) {
         // 10ull << 30 is 10 GiB; each call of the provider writes at most 64 KiB.
         res.set_content_provider(10ull << 30, "application/octet-stream",
                                  [](size_t offset, size_t length, httplib::DataSink& sink) {
                                    static const std::string block(1 << 16, 'x');
                                    return sink.write(block.data(), std::min(length, block.size()));
                                  });
       }},
      {"an endless body of unknown length",
       [](httplib::Response& res) {
         res.set_chunked_content_provider("application/octet-stream",
                                          [](size_t, httplib::DataSink& sink) {
                                            static const std::string block(1 << 20, 'x');
                                            return sink.write(block.data(), block.size());
                                          });
       }},
  };
  const std::string dir = testing::TempDir() + "zorvix-limits";
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    HostileStore store(c.serve);
    const std::string path = dir + "/x.data";
    EXPECT_EQ(DownloadUrl(store.Url(), path), CS_ERR_TOO_LARGE) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp")) << c.what;
  }
  std::filesystem::remove_all(dir);
}

// After COssCacher is made on root and CheckCached returns, the minute-old .tmp file must be gone.
// The fresh .tmp file and the complete .data file must both remain.
TEST(StoreLimits, StaleDownloadsOfAnEarlierRunAreRemoved) {
  const std::string root = testing::TempDir() + "zorvix-stale";
  DeviceRecord d;
  d.uuid = "USTALE";
  const std::string hour = root + "/USTALE/2026/01/02/03";
  std::filesystem::create_directories(hour);
  for (const char* name : {"00-00.data.tmp", "00-05.data.tmp", "00-10.data"})
    std::ofstream(hour + "/" + name) << "partial";
  // The first was left by a download killed a minute ago; the second is
  // still being written by someone.
  std::filesystem::last_write_time(
      hour + "/00-00.data.tmp",
      std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  COssCacher cacher(d, root);
  // CheckCached returns 0 for the complete file.
  EXPECT_EQ(cacher.CheckCached(hour + "/00-10.data"), 0);
  EXPECT_FALSE(std::filesystem::exists(hour + "/00-00.data.tmp"));
  EXPECT_TRUE(std::filesystem::exists(hour + "/00-05.data.tmp"));
  EXPECT_TRUE(std::filesystem::exists(hour + "/00-10.data"));
  std::filesystem::remove_all(root);
}

// The player over a store that fails every request one way: a failure the
// retries do not cure reaches the sink as event 24 with its code (rather
// than a silent wait); a store without the objects (an XML 404) has each
// slot skipped and the player goes idle.
TEST(StoreFaults, ThePlayerSaysWhatWentWrongOrSkipsMissingSlots) {
  // Builds a handler that answers with the given status and an XML error body carrying code in its
  // Code element.
  auto xml = [](int status, const char* code) {
    return [status, code](httplib::Response& res) {
      res.status = status;
      res.set_content(std::string("<?xml version=\"1.0\"?><Error><Code>") + code +
                          "</Code><Message>m</Message></Error>",
                      "application/xml");
    };
  };
  struct Case {
    const char* what;
    std::function<void(httplib::Response&)> serve;
    int least_code, most_code;  // the event's code; 0, 0: no event, and idle
  };
  const Case cases[] = {
      {"500 with an XML body", xml(500, "InternalError"), 500, 500},
      {"bare 503", [](httplib::Response& res) { res.status = 503; }, 503, 503},
      {"answer cut short",
       [](httplib::Response& res) {
         // The response announces 100000 bytes but sends only the first 10. Returning false for
         // any later offset aborts it, so the client gets a short body; any code from 1 to 99 is
         // accepted.
         res.set_content_provider(100000, "application/octet-stream",
                                  [](size_t offset, size_t, httplib::DataSink& sink) {
                                    if (offset > 0) return false;
                                    return sink.write("0123456789", 10);
                                  });
       },
       1, 99},
      {"XML 404 for every slot", xml(404, "NoSuchKey"), 0, 0},
  };
  // Each case builds its own world: config and data folders, a store that fails one way, and an
  // account service whose only device has its storage pointed at that store.
  const std::string root = testing::TempDir() + "zorvix-faults";
  for (const Case& c : cases) {
    std::filesystem::create_directories(root);
    InitConfigDir("Zorvix", root + "/config");
    SetDataDirOverride(root + "/data");
    HostileStore store(c.serve);
    // "localhost" as the simulated stores are named (no bucket in the host).
    std::string endpoint = store.Url().substr(0, store.Url().rfind('/'));
    endpoint.replace(endpoint.find("127.0.0.1"), 9, "localhost");
    const std::string scenario_text = R"({"accounts": [{"user": "f@example.com", "password": "pw",
      "devices": [{"id": 21, "name": "Cam", "uuid": "UFAULT", "des_key": "fault-k1",
        "device_type": "wifi", "camera": {"lenses": 1, "video_codec": "h264"},
        "cloud_records": [{"day": -1, "time": "08:00:00", "duration": 20, "tag": "motion",
                           "ossid": "1"}],
        "storage": {"1": {"from": "aliyun", "AccessKeyId": "K", "AccessKeySecret": "S",
          "SecurityToken": "T", "endPoint": ")" +
                                      endpoint + R"(", "bucket": "b", "rootPath": "r"}}}]}]})";
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(scenario_text, time(nullptr), &scenario, &error)) << error;
    AccountService account(scenario, "127.0.0.1", 0);
    ASSERT_TRUE(account.Start(&error)) << error;
    CQuarnServer qs;
    ASSERT_EQ(qs.InitEndpointsAt(account.BaseUrl()), 0);
    ASSERT_EQ(qs.Login("f@example.com", "pw"), 0);
    std::vector<DeviceRecord> devices;
    ASSERT_EQ(qs.GetDeviceList(&devices), 0);
    ASSERT_EQ(devices.size(), 1u);
    std::vector<CloudRecord> day;
    const int64_t now = time(nullptr);
    ASSERT_EQ(qs.GetVideoRecord(devices[0].id, now - 3 * 86400, now, &day), 0);
    ASSERT_FALSE(day.empty());

    RecordingSink sink;
    COssCacher cacher(devices[0], DataDir());
    CCsPlayerFw player(&qs, devices[0], &cacher);
    player.SetRecordList(day);
    player.StartPlayer(&sink);
    player.Locate(day[0].start);
    auto error_code = [&](int* code) {
      for (auto& e : sink.Events()) {
        if (e.code == AV_EVENT_DOWNLOAD_ERROR) {
          *code = static_cast<int>(e.value);
          return true;
        }
      }
      return false;
    };
    int code = 0;
    bool ended = false;
    // Polls every 10 ms for up to 15 s. A case ends on the first download-error event, or, only in
    // the 404 case, when the player reaches idle.
    for (auto until = Clock::now() + std::chrono::seconds(15); !ended && Clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ended = error_code(&code) || (c.least_code == 0 && player.State() == CS_STATE_IDLE);
    }
    player.StopPlayer();
    EXPECT_TRUE(ended) << c.what << ": the player went silent";
    // An error event must appear exactly in the cases with a nonzero least_code, and never in the
    // 404 case. The call also refreshes code for the range checks below.
    EXPECT_EQ(error_code(&code), c.least_code != 0) << c.what;
    if (c.least_code != 0) {
      EXPECT_GE(code, c.least_code) << c.what;
      EXPECT_LE(code, c.most_code) << c.what;
    }
    // No case may deliver frames, since no answer from the store carries a usable object.
    EXPECT_TRUE(sink.Frames().empty()) << c.what;
    // The account service is stopped and the data override cleared before root is removed, so the
    // next case can rebuild the same folders.
    account.Stop();
    SetDataDirOverride("");
    std::filesystem::remove_all(root);
  }
}

}  // namespace
