// `cloud play`: a camera's cloud recordings from a chosen moment, through the
// cloud player, into a sink that counts what it gets and can record it.
//
//   cloud play DEVICE "YYYY-MM-DD HH:MM:SS" [--seconds N] [--speed 0|1|2]
//              [--record FILE.mp4] [--window]
//
// Plays N seconds of recorded time (default 10), at 1x, 2x or 4x. With
// --record the frames go to an MP4 file from the first key frame on; with
// --window the pictures (both lenses of a dual-lens recording) are shown in
// plain windows.
//
// Exit status: 0 played (and recorded); 3 no cloud recording at or after the
// moment; 4 the store refused (its HTTP status or error code, credentials, an
// object too large); 5 the store could not be reached or did not answer in
// time; 6 the disk is full (the cache or the recording); 1 anything else.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/quarn_server.h"
#include "app/config.h"
#include "base/local_time.h"
#include "cloud/cs_player.h"
#include "cloud/object_download.h"
#include "cloud/oss_cacher.h"
#include "media/sink/av_recorder.h"
#include "media/sink/av_render.h"
#include "platform/qt/plain_video_windows.h"
#include "tools/cli.h"
#include "tools/cli_account.h"
#include "tools/cli_media_options.h"

namespace {

// What the sink saw, read by the command after the player released the sink.
struct PlayStats {
  std::atomic<int> video_frames{0};
  std::atomic<int> audio_frames{0};
  std::atomic<int64_t> first_video_ts{-1};
  std::atomic<int64_t> last_video_ts{-1};
  std::atomic<int64_t> position{0};
  std::atomic<int> download_error{0};
  std::atomic<bool> second_lens{false};
  std::atomic<int> record_result{1};    // 1 not asked, 0 recording, else the error
  std::atomic<bool> record_cut{false};  // the file could take no more (a full disk)
};

// A recording sink that counts frames and starts its recording on the first
// video key frame (so the file begins where decoding can).
// With a display sink (a CAvRender over windows) every frame and event is
// passed on to it as well; it is released with this sink.
class CliCloudSink : public CAvRecorder {
 public:
  CliCloudSink(std::shared_ptr<PlayStats> stats, std::string record_path, IAvRender* display)
      : stats_(std::move(stats)), record_path_(std::move(record_path)), display_(display) {}
  ~CliCloudSink() override {
    if (display_) display_->Release();
  }

  void OnStreamStop(uint32_t type) override {
    if (display_) display_->OnStreamStop(type);
  }

  void OnEvent(int code, intptr_t value) override {
    if (display_) display_->OnEvent(code, value);
    if (code == AV_EVENT_SEGMENT_START) stats_->position = static_cast<uint32_t>(value);
    if (code == AV_EVENT_DOWNLOAD_ERROR) stats_->download_error = static_cast<int>(value);
    if (code == AV_EVENT_FIRST_FRAME_LENS1) stats_->second_lens = true;
  }

  void OnFrame(uint32_t type, uint32_t timestamp, const uint8_t* data, uint32_t length,
               int key) override {
    const uint32_t codec = FrameCodec(type);
    if (IsVideoCodec(codec)) {
      if (!record_path_.empty() && stats_->record_result == 1 && key && FrameLens(type) == 0) {
        stats_->record_result = StartRecord(record_path_.c_str());
      }
      if (FrameLens(type) == 0) {
        ++stats_->video_frames;
        if (stats_->first_video_ts < 0) stats_->first_video_ts = timestamp;
        stats_->last_video_ts = timestamp;
      }
    } else if (IsSinkAudioCodec(codec)) {
      ++stats_->audio_frames;
    }
    CAvRecorder::OnFrame(type, timestamp, data, length, key);
    // The recorder ends a recording whose file takes no more bytes.
    if (stats_->record_result == 0 && !stopped_ && !IsRecording()) stats_->record_cut = true;
    if (display_) display_->OnFrame(type, timestamp, data, length, key);
  }

  // The player stops the recording where playback jumps (a new locate).
  void StopRecord() override {
    stopped_ = true;
    CAvRecorder::StopRecord();
  }

