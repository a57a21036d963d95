// What recording costs: the MP4 writer's CPU time next to the CPU time of
// decoding the same stream, and how the writer's memory grows.
//
//   bench_mp4_writer [seconds of 720p video, default 20]
//
// Prints figures; the goal is a writer cost under 2 % of decoding, and memory
// that grows only by the sample tables (about 16 bytes per sample).
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include "media/av_types.h"
#include "media/mp4/mp4_track.h"
#include "media/mp4/mp4_writer.h"

namespace {

// One encoded packet, with its key flag taken from the encoder's packet flags.
struct Frame {
  std::vector<uint8_t> data;
  bool key;
};

// Thread CPU time, so sleeps and time spent by other threads are not counted.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Returns no frames when the encoder cannot be opened, which main reports as "no encoder".
std::vector<Frame> EncodeStream(int w, int h, int frames) {
  std::vector<Frame> out;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = w;
  ctx->height = h;
  ctx->time_base = {1, 25};
  // A key frame every 50 frames is one every 2 s at 25 fps. Without B-frames, packets leave in
  // input order, matching the 40 ms steps WriteCpu gives them.
  ctx->gop_size = 50;
  ctx->max_b_frames = 0;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->bit_rate = 2000000;
  av_opt_set(ctx->priv_data, "preset", "veryfast", 0);
  av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  if (avcodec_open2(ctx, codec, nullptr) < 0) return out;
  AVFrame* f = av_frame_alloc();
  f->format = ctx->pix_fmt;
  f->width = w;
  f->height = h;
  av_frame_get_buffer(f, 0);
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, pkt) == 0) {
      out.push_back({std::vector<uint8_t>(pkt->data, pkt->data + pkt->size),
                     (pkt->flags & AV_PKT_FLAG_KEY) != 0});
      av_packet_unref(pkt);
    }
  };
  for (int i = 0; i < frames; i++) {
    av_frame_make_writable(f);
    // A moving pattern plus rand() & 15 noise makes every frame differ. 128 ± 100 plus 0 to 15
    // stays within 28 to 243, which fits a byte.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        f->data[0][y * f->linesize[0] + x] =
            uint8_t(128 + 100 * std::sin((x + 3 * i) / 40.0) * std::cos((y - 2 * i) / 30.0) +
                    (rand() & 15));
    // Chroma planes are half size in both directions for 4:2:0; their values stay within 128 to
    // 159.
    for (int y = 0; y < h / 2; y++)
      for (int x = 0; x < w / 2; x++) {
        f->data[1][y * f->linesize[1] + x] = uint8_t(128 + ((x + i) & 31));
        f->data[2][y * f->linesize[2] + x] = uint8_t(128 + ((y - i) & 31));
      }
    f->pts = i;
    avcodec_send_frame(ctx, f);
    drain();
  }
  // A null frame flushes the encoder; the final drain collects the packets it still held.
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return out;
}

double DecodeCpu(const std::vector<Frame>& frames) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->thread_count = 1;  // the cost on the delivering thread
  avcodec_open2(ctx, codec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* pic = av_frame_alloc();
  // Only the decode loop is timed, not opening the decoder.
  double start = CpuSeconds();
  for (const Frame& fr : frames) {
    // Each frame is copied into a fresh packet buffer, and that copy counts in the decode time.
    av_new_packet(pkt, int(fr.data.size()));
    memcpy(pkt->data, fr.data.data(), fr.data.size());
    avcodec_send_packet(ctx, pkt);
    av_packet_unref(pkt);
    while (avcodec_receive_frame(ctx, pic) == 0) av_frame_unref(pic);
  }
  double cpu = CpuSeconds() - start;
  av_frame_free(&pic);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return cpu;
}

double WriteCpu(const std::vector<Frame>& frames, const std::string& path) {
  std::vector<uint8_t> sound(320, 0xD5);
  // The timing covers opening and closing the file as well as every write.
  double start = CpuSeconds();
  Mp4Handle h = nullptr;
  kMp4Writer.open(path.c_str(), nullptr, &h);
  for (size_t i = 0; i < frames.size(); i++) {
    // 40 ms per frame at 25 fps: frame 3 is at 120 ms, with its sound at 120 and 140 ms.
    const uint32_t t = uint32_t(40 * i);
    kMp4Writer.write_frame(CODEC_H264, t, frames[i].data.data(), uint32_t(frames[i].data.size()),
                           frames[i].key, h);
    kMp4Writer.write_frame(CODEC_G711A, t, sound.data(), 320, 0, h);  // 2 x 20 ms of sound
    kMp4Writer.write_frame(CODEC_G711A, t + 20, sound.data(), 320, 0, h);
  }
  kMp4Writer.close(h);
  return CpuSeconds() - start;
}

