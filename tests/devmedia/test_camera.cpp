/*
 * Runs a simulated camera on the transport's device-side calls for the media tests. Start opens
 * the device and launches two threads: ControlLoop accepts one session at a time and hands it to
 * Serve, which reads length-prefixed commands, logs each under mutex_ and lets Handle answer it or
 * start streaming; TalkLoop drains the talk channel of whichever session sid_ names. Each stream
 * runs on its own thread owned by a Stream in streams_, keyed by channel, and destroying that
 * Stream stops and joins it. Stop clears running_, calls P2pDeviceBreak, ends the streams and
 * joins both loops before closing the device, while changed_ wakes the Wait helpers when a session
 * opens or a command is handled.
 */
#include "tests/devmedia/test_camera.h"

#include <chrono>
#include <cstring>

#include "base/byte_order.h"
#include "device/command_protocol.h"
#include "device/p2p_session.h"
#include "sim/camera/camera_answers.h"
#include "transport/p2p_api.h"

namespace {

using namespace std::chrono_literals;

// Every P2pRead waits at most this long, so the read loops recheck running_ and the talk flag
// about every 50 ms.
constexpr uint32_t kPollMs = 50;
// A header declaring a larger body ends the session's serving instead of allocating it.
constexpr uint32_t kMaxBody = 64 * 1024;
constexpr uint32_t kAudioFrameBytes = 160;  // 20 ms of 8 kHz A-law
// Counted from the first key frame, every 25th video frame is a key frame.
constexpr int kKeyEvery = 25;

// Padded to at least 6 bytes so the tag, index byte and little-endian sequence fit; the rest is
// 0x5A filler, e.g. size 1000 gives 1000 bytes, size 2 gives 6.
std::vector<uint8_t> VideoPayload(int index, uint32_t seq, uint32_t size) {
  std::vector<uint8_t> p(std::max<uint32_t>(size, 6), 0x5A);
  p[0] = 'V';
  p[1] = static_cast<uint8_t>(index);
  WriteLe32(p.data() + 2, seq);
  return p;
}

}  // namespace

