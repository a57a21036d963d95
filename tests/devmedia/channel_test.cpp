// The receive slots and the talkback sender on a real session: frames reach
// the callback whole, the buffer grows as it should, hostile lengths and
// stops end a channel cleanly, session faults arrive as own codes.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "base/byte_order.h"
#include "device/command_protocol.h"
#include "device/media_channel.h"
#include "device/p2p_session.h"
#include "device/result_codes.h"
#include "tests/devmedia/devmedia_world.h"
#include "transport/flow_policy.h"
#include "transport/p2p_api.h"

namespace {

using namespace std::chrono_literals;

// What a slot's callback received.
struct Received {
  // Drives the media-channel receive slots and the talkback sender over a real P2P session, to a
  // test camera that sends only what each test writes. Received collects what a slot's callback
  // gets, under its mutex, because the callback runs on the slot's thread while the test reads the
  // results. Quiet connects before each test and closes the session afterwards. The tests write
  // frames or raw bytes from the camera side and wait with Eventually, then check slot state,
  // error codes, the log and the commands the camera received. The talkback test fills the
  // channel's send queue with direct P2pWrite calls, so that the sender's queue check can be
  // observed.
  std::mutex m;
  std::vector<FrameHeader> headers;
  std::vector<std::vector<uint8_t>> payloads;
  std::vector<int> errors;

  // A null header reports a channel error with no frame. Otherwise the header is copied, and
  // h->length payload bytes are copied, so payload must hold that many bytes.
  static void Callback(const FrameHeader* h, const uint8_t* payload, int error, void* user) {
    auto* self = static_cast<Received*>(user);
    std::lock_guard<std::mutex> lock(self->m);
    if (!h) {
      self->errors.push_back(error);
      return;
    }
    self->headers.push_back(*h);
    self->payloads.emplace_back(payload, payload + h->length);
  }
  size_t frames() {
    std::lock_guard<std::mutex> lock(m);
    return headers.size();
  }
  std::vector<int> Errors() {
    std::lock_guard<std::mutex> lock(m);
    return errors;
  }
};

// A session to a camera that streams nothing by itself.
struct Quiet {
  std::unique_ptr<TestCamera> camera;
  std::unique_ptr<P2pSession> session;