size_t TableBytes(const Mp4Writer* w) {
  // Capacities rather than sizes, so room reserved for growth counts too. Sample data itself is
  // not included.
  size_t bytes = w->box_buffer.capacity();
  for (int i = 0; i < w->track_count; i++) {
    const Mp4Track& t = *w->tracks[i];
    bytes += t.time_table.capacity() + t.chunk_table.capacity() + t.size_table.capacity() +
             t.offset_table.capacity() + t.sync_table.capacity() + sizeof(Mp4Track);
  }
  return bytes + sizeof(Mp4Writer);
}

long RssKb() {
  FILE* f = fopen("/proc/self/statm", "r");
  long pages = 0, rss = 0;
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
    fclose(f);
  }
  // statm's second field is resident pages. With 4096-byte pages each is 4 kB. An unreadable file
  // gives 0.
  return rss * (sysconf(_SC_PAGESIZE) / 1024);
}

// Memory while a long recording runs: 3 samples per 40 ms (video and two
// sound frames), small frames so that only the tables can grow.
void MemoryGrowth(const std::string& path) {
  printf("\nmemory while recording (video + sound, interleaved):\n");
  printf("  %10s %12s %14s %12s\n", "samples", "tables (B)", "B per sample", "RSS (kB)");
  std::vector<uint8_t> video = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33, 0xFF};
  std::vector<uint8_t> p_frame = {0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x04};
  std::vector<uint8_t> sps = {0,    0,    0,    1,    0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x02, 0x80,
                              0xBF, 0xE5, 0x84, 0x00, 0x00, 0x0F, 0xA4, 0x00, 0x03, 0xA9, 0x83,
                              0xC5, 0x8B, 0x92, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x3C, 0x80};
  // The first sample is the longer sequence with the video bytes appended, written as the only key
  // frame; every later video sample is p_frame.
  sps.insert(sps.end(), video.begin(), video.end());
  std::vector<uint8_t> sound(160, 0xD5);
  Mp4Handle h = nullptr;
  kMp4Writer.open(path.c_str(), nullptr, &h);
  long rss0 = RssKb();
  size_t samples = 0;
  // Samples grow by 3, so the reports fall at 1002, 10002 and 100002 samples, and the final line
  // at 300000.
  size_t next_report = 1000;
  // 100 000 iterations give timestamps up to 40 × 99 999 = 3 999 960 ms, well within uint32_t.
  for (uint32_t i = 0; samples < 300000; i++) {
    const std::vector<uint8_t>& v = i == 0 ? sps : p_frame;
    kMp4Writer.write_frame(CODEC_H264, 40 * i, v.data(), uint32_t(v.size()), i == 0, h);
    kMp4Writer.write_frame(CODEC_G711A, 40 * i, sound.data(), 160, 0, h);
    kMp4Writer.write_frame(CODEC_G711A, 40 * i + 20, sound.data(), 160, 0, h);
    samples += 3;
    if (samples >= next_report) {
      // Tables divided by samples is the per-sample cost the file's header comment expects to be
      // about 16 bytes.
      size_t tables = TableBytes(h);
      printf("  %10zu %12zu %14.1f %12ld\n", samples, tables, double(tables) / samples,
             RssKb() - rss0);
      next_report *= 10;
    }
  }
  size_t tables = TableBytes(h);
  printf("  %10zu %12zu %14.1f %12ld\n", samples, tables, double(tables) / samples, RssKb() - rss0);
  kMp4Writer.close(h);
  printf("  (RSS column: growth since the file was opened)\n");
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  // Twenty seconds gives 500 frames at 25 fps.
  const int seconds = argc > 1 ? atoi(argv[1]) : 20;
  const std::string path = "/tmp/zorvix-bench-" + std::to_string(getpid()) + ".mp4";
  printf("encoding %d s of 1280x720 H.264 at 25 fps...\n", seconds);
  std::vector<Frame> frames = EncodeStream(1280, 720, seconds * 25);
  if (frames.empty()) {
    fprintf(stderr, "no encoder\n");
    return 1;
  }
  size_t bytes = 0;
  for (const Frame& f : frames) bytes += f.data.size();
  printf("%zu frames, %.1f MB\n", frames.size(), bytes / 1e6);

  double decode = DecodeCpu(frames);
  double best_write = 1e9;
  // The smallest of five write timings is kept; every run writes the same path.
  for (int run = 0; run < 5; run++) best_write = std::min(best_write, WriteCpu(frames, path));
  printf("\nCPU time of the delivering thread:\n");
  printf("  decoding (libavcodec, 1 thread): %8.3f s\n", decode);
  printf("  MP4 writer (video + sound):      %8.3f s   (best of 5)\n", best_write);
  // Decoding for 2.0 s against writing for 0.03 s prints 1.50 %.
  printf("  writer / decoding:               %8.2f %%  (goal: under 2 %%)\n",
         100.0 * best_write / decode);

  MemoryGrowth(path);
  // Removes the file that both WriteCpu and MemoryGrowth wrote.
  unlink(path.c_str());
  return 0;
}
