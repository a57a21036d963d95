/*
 * Drives VideoFrameCallback and AudioFrameCallback directly with hand-built headers and checks
 * what reaches a RecordingSink through kAvSinkAdapter: which frames are delivered, with what type,
 * and which events are raised. DispatchTest gives each test a fresh context with session 77 and a
 * RecordingStart, so key-frame, first-frame and playback clock state never carry over between
 * tests.
 */
#include "media/dispatch/frame_dispatch.h"

#include <gtest/gtest.h>

#include "../support/recording_sink.h"

namespace {

FrameHeader Video(uint8_t wire, uint8_t lens, bool key, uint32_t ts) {
  FrameHeader h{};
  h.codec = wire;
  h.lens = lens;
  // Bit 0 of flags marks a key frame; length 4 matches kPayload.
  h.flags = key ? 1 : 0;
  h.length = 4;
  h.timestamp = ts;
  return h;
}

// Control frames have codec 0; the 16-bit kind is split across flags (low byte) and reserved (high
// byte), and the timestamp holds seconds.
FrameHeader Control(uint16_t kind, uint32_t seconds) {
  FrameHeader h{};
  h.flags = static_cast<uint8_t>(kind & 0xFF);
  h.reserved = static_cast<uint8_t>(kind >> 8);
  h.timestamp = seconds;
  return h;
}

const uint8_t kPayload[4] = {1, 2, 3, 4};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_.session = 77;
    ctx_.adapter = &kAvSinkAdapter;
    ctx_.sink = &sink_;
    ctx_.recording_start = &rs_;
  }
  void Send(const FrameHeader& h) { VideoFrameCallback(&h, kPayload, 0, &ctx_); }
  std::vector<int> EventCodes() {
    std::vector<int> codes;
    for (auto& e : sink_.events) codes.push_back(e.code);
    return codes;
  }

  RecordingSink sink_;
  RecordingStart rs_;
  VideoDispatchContext ctx_;
};

TEST_F(DispatchTest, LiveVideoWaitsForKeyFrameAndTagsTheLens) {
  // The context's lens, not the header's lens 0, decides the delivered frame type.
  ctx_.lens = 1;
  Send(Video(WIRE_CODEC_H265, 0, false, 100));  // before the first key frame: dropped
  Send(Video(WIRE_CODEC_H265, 0, true, 140));
  Send(Video(WIRE_CODEC_H265, 0, false, 180));
  Send(Video(99, 0, true, 200));  // unknown codec: dropped
  ASSERT_EQ(sink_.frames.size(), 2u);
  EXPECT_EQ(sink_.frames[0].type, MakeFrameType(CODEC_H265, 1));
  EXPECT_EQ(sink_.frames[0].key, 1);
  EXPECT_EQ(sink_.frames[0].data, std::vector<uint8_t>(kPayload, kPayload + 4));
  EXPECT_EQ(sink_.frames[1].timestamp, 180u);
  EXPECT_TRUE(sink_.events.empty());  // no first-frame event for the second window
}

TEST_F(DispatchTest, FirstFrameEventAndRecordingStart) {
  Send(Video(WIRE_CODEC_H264, 0, true, 1000));
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0].code, AV_EVENT_FIRST_FRAME);
  EXPECT_EQ(sink_.events[0].value, 77);
  EXPECT_EQ(rs_.seconds.load(), 0);
  // The recording start is stamped only on a frame that arrives while the sink reports recording,
  // here the 1040 ms frame.
  sink_.recording = true;
  Send(Video(WIRE_CODEC_H264, 0, false, 1040));
  EXPECT_GT(rs_.seconds.load(), 0);
  EXPECT_EQ(rs_.timestamp_ms.load(), 1040u);
}

TEST_F(DispatchTest, ErrorsReachTheSinkAsEvents) {
  VideoFrameCallback(nullptr, nullptr, -10004, &ctx_);
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0].code, -10004);
  EXPECT_EQ(sink_.events[0].value, 77);
}