  explicit Quiet(TestCameraOptions options = {}) {
    // An empty p2p_id means no config was given, so a two-lens media camera is used. With
    // auto_stream off, only frames the test writes reach the slots.
    if (options.config.p2p_id.empty()) options.config = MediaCameraConfig(2);
    options.auto_stream = false;
    camera = StartTestCamera(options);
    // Connecting must succeed, and the camera must have seen the session, before any test step
    // runs.
    EXPECT_EQ(ZorvixConnect(nullptr, options.config.p2p_id.c_str(), options.config.password.c_str(),
                            &session, 0x08),
              0);
    EXPECT_GE(camera->WaitForSession(), 0);
  }
  ~Quiet() { CloseP2pSession(&session); }
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> p(size);
  // The value seed + i * 7 wraps modulo 256, so payloads with different seeds differ, and a
  // shifted or swapped copy fails the comparison.
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
  return p;
}

FrameHeader Video(bool key, uint32_t timestamp) {
  FrameHeader h{};
  h.codec = WIRE_CODEC_H264;
  // Flag value 1 marks a key frame; the tests later read it back as flags == 1.
  h.flags = key ? 1 : 0;
  h.timestamp = timestamp;
  return h;
}

TEST(MediaChannel, FramesArriveWholeAndTheStartAndStopCommandsAreSent) {
  Quiet q;
  Received got;
  P2pSession* s = q.session.get();
  // Stream index 1 uses slot SLOT_LIVE_VIDEO_1 on channel CH_LIVE_VIDEO_1; starting it creates the
  // slot's thread and sends CMD_START_LIVE.
  ASSERT_EQ(StartLiveVideo(s, 1, Received::Callback, &got), 0);
  ASSERT_TRUE(q.camera->WaitForCommand(CMD_START_LIVE));
  EXPECT_TRUE(s->channel_slots[SLOT_LIVE_VIDEO_1].thread.joinable());
  EXPECT_EQ(s->channel_slots[SLOT_LIVE_VIDEO_1].channel, CH_LIVE_VIDEO_1);

  const auto first = Pattern(5000, 1);
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_VIDEO_1, Video(true, 40), first), 0);
  // A frame with an empty payload still reaches the callback, with length 0.
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_VIDEO_1, Video(false, 80), {}), 0);  // empty payload
  ASSERT_TRUE(Eventually([&] { return got.frames() == 2; }));
  {
    // The lock is held because the slot thread may still be appending.
    std::lock_guard<std::mutex> lock(got.m);
    EXPECT_EQ(got.headers[0].codec, WIRE_CODEC_H264);
    EXPECT_EQ(got.headers[0].flags, 1);
    EXPECT_EQ(got.headers[0].timestamp, 40u);
    EXPECT_EQ(got.payloads[0], first);
    EXPECT_EQ(got.headers[1].length, 0u);
    EXPECT_EQ(got.headers[1].timestamp, 80u);
  }

  // After stopping, the thread is joined and the user pointer is cleared before the call returns,
  // so no callback can follow.
  EXPECT_EQ(StopLiveVideo(s, 1), 0);
  EXPECT_FALSE(s->channel_slots[SLOT_LIVE_VIDEO_1].thread.joinable());
  EXPECT_EQ(s->channel_slots[SLOT_LIVE_VIDEO_1].user, nullptr);
  ASSERT_TRUE(q.camera->WaitForCommand(CMD_STOP_LIVE));
  for (const ReceivedCommand& c : q.camera->Commands()) {
    if (c.code != CMD_START_LIVE && c.code != CMD_STOP_LIVE) continue;
    ASSERT_EQ(c.body.size(), 8u);
    EXPECT_EQ(ReadLe32(c.body.data()), 3u);      // channel
    EXPECT_EQ(ReadLe32(c.body.data() + 4), 1u);  // stream index
  }
  EXPECT_EQ(StopLiveVideo(s, 1), 0);  // twice is harmless
  // The second stop sends no second command.
  EXPECT_EQ(q.camera->CountCommands(CMD_STOP_LIVE), 1);
  EXPECT_TRUE(got.Errors().empty());
}

TEST(MediaChannel, SlotOperationsRefuseBadArguments) {
  Received got;
  // A null session is refused with DEV_ERR_NO_SESSION by every entry point.
  EXPECT_EQ(StartLiveVideo(nullptr, 0, Received::Callback, &got), DEV_ERR_NO_SESSION);
  EXPECT_EQ(StartLiveAudio(nullptr, Received::Callback, &got), DEV_ERR_NO_SESSION);
  EXPECT_EQ(StartPlaybackReceivers(nullptr, Received::Callback, &got, Received::Callback, &got),
            DEV_ERR_NO_SESSION);
  EXPECT_EQ(SendTalkFrame(nullptr, nullptr, 0), DEV_ERR_NO_SESSION);
  Quiet q;
  // Only stream indexes 0 and 1 exist on this camera; 2 and -1 are refused.
  EXPECT_EQ(StartLiveVideo(q.session.get(), 2, Received::Callback, &got),
            DEV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(StartLiveVideo(q.session.get(), -1, Received::Callback, &got),
            DEV_ERR_INVALID_PARAMETER);
  EXPECT_EQ(StopLiveVideo(q.session.get(), 2), DEV_ERR_INVALID_PARAMETER);
  // Stopping playback that never started sends no command.
  StopPlayback(q.session.get());  // nothing runs: no command
  EXPECT_EQ(q.camera->CountCommands(CMD_SD_PLAYBACK), 0);
}

TEST(MediaChannel, TheBufferGrowsOnceForLargeFrames) {
  Quiet q;
  Received got;
  P2pSession* s = q.session.get();
  ASSERT_EQ(StartLiveVideo(s, 0, Received::Callback, &got), 0);
  // The slot's buffer starts at kRecvBufferInitial.
  ASSERT_TRUE(Eventually([&] { return s->channel_slots[0].buffer_bytes == kRecvBufferInitial; }));
  const auto big = Pattern(300000, 3);
  const auto smaller = Pattern(250000, 5);
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_VIDEO_0, Video(true, 0), big), 0);
  ASSERT_TRUE(Eventually([&] { return got.frames() == 1; }));
  // The buffer grows once for the 300000-byte frame, to 351200 bytes, which is 51200 above the
  // frame size.
  EXPECT_EQ(s->channel_slots[0].buffer_bytes, 351200u);
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_VIDEO_0, Video(false, 40), smaller), 0);
  ASSERT_TRUE(Eventually([&] { return got.frames() == 2; }));
  // The smaller frame fits, so the buffer neither shrinks nor grows again.
  EXPECT_EQ(s->channel_slots[0].buffer_bytes, 351200u);
  std::lock_guard<std::mutex> lock(got.m);
  EXPECT_EQ(got.payloads[0], big);
  EXPECT_EQ(got.payloads[1], smaller);
}

