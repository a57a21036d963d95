// What several benchmarks share: running a child program and measuring its
// CPU time, and cutting an H.264 file into access units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using AccessUnit = std::vector<uint8_t>;

// Runs `argv` (its standard error discarded), waits for it and puts its user +
// system CPU seconds in `cpu_seconds`. The exit status, or -1.
int RunChild(const std::vector<std::string>& argv, double* cpu_seconds);

// Decodes `file` with ffmpeg on one thread into BGRA pictures (what a
// media player would do) and prints its CPU per frame and its share of a
// core at 25 fps: the reference the viewer's own figures stand beside.
void PrintFfmpegReference(const std::string& file, double frames);

// The access units of an Annex B H.264 stream, in order (libavcodec's parser).
std::vector<AccessUnit> SplitAccessUnits(const std::vector<uint8_t>& data);

// Where LoadBenchStream makes its stream.
inline constexpr const char* kBenchStreamPath = "/tmp/zorvix_bench_1080p25.264";

// The access units of the benchmark stream: `file` when given, else an 8 s
// 1080p25 H.264 test stream made once with ffmpeg in /tmp. Empty (after a
// message) when it cannot be made or read.
std::vector<AccessUnit> LoadBenchStream(const char* file);
