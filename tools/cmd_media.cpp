// `live` and `sd`: a camera's media from the command line. DEVICE is a camera
// of the account (id, uuid, p2p id or name; signs in like `devices`).
//   live DEVICE [--seconds N] [--pip] [--dump DIR] [MEDIA OPTIONS]
//   sd list DEVICE DAY
//   sd play DEVICE "YYYY-MM-DD HH:MM:SS" [--rate 0|1|2] [--seconds N] [--dump DIR]
//           [MEDIA OPTIONS]
// MEDIA OPTIONS: --window (each lens in a plain window), --sound (play the
// camera's sound), --record FILE.mp4, --snapshot FILE.jpg (the first picture).
// With --dump every frame is written to its own file in DIR and its header to
// DIR/frames.log.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/cloud_record.h"
#include "account/quarn_server.h"
#include "device/device_caps.h"
#include "device/device_node.h"
#include "device/p2p_client.h"
#include "device/ppcs_init.h"
#include "device/result_codes.h"
#include "device/tile_status.h"
#include "media/sink/av_render.h"
#include "platform/qt/plain_video_windows.h"
#include "tools/cli.h"
#include "tools/cli_account.h"
#include "tools/cli_media_options.h"
#include "tools/cli_media_sink.h"
#include "tools/cli_session.h"

