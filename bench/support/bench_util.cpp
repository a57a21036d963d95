/*
 * Runs helper programs for the benchmarks and cuts H.264 into access units. RunChild forks, execs
 * and reaps a child with wait4, giving its exit status and CPU time; PrintFfmpegReference and
 * LoadBenchStream both go through it. LoadBenchStream reads the file and hands its bytes to
 * SplitAccessUnits.
 */
#include "bench/support/bench_util.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
}

int RunChild(const std::vector<std::string>& argv, double* cpu_seconds) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A failed redirect exits 126 and a failed exec 127, so the parent sees these as plain exit
    // codes, not -1.
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  // wait4 fills the child's own rusage, so only that child's CPU is counted, not this process's.
  if (wait4(pid, &status, 0, &ru) < 0) return -1;
  if (cpu_seconds)
    *cpu_seconds =
        ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PrintFfmpegReference(const std::string& file, double frames) {
  double cpu = 0;
  const int rc = RunChild({"ffmpeg", "-loglevel", "error", "-threads", "1", "-i", file, "-pix_fmt",
                           "bgra", "-f", "null", "-"},
                          &cpu);
  // Example: 2 s of CPU over 200 frames is 10 ms per frame and 0.25 of a core at 25 fps.
  if (rc == 0)
    printf(
        "  ffmpeg -threads 1 -pix_fmt bgra -f null: %6.2f ms CPU per frame, %.3f of a core "
        "at 25 fps\n",
        cpu / frames * 1e3, cpu / frames * 25);
  else
    printf("  ffmpeg run failed (exit %d)\n", rc);
}

std::vector<AccessUnit> SplitAccessUnits(const std::vector<uint8_t>& data) {
  std::vector<AccessUnit> units;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  const uint8_t* p = data.data();
  size_t left = data.size();
  while (true) {
    uint8_t* out = nullptr;
    int out_size = 0;
    // Once the input is spent, a null pointer and zero length make the parser flush the unit it
    // still holds; the loop breaks only after that call.
    int used = av_parser_parse2(parser, ctx, &out, &out_size, left ? p : nullptr,
                                static_cast<int>(left), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (out_size > 0) units.emplace_back(out, out + out_size);
    if (left == 0) break;
    p += used;
    left -= static_cast<size_t>(used);
  }
  av_parser_close(parser);
  avcodec_free_context(&ctx);
  return units;
}

std::vector<AccessUnit> LoadBenchStream(const char* file) {
  std::string path = file ? file : kBenchStreamPath;
  // A given file is never made; the default path is made only when it is not readable, so later
  // runs reuse it.
  if (!file && access(path.c_str(), R_OK) != 0) {
    printf("making %s with ffmpeg ...\n", path.c_str());
    // -g 50 with -bf 0 gives a keyframe every 2 s and no B-frames; 8 s at 25 fps is 200 frames.
    int rc = RunChild({"ffmpeg",   "-loglevel", "error", "-y",
                       "-f",       "lavfi",     "-i",    "testsrc2=size=1920x1080:rate=25",
                       "-t",       "8",         "-c:v",  "libx264",
                       "-preset",  "veryfast",  "-tune", "zerolatency",
                       "-g",       "50",        "-bf",   "0",
                       "-pix_fmt", "yuv420p",   path},
                      nullptr);
    if (rc != 0) {
      fprintf(stderr, "cannot make the stream (ffmpeg exit %d)\n", rc);
      return {};
    }
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<AccessUnit> units = SplitAccessUnits(data);
  if (units.empty()) fprintf(stderr, "no access units in %s\n", path.c_str());
  return units;
}
