// Opening sessions: direct and relayed, and every refusal produced by its
// real situation.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

#include "tests/transport/transport_fixture.h"

namespace {

using namespace std::chrono_literals;
constexpr const char* kId = "ZRVX-000123-ABCDE";

// Writes text on one session's channel, then reads exactly that many bytes on the other session.
// P2pWrite must report the whole length accepted and ReadAll must return 0, so a short write or a
// read that ends early fails the calling test at once.
void ExpectEcho(int from, int to, uint8_t channel, const std::string& text) {
  ASSERT_EQ(P2pWrite(from, channel, text.data(), static_cast<int>(text.size())),
            static_cast<int>(text.size()));
  std::string got(text.size(), '\0');
  ASSERT_EQ(ReadAll(to, channel, got.data(), static_cast<int>(got.size())), 0);
  EXPECT_EQ(got, text);
}

// The default device setup allows direct sessions, so the viewer reaches the device without the
// relay. The flags given to P2pConnect arrive unchanged at the device's accept.
TEST_F(TransportTest, DirectSessionReachesTheDeviceItself) {
  TestDevice device;
  OpenDevice({}, &device);
  int viewer = P2pConnect(kId, 0x08, 0);
  ASSERT_GE(viewer, 0);
  uint8_t flags = 0;
  int dev = device.Accept(3000, &flags);
  ASSERT_GE(dev, 0);
  EXPECT_EQ(flags, 0x08);

  P2pSessionInfo info;
  ASSERT_EQ(P2pCheck(viewer, &info), 0);
  EXPECT_EQ(info.mode, 0);
  EXPECT_EQ(info.is_device, 0);
  EXPECT_EQ(ntohl(info.remote.sin_addr.s_addr), INADDR_LOOPBACK);
  // The remote port differs from the server's port, which shows the session did not pass through
  // the relay.
  EXPECT_NE(ntohs(info.remote.sin_port), server_.port());
  EXPECT_STREQ(info.device_id, kId);
  // The fixed offsets the session layer reads.
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&info);
  EXPECT_EQ(raw[81], 0);
  EXPECT_EQ(memcmp(raw + 8, &info.remote.sin_addr, 4), 0);
  ASSERT_EQ(P2pCheck(dev, &info), 0);
  EXPECT_EQ(info.is_device, 1);
  EXPECT_EQ(info.mode, 0);

  // Data must flow both ways on channel 0 before the handles are closed, and each close returns 0.
  ExpectEcho(viewer, dev, 0, "command");
  ExpectEcho(dev, viewer, 0, "answer");
  EXPECT_EQ(P2pClose(viewer), 0);
  EXPECT_EQ(P2pClose(dev), 0);
}

// Describes one way a session can end up relayed: whether the device accepts direct sessions,
// whether direct attempts to it are blocked, and which connect flags are used.
struct RelayCase {
  const char* name;
  bool device_direct;
  bool block_direct;
  uint8_t flags;
};

TEST_F(TransportTest, RelayedSessionGoesThroughTheServer) {
  // The three cases cover a device that refuses direct sessions, a direct attempt that fails
  // because the device blocks it, and a viewer that asks for the relay outright. Each case must
  // end with mode 1 on both sides.
  const RelayCase cases[] = {
      {"device not reachable", false, false, 0x08},
      {"direct attempt fails", true, true, 0x1E},
      {"relay-only flag", true, false, P2P_CONNECT_RELAY_ONLY},
  };
  for (const RelayCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevice device;
    DeviceSetup setup;
    setup.direct = c.device_direct;
    OpenDevice(setup, &device);
    if (c.block_direct) P2pDeviceBlockDirect(device.handle, 1);
    int viewer, dev;
    ConnectPair(device, kId, c.flags, &viewer, &dev);
    P2pSessionInfo info;
    ASSERT_EQ(P2pCheck(viewer, &info), 0);
    EXPECT_EQ(info.mode, 1);
    // A relayed session's remote address is the server itself, so its port equals the server's
    // port.
    EXPECT_EQ(ntohs(info.remote.sin_port), server_.port());
    ASSERT_EQ(P2pCheck(dev, &info), 0);
    EXPECT_EQ(info.mode, 1);
    ExpectEcho(viewer, dev, 0, "over the relay");
    // 200000 bytes are far more than one read returns, so this exercises ReadAll's retry loop and
    // the relay's forwarding of a large write on a second channel.
    ExpectEcho(dev, viewer, 2, std::string(200000, 'v'));
    P2pClose(viewer);
    P2pClose(dev);
  }
}