namespace {

constexpr int kDefaultSeconds = 5;
constexpr int kMaxSeconds = 24 * 3600;
// What both commands take; live adds --pip, sd adds --rate.
constexpr unsigned kCommonOptions =
    kMediaSeconds | kMediaDump | kMediaRecord | kMediaSnapshot | kMediaWindow | kMediaSound;
constexpr MediaOptionSet kLiveOptions = {kCommonOptions | kMediaPip, kDefaultSeconds, kMaxSeconds};
constexpr MediaOptionSet kSdOptions = {kCommonOptions | kMediaRate, kDefaultSeconds, kMaxSeconds};

std::string LocalText(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  localtime_r(&t, &tm);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// What --window, --sound, --record and --snapshot need: the windows (plain,
// or offscreen when only a snapshot needs pictures decoded) and a CAvRender
// behind the counting sink.
class MediaOutput {
 public:
  // False after a message.
  bool Open(const MediaOptions& m, const std::string& title, int lenses, CliMediaSink* sink) {
    if (!m.NeedsRender()) return true;
    if (m.window || !m.snapshot.empty()) {
      if (!m.window) setenv("QT_QPA_PLATFORM", "offscreen", 1);  // pictures, but nothing shown
      std::string error;
      windows_ = CreatePlainVideoWindows(&error);
      if (!windows_) {
        CliFail("cannot open windows: %s", error.c_str());
        return false;
      }
    }
    LensView views[2];
    for (int lens = 0; lens < lenses && windows_; ++lens) {
      views[lens].window =
          windows_->AddWindow(title + " - lens " + std::to_string(lens + 1), 640, 360);
    }
    auto* render = new CAvRender(views, 2, nullptr, nullptr, 0);
    if (!m.sound) render->SoundOff();  // recorded, not played
    sink->SetInner(render);
    return true;
  }

  // After the first picture: the snapshot; at once: the recording. From
  // here on a stop signal ends the watch, and the caller stops the streams.
  void Start(const MediaOptions& m, CP2pClient* client) {
    CliCatchStopSignals();
    if (!m.record.empty()) {
      recording_ = client->RecordStart(m.record.c_str());
      printf("recording:     %s%s\n", m.record.c_str(), recording_ ? "" : " (failed)");
    }
  }

  // Before the recording is stopped: 0 when it ran (or none was asked) to
  // here, else the exit status after a message: it could not start, or a
  // full disk (a file that can grow no more) ended it early. SD playback
  // also ends a recording where it jumps in time, so there only the start
  // counts.
  int RecordingStatus(const MediaOptions& m, CliMediaSink* sink, bool live) const {
    if (m.record.empty()) return 0;
    if (!recording_) return CliFail("cannot record to %s", m.record.c_str());
    if (live && !sink->IsRecording()) {
      return CliFail("the recording %s ended early: the disk is full or the file can grow no more",
                     m.record.c_str());
    }
    return 0;
  }

  // Waits `seconds`, printing the counts each second; stops early on a stream
  // error. With windows the event loop runs meanwhile.
  void Watch(const MediaOptions& m, CliMediaSink* sink, CP2pClient* client) {
    bool snapshot_asked = m.snapshot.empty();
    auto each_second = [&](int second) {
      CliMediaSink::Counts c = sink->counts();
      printf("%3ds  lens0 %u  lens1 %u  sound %u  bytes %llu\n", second, c.video[0], c.video[1],
             c.audio, static_cast<unsigned long long>(c.bytes));
      fflush(stdout);
      if (!snapshot_asked && c.first_picture) {
        snapshot_asked = client->RequestSnapshot(m.snapshot.c_str());
        printf("snapshot:      %s%s\n", m.snapshot.c_str(), snapshot_asked ? "" : " (refused)");
      }
      return c.first_error == 0 && CliStopSignal() == 0;
    };
    if (windows_) {
      windows_->Run(m.seconds, each_second);
      return;
    }
    // Tenths of a second, so that a stop signal is answered at once.
    for (int tenth = 1; tenth <= m.seconds * 10; ++tenth) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (CliStopSignal() != 0) break;
      if (tenth % 10 == 0 && !each_second(tenth / 10)) break;
    }
  }

  // After the streams have stopped (the session released the render sink).
  ~MediaOutput() = default;

 private:
  std::unique_ptr<PlainVideoWindows> windows_;
  bool recording_ = false;
};

// A stream error in the command line's words: the viewer's texts, without
// its advice to double-click a tile.
std::string StreamErrorText(int code) {
  if (code == DEV_ERR_SESSION_TIMEOUT) return "the session timed out";
  return StatusTextForResult(code);
}

// The summary; the exit status: 0 when video arrived and no stream failed.
int Report(CliMediaSink* sink, const std::string& dump) {
  CliMediaSink::Counts c = sink->counts();
  printf("video frames:  lens0 %u (%u key), lens1 %u (%u key)\n", c.video[0], c.keys[0], c.video[1],
         c.keys[1]);
  printf("sound frames:  %u\n", c.audio);
  printf("bytes:         %llu\n", static_cast<unsigned long long>(c.bytes));
  printf("first picture: %s\n", c.first_picture ? "yes" : "no");
  for (int lens = 0; lens < 2; ++lens) {
    if (c.video[lens] > 0 && !c.key_first[lens])
      printf("lens%d did not begin with a key frame\n", lens);
  }
  if (!dump.empty()) printf("frames written to %s (headers in frames.log)\n", dump.c_str());
  if (c.first_error != 0) {
    return CliFail("stream error %d: %s", c.first_error, StreamErrorText(c.first_error).c_str());
  }
  if (c.video[0] + c.video[1] == 0) return CliFail("no video arrived");
  return 0;
}

int RunLive(const CliOptions& o, const std::vector<std::string>& args) {
  MediaOptions m;
  std::string error;
  if (!ParseMediaOptions(args, kLiveOptions, &m, &error)) return CliFail("%s", error.c_str());
  if (m.words.size() != 1) return CliFail("usage: live DEVICE [--seconds N] [--pip] [--dump DIR]");
  auto on_event = [](int code, intptr_t) {
    if (code < 0) printf("stream error %d\n", code);
  };
  CliMediaSink sink(m.dump, on_event);
  if (!sink.Open()) return CliFail("cannot write to %s", m.dump.c_str());
  MediaOutput output;  // outlives the session: its windows outlast the sink
  MediaSession session;
  if (int rc = session.Open(o, m.words[0])) return rc;
  CP2pClient* client = session.client();

  const DeviceCaps& caps = session.caps();
  if (!output.Open(m, m.words[0], m.pip ? 2 : 1, &sink)) return 1;
  int rc;
  if (caps.lens_count == 2 && caps.linked_lenses) {
    int lens = client->GetMainLens(0);
    printf("main lens:     %d of 2\n", lens);
    rc = client->StartMainLens(lens, &sink);
  } else {
    rc = client->StartSingleLens(&sink);
  }
  if (rc != 0) return CliFail("live start failed: %d", rc);
  if (m.pip) {
    rc = client->StartPip();
    printf("picture-in-picture: %s\n",
           rc == 0 ? "on" : ("refused (" + std::to_string(rc) + ")").c_str());
  }
  rc = client->StartSoundStream(&sink);
  if (rc != 0) printf("sound start failed: %d\n", rc);
  output.Start(m, client);
  printf("receiving for %d s\n", m.seconds);
  output.Watch(m, &sink, client);
  const int recorded = output.RecordingStatus(m, &sink, true);
  client->RecordStop();
  client->StopSoundStream();
  client->StopLiveStreams();
  const int status = Report(&sink, m.dump);
  return CliStoppedStatus(status != 0 ? status : recorded);
}

int RunSdList(const CliOptions& o, const MediaOptions& m) {
  if (m.words.size() != 3) return CliFail("usage: sd list DEVICE YYYY-MM-DD");
  int64_t day = 0;
  if (!CliParseDay(m.words[2], &day)) return CliFail("not a day: %s", m.words[2].c_str());
  MediaSession session;
  if (int rc = session.Open(o, m.words[1])) return rc;
  if (!session.caps().sd_present) return CliFail("the camera has no SD card");
  std::vector<CloudRecord> list;
  int rc = session.client()->GetSdRecordList(day, 86400, &list);
  if (rc < 0) return CliFail("record list failed: %d", rc);
  printf("%zu recording(s)\n", list.size());
  for (const CloudRecord& r : list) {
    printf("%s  %6d s  %s\n", LocalText(r.start).c_str(), r.duration, CloudTagName(r.tag));
  }
  return 0;
}

int RunSdPlay(const CliOptions& o, const MediaOptions& m) {
  if (m.words.size() != 3) {
    return CliFail(
        "usage: sd play DEVICE \"YYYY-MM-DD HH:MM:SS\" [--rate 0|1|2] [--seconds N] [--dump DIR]");
  }
  int64_t at = 0;
  if (!CliParseLocalTime(m.words[2], &at))
    return CliFail("not a local time: %s", m.words[2].c_str());
  auto on_event = [](int code, intptr_t value) {
    if (code == AV_EVENT_SEGMENT_START) printf("segment  %s\n", LocalText(value).c_str());
    if (code == AV_EVENT_PLAY_POSITION) printf("position %s\n", LocalText(value).c_str());
    if (code < 0) printf("stream error %d\n", code);
    fflush(stdout);
  };
  CliMediaSink sink(m.dump, on_event);
  if (!sink.Open()) return CliFail("cannot write to %s", m.dump.c_str());
  MediaOutput output;
  MediaSession session;
  if (int rc = session.Open(o, m.words[1])) return rc;
  if (!session.caps().sd_present) return CliFail("the camera has no SD card");
  CP2pClient* client = session.client();
  if (!output.Open(m, m.words[1], session.caps().lens_count >= 2 ? 2 : 1, &sink)) return 1;
  int rc = client->StartSdPlayback(&sink);
  if (rc != 0) return CliFail("playback start failed: %d", rc);
  if (m.rate != 0) client->SetSdRate(m.rate);
  rc = client->PlaySdAt(at);
  if (rc < 0) return CliFail("play at %s failed: %d", m.words[2].c_str(), rc);
  printf("playing from %s at rate %d for %d s\n", LocalText(at).c_str(), m.rate, m.seconds);
  output.Start(m, client);
  output.Watch(m, &sink, client);
  const int recorded = output.RecordingStatus(m, &sink, false);
  client->RecordStop();
  client->StopSdPlayback();
  const int status = Report(&sink, m.dump);
  return CliStoppedStatus(status != 0 ? status : recorded);
}

int RunSd(const CliOptions& o, const std::vector<std::string>& args) {
  MediaOptions m;
  std::string error;
  if (!ParseMediaOptions(args, kSdOptions, &m, &error)) return CliFail("%s", error.c_str());
  if (m.words.empty()) return CliFail("sd list|play ...");
  if (m.words[0] == "list") return RunSdList(o, m);
  if (m.words[0] == "play") return RunSdPlay(o, m);
  return CliFail("sd list|play ...");
}

CliRegistrar live_cmd({"live",
                       "live DEVICE [--seconds N] [--pip] [--dump DIR] [--window] [--sound]\n"
                       "       [--record FILE.mp4] [--snapshot FILE.jpg]   live video and sound",
                       RunLive});
CliRegistrar sd_cmd(
    {"sd",
     "sd list DEVICE DAY        the SD card's recordings of a day\n"
     "  sd play DEVICE \"YYYY-MM-DD HH:MM:SS\" [--rate 0|1|2] [--seconds N] [--dump DIR]\n"
     "       [--window] [--sound] [--record FILE.mp4] [--snapshot FILE.jpg]",
     RunSd});

}  // namespace