TEST(MediaChannel, AHostileLengthDropsTheChannelWithoutAllocating) {
  Quiet q;
  Received video, audio;
  P2pSession* s = q.session.get();
  ASSERT_EQ(StartLiveVideo(s, 0, Received::Callback, &video), 0);
  ASSERT_EQ(StartLiveAudio(s, Received::Callback, &audio), 0);
  FrameHeader h = Video(true, 0);
  h.length = 0xFFFFFFF0u;  // announced, never sent
  // Only the header is sent, so a channel that trusted the length would wait for, or allocate,
  // nearly 4 GiB.
  ASSERT_GE(q.camera->WriteRaw(CH_LIVE_VIDEO_0, &h, sizeof h), 0);
  ASSERT_TRUE(Eventually([&] { return !video.Errors().empty(); }));
  // One kOversizeFrameError is reported with no frames, and the buffer is unchanged, so the length
  // was refused before any allocation.
  EXPECT_EQ(video.Errors(), std::vector<int>{kOversizeFrameError});
  EXPECT_EQ(video.frames(), 0u);
  EXPECT_EQ(s->channel_slots[0].buffer_bytes, kRecvBufferInitial);
  EXPECT_NE(DevmediaWorld::ReadLog().find("refused, the stream is dropped"), std::string::npos);

  // The session and its other channels go on.
  FrameHeader a{};
  a.codec = WIRE_CODEC_G711A;
  // The audio slot runs on its own channel and must keep working after the video channel was
  // dropped.
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_AUDIO, a, Pattern(160, 9)), 0);
  ASSERT_TRUE(Eventually([&] { return audio.frames() == 1; }));
  EXPECT_TRUE(IsSessionAlive(s));
  EXPECT_EQ(StopLiveVideo(s, 0), 0);  // joins the thread that already ended
  EXPECT_EQ(StopLiveAudio(s), 0);
}