// The destructor sets stop and joins, so resetting the owning unique_ptr blocks until the thread
// finishes its current write and pacing sleep and sees the flag.
struct TestCamera::Stream {
  std::atomic<bool> stop{false};
  std::thread thread;
  ~Stream() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

// Starts from the option; SetReadTalk can flip it later while TalkLoop runs.
TestCamera::TestCamera(TestCameraOptions options) : options_(std::move(options)) {
  read_talk_ = options_.read_talk;
}

TestCamera::~TestCamera() { Stop(); }

// Returns false without starting any thread when the device handle is negative; running_ is set
// before the threads start so their loops do not exit at once.
bool TestCamera::Start(const std::string& init_string) {
  P2pDeviceConfig dc{};
  dc.device_id = options_.config.p2p_id.c_str();
  dc.init_string = init_string.c_str();
  dc.max_sessions = 4;
  dc.direct_reachable = 1;
  dc.keep_alive_sec = options_.config.keep_alive_sec;
  device_ = P2pDeviceOpen(&dc);
  if (device_ < 0) return false;
  running_ = true;
  control_ = std::thread(&TestCamera::ControlLoop, this);
  talk_ = std::thread(&TestCamera::TalkLoop, this);
  return true;
}

// The exchange makes a second call, such as the destructor after an explicit Stop, return
// immediately; streams end before the loops are joined and the device is closed.
void TestCamera::Stop() {
  if (!running_.exchange(false)) return;
  P2pDeviceBreak(device_);
  StopStreams();
  if (control_.joinable()) control_.join();
  if (talk_.joinable()) talk_.join();
  P2pDeviceClose(device_);
}

// Accept times out every 200 ms to recheck running_. After Serve returns, the session's streams
// are stopped before sid_ is cleared and the session closed, so no stream thread keeps writing
// into it.
void TestCamera::ControlLoop() {
  while (running_) {
    uint8_t flags = 0;
    int sid = P2pDeviceAccept(device_, 200, &flags);
    if (sid < 0) continue;
    last_flags_ = flags;
    sid_ = sid;
    changed_.notify_all();
    Serve(sid);
    StopStreams();
    sid_ = -1;
    P2pClose(sid);
  }
}

// read_full keeps reading until exactly len bytes arrive, treating timeouts as retries and giving
// up on any other error or once running_ is false; any failure ends the session.
void TestCamera::Serve(int sid) {
  auto read_full = [&](uint8_t* buffer, uint32_t len) {
    uint32_t got = 0;
    while (got < len) {
      if (!running_) return false;
      int n = static_cast<int>(len - got);
      int r = P2pRead(sid, CH_COMMAND, reinterpret_cast<char*>(buffer + got), &n, kPollMs);
      if (r < 0 && r != P2P_ERROR_TIME_OUT) return false;
      if (n > 0) got += static_cast<uint32_t>(n);
    }
    return true;
  };
  for (;;) {
    uint8_t header[kCmdHeaderSize];
    if (!read_full(header, kCmdHeaderSize)) return;
    // Both header fields are little-endian u32s: command code at offset 0, body length at offset
    // 4.
    uint32_t code = ReadLe32(header);
    uint32_t length = ReadLe32(header + 4);
    if (length > kMaxBody) return;
    std::vector<uint8_t> body(length);
    if (length > 0 && !read_full(body.data(), length)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back({code, body});
    }
    Handle(sid, code, body);
    // Waiters are woken only after Handle has sent any answer.
    changed_.notify_all();
  }
}

void TestCamera::Answer(int sid, uint32_t code, const void* body, uint32_t length) {
  _P2pSendCmd(sid, code, body, length);
}

// The body is zero-padded to 64 bytes so the fixed-offset reads below stay in bounds for short or
// empty bodies.
void TestCamera::Handle(int sid, uint32_t code, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b = body;
  if (b.size() < 64) b.resize(64, 0);
  switch (code) {
    case CMD_AUTHENTICATE: {
      // The password sits at offset 8 and is checked against the current time; the answer's first
      // u32 is 0 when accepted, 1 when not.
      bool ok =
          PasswordAccepted(options_.config, b.data() + 8, static_cast<uint64_t>(time(nullptr)));
      uint8_t answer[8] = {};
      WriteLe32(answer, ok ? 0 : 1);
      // Answers use the request code with bit 0 set.
      Answer(sid, code | 1, answer, sizeof answer);
      return;
    }
    case CMD_GET_CAPABILITIES: {
      std::string json = BuildCapabilityJson(options_.config);
      Answer(sid, code | 1, json.data(), static_cast<uint32_t>(json.size()));
      return;
    }
    case CMD_GET_MAIN_LENS:
    case CMD_SET_MAIN_LENS: {
      uint8_t answer[8] = {};
      // A set echoes the requested lens from offset 4 in the answer's second u32; a get always
      // answers lens 0.
      WriteLe32(answer + 4, code == CMD_SET_MAIN_LENS ? ReadLe32(b.data() + 4) : 0);
      Answer(sid, code | 1, answer, sizeof answer);
      return;
    }
    case CMD_SD_RECORD_LIST:
      for (const auto& packet : BuildSdListPackets(options_.sd_records, -1))
        Answer(sid, CMD_SD_RECORD_LIST, packet.data(), static_cast<uint32_t>(packet.size()));
      return;
    default:
      break;
  }
  // The remaining commands only drive streaming, and only when auto_stream is on.
  if (!options_.auto_stream) return;
  uint32_t channel = ReadLe32(b.data());
  uint32_t index = ReadLe32(b.data() + 4);
  switch (code) {
    case CMD_START_LIVE:
      // Only indexes 0 and 1 map to a video channel; larger indexes are ignored.
      if (index < 2)
        StartStream(CH_LIVE_VIDEO_0 + static_cast<int>(index), static_cast<int>(index));
      break;
    case CMD_STOP_LIVE:
      if (index < 2) StopStream(CH_LIVE_VIDEO_0 + static_cast<int>(index));
      break;
    case CMD_START_AUDIO:
      StartStream(CH_LIVE_AUDIO, 0);
      break;
    case CMD_STOP_AUDIO:
      StopStream(CH_LIVE_AUDIO);
      break;
    case CMD_SD_PLAYBACK: {
      uint32_t operation = ReadLe32(b.data() + 4);
      // Operation 16 starts playback at the device time at offset 12, 1 stops it, 4 stores the
      // rate from offset 8 that shifts the playback pacing.
      if (operation == 16) StartPlayback(SecondsFromDeviceTime(GetDeviceTime(b.data() + 12)));
      if (operation == 1) StopStream(CH_PLAYBACK_VIDEO);
      if (operation == 4) sd_rate_ = static_cast<int>(ReadLe32(b.data() + 8));
      break;
    }
    default:
      (void)channel;
      break;
  }
}

void TestCamera::StartStream(int channel, int index) {
  // Restarting a channel replaces its old stream; sid_ is captured now so the thread keeps writing
  // to this session only.
  StopStream(channel);
  auto stream = std::make_unique<Stream>();
  Stream* s = stream.get();
  const int sid = sid_;
  stream->thread = std::thread([this, s, sid, channel, index] {
    uint32_t seq = 0;
    while (!s->stop && running_) {
      FrameHeader h{};
      std::vector<uint8_t> payload;
      if (channel == CH_LIVE_AUDIO) {
        h.codec = WIRE_CODEC_G711A;
        payload.assign(kAudioFrameBytes, 0xD5);
        h.timestamp = seq * 20;
      } else {
        h.codec = WIRE_CODEC_H264;
        // n counts from the end of the leading delta frames, e.g. with 3 of them seqs 0 to 2 are
        // delta, 3 and 28 are key; key frames are three times the usual size.
        int n = static_cast<int>(seq) - options_.leading_delta_frames;
        h.flags = n >= 0 && n % kKeyEvery == 0 ? 1 : 0;
        payload = VideoPayload(index, seq, options_.video_frame_bytes * (h.flags ? 3 : 1));
        h.timestamp = seq * 40;
      }
      h.length = static_cast<uint32_t>(payload.size());
      std::vector<uint8_t> frame(kFrameHeaderSize + payload.size());
      WriteFrameHeader(h, frame.data());
      memcpy(frame.data() + kFrameHeaderSize, payload.data(), payload.size());
      // A failed write ends the thread; its Stream stays in streams_ until stopped.
      if (P2pWrite(sid, static_cast<uint8_t>(channel), reinterpret_cast<const char*>(frame.data()),
                   static_cast<int>(frame.size())) < 0)
        return;
      ++seq;
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.frame_interval_ms));
    }
  });
  std::lock_guard<std::mutex> lock(mutex_);
  streams_[channel] = std::move(stream);
}

