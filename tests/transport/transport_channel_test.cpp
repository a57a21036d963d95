// Channels of an open session: reads and time-outs, independence under a
// reader that does not drain, bounded buffers, integrity of large transfers,
// keep-alive loss and closing from either side.
#include <future>
#include <thread>

#include "tests/transport/transport_fixture.h"
#include "transport/flow_policy.h"

namespace {

using namespace std::chrono_literals;
// Every pair in this file connects to this one device id.
constexpr const char* kId = "ZRVX-000123-ABCDE";

// The byte depends on the index, the channel and the 4 KiB block (i >> 12), so bytes from another
// channel or offset do not match. For example, channel 3 gives 21 at i = 0 and 152 at i = 1.
char PatternByte(size_t i, int channel) {
  return static_cast<char>((i * 131 + channel * 7 + (i >> 12)) & 0xFF);
}

std::vector<char> Pattern(size_t size, int channel) {
  std::vector<char> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = PatternByte(i, channel);
  return data;
}

// Before each test, a device is opened and a viewer session and a device session are connected
// with flags 0x08. Both are closed before the base teardown runs.
class ChannelTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    OpenDevice({}, &device_);
    ConnectPair(device_, kId, 0x08, &viewer_, &dev_);
  }
  void TearDown() override {
    P2pClose(viewer_);
    P2pClose(dev_);
    TransportTest::TearDown();
  }
  TestDevice device_;
  int viewer_ = -1;
  int dev_ = -1;
};