// The device accepts no direct sessions, so the direct-only flag must make the connect time out
// instead of falling back to the relay. The extra flag bits do not change this.
TEST_F(TransportTest, DirectOnlyFlagNeverRelays) {
  TestDevice device;
  DeviceSetup setup;
  setup.direct = false;
  OpenDevice(setup, &device);
  EXPECT_EQ(P2pConnect(kId, P2P_CONNECT_DIRECT_ONLY | 0x7C, 0), P2P_ERROR_TIME_OUT);
}

// Every id that breaks the syntax rule is refused on the viewer side, and so is a null pointer.
// The device side refuses "bad id" the same way, before its server address is used.
TEST_F(TransportTest, MalformedIdIsInvalid) {
  for (const char* id :
       {"", "ZRVX-000123-ABCDE,extra", "zrvx-000123-abcde", "ZRVX_000123_ABCDE", "ZRVX-12-A"})
    EXPECT_EQ(P2pConnect(id, 0, 0), P2P_ERROR_INVALID_ID) << id;
  EXPECT_EQ(P2pConnect(nullptr, 0, 0), P2P_ERROR_INVALID_ID);
  P2pDeviceConfig config{"bad id", "127.0.0.1:1", 1, 1, 0, 0};
  EXPECT_EQ(P2pDeviceOpen(&config), P2P_ERROR_INVALID_ID);
}

// After the restart the server accepts only the ZRVX prefix, so the viewer is initialised again
// for the new port. A device with another prefix cannot log in and a viewer cannot ask for one,
// while the default ZRVX device still connects.
TEST_F(TransportTest, PrefixNotAcceptedByTheServer) {
  P2pServerOptions options = options_;
  options.accepted_prefixes = {"ZRVX"};
  RestartServer(options);
  InitViewer(2);
  std::string init = InitString();
  P2pDeviceConfig refused{"ABCD-123456-XYZ", init.c_str(), 1, 1, 0, 0};
  EXPECT_EQ(P2pDeviceOpen(&refused), P2P_ERROR_INVALID_PREFIX);
  EXPECT_EQ(P2pConnect("ABCD-123456-XYZ", 0, 0), P2P_ERROR_INVALID_PREFIX);
  TestDevice device;
  OpenDevice({}, &device);
  int viewer = P2pConnect(kId, 0, 0);
  EXPECT_GE(viewer, 0);
  P2pClose(viewer);
}

TEST_F(TransportTest, DeviceNeverLoggedInIsNotOnline) {
  // An id that has never logged in is reported as not online rather than timing out.
  EXPECT_EQ(P2pConnect("ZRVX-999999-NOONE", 0, 0), P2P_ERROR_DEVICE_NOT_ONLINE);
}

// With offline_after_sec at 1, a device that logged out 100 ms earlier still counts as recently
// seen, so the connect is attempted and times out. About 1.3 s after logout the device is past the
// limit and is reported as not online.
TEST_F(TransportTest, DeviceGoneLongerThanTheLimitIsNotOnline) {
  P2pServerOptions options = options_;
  options.offline_after_sec = 1;
  RestartServer(options);
  InitViewer(2);
  {
    TestDevice device;
    OpenDevice({}, &device);
  }  // logged out
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_TIME_OUT);  // seen a moment ago
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_DEVICE_NOT_ONLINE);
}

// With relay capacity 0, a device that accepts no direct sessions cannot be reached at all. With
// capacity 1, the first relayed session takes the only slot, so a second device that needs the
// relay is refused while the first session stays open.
TEST_F(TransportTest, NoRelayAvailable) {
  P2pServerOptions options = options_;
  options.relay_capacity = 0;
  RestartServer(options);
  InitViewer(2);
  TestDevice device;
  DeviceSetup setup;
  setup.direct = false;
  OpenDevice(setup, &device);
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_NO_RELAY_SERVER_AVAILABLE);

  options.relay_capacity = 1;
  RestartServer(options);
  InitViewer(2);
  TestDevice a, b;
  OpenDevice(setup, &a);
  setup.id = "ZRVX-000124-ABCDE";
  OpenDevice(setup, &b);
  int first = P2pConnect(kId, 0, 0);
  ASSERT_GE(first, 0);
  EXPECT_EQ(P2pConnect("ZRVX-000124-ABCDE", 0, 0), P2P_ERROR_NO_RELAY_SERVER_AVAILABLE);
  P2pClose(first);
}