// Kind 0 starts a segment at 5000 s and the first key frame at 10000 ms is the base, so 11000
// reports 5001 and 12000 reports 5002; the lens-1 key frame raises its own first-frame event.
TEST_F(DispatchTest, PlaybackClockReportsSegmentsAndWholeSeconds) {
  ctx_.dual = true;
  Send(Control(0, 5000));
  Send(Video(WIRE_CODEC_H264, 0, true, 10000));
  for (uint32_t ts = 10040; ts <= 12000; ts += 40) Send(Video(WIRE_CODEC_H264, 0, false, ts));
  Send(Video(WIRE_CODEC_H264, 1, true, 12010));  // second lens of a dual-lens recording
  Send(Control(1, 9999));                        // other kinds are ignored
  std::vector<RecordingSink::Event> want = {{AV_EVENT_SEGMENT_START, 5000},
                                            {AV_EVENT_FIRST_FRAME, 77},
                                            {AV_EVENT_PLAY_POSITION, 5001},
                                            {AV_EVENT_PLAY_POSITION, 5002},
                                            {AV_EVENT_FIRST_FRAME_LENS1, 77}};
  ASSERT_EQ(sink_.events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(sink_.events[i].code, want[i].code) << i;
    EXPECT_EQ(sink_.events[i].value, want[i].value) << i;
  }
  EXPECT_EQ(sink_.frames.back().type, MakeFrameType(CODEC_H264, 1));
}

// After kind 2 sets position 1000, a jump to 1000 through 1015 keeps recording, while 1016 or any
// step back stops it once.
TEST_F(DispatchTest, JumpsOutsideTheNextFifteenSecondsStopRecording) {
  ctx_.dual = true;
  struct Case {
    uint32_t to;
    bool stops;
  } cases[] = {{1015, false}, {1016, true}, {999, true}, {1000, false}};
  for (const auto& c : cases) {
    Send(Control(2, 1000));  // position 1000, elapsed 0
    sink_.recording = true;
    sink_.record_stops = 0;
    Send(Control(2, c.to));
    EXPECT_EQ(sink_.record_stops, c.stops ? 1 : 0) << c.to;
  }
}

// A new segment resets only the first-frame event; the stream already saw a key frame, so the
// following delta frame still passes.
TEST_F(DispatchTest, NewSegmentRepeatsFirstFrameEventButKeepsKeyFlags) {
  ctx_.dual = true;
  Send(Video(WIRE_CODEC_H264, 0, true, 0));
  Send(Control(0, 100));
  Send(Video(WIRE_CODEC_H264, 0, false, 40));  // not a key frame, still delivered
  EXPECT_EQ(sink_.frames.size(), 2u);
  int first_frames = 0;
  for (auto& e : sink_.events) first_frames += e.code == AV_EVENT_FIRST_FRAME;
  EXPECT_EQ(first_frames, 2);
}

// The first audio-codec frame fixes G711U for the session, so the later G711A frame is delivered
// typed G711U; errors raise no event here.
TEST(AudioDispatchTest, FirstAudioFrameFixesTheCodec) {
  RecordingSink sink;
  AudioDispatchContext ctx;
  ctx.adapter = &kAvSinkAdapter;
  ctx.sink = &sink;
  FrameHeader h{};
  h.length = 4;
  AudioFrameCallback(nullptr, nullptr, -10004, &ctx);  // errors are ignored
  h.codec = WIRE_CODEC_H264;
  AudioFrameCallback(&h, kPayload, 0, &ctx);  // not audio: dropped while no codec is fixed
  h.codec = WIRE_CODEC_G711U;
  AudioFrameCallback(&h, kPayload, 0, &ctx);
  h.codec = WIRE_CODEC_G711A;  // later frames keep the first codec
  AudioFrameCallback(&h, kPayload, 0, &ctx);
  ASSERT_EQ(sink.frames.size(), 2u);
  EXPECT_EQ(sink.frames[0].type, CODEC_G711U);
  EXPECT_EQ(sink.frames[1].type, CODEC_G711U);
  EXPECT_TRUE(sink.events.empty());
}

}  // namespace