// A read that times out still reports how many bytes it filled: 10 of the 20 asked for, with the
// data in place. A zero time-out with nothing queued sets size to 0.
TEST_F(ChannelTest, ReadTimeOutReportsThePartialCount) {
  ASSERT_EQ(P2pWrite(dev_, 0, "0123456789", 10), 10);
  char buffer[20];
  int size = 20;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(P2pRead(viewer_, 0, buffer, &size, 200), P2P_ERROR_TIME_OUT);
  EXPECT_GE(MsSince(start), 190.0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  size = 4;
  EXPECT_EQ(P2pRead(viewer_, 0, buffer, &size, 0), P2P_ERROR_TIME_OUT);
  EXPECT_EQ(size, 0);
}

// kP2pChannelCount is one past the last channel. Negative sizes are refused, a zero-length write
// returns 0, and 12345 is not an open handle.
TEST_F(ChannelTest, BadArguments) {
  char buffer[4];
  int size = 4;
  EXPECT_EQ(P2pRead(viewer_, kP2pChannelCount, buffer, &size, 0), P2P_ERROR_INVALID_PARAMETER);
  size = -1;
  EXPECT_EQ(P2pRead(viewer_, 0, buffer, &size, 0), P2P_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(P2pWrite(viewer_, kP2pChannelCount, "x", 1), P2P_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(P2pWrite(viewer_, 0, "x", -1), P2P_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(P2pWrite(viewer_, 0, "x", 0), 0);
  uint32_t queued;
  EXPECT_EQ(P2pCheckBuffer(viewer_, kP2pChannelCount, &queued, nullptr),
            P2P_ERROR_INVALID_PARAMETER);
  size = 4;
  EXPECT_EQ(P2pRead(12345, 0, buffer, &size, 0), P2P_ERROR_INVALID_SESSION_HANDLE);
  EXPECT_EQ(P2pCheck(12345, nullptr), P2P_ERROR_INVALID_SESSION_HANDLE);
}

TEST_F(ChannelTest, UndrainedChannelNeitherStallsOthersNorGrows) {
  // The device pours 4 MB into channel 3, which the viewer does not read.
  const size_t kFlood = 4 * 1024 * 1024;
  std::vector<char> flood = Pattern(kFlood, 3);
  // The write runs on its own thread because P2pWrite does not return until all 4 MB are taken,
  // and that cannot happen while channel 3 is unread.
  auto flooder = std::async(std::launch::async, [&] {
    return P2pWrite(dev_, 3, flood.data(), static_cast<int>(flood.size()));
  });
  // Meanwhile commands and video keep flowing on channels 0 and 2.
  for (int i = 0; i < 50; ++i) {
    std::string frame(1000 + i, static_cast<char>('a' + i % 26));
    ASSERT_EQ(P2pWrite(dev_, 2, frame.data(), static_cast<int>(frame.size())),
              static_cast<int>(frame.size()));
    std::string got(frame.size(), '\0');
    // Each round trip on channels 2 and 0 must finish within 2 s. If the flood on channel 3 held
    // up the session, this would fail.
    ASSERT_EQ(ReadAll(viewer_, 2, got.data(), static_cast<int>(got.size()), 2000), 0) << i;
    ASSERT_EQ(got, frame);
    ASSERT_EQ(P2pWrite(viewer_, 0, "ping", 4), 4);
    char answer[4];
    ASSERT_EQ(ReadAll(dev_, 0, answer, 4, 2000), 0);
  }
  // Both ends hold bounded amounts: the viewer at most one window, the
  // device at most its send queue (plus one batch on its way).
  // (Waits until the flood has filled both, bounded: a busy machine may be slow.)
  uint32_t queued = 0, unread = 0;
  // The loop polls for up to 100 × 50 ms = 5 s until the viewer's unread bytes reach one window
  // and the device has bytes queued.
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(P2pCheckBuffer(viewer_, 3, nullptr, &unread), 0);
    ASSERT_EQ(P2pCheckBuffer(dev_, 3, &queued, nullptr), 0);
    if (unread >= p2p::kChannelWindowBytes && queued > 0) break;
  }
  EXPECT_GT(unread, 0u);
  EXPECT_LE(unread, p2p::kChannelWindowBytes);
  EXPECT_GT(queued, 0u);
  // The 256 KiB beyond the send queue allows for the batch already in flight.
  EXPECT_LE(queued, p2p::kChannelSendQueueBytes + 256 * 1024);
  // The writer still waiting shows that the sender blocks rather than buffering without bound.
  EXPECT_EQ(flooder.wait_for(0s), std::future_status::timeout);  // still waiting for room

  // Once the viewer drains channel 3, everything arrives in order.
  std::vector<char> got(kFlood);
  ASSERT_EQ(ReadAll(viewer_, 3, got.data(), static_cast<int>(got.size()), 10000), 0);
  EXPECT_TRUE(got == flood);
  EXPECT_EQ(flooder.get(), static_cast<int>(kFlood));
  // The sender's count drops once its writer thread has finished the last
  // socket write, which may be a moment after the bytes arrived.
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(P2pCheckBuffer(dev_, 3, &queued, &unread), 0);
    if (queued == 0) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(queued, 0u);
}

TEST_F(ChannelTest, BlockedWriterEndsWhenThePeerCloses) {
  // This flood goes to a channel nobody reads, so the writer stays blocked. After 200 ms it is
  // still waiting, and closing the viewer must end the write with a remote-close error.
  std::vector<char> flood(4 * 1024 * 1024, 'x');
  auto flooder = std::async(std::launch::async, [&] {
    return P2pWrite(dev_, 3, flood.data(), static_cast<int>(flood.size()));
  });
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(flooder.wait_for(0s), std::future_status::timeout);
  P2pClose(viewer_);
  EXPECT_EQ(flooder.get(), P2P_ERROR_SESSION_CLOSED_REMOTE);
}

TEST_F(ChannelTest, LargeTransfersOnSeveralChannelsAtOnceArriveIntact) {
  const size_t kSize = 3 * 1024 * 1024;
  const int kChannels[] = {1, 2, 3, 4};
  std::vector<std::future<bool>> tasks;
  for (int ch : kChannels) {
    tasks.push_back(std::async(std::launch::async, [this, ch, kSize] {
      std::vector<char> data = Pattern(kSize, ch);
      // Uneven write sizes, as frames would be.
      size_t at = 0;
      // Write sizes run 1000, 3001, 9004, 27013, 81040, 43121 and so on, each under 200001, and
      // the last piece is cut to what is left.
      for (size_t step = 1000; at < data.size(); step = step * 3 % 200000 + 1) {
        int n = static_cast<int>(std::min(step, data.size() - at));
        if (P2pWrite(dev_, static_cast<uint8_t>(ch), data.data() + at, n) != n) return false;
        at += static_cast<size_t>(n);
      }
      return true;
    }));
    // Each channel has its own reader running at the same time as its writer, so all channels
    // share the session at once.
    tasks.push_back(std::async(std::launch::async, [this, ch, kSize] {
      std::vector<char> got(kSize);
      if (ReadAll(viewer_, static_cast<uint8_t>(ch), got.data(), static_cast<int>(kSize), 20000) !=
          0)
        return false;
      return got == Pattern(kSize, ch);
    }));
  }
  // And the other way on the talkback channel at the same time.
  tasks.push_back(std::async(std::launch::async, [this, kSize] {
    std::vector<char> data = Pattern(kSize, 5);
    return P2pWrite(viewer_, 5, data.data(), static_cast<int>(data.size())) ==
           static_cast<int>(kSize);
  }));
  tasks.push_back(std::async(std::launch::async, [this, kSize] {
    std::vector<char> got(kSize);
    if (ReadAll(dev_, 5, got.data(), static_cast<int>(kSize), 20000) != 0) return false;
    return got == Pattern(kSize, 5);
  }));
  for (auto& task : tasks) EXPECT_TRUE(task.get());
}

TEST_F(ChannelTest, CloseFromTheViewerReachesTheDevice) {
  ASSERT_EQ(P2pWrite(viewer_, 0, "bye", 3), 3);
  ASSERT_EQ(P2pClose(viewer_), 0);
  char buffer[8];
  ASSERT_EQ(ReadAll(dev_, 0, buffer, 3), 0);  // what was sent before the close arrives
  int size = 8;
  EXPECT_EQ(P2pRead(dev_, 0, buffer, &size, 3000), P2P_ERROR_SESSION_CLOSED_REMOTE);
  EXPECT_EQ(P2pCheck(dev_, nullptr), P2P_ERROR_SESSION_CLOSED_REMOTE);
  EXPECT_EQ(P2pCheck(viewer_, nullptr), P2P_ERROR_INVALID_SESSION_HANDLE);
  EXPECT_EQ(P2pClose(viewer_), P2P_ERROR_INVALID_SESSION_HANDLE);  // twice is harmless
}

TEST_F(TransportTest, CloseDeliversWhatWasQueued) {
  // Either side writes and closes at once; the other reads everything, then -12.
  struct Case {
    const char* name;
    uint8_t flags;
    bool device_closes;
  };
  const Case cases[] = {{"device, direct", 0x08, true},
                        {"device, relayed", P2P_CONNECT_RELAY_ONLY, true},
                        {"viewer, direct", 0x08, false},
                        {"viewer, relayed", P2P_CONNECT_RELAY_ONLY, false}};
  TestDevice device;
  OpenDevice({}, &device);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int viewer, dev;
    ConnectPair(device, kId, c.flags, &viewer, &dev);
    int writer = c.device_closes ? dev : viewer;
    int reader = c.device_closes ? viewer : dev;
    // The closing side leaves this "ping" unread, so the close must deliver the queued tail even
    // while input is pending.
    ASSERT_EQ(P2pWrite(reader, 0, "ping", 4), 4);  // input the closing side leaves unread
    std::vector<char> tail = Pattern(300 * 1024, 2);
    ASSERT_EQ(P2pWrite(writer, 2, tail.data(), static_cast<int>(tail.size())),
              static_cast<int>(tail.size()));
    ASSERT_EQ(P2pClose(writer), 0);
    std::vector<char> got(tail.size());
    ASSERT_EQ(ReadAll(reader, 2, got.data(), static_cast<int>(got.size())), 0);
    EXPECT_TRUE(got == tail);
    char buffer[8];
    int size = 8;
    // Once the tail is drained, the next read reports the remote close instead of waiting the full
    // 3 s.
    EXPECT_EQ(P2pRead(reader, 2, buffer, &size, 3000), P2P_ERROR_SESSION_CLOSED_REMOTE);
    EXPECT_EQ(P2pCheck(reader, nullptr), P2P_ERROR_SESSION_CLOSED_REMOTE);
    P2pClose(reader);
  }
}

// A read waiting up to 10 s is woken by a local close within 2 s, and it returns closed-called
// rather than a time-out.
TEST_F(ChannelTest, CloseWakesCallsBlockedOnTheSession) {
  auto reader = std::async(std::launch::async, [this] {
    char buffer[8];
    int size = 8;
    return P2pRead(viewer_, 1, buffer, &size, 10000);
  });
  std::this_thread::sleep_for(100ms);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(P2pClose(viewer_), 0);
  EXPECT_EQ(reader.get(), P2P_ERROR_SESSION_CLOSED_CALLED);
  EXPECT_LT(MsSince(start), 2000.0);
}

// Breaking channel 2 returns its waiting read at once, as a time-out that still carries "abc". The
// read on channel 3 is unaffected and runs its own 1.5 s.
TEST_F(ChannelTest, BreakReadWakesOnlyTheWaitingReadsOfItsChannel) {
  ASSERT_EQ(P2pWrite(dev_, 2, "abc", 3), 3);
  auto on_two = std::async(std::launch::async, [this] {
    char buffer[8];
    int size = 8;
    const int r = P2pRead(viewer_, 2, buffer, &size, 10000);
    return std::make_pair(r, std::string(buffer, size));
  });
  auto on_three = std::async(std::launch::async, [this] {
    char buffer[8];
    int size = 8;
    return P2pRead(viewer_, 3, buffer, &size, 1500);
  });
  std::this_thread::sleep_for(100ms);
  ASSERT_EQ(P2pBreakRead(viewer_, 2), 0);
  ASSERT_EQ(on_two.wait_for(2s), std::future_status::ready);  // not the 10 s time-out
  EXPECT_EQ(on_two.get(), std::make_pair(int(P2P_ERROR_TIME_OUT), std::string("abc")));
  EXPECT_EQ(on_three.get(), P2P_ERROR_TIME_OUT);  // ran its own time

  // A read that starts after the break waits as usual, and gets its data.
  ASSERT_EQ(P2pWrite(dev_, 2, "defg", 4), 4);
  char buffer[4];
  int size = 4;
  EXPECT_EQ(P2pRead(viewer_, 2, buffer, &size, 2000), 0);
  EXPECT_EQ(std::string(buffer, 4), "defg");
  EXPECT_EQ(P2pBreakRead(viewer_, kP2pChannelCount), P2P_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(P2pBreakRead(12345, 2), P2P_ERROR_INVALID_SESSION_HANDLE);
}

TEST_F(ChannelTest, IdleSessionStaysAlive) {
  std::this_thread::sleep_for(2500ms);  // longer than the keep-alive (2 s) with no traffic
  EXPECT_EQ(P2pCheck(viewer_, nullptr), 0);
  EXPECT_EQ(P2pCheck(dev_, nullptr), 0);
}

struct SilenceCase {
  const char* name;
  bool device_goes_silent;
  uint8_t flags;
};

// With a 1 s keep-alive, the watcher's read ends with a time-out close within 1.8 s of the other
// side going silent, and P2pCheck then reports the same.
TEST_F(TransportTest, SilentPeerIsDetectedWithinTheKeepAlive) {
  const int kAliveSec = 1;
  const double kMarginMs = 800;
  InitViewer(kAliveSec);
  const SilenceCase cases[] = {
      {"device silent, direct", true, 0},
      {"device silent, relayed", true, P2P_CONNECT_RELAY_ONLY},
      {"viewer silent", false, 0},
  };
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    OpenDevice({}, &device);
    int viewer, dev;
    ConnectPair(device, kId, c.flags, &viewer, &dev);
    std::this_thread::sleep_for(300ms);
    int silent = c.device_goes_silent ? dev : viewer;
    int watcher = c.device_goes_silent ? viewer : dev;
    ASSERT_EQ(P2pSessionSetSilent(silent, 1), 0);
    auto start = std::chrono::steady_clock::now();
    char buffer[4];
    int size = 4;
    EXPECT_EQ(P2pRead(watcher, 0, buffer, &size, 5000), P2P_ERROR_SESSION_CLOSED_TIMEOUT);
    EXPECT_LT(MsSince(start), kAliveSec * 1000 + kMarginMs);
    EXPECT_EQ(P2pCheck(watcher, nullptr), P2P_ERROR_SESSION_CLOSED_TIMEOUT);
    P2pClose(viewer);
    P2pClose(dev);
  }
}

}  // namespace