// With max_sessions at 1, once the single session is accepted, further connects are refused with
// MAX_SESSION whether or not they ask for the relay. Closing both ends frees the slot again.
TEST_F(TransportTest, DeviceRefusesSessionsBeyondItsMaximum) {
  TestDevice device;
  DeviceSetup setup;
  setup.max_sessions = 1;
  OpenDevice(setup, &device);
  int viewer, dev;
  ConnectPair(device, kId, 0, &viewer, &dev);
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_MAX_SESSION);
  EXPECT_EQ(P2pConnect(kId, P2P_CONNECT_RELAY_ONLY, 0), P2P_ERROR_MAX_SESSION);
  P2pClose(viewer);
  P2pClose(dev);
  int again = P2pConnect(kId, 0, 0);
  EXPECT_GE(again, 0);
  P2pClose(again);
}

// After P2pDeInitialize, calls report NOT_INITIALIZED. Malformed JSON, a missing InitString and an
// init string that does not parse are each an invalid parameter. A valid string given to an
// already initialised viewer reports ALREADY_INITIALIZED, and the top byte of the API version must
// be 1.
TEST_F(TransportTest, InitialisationResults) {
  P2pDeInitialize();
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_NOT_INITIALIZED);
  P2pNetworkInfo net;
  EXPECT_EQ(P2pNetworkDetect(&net, 0), P2P_ERROR_NOT_INITIALIZED);
  for (const char* bad :
       {"", "{", "[]", "{\"SessAliveSec\":8}", "{\"InitString\":\"ABC\", \"SessAliveSec\":8}"})
    EXPECT_EQ(P2pInitialize(bad), P2P_ERROR_INVALID_PARAMETER) << bad;
  InitViewer(2);
  std::string json = "{\"InitString\":\"" + InitString() + "\", \"SessAliveSec\":8}";
  EXPECT_EQ(P2pInitialize(json.c_str()), P2P_ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(P2pGetApiVersion() >> 24, 1u);
}

TEST_F(TransportTest, NetworkDetectAsksTheServer) {
  P2pNetworkInfo net;
  ASSERT_EQ(P2pNetworkDetect(&net, 0), 0);
  EXPECT_EQ(net.server_reachable, 1);
  EXPECT_STREQ(net.wan_ip, "127.0.0.1");
  EXPECT_NE(net.wan_port, 0);
}

// A listening TCP socket holds an ephemeral loopback port. Asking P2pConnect to use that local
// port must fail with the bind error instead of connecting.
TEST_F(TransportTest, LocalPortThatCannotBeBound) {
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof at;
  getsockname(holder, reinterpret_cast<sockaddr*>(&at), &len);
  EXPECT_EQ(P2pConnect(kId, 0, ntohs(at.sin_port)), P2P_ERROR_UDP_PORT_BIND_FAILED);
  close(holder);
}

TEST_F(TransportTest, ConnectByServerUsesTheGivenServer) {
  TestDevice device;
  OpenDevice({}, &device);
  std::string real = InitString();
  // Point the viewer's own configuration at a port nobody listens on.
  P2pServer other;
  P2pServerOptions options = options_;
  // The second server runs only long enough to hand out a free port, so the init string built from
  // that port reaches no listener and a plain connect times out.
  ASSERT_TRUE(other.Start(options));
  std::string dead = MakeInitString({{"127.0.0.1", other.port()}});
  other.Stop();
  P2pDeInitialize();
  ASSERT_EQ(P2pInitialize(("{\"InitString\":\"" + dead + "\", \"SessAliveSec\":2}").c_str()), 0);
  EXPECT_EQ(P2pConnect(kId, 0, 0), P2P_ERROR_TIME_OUT);
  // P2pConnectByServer accepts either an init string or a host:port list and ignores the viewer's
  // own configuration. Text that is neither is refused.
  EXPECT_EQ(P2pConnectByServer(kId, 0, 0, "nonsense"), P2P_ERROR_INVALID_PARAMETER);
  int viewer = P2pConnectByServer(kId, 0, 0, real.c_str());
  ASSERT_GE(viewer, 0);
  P2pClose(viewer);
  viewer = P2pConnectByServer(kId, 0, 0, ("127.0.0.1:" + std::to_string(server_.port())).c_str());
  ASSERT_GE(viewer, 0);
  P2pClose(viewer);
}