 private:
  bool stopped_ = false;  // player thread only
  std::shared_ptr<PlayStats> stats_;
  const std::string record_path_;
  IAvRender* const display_;  // may be null
};

constexpr MediaOptionSet kCloudOptions = {kMediaSeconds | kMediaSpeed | kMediaRecord | kMediaWindow,
                                          10, 3600};

// Local midnight of the day that holds `t`.
int64_t LocalMidnight(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm lt {};
  localtime_r(&tt, &lt);
  int64_t midnight = t;
  LocalTimeToSeconds(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, 0, 0, 0, &midnight);
  return midnight;
}

// The cloud recordings of the whole local day of `t`. 0, or the exit status
// after a message.
int ReadDay(CQuarnServer* qs, const DeviceRecord& device, int64_t t,
            std::vector<CloudRecord>* records) {
  const int64_t midnight = LocalMidnight(t);
  if (int rc = qs->GetVideoRecord(device.id, midnight, midnight + 86400 - 1, records)) {
    return CliFail("cannot read the cloud recordings of %s (%d: %s)",
                   CliPrintable(device.name).c_str(), rc, CliExplain(rc).c_str());
  }
  printf("%s: %zu cloud recording(s) that day\n", CliPrintable(device.name).c_str(),
         records->size());
  return 0;
}

// --window: a plain window per lens and a display sink over them (sound
// off). The windows must outlive the player, which releases the sink.
// False after a message.
bool OpenDisplay(const std::string& name, std::unique_ptr<PlainVideoWindows>* windows,
                 CAvRender** display) {
  std::string error;
  *windows = CreatePlainVideoWindows(&error);
  if (!*windows) {
    CliFail("cannot open windows: %s", error.c_str());
    return false;
  }
  LensView views[2];
  for (int lens = 0; lens < 2; ++lens) {
    views[lens].window =
        (*windows)->AddWindow(name + " - cloud, lens " + std::to_string(lens + 1), 640, 360);
  }
  *display = new CAvRender(views, 2, nullptr, nullptr, 0);
  (*display)->SoundOff();
  return true;
}

// Plays from `from` through the cloud player into a CliCloudSink (over
// `display`, when given) until --seconds of recorded time went by, the
// recordings ended, or a download error stopped fetching; never longer than
// the real time needed plus a margin for downloads. The player has released
// the sink, which completes the recording, when this returns.
void Play(CQuarnServer* qs, const DeviceRecord& device, const std::vector<CloudRecord>& records,
          const MediaOptions& m, int64_t from, PlainVideoWindows* windows, IAvRender* display,
          const std::shared_ptr<PlayStats>& stats) {
  COssCacher cacher(device, DataDir());
  CCsPlayerFw player(qs, device, &cacher);
  player.SetRecordList(records);
  CliCatchStopSignals();
  player.StartPlayer(new CliCloudSink(stats, m.record, display));
  if (m.speed != 0) player.SetSpeed(m.speed);
  player.Locate(from);

  const auto give_up = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(m.seconds * 1000 / (1 << m.speed) + 30000);
  const auto located = std::chrono::steady_clock::now();
  auto finished = [&] {
    if (CliStopSignal() != 0) return true;
    if (std::chrono::steady_clock::now() >= give_up || stats->download_error != 0) return true;
    const int64_t first = stats->first_video_ts, last = stats->last_video_ts;
    if (first >= 0 &&
        static_cast<uint32_t>(last - first) >= static_cast<uint32_t>(m.seconds * 1000))
      return true;
    // Idle once the locate was handled: nothing (more) to play.
    return player.State() == CS_STATE_IDLE &&
           std::chrono::steady_clock::now() - located > std::chrono::seconds(1);
  };
  if (windows) {
    windows->Run(m.seconds + 40, [&](int) { return !finished(); });
  } else {
    while (!finished()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  player.StopPlayer();
}

enum CloudExit {
  kOtherFailure = 1,
  kNoRecording = 3,
  kStoreRefused = 4,
  kNoAnswer = 5,
  kDiskFull = 6
};

// A download error in words, and the exit status it gives.
int DownloadFailure(int code) {
  auto fail = [&](int status, const std::string& why) {
    CliFail("cloud download failed (%d): %s", code, why.c_str());
    return status;
  };
  if (IsCredentialError(code))
    return fail(kStoreRefused, code == CS_ERR_TIME_SKEWED
                                   ? "the store's clock and ours differ too much"
                                   : "the store refused the credentials");
  switch (code) {
    case CS_ERR_TOO_LARGE:
      return fail(kStoreRefused, "the store sent an object too large");
    case CS_ERR_UNCLASSIFIED:
      return fail(kStoreRefused, "the store refused with an unknown code");
    case CS_ERR_TEMP_FILE:
    case 23:
      return fail(kDiskFull, "the cache cannot be written (disk full?)");
    case 28:
      return fail(kNoAnswer, "the store did not answer in time");
    case 6:
    case 7:
      return fail(kNoAnswer, "cannot connect to the store");
    case 18:
      return fail(kNoAnswer, "the store's answer was cut short");
    case 35:
    case 60:
      return fail(kNoAnswer, "the store's TLS was refused");
    default:
      break;
  }
  if (code >= 100 && code <= 599)
    return fail(kStoreRefused, "the store answered HTTP " + std::to_string(code));
  if (code > 0 && code < 100) return fail(kNoAnswer, "transfer error " + std::to_string(code));
  return fail(kOtherFailure, "error " + std::to_string(code));
}

// The summary; the exit status.
int Report(const PlayStats& stats, const MediaOptions& m) {
  if (int error = stats.download_error) return DownloadFailure(error);
  if (stats.video_frames == 0) {
    CliFail("no cloud recording at or after %s", m.words[2].c_str());
    return kNoRecording;
  }
  const double span = static_cast<uint32_t>(stats.last_video_ts - stats.first_video_ts) / 1000.0;
  printf("played %.1f s: %d video frames, %d sound frames%s\n", span, stats.video_frames.load(),
         stats.audio_frames.load(), stats.second_lens ? ", second lens" : "");
  if (!m.record.empty()) {
    if (stats.record_result != 0) return CliFail("cannot record to %s", m.record.c_str());
    if (stats.record_cut) {
      CliFail("the recording %s ended early: the disk is full or the file can grow no more",
              m.record.c_str());
      return kDiskFull;
    }
    printf("recorded %s\n", m.record.c_str());
  }
  return 0;
}

int CloudPlay(const CliOptions& o, const std::vector<std::string>& args) {
  MediaOptions m;
  std::string error;
  if (!ParseMediaOptions(args, kCloudOptions, &m, &error)) return CliFail("%s", error.c_str());
  if (m.words.size() != 3 || m.words[0] != "play") {
    return CliFail(
        "usage: cloud play DEVICE \"YYYY-MM-DD HH:MM:SS\" [--seconds N] [--speed 0|1|2] "
        "[--record FILE.mp4] [--window]");
  }
  int64_t from = 0;
  if (!CliParseLocalTime(m.words[2], &from))
    return CliFail("not a local time: %s", m.words[2].c_str());

  CQuarnServer qs;
  DeviceRecord device;
  if (int rc = CliResolveDevice(o, &qs, m.words[1], &device)) return rc;
  std::vector<CloudRecord> records;
  if (int rc = ReadDay(&qs, device, from, &records)) return rc;
  std::unique_ptr<PlainVideoWindows> windows;  // outlives the player
  CAvRender* display = nullptr;
  if (m.window && !OpenDisplay(device.name, &windows, &display)) return 1;
  auto stats = std::make_shared<PlayStats>();
  Play(&qs, device, records, m, from, windows.get(), display, stats);
  return CliStoppedStatus(Report(*stats, m));
}

const CliRegistrar kCloud(
    {"cloud",
     "cloud play DEVICE \"YYYY-MM-DD HH:MM:SS\" [--seconds N] [--speed 0|1|2] "
     "[--record FILE.mp4] [--window]",
     CloudPlay});

}  // namespace
