/*
 * Runs the shared fixture for the transport tests: each test gets a server on a fresh loopback
 * port and a viewer initialised with that server's init string. Helpers open devices and pair
 * sessions against the server. RestartServer has to be followed by InitViewer, because the init
 * string carries the port and the port changes on every start. ReadAll handles reads of a known
 * length, and MsSince supports timing checks.
 */
#include "tests/transport/transport_fixture.h"

void TransportTest::SetUp() {
  options_.host = "127.0.0.1";
  options_.port = 0;
  RestartServer(options_);
  InitViewer(2);
}

void TransportTest::TearDown() {
  P2pDeInitialize();
  server_.Stop();
}

void TransportTest::RestartServer(const P2pServerOptions& options) {
  server_.Stop();
  options_ = options;
  // Port 0 lets the system pick a free port, so any port a caller passes in is ignored.
  options_.port = 0;
  std::string error;
  ASSERT_TRUE(server_.Start(options_, &error)) << error;
}

std::string TransportTest::InitString() const {
  return MakeInitString({{"127.0.0.1", server_.port()}});
}

void TransportTest::InitViewer(int alive_sec) {
  P2pDeInitialize();
  std::string json = "{\"InitString\":\"" + InitString() +
                     "\", \"SessAliveSec\":" + std::to_string(alive_sec) + "}";
  ASSERT_EQ(P2pInitialize(json.c_str()), 0);
}

void TransportTest::OpenDevice(const DeviceSetup& setup, TestDevice* device) const {
  std::string init = InitString();
  P2pDeviceConfig config{setup.id.c_str(),     init.c_str(),         setup.max_sessions,
                         setup.direct ? 1 : 0, setup.keep_alive_sec, setup.asleep ? 1 : 0};
  device->handle = P2pDeviceOpen(&config);
  ASSERT_GE(device->handle, 0);
}

void TransportTest::ConnectPair(const TestDevice& device, const std::string& id, uint8_t flags,
                                int* viewer, int* dev) const {
  *viewer = P2pConnect(id.c_str(), flags, 0);
  ASSERT_GE(*viewer, 0);
  *dev = device.Accept();
  ASSERT_GE(*dev, 0);
}

int ReadAll(int session, uint8_t channel, char* buffer, int size, uint32_t timeout_ms) {
  int got = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // P2pRead takes the space left in n and returns the bytes it read in n, waiting at most 200 ms
  // per call. For 10 bytes arriving as 4 and then 6, the first time-out still adds 4, and the next
  // call asks for 6. Time-outs are retried until the deadline passes; any other error ends the
  // loop at once with that code.
  while (got < size) {
    int n = size - got;
    int rc = P2pRead(session, channel, buffer + got, &n, 200);
    got += n;
    if (rc != 0 && rc != P2P_ERROR_TIME_OUT) return rc;
    if (rc == P2P_ERROR_TIME_OUT && std::chrono::steady_clock::now() > deadline) return rc;
  }
  return 0;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}
