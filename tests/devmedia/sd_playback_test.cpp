// SD-card playback through CP2pClient: the day's list, the receivers, the
// camera's markers turning into position events, jumps, rates and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/byte_order.h"
#include "device/command_protocol.h"
#include "device/p2p_client.h"
#include "device/result_codes.h"
#include "device/sd_record_list.h"
#include "tests/devmedia/devmedia_world.h"
#include "tests/support/recording_sink.h"

namespace {

using namespace std::chrono_literals;

DeviceTime At(int year, int month, int day, int hour, int minute, int second) {
  DeviceTime t;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<uint8_t>(hour);
  t.minute = static_cast<uint8_t>(minute);
  t.second = static_cast<uint8_t>(second);
  return t;
}

SdRecord Entry(DeviceTime start, uint32_t duration, uint8_t tag) {
  SdRecord r;
  r.start = start;
  r.duration_sec = duration;
  r.event_type = tag;
  return r;
}

struct Sd {
  std::unique_ptr<TestCamera> camera;
  RecordingSink sink;  // outlives the client, which may still use it when it goes
  CP2pClient client;

  explicit Sd(TestCameraOptions options = {}) {
    options.config = MediaCameraConfig(2);
    camera = StartTestCamera(options);
    EXPECT_EQ(client.Connect(nullptr, options.config.p2p_id, options.config.password, 0x08), 0);
  }
  std::vector<intptr_t> EventValues(int code) {
    std::vector<intptr_t> out;
    for (auto& e : sink.Events()) {
      if (e.code == code) out.push_back(e.value);
    }
    return out;
  }
  // The 0x031A bodies' operation fields, in order.
  std::vector<uint32_t> PlaybackOperations() {
    std::vector<uint32_t> out;
    for (auto& c : camera->Commands()) {
      if (c.code == CMD_SD_PLAYBACK && c.body.size() >= 8)
        out.push_back(ReadLe32(c.body.data() + 4));
    }
    return out;
  }
};

TEST(SdPlayback, TheDaysListKeepsPlausibleEntriesInOrder) {
  TestCameraOptions options;
  options.sd_records = {
      Entry(At(2024, 5, 6, 12, 0, 0), 60, 2),
      Entry(At(2009, 12, 31, 23, 59, 59), 60, 1),  // before 2010 (UTC+8)
      Entry(At(2024, 5, 6, 8, 0, 0), 172800, 1),   // twice the window: kept
      Entry(At(2024, 5, 6, 9, 0, 0), 172801, 1),   // longer: dropped
      Entry(At(2024, 5, 6, 10, 0, 0), 1, 3),       // too short
      Entry(At(2010, 1, 1, 0, 0, 0), 2, 4),        // first moment and shortest length
  };
  Sd sd(options);
  const int64_t day = SecondsFromDeviceTime(At(2024, 5, 6, 0, 0, 0));
  std::vector<CloudRecord> list = {CloudRecord{}};
  ASSERT_EQ(sd.client.GetSdRecordList(day, 86400, &list), 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].start, kSdEarliestStart);
  EXPECT_EQ(list[0].tag, 4);
  EXPECT_EQ(list[1].start, day + 8 * 3600);
  EXPECT_EQ(list[1].duration, 172800);
  EXPECT_EQ(list[2].start, day + 12 * 3600);
  EXPECT_EQ(list[2].tag, 2);

  // The request covers [day, day + window].
  auto commands = sd.camera->Commands();
  auto request = std::find_if(commands.begin(), commands.end(),
                              [](auto& c) { return c.code == CMD_SD_RECORD_LIST; });
  ASSERT_NE(request, commands.end());
  ASSERT_GE(request->body.size(), 16u);
  EXPECT_EQ(SecondsFromDeviceTime(GetDeviceTime(request->body.data())), day);
  EXPECT_EQ(SecondsFromDeviceTime(GetDeviceTime(request->body.data() + 8)), day + 86400);
}

TEST(SdPlayback, AnEmptyCardAndAMissingSessionGiveEmptyLists) {
  Sd sd;
  std::vector<CloudRecord> list = {CloudRecord{}};
  EXPECT_GE(sd.client.GetSdRecordList(1714924800, 86400, &list), 0);
  EXPECT_TRUE(list.empty());
  sd.client.CloseSession();
  list = {CloudRecord{}};
  EXPECT_EQ(sd.client.GetSdRecordList(1714924800, 86400, &list), DEV_ERR_NO_SESSION);
  EXPECT_TRUE(list.empty());
}