// Writes a kind-0 marker at start seconds, then per loop one frame for each lens sharing a
// sequence and stream time, then 160 bytes of sound on the playback audio channel.
void TestCamera::StartPlayback(int64_t start) {
  StopStream(CH_PLAYBACK_VIDEO);
  auto stream = std::make_unique<Stream>();
  Stream* s = stream.get();
  const int sid = sid_;
  stream->thread = std::thread([this, s, sid, start] {
    auto write = [&](uint8_t channel, const FrameHeader& h, const std::vector<uint8_t>& payload) {
      std::vector<uint8_t> frame(kFrameHeaderSize + payload.size());
      WriteFrameHeader(h, frame.data());
      if (!payload.empty()) memcpy(frame.data() + kFrameHeaderSize, payload.data(), payload.size());
      return P2pWrite(sid, channel, reinterpret_cast<const char*>(frame.data()),
                      static_cast<int>(frame.size())) >= 0;
    };
    auto marker = [&](int64_t t) {
      FrameHeader m{};  // codec 0, kind 0
      m.timestamp = static_cast<uint32_t>(t);
      return write(CH_PLAYBACK_VIDEO, m, {});
    };
    if (!marker(start)) return;
    uint32_t seq = 0;
    uint32_t stream_ms = 0;
    while (!s->stop && running_) {
      for (uint8_t lens = 0; lens < 2; ++lens) {
        FrameHeader h{};
        h.codec = WIRE_CODEC_H264;
        h.lens = lens;
        h.flags = seq % kKeyEvery == 0 ? 1 : 0;
        h.timestamp = stream_ms;
        auto payload = VideoPayload(lens, seq, options_.video_frame_bytes);
        h.length = static_cast<uint32_t>(payload.size());
        if (!write(CH_PLAYBACK_VIDEO, h, payload)) return;
      }
      FrameHeader a{};
      a.codec = WIRE_CODEC_G711A;
      a.timestamp = stream_ms;
      a.length = kAudioFrameBytes;
      if (!write(CH_PLAYBACK_AUDIO, a, std::vector<uint8_t>(kAudioFrameBytes, 0xD5))) return;
      ++seq;
      stream_ms += options_.playback_step_ms;
      // With step 250 and marker_every 4, four loops reach stream_ms 1000 and send a marker at
      // start + 1; the division keeps whole seconds.
      if (options_.marker_every > 0 && seq % options_.marker_every == 0) {
        if (!marker(start + stream_ms / 1000)) return;
      }
      // Rate r divides the interval by 2^r, e.g. 10 ms at rate 2 pauses 2 ms, never less than 1
      // ms.
      int pause = options_.frame_interval_ms >> sd_rate_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(pause, 1)));
    }
  });
  std::lock_guard<std::mutex> lock(mutex_);
  streams_[CH_PLAYBACK_VIDEO] = std::move(stream);
}