TEST_F(TransportTest, SleepingDeviceIsWokenOnlyWhenAsked) {
  TestDevice device;
  DeviceSetup setup;
  setup.asleep = true;
  OpenDevice(setup, &device);
  // Without a wake-up request the sleeping device counts as not online, and the zero-timeout wait
  // shows that no wake request was queued.
  EXPECT_EQ(P2pConnect(kId, 0x08, 0), P2P_ERROR_DEVICE_NOT_ONLINE);
  EXPECT_EQ(P2pDeviceWaitWakeup(device.handle, 0), P2P_ERROR_TIME_OUT);

  // The simulated camera reacts to the wake-up request.
  std::thread camera([&] {
    if (P2pDeviceWaitWakeup(device.handle, 5000) == 0) P2pDeviceSetAwake(device.handle, 1);
  });
  // This connect succeeds only if the camera thread receives the wake request and marks the device
  // awake while the connect is still waiting. The flags again reach the accept unchanged.
  int viewer = P2pConnect(kId, 0x7E, 0);
  camera.join();
  ASSERT_GE(viewer, 0);
  uint8_t flags = 0;
  EXPECT_GE(device.Accept(3000, &flags), 0);
  EXPECT_EQ(flags, 0x7E);
  P2pClose(viewer);
}

// With wake_timeout_ms at 300 and nobody marking the device awake, the connect gives up with
// TIME_OUT. The wake request is still queued for the device afterwards.
TEST_F(TransportTest, DeviceThatDoesNotWakeTimesOut) {
  P2pServerOptions options = options_;
  options.wake_timeout_ms = 300;
  RestartServer(options);
  InitViewer(2);
  TestDevice device;
  DeviceSetup setup;
  setup.asleep = true;
  OpenDevice(setup, &device);
  EXPECT_EQ(P2pConnect(kId, P2P_CONNECT_WAKE_UP, 0), P2P_ERROR_TIME_OUT);
  EXPECT_EQ(P2pDeviceWaitWakeup(device.handle, 1000), 0);  // the request did arrive
}

// Both connects wait at the server for a device that is never woken, for up to 15 s each.
// P2pConnectBreak must end both within 1 s of the call, well before the wake time-out.
TEST_F(TransportTest, ConnectBreakEndsEveryConnectInProgress) {
  P2pServerOptions options = options_;
  options.wake_timeout_ms = 15000;
  RestartServer(options);
  InitViewer(2);
  TestDevice device;
  DeviceSetup setup;
  setup.asleep = true;
  OpenDevice(setup, &device);
  auto start = std::chrono::steady_clock::now();
  auto first =
      std::async(std::launch::async, [] { return P2pConnect(kId, P2P_CONNECT_WAKE_UP, 0); });
  auto second =
      std::async(std::launch::async, [] { return P2pConnect(kId, P2P_CONNECT_WAKE_UP, 0); });
  // Returning here shows a wake request reached the device, and the short sleep gives the second
  // connect time to be waiting too.
  ASSERT_EQ(P2pDeviceWaitWakeup(device.handle, 5000), 0);  // both are waiting at the server now
  std::this_thread::sleep_for(100ms);
  auto broken_at = std::chrono::steady_clock::now();
  EXPECT_EQ(P2pConnectBreak(), 0);
  EXPECT_EQ(first.get(), P2P_ERROR_CONNECT_BREAK);
  EXPECT_EQ(second.get(), P2P_ERROR_CONNECT_BREAK);
  EXPECT_LT(MsSince(broken_at), 1000.0);
  EXPECT_LT(MsSince(start), 10000.0);
  // A later connect is not affected.
  P2pDeviceSetAwake(device.handle, 1);
  std::this_thread::sleep_for(200ms);
  int viewer = P2pConnect(kId, 0, 0);
  EXPECT_GE(viewer, 0);
  P2pClose(viewer);
}

TEST_F(TransportTest, DeviceAcceptBreakAndTimeOut) {
  TestDevice device;
  OpenDevice({}, &device);
  // Accept with 50 ms times out when no viewer connects, while a break from another thread ends a
  // pending accept with LISTEN_BREAK.
  EXPECT_EQ(device.Accept(50), P2P_ERROR_TIME_OUT);
  std::thread breaker([&] {
    std::this_thread::sleep_for(100ms);
    P2pDeviceBreak(device.handle);
  });
  EXPECT_EQ(device.Accept(5000), P2P_ERROR_LISTEN_BREAK);
  breaker.join();
  EXPECT_EQ(device.Accept(50), P2P_ERROR_TIME_OUT);  // one break ends one accept
  EXPECT_EQ(P2pDeviceClose(device.handle), 0);
  // A second close of the same handle is an invalid parameter. The handle is then set to -1 so the
  // TestDevice destructor does not close it a third time.
  EXPECT_EQ(P2pDeviceClose(device.handle), P2P_ERROR_INVALID_PARAMETER);
  device.handle = -1;
}

