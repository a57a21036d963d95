// Figures of the P2P transport on loopback, with an in-process P2P server and
// simulated devices:
//   connect  - P2pConnect until the device has accepted (direct and relayed)
//   one      - bytes per second on one channel
//   four     - bytes per second on four channels of one session at once
//   video    - four sessions each carrying 4 Mbit/s (25 frames/s), delay from
//              P2pWrite of a frame to the end of its P2pRead
// Usage: transport_bench [--quick]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "transport/init_string.h"
#include "transport/p2p_api.h"
#include "transport/p2p_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional milliseconds, e.g. 1500 µs gives 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats {
  double mean, median, p99, max;
};

// Sorts its own copy, so the caller's sample order is kept. Requires a non-empty sample. Median is
// the upper middle for even sizes. p99 index is size*99/100 clamped to the last: 10 samples give 9
// (the max), 250 give 247.
Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  return {sum / v.size(), v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)],
          v.back()};
}

// Built in main from the server's loopback port before any device is opened; OpenDevice passes its
// c_str into every device config.
std::string g_init;

// Exits the process on a negative handle, so callers only ever see a usable device. `direct` goes
// into the config as 1 or 0.
int OpenDevice(const std::string& id, bool direct) {
  P2pDeviceConfig config{id.c_str(), g_init.c_str(), 8, direct ? 1 : 0, 0, 0};
  int handle = P2pDeviceOpen(&config);
  if (handle < 0) {
    fprintf(stderr, "device %s: %d\n", id.c_str(), handle);
    exit(1);
  }
  return handle;
}

// Accept is only tried after a successful connect (it waits up to 3000 ms); otherwise *dev is -1.
// True only when both sides have a handle.
bool Pair(int device, const std::string& id, uint8_t flags, int* viewer, int* dev) {
  *viewer = P2pConnect(id.c_str(), flags, 0);
  *dev = *viewer >= 0 ? P2pDeviceAccept(device, 3000, nullptr) : -1;
  return *viewer >= 0 && *dev >= 0;
}

// n is in/out: bytes wanted, then bytes received, which are counted before the result is checked.
// A timeout just loops for another read of up to 1000 ms; any other nonzero result ends with
// false.
bool ReadAll(int session, uint8_t channel, char* buffer, int size) {
  int got = 0;
  while (got < size) {
    int n = size - got;
    int rc = P2pRead(session, channel, buffer + got, &n, 1000);
    got += n;
    if (rc != 0 && rc != P2P_ERROR_TIME_OUT) return false;
  }
  return true;
}

// Times connect plus accept. Both handles are closed each round, so every round is a fresh
// session.
void BenchConnect(int device, const std::string& id, uint8_t flags, const char* label, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    int viewer, dev;
    if (!Pair(device, id, flags, &viewer, &dev)) {
      fprintf(stderr, "connect failed\n");
      exit(1);
    }
    times.push_back(Ms(Clock::now() - start));
    P2pClose(viewer);
    P2pClose(dev);
  }
  Stats s = Summarise(times);
  printf(
      "connect %-8s  median %6.2f ms   mean %6.2f ms   max %6.2f ms   (%d connects; target < 50 "
      "ms)\n",
      label, s.median, s.mean, s.max, rounds);
}

// Device -> viewer on `channels`, `bytes` each; returns MB/s in total.
double Throughput(int viewer, int dev, const std::vector<uint8_t>& channels, size_t bytes) {
  // The per-channel byte counts used by main are multiples of this, e.g. 64 MiB is 1024 chunks.
  const int kChunk = 64 * 1024;
  std::vector<std::thread> threads;
  // Shared by every writer and reader thread, hence atomic.
  std::atomic<bool> ok{true};
  // Taken before the threads exist, so thread start-up counts in the time.
  auto start = Clock::now();
  for (uint8_t ch : channels) {
    // One writer and one reader per channel. Everything except ch is captured by reference, which
    // is valid because all threads are joined before return.
    threads.emplace_back([&, ch] {
      std::vector<char> data(kChunk, static_cast<char>(ch));
      for (size_t sent = 0; sent < bytes; sent += kChunk)
        if (P2pWrite(dev, ch, data.data(), kChunk) != kChunk) ok = false;
    });
    threads.emplace_back([&, ch] {
      std::vector<char> buffer(kChunk);
      for (size_t got = 0; got < bytes; got += kChunk)
        if (!ReadAll(viewer, ch, buffer.data(), kChunk)) ok = false;
    });
  }
  for (auto& t : threads) t.join();
  double seconds = Ms(Clock::now() - start) / 1000;
  if (!ok) fprintf(stderr, "transfer failed\n");
  // Decimal MB in total: 512 MiB moved in 4 s gives 536870912 / 4 / 1e6 ≈ 134.2. It is printed
  // even after a failed transfer.
  return static_cast<double>(bytes) * channels.size() / seconds / 1e6;
}