TEST(SdPlayback, MarkersAndFramesBecomePositionEvents) {
  TestCameraOptions options;
  options.playback_step_ms = 250;  // four lens-0 frames a second of stream time
  Sd sd(options);
  ASSERT_EQ(sd.client.StartSdPlayback(&sd.sink), 0);
  EXPECT_EQ(sd.client.GetStreamFlags(), STREAM_PLAYBACK | STREAM_AUDIBLE);
  sd.client.GetMainLens();                       // answered: everything before it was handled
  EXPECT_TRUE(sd.PlaybackOperations().empty());  // the receivers alone send nothing

  const int64_t t = SecondsFromDeviceTime(At(2024, 5, 6, 8, 0, 0));
  ASSERT_GE(sd.client.PlaySdAt(t), 0);
  ASSERT_TRUE(Eventually([&] { return sd.EventValues(AV_EVENT_PLAY_POSITION).size() >= 3; }));
  auto commands = sd.camera->Commands();
  auto play = std::find_if(commands.begin(), commands.end(),
                           [](auto& c) { return c.code == CMD_SD_PLAYBACK; });
  ASSERT_NE(play, commands.end());
  ASSERT_EQ(play->body.size(), 24u);
  EXPECT_EQ(ReadLe32(play->body.data() + 4), 16u);
  EXPECT_EQ(SecondsFromDeviceTime(GetDeviceTime(play->body.data() + 12)), t);

  EXPECT_EQ(sd.EventValues(AV_EVENT_SEGMENT_START), std::vector<intptr_t>{t});
  auto positions = sd.EventValues(AV_EVENT_PLAY_POSITION);
  EXPECT_EQ(positions[0], t + 1);  // once per whole second of stream time
  EXPECT_EQ(positions[1], t + 2);
  EXPECT_EQ(positions[2], t + 3);
  EXPECT_FALSE(sd.EventValues(AV_EVENT_FIRST_FRAME).empty());
  EXPECT_FALSE(sd.EventValues(AV_EVENT_FIRST_FRAME_LENS1).empty());
  bool lens0 = false, lens1 = false, sound = false;
  for (auto& f : sd.sink.Frames()) {
    if (FrameCodec(f.type) == CODEC_H264) {
      EXPECT_EQ(FrameLens(f.type), f.data[1]);  // the lens comes from header byte 1
      (FrameLens(f.type) ? lens1 : lens0) = true;
    }
    if (f.type == MakeFrameType(CODEC_G711A, 0)) sound = true;
  }
  EXPECT_TRUE(lens0 && lens1 && sound);
  EXPECT_TRUE(sd.client.SwapLens());  // playback: the sink's windows
  EXPECT_EQ(sd.sink.swaps, 1);

  // A jump stops a recording first, and the camera's new marker starts a segment.
  ASSERT_EQ(sd.sink.StartRecord("/tmp/sd.mp4"), 0);
  const int64_t t2 = t + 3600;
  ASSERT_GE(sd.client.PlaySdAt(t2), 0);
  EXPECT_FALSE(sd.sink.IsRecording());
  EXPECT_EQ(sd.sink.record_stops, 1);
  ASSERT_TRUE(Eventually([&] {
    auto p = sd.EventValues(AV_EVENT_PLAY_POSITION);
    return std::find(p.begin(), p.end(), t2 + 1) != p.end();
  }));
  auto segments = sd.EventValues(AV_EVENT_SEGMENT_START);
  EXPECT_EQ(segments.back(), t2);

  // A second start keeps the running receivers and gives back its sink.
  RecordingSink extra;
  EXPECT_EQ(sd.client.StartSdPlayback(&extra), 0);
  EXPECT_EQ(extra.released, 1);

  sd.client.StopSdPlayback();
  sd.client.GetMainLens();                        // the stop is not answered: this one is, after it
  EXPECT_EQ(sd.PlaybackOperations().back(), 1u);  // the stop form
  EXPECT_EQ(sd.sink.released, 1);
  EXPECT_EQ(sd.client.GetStreamFlags(), 0u);
  size_t operations = sd.PlaybackOperations().size();
  sd.client.StopSdPlayback();
  EXPECT_EQ(sd.client.PlaySdAt(t), DEV_ERR_INVALID_PARAMETER);
  sd.client.GetMainLens();
  EXPECT_EQ(sd.PlaybackOperations().size(), operations);
}

TEST(SdPlayback, ARateChangeMutesAndUnmutesTheSound) {
  Sd sd;
  ASSERT_EQ(sd.client.StartSdPlayback(&sd.sink), 0);
  ASSERT_GE(sd.client.PlaySdAt(SecondsFromDeviceTime(At(2024, 5, 6, 8, 0, 0))), 0);
  auto rate_commands = [&] {
    sd.client.GetMainLens();  // barrier
    int n = 0;
    for (uint32_t op : sd.PlaybackOperations()) n += op == 4;
    return n;
  };
  EXPECT_EQ(sd.client.SetSdRate(0), -1);  // the current rate: nothing sent
  EXPECT_EQ(rate_commands(), 0);
  EXPECT_EQ(sd.client.SetSdRate(2), -1);
  EXPECT_TRUE(sd.sink.IsSoundOff());
  EXPECT_TRUE(sd.client.IsSoundMuted());
  EXPECT_EQ(sd.client.GetSdRate(), 2);
  EXPECT_EQ(rate_commands(), 1);
  EXPECT_EQ(sd.camera->sd_rate(), 2);
  EXPECT_EQ(sd.client.GetStreamFlags() & STREAM_AUDIBLE, 0u);
  EXPECT_EQ(sd.client.SetSdRate(2), -1);
  EXPECT_EQ(rate_commands(), 1);
  EXPECT_EQ(sd.client.SetSdRate(7), -1);  // not a rate
  EXPECT_EQ(sd.client.GetSdRate(), 2);
  EXPECT_EQ(sd.client.SetSdRate(0), -1);
  EXPECT_FALSE(sd.sink.IsSoundOff());
  EXPECT_EQ(rate_commands(), 2);
  EXPECT_EQ(sd.camera->sd_rate(), 0);
  EXPECT_EQ(sd.client.GetSdRate(), 0);
  sd.client.CloseSession();
  EXPECT_EQ(sd.client.SetSdRate(1), -1);  // without a session: no effect
  EXPECT_EQ(sd.client.GetSdRate(), 0);
}

}  // namespace