// The server is restarted on its old port by calling Start directly, because RestartServer would
// pick a new port. The device must log in again by itself, which is polled every 50 ms for up to 5
// s.
TEST_F(TransportTest, DeviceLogsInAgainAfterTheServerRestarts) {
  TestDevice device;
  OpenDevice({}, &device);
  int port = server_.port();
  server_.Stop();
  P2pServerOptions options = options_;
  options.port = port;
  ASSERT_TRUE(server_.Start(options));
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (server_.OnlineDeviceCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server_.OnlineDeviceCount(), 1);
  int viewer = P2pConnect(kId, 0, 0);
  EXPECT_GE(viewer, 0);
  P2pClose(viewer);
}

}  // namespace

namespace {

// A raw TCP connection to 127.0.0.1:port.
int RawConnect(int port) {
  // Returns -1 when nothing listens on the port. The 3 s receive timeout keeps the caller's read
  // loop from blocking forever on a peer that neither answers nor hangs up; recv then fails with a
  // timeout, which the check counts as a failure.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    close(fd);
    return -1;
  }
  timeval limit{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

TEST_F(TransportTest, GarbageIsDroppedAndServiceGoesOn) {
  TestDevice device;
  OpenDevice({}, &device);
  // The first session serves only to learn the device's own listening port from the session info.
  // Each malformed input is then sent raw to both the server and the device.
  int viewer = P2pConnect(kId, 0, 0);
  ASSERT_GE(viewer, 0);
  P2pSessionInfo info;
  ASSERT_EQ(P2pCheck(viewer, &info), 0);
  const int device_port = ntohs(info.remote.sin_port);
  P2pClose(viewer);
  ASSERT_GE(device.Accept(), 0);

  const std::string inputs[] = {
      std::string("\x30\x00\x00\x00\xff\xff\xff\xff", 8),     // a lookup claiming 4 GB
      std::string("\x10\x00\x00\x01\x00\x00\x00\x00", 8),     // reserved bytes set
      std::string("\x11\x00\x00\x00\x00\x00\x00\x02zz", 10),  // a frame nobody expects
      std::string("\x30\x00\x00\x00\x00\x00\x00\x03\x09"
                  "AB",
                  11),  // string longer than its frame
      "GET / HTTP/1.0\r\n\r\n",
  };
  for (int port : {server_.port(), device_port}) {
    for (const std::string& input : inputs) {
      int fd = RawConnect(port);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(send(fd, input.data(), input.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(input.size()));
      char answer[64];
      ssize_t n;
      // Drains whatever the peer sends until recv returns 0 on a clean close or a negative value
      // on reset or timeout.
      do {
        n = recv(fd, answer, sizeof answer,
                 0);  // the peer hangs up (answers at most with a refusal)
      } while (n > 0);
      // Closed (a reset when our bytes were left unread), not left hanging.
      EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "port " << port << " input " << input.size();
      close(fd);
    }
  }
  // After all the inputs, the server and the device must still set up a normal session.
  viewer = P2pConnect(kId, 0, 0);
  EXPECT_GE(viewer, 0);
  P2pClose(viewer);
}

// A relay-only session exists only through the server, so stopping the server must end both sides.
// Each pending read reports the remote side closed within its 3 s limit.
TEST_F(TransportTest, ServerStopEndsRelayedSessions) {
  TestDevice device;
  OpenDevice({}, &device);
  int viewer, dev;
  ConnectPair(device, kId, P2P_CONNECT_RELAY_ONLY, &viewer, &dev);
  server_.Stop();
  char buffer[4];
  int size = 4;
  EXPECT_EQ(P2pRead(viewer, 0, buffer, &size, 3000), P2P_ERROR_SESSION_CLOSED_REMOTE);
  size = 4;
  EXPECT_EQ(P2pRead(dev, 0, buffer, &size, 3000), P2P_ERROR_SESSION_CLOSED_REMOTE);
  P2pClose(viewer);
  P2pClose(dev);
}

// Deinitialising invalidates the viewer's session handle, while the device's session only sees the
// remote close. A second deinit reports NOT_INITIALIZED, as the one in TearDown will.
TEST_F(TransportTest, DeInitializeClosesViewerSessionsOnly) {
  TestDevice device;
  OpenDevice({}, &device);
  int viewer, dev;
  ConnectPair(device, kId, 0, &viewer, &dev);
  EXPECT_EQ(P2pDeInitialize(), 0);
  EXPECT_EQ(P2pCheck(viewer, nullptr), P2P_ERROR_INVALID_SESSION_HANDLE);
  char buffer[4];
  int size = 4;
  EXPECT_EQ(P2pRead(dev, 0, buffer, &size, 3000), P2P_ERROR_SESSION_CLOSED_REMOTE);
  EXPECT_EQ(P2pDeInitialize(), P2P_ERROR_NOT_INITIALIZED);
  P2pClose(dev);
}

}  // namespace