// The stream is taken out under the lock but destroyed after it, so the join does not hold mutex_
// and stall Serve or the Wait helpers.
void TestCamera::StopStream(int channel) {
  std::unique_ptr<Stream> stream;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(channel);
    if (it == streams_.end()) return;
    stream = std::move(it->second);
    streams_.erase(it);
  }
  stream.reset();  // joins
}

// Same pattern as StopStream: swap out every stream under the lock, join them all outside it.
void TestCamera::StopStreams() {
  std::map<int, std::unique_ptr<Stream>> streams;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    streams.swap(streams_);
  }
  streams.clear();
}

// Idles in 10 ms steps when there is no session or reading is off, leaving the talk channel
// unread; counted bytes include frame headers.
void TestCamera::TalkLoop() {
  std::vector<char> buffer(4096);
  while (running_) {
    int sid = sid_;
    if (sid < 0 || !read_talk_) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    int n = static_cast<int>(buffer.size());
    int r = P2pRead(sid, CH_TALK, buffer.data(), &n, kPollMs);
    if (n > 0) talk_bytes_ += static_cast<size_t>(n);
    // A non-timeout error backs off 10 ms rather than retrying in a tight loop.
    if (r < 0 && r != P2P_ERROR_TIME_OUT) std::this_thread::sleep_for(10ms);
  }
}

int TestCamera::WaitForSession(int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns -1 if no session opened within ms.
  changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return sid_ >= 0; });
  return sid_;
}

// Recounts the whole command log on each wake, so commands received before the call also count
// toward count.
bool TestCamera::WaitForCommand(uint32_t code, int count, int ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    int n = 0;
    for (const auto& c : commands_) n += c.code == code;
    return n >= count;
  });
}

int TestCamera::CountCommands(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& c : commands_) n += c.code == code;
  return n;
}

std::vector<ReceivedCommand> TestCamera::Commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy so callers can inspect it without the lock.
  return commands_;
}

int TestCamera::WriteFrame(uint8_t channel, FrameHeader header,
                           const std::vector<uint8_t>& payload) {
  // Any length the caller put in the header is replaced by the payload size.
  header.length = static_cast<uint32_t>(payload.size());
  std::vector<uint8_t> frame(kFrameHeaderSize + payload.size());
  WriteFrameHeader(header, frame.data());
  if (!payload.empty()) memcpy(frame.data() + kFrameHeaderSize, payload.data(), payload.size());
  return WriteRaw(channel, frame.data(), static_cast<int>(frame.size()));
}

int TestCamera::WriteRaw(uint8_t channel, const void* data, int size) {
  return P2pWrite(sid_, channel, static_cast<const char*>(data), size);
}

void TestCamera::DropSession() {
  int sid = sid_;
  if (sid >= 0) P2pClose(sid);  // the serving loop then ends and accepts the next
}

void TestCamera::SetSilent(bool silent) {
  int sid = sid_;
  if (sid >= 0) P2pSessionSetSilent(sid, silent ? 1 : 0);
}

size_t TestCamera::TalkBytes() { return talk_bytes_; }

void TestCamera::SetReadTalk(bool read) { read_talk_ = read; }
