// Reading 100 000 devices and 100 000 cloud records from answers as the
// service writes them: the time and the memory it takes (peak resident set
// growth), against the answer's size. Prints one line per list.
//
//   bench_json_lists [count]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "account/device_record.h"
#include "account/json_ref.h"

namespace {

long PeakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::string Devices(int n) {
  std::string t = "[";
  for (int i = 0; i < n; ++i) {
    if (i) t += ",";
    t += "{\"id\":" + std::to_string(100000 + i) + ",\"name\":\"Camera " + std::to_string(i) +
         "\",\"uuid\":\"ZVX" + std::to_string(1000000000000 + i) + "\",\"p2p_id\":\"ZVXA-" +
         std::to_string(i) +
         "-SIMCA\",\"password\":\"pw\",\"image_path\":"
         "\"http://127.0.0.1/"
         "thumb.jpg\",\"device_type\":\"wifi\",\"is_online\":1,\"current_version\":\"3.2.1\"}";
  }
  return t + "]";
}

std::string Records(int n) {
  std::string t = "[";
  for (int i = 0; i < n; ++i) {
    if (i) t += ",";
    const long long start = 1700000000LL + 100LL * i;
    t += "{\"start_time\":" + std::to_string(start) +
         ",\"end_time\":" + std::to_string(start + 60) +
         ",\"tag\":\"motion\",\"ossid\":\"1\",\"image_path\":\"http://127.0.0.1/"
         "r.jpg\",\"is_body\":0}";
  }
  return t + "]";
}

// Starts a new peak at the current resident set (Linux's clear_refs "5").
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

template <typename Read>
void Measure(const char* what, const std::string& text, Read read) {
  ResetPeak();
  const long before = PeakKb();
  const auto t0 = std::chrono::steady_clock::now();
  JsonRef list = JsonRef::Parse(text);
  const size_t count = read(list);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const long grown = PeakKb() - before;
  printf("%-8s %7zu read from %5.1f MB in %7.1f ms, peak memory +%6.1f MB (%.1f x the answer)\n",
         what, count, text.size() / 1e6, ms, grown / 1024.0, grown * 1024.0 / text.size());
}

}  // namespace

// Each list is read in a process of its own, so neither inherits the other's
// freed memory.
template <typename Body>
void InChild(Body body) {
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  InChild([n] {
    const std::string text = Devices(n);
    Measure("devices", text, [](const JsonRef& list) {
      std::vector<DeviceRecord> out;
      list.ForEach([&](const JsonRef& item) {
        DeviceRecord r;
        ReadDeviceRecord(item, &r);
        out.push_back(std::move(r));
      });
      return out.size();
    });
  });
  InChild([n] {
    const std::string text = Records(n);
    Measure("records", text, [](const JsonRef& list) { return ReadCloudRecords(list).size(); });
  });
  return 0;
}