// Four sessions, each 25 frames/s of 20000 bytes (4 Mbit/s) on channel 2.
void BenchVideo(const std::vector<std::pair<int, int>>& sessions, const char* label, int seconds) {
  // 20000 bytes × 8 bits × 25 frames = 4,000,000 bit/s.
  const int kFrameBytes = 20000;
  const int kFps = 25;
  const int kFrames = seconds * kFps;
  // One vector per session, each filled only by its own reader thread, so no lock is needed.
  std::vector<std::vector<double>> delays(sessions.size());
  std::vector<std::thread> threads;
  for (size_t s = 0; s < sessions.size(); ++s) {
    auto [viewer, dev] = sessions[s];
    threads.emplace_back([=] {
      std::vector<char> frame(kFrameBytes, 'f');
      // Sleeping to an absolute schedule that advances 40 ms a frame keeps slow writes from adding
      // up as drift; a late frame is sent at once.
      auto next = Clock::now();
      for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(next);
        // Writer and reader share this process's steady clock, so the stamp in the first 8 bytes
        // gives the one-way delay.
        int64_t stamp =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        memcpy(frame.data(), &stamp, sizeof stamp);
        P2pWrite(dev, 2, frame.data(), kFrameBytes);
        next += std::chrono::milliseconds(1000 / kFps);
      }
    });
    threads.emplace_back([=, &delays] {
      std::vector<char> frame(kFrameBytes);
      for (int i = 0; i < kFrames; ++i) {
        // A reader stops at its first failed read, which leaves fewer samples for that session.
        if (!ReadAll(viewer, 2, frame.data(), kFrameBytes)) return;
        int64_t stamp;
        memcpy(&stamp, frame.data(), sizeof stamp);
        int64_t now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        delays[s].push_back((now - stamp) / 1e6);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& d : delays) all.insert(all.end(), d.begin(), d.end());
  Stats st = Summarise(all);
  double under =
      100.0 * std::count_if(all.begin(), all.end(), [](double d) { return d < 1.0; }) / all.size();
  printf(
      "video %-8s  4 x 4 Mbit/s, %zu frames: delay per frame median %.3f ms, mean %.3f ms, p99 "
      "%.3f ms, max %.3f ms, "
      "%.1f%% under 1 ms (target < 1 ms)\n",
      label, all.size(), st.median, st.mean, st.p99, st.max, under);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
  P2pServer server;
  P2pServerOptions options;
  // Port 0 lets the server choose a port, which server.port() then reports.
  options.port = 0;
  std::string error;
  if (!server.Start(options, &error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  g_init = MakeInitString({{"127.0.0.1", server.port()}});
  std::string json = "{\"InitString\":\"" + g_init + "\", \"SessAliveSec\":8}";
  if (P2pInitialize(json.c_str()) != 0) return 1;

  std::vector<int> devices;
  std::vector<std::string> ids;
  // Four devices, because the video run needs one session per device.
  for (int i = 0; i < 4; ++i) {
    ids.push_back("ZRVX-00010" + std::to_string(i) + "-BENCH");
    devices.push_back(OpenDevice(ids.back(), true));
  }
  BenchConnect(devices[0], ids[0], 0x08, "direct", quick ? 10 : 50);
  BenchConnect(devices[0], ids[0], P2P_CONNECT_RELAY_ONLY, "relayed", quick ? 10 : 50);

  // The four-channel run sends kBytes/4 per channel, so both runs move the same total.
  const size_t kBytes = quick ? 64u << 20 : 512u << 20;
  for (uint8_t flags : {uint8_t{0x08}, uint8_t{P2P_CONNECT_RELAY_ONLY}}) {
    const char* label = flags == 0x08 ? "direct" : "relayed";
    int viewer, dev;
    // The one-channel and four-channel runs share this one session.
    if (!Pair(devices[0], ids[0], flags, &viewer, &dev)) return 1;
    printf("one channel  %-8s %8.1f MB/s (target >= 100 MB/s)\n", label,
           Throughput(viewer, dev, {2}, kBytes));
    printf("four channels %-7s %8.1f MB/s in total\n", label,
           Throughput(viewer, dev, {1, 2, 3, 4}, kBytes / 4));
    P2pClose(viewer);
    P2pClose(dev);
  }

  for (uint8_t flags : {uint8_t{0x08}, uint8_t{P2P_CONNECT_RELAY_ONLY}}) {
    std::vector<std::pair<int, int>> sessions;
    for (int i = 0; i < 4; ++i) {
      int viewer, dev;
      if (!Pair(devices[i], ids[i], flags, &viewer, &dev)) return 1;
      sessions.emplace_back(viewer, dev);
    }
    BenchVideo(sessions, flags == 0x08 ? "direct" : "relayed", quick ? 2 : 10);
    for (auto [viewer, dev] : sessions) {
      P2pClose(viewer);
      P2pClose(dev);
    }
  }
  // Teardown goes sessions first (already closed), then devices, then the library, and the server
  // last.
  for (int d : devices) P2pDeviceClose(d);
  P2pDeInitialize();
  server.Stop();
  return 0;
}