TEST(MediaChannel, AStopDuringAPayloadEndsTheThreadWithoutThePartialFrame) {
  Quiet q;
  Received got;
  P2pSession* s = q.session.get();
  ASSERT_EQ(StartLiveVideo(s, 0, Received::Callback, &got), 0);
  FrameHeader h = Video(true, 0);
  h.length = 100000;
  // The header is followed by only 1000 of its 100000 payload bytes, so the slot thread is left
  // blocked in its payload read.
  std::vector<uint8_t> partial(sizeof h + 1000);
  WriteFrameHeader(h, partial.data());
  ASSERT_GE(q.camera->WriteRaw(CH_LIVE_VIDEO_0, partial.data(), static_cast<int>(partial.size())),
            0);
  // This pause gives the thread time to consume the header and the 1000 bytes and block waiting
  // for more.
  std::this_thread::sleep_for(100ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(StopLiveVideo(s, 0), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            1500ms);  // woken, not left to its 500 ms read
  // The partial frame is discarded, and a stop is not reported as an error.
  EXPECT_EQ(got.frames(), 0u);
  EXPECT_TRUE(got.Errors().empty());
  std::string log = DevmediaWorld::ReadLog();
  // These log texts are matched exactly as the receive code writes them.
  EXPECT_NE(log.find("receiving breaked"), std::string::npos);
  EXPECT_NE(log.find("_RecvMediaThread: pMc->bRun==0"), std::string::npos);
}

TEST(MediaChannel, ADroppedSessionIsReportedOnceAsSessionClosed) {
  Quiet q;
  Received got;
  P2pSession* s = q.session.get();
  ASSERT_EQ(StartLiveVideo(s, 0, Received::Callback, &got), 0);
  ASSERT_GE(q.camera->WriteFrame(CH_LIVE_VIDEO_0, Video(true, 0), Pattern(100, 1)), 0);
  // One frame is written before the drop, so the test can check that earlier data is delivered
  // before the error.
  q.camera->DropSession();
  ASSERT_TRUE(Eventually([&] { return !got.Errors().empty(); }));
  EXPECT_EQ(got.frames(), 1u);  // what came before the close is read first
  std::this_thread::sleep_for(100ms);
  // After a further 100 ms, the close has still been reported only once.
  EXPECT_EQ(got.Errors(), std::vector<int>{DEV_ERR_SESSION_CLOSED});
}

TEST(MediaChannel, ASilentCameraIsReportedAsSessionTimeout) {
  Quiet q;
  Received got;
  P2pSession* s = q.session.get();
  ASSERT_EQ(StartLiveVideo(s, 0, Received::Callback, &got), 0);
  ASSERT_TRUE(q.camera->WaitForCommand(CMD_START_LIVE));
  // The camera stops answering altogether, so the slot must report a timeout; the wait allows up
  // to 6 seconds.
  q.camera->SetSilent(true);
  ASSERT_TRUE(Eventually([&] { return !got.Errors().empty(); }, 6000ms));
  EXPECT_EQ(got.Errors(), std::vector<int>{DEV_ERR_SESSION_TIMEOUT});
}

// Talkback while the camera reads nothing: once more than 24576 bytes wait,
// the frame of the check and the next five are dropped without a write.
TEST(MediaChannel, TalkbackDropsWhatWouldQueueUp) {
  TestCameraOptions options;
  options.config = MediaCameraConfig(1);
  // With read_talk off, the camera does not consume the talk channel, so whatever is written there
  // stays queued.
  options.read_talk = false;
  Quiet q(options);
  P2pSession* s = q.session.get();
  ASSERT_GE(StartTalkback(s), 0);
  ASSERT_TRUE(q.camera->WaitForCommand(CMD_START_TALK));

  const std::vector<uint8_t> frame = Pattern(2000, 4);
  // The helper returns the bytes waiting on the talk channel, taken from P2pCheckBuffer's first
  // output.
  auto queued = [&] {
    uint32_t w = 0;
    P2pCheckBuffer(s->session_id, CH_TALK, &w, nullptr);
    return w;
  };
  // Fill the camera's receive window with frames written past the sender,
  // and wait until the transport has sent all the window takes: from then
  // on the send queue changes only with what the sender writes, so the
  // transport's own writer cannot race the counts below.
  uint8_t header[kFrameHeaderSize];
  FrameHeader h{};
  h.codec = WIRE_CODEC_G711A;
  h.length = static_cast<uint32_t>(frame.size());
  WriteFrameHeader(h, header);
  uint64_t written_bytes = 0;
  // Writing continues until the total exceeds the window plus half of kTalkMaxQueued. Once the
  // window is full, about that half stays queued, below the sender's limit.
  while (written_bytes < p2p::kChannelWindowBytes + kTalkMaxQueued / 2) {
    ASSERT_GE(
        P2pWrite(s->session_id, CH_TALK, reinterpret_cast<const char*>(header), sizeof header), 0);
    ASSERT_GE(P2pWrite(s->session_id, CH_TALK, reinterpret_cast<const char*>(frame.data()),
                       static_cast<int>(frame.size())),
              0);
    written_bytes += sizeof header + frame.size();
  }
  // The queue should settle at exactly what was written beyond the window.
  ASSERT_TRUE(Eventually([&] { return queued() == written_bytes - p2p::kChannelWindowBytes; }))
      << queued() << " of " << written_bytes;

  // The sender fills the queue further until its check finds too much.
  int call = 0;
  int first_drop = -1;
  std::vector<int> results;
  // The cap of 2000 calls ends the loop if the sender never drops a frame.
  while (call < 2000 && first_drop < 0) {
    uint32_t before = queued();
    int r = SendTalkFrame(s, frame.data(), static_cast<uint32_t>(frame.size()));
    ++call;
    results.push_back(r);
    // A return of 0 means the frame was dropped, and the queue must be unchanged.
    if (r == 0) {
      first_drop = call;
      EXPECT_EQ(queued(), before);  // nothing written
    }
  }
  ASSERT_GT(first_drop, 0);
  EXPECT_EQ(first_drop % kTalkCheckEvery, 0);  // decided by the check on every sixth frame
  // The drop happened because the queue had passed kTalkMaxQueued.
  EXPECT_GT(queued(), kTalkMaxQueued);
  // The five frames after the checking frame are dropped without a check or a write.
  for (int i = 0; i < 5; ++i) {
    uint32_t before = queued();
    EXPECT_EQ(SendTalkFrame(s, frame.data(), static_cast<uint32_t>(frame.size())), 0);
    EXPECT_EQ(queued(), before);
  }
  // The next check decides again: still full, so six more are dropped.
  EXPECT_EQ(SendTalkFrame(s, frame.data(), static_cast<uint32_t>(frame.size())), 0);

  // Once the camera reads, a later check lets frames through again.
  q.camera->SetReadTalk(true);
  // The test waits until the camera has drained the channel before checking the next round.
  ASSERT_TRUE(Eventually([&] { return queued() == 0; }));
  int written = 0;
  // The first five calls still fall in the dropped run from the last full check; the sixth checks,
  // finds the queue empty and writes.
  for (int i = 0; i < 6; ++i) {
    written += SendTalkFrame(s, frame.data(), static_cast<uint32_t>(frame.size())) > 0;
  }
  EXPECT_EQ(written, 1);  // the sixth call checked and wrote
  // After a passing check, frames are written again.
  EXPECT_GT(SendTalkFrame(s, frame.data(), static_cast<uint32_t>(frame.size())), 0);

  EXPECT_GE(StopTalkback(s), 0);
  // Stopping resets the frame counter and the drop flag, so a later talkback starts its checks
  // afresh.
  EXPECT_EQ(s->talk_frame_count, 0);
  EXPECT_FALSE(s->talk_drop);
  ASSERT_TRUE(q.camera->WaitForCommand(CMD_STOP_TALK));
  for (const ReceivedCommand& c : q.camera->Commands()) {
    if (c.code == CMD_STOP_TALK) EXPECT_TRUE(c.body.empty());
    if (c.code == CMD_START_TALK) {
      ASSERT_EQ(c.body.size(), 8u);
      // The start body is expected to begin with the value 5, and the stop body to be empty.
      EXPECT_EQ(ReadLe32(c.body.data()), 5u);
    }
  }
}

TEST(MediaChannel, TalkbackFramesCarryTheirHeader) {
  Quiet q;
  P2pSession* s = q.session.get();
  const auto frame = Pattern(320, 2);
  // A successful send returns the payload size.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendTalkFrame(s, frame.data(), 320), 320);
  // Each frame reaches the camera with a 16-byte header: 3 × (16 + 320) = 1008 bytes.
  ASSERT_TRUE(Eventually([&] { return q.camera->TalkBytes() == 3 * (16 + 320); }));
}

}  // namespace
