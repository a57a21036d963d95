/*
 * Provides the shared fixture for the media tests. A gtest global environment makes a temporary
 * clip-cache directory once per process, starts a loopback P2P server on a free port and
 * initializes the transport against it, and undoes all of this at exit. SmallCamera and
 * StartAndConnect use that environment's init string and cache directory, so they need its SetUp
 * to have run. ReadFrame rebuilds header-plus-payload frames from one channel's bytes; ReadFrames,
 * NalTypes and DecodeVideo collect and inspect them.
 */
#include "tests/simmedia/sim_media_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "device/ppcs_init.h"
#include "tests/support/small_camera_media.h"
#include "transport/init_string.h"
#include "transport/p2p_api.h"
#include "transport/p2p_server.h"

namespace simmedia {
namespace {

// One keep-alive period, used by both the transport initialization and every camera.
constexpr int kAliveSec = 3;
// A limit of 8 MiB; a header claiming more is refused before the payload is resized.
constexpr uint32_t kMaxTestFrame = 8 << 20;

class Loopback : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorvix-simmedia-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so `pattern` then names the directory it created.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    cache_dir_ = pattern;
    P2pServerOptions options;
    // With port 0 the system picks a free port, which `server_.port()` reports.
    options.port = 0;
    std::string error;
    ASSERT_TRUE(server_.Start(options, &error)) << error;
    init_string_ = MakeInitString({{"127.0.0.1", server_.port()}});
    ASSERT_FALSE(init_string_.empty());
    int r = P2pInitialize(MakeP2pInitJson(init_string_, kAliveSec).c_str());
    // Initialization is accepted as already done, since the transport is process-wide.
    ASSERT_TRUE(r == 0 || r == P2P_ERROR_ALREADY_INITIALIZED) << r;
  }
  void TearDown() override {
    // The transport shuts down before the server it talks to stops.
    P2pShutdown();
    server_.Stop();
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    std::filesystem::remove_all(cache_dir_, ec);
  }

  std::string init_string_;
  std::string cache_dir_;

 private:
  P2pServer server_;
};

// Registered during static initialization, so it is in place before the tests run; gtest takes
// ownership of the environment.
Loopback* g_loopback = [] {
  auto* env = new Loopback;
  ::testing::AddGlobalTestEnvironment(env);
  return env;
}();

}  // namespace

const std::string& InitString() { return g_loopback->init_string_; }
const std::string& ClipCacheDir() { return g_loopback->cache_dir_; }

SimCameraConfig SmallCamera(int lenses, sim::ClipCodec codec, sim::SoundCodec sound) {
  static int serial = 0;
  char id[32];
  // Each call gets a distinct id within the process, and the pid term separates concurrent
  // processes. For example, pid 1901 on the first call gives 100 + 0 + 1000*101 = 101100.
  snprintf(id, sizeof id, "ZRVX-%06d-MEDIA", 100 + serial++ + 1000 * (getpid() % 900));
  SimCameraConfig c;
  c.p2p_id = id;
  c.name = "Test Cam";
  c.password = "media-123";
  c.uuid = std::string("uuid-") + id;
  c.device_type = "wifi";
  c.multi_channels = lenses == 2 ? "2" : "1";
  c.ext_instructions = "pbrate";
  c.sd_total_mb = 16000;
  c.keep_alive_sec = kAliveSec;
  // The clip sizes come from SmallCameraMedia, after which only the sound codec is overridden.
  c.media = SmallCameraMedia(lenses, codec, ClipCacheDir());
  c.media.sound_codec = sound;
  return c;
}

Connected StartAndConnect(const SimCameraConfig& config) {
  Connected c;
  c.camera = std::make_unique<SimCamera>(config);
  std::string error;
  // EXPECT rather than ASSERT, so a failure still returns `c`; callers check the session before
  // using it.
  EXPECT_TRUE(c.camera->Start(InitString(), &error)) << error;
  int r = ZorvixConnect(InitString().c_str(), config.p2p_id.c_str(), config.password.c_str(),
                        &c.session, 0x08);
  EXPECT_EQ(r, 0);
  return c;
}

int ReadFrame(int sid, uint8_t channel, Frame* out, int wait_ms) {
  // Reads exactly `len` bytes; `deadline` applies only while nothing has arrived.
  auto read_exact = [&](uint8_t* buffer, uint32_t len, Clock::time_point deadline) {
    uint32_t got = 0;
    const auto hard_limit = Clock::now() + std::chrono::seconds(10);
    while (got < len) {
      int n = static_cast<int>(len - got);
      // P2pRead is given the wanted count in `n` and reports in `n` what it read, which may be
      // only part of it, in 50 ms slices.
      int r = P2pRead(sid, channel, reinterpret_cast<char*>(buffer + got), &n, 50);
      if (n > 0) got += static_cast<uint32_t>(n);
      // A slice that times out is normal; any other negative result ends the read.
      if (r < 0 && r != P2P_ERROR_TIME_OUT) return r;
      // The caller's deadline applies only before the first byte, so a frame that has begun is not
      // cut off.
      if (got == 0 && Clock::now() >= deadline) return static_cast<int>(P2P_ERROR_TIME_OUT);
      // Ten seconds on a partly read frame counts as stuck, which gives an error distinct from a
      // time-out.
      if (got > 0 && got < len && Clock::now() >= hard_limit)
        return -999;  // a frame stuck half-way
    }
    return 0;
  };
  uint8_t header[kFrameHeaderSize];
  int r = read_exact(header, kFrameHeaderSize, Clock::now() + std::chrono::milliseconds(wait_ms));
  if (r != 0) return r;
  out->header = ParseFrameHeader(header);
  out->arrived = Clock::now();
  // A corrupt length would otherwise drive a huge resize.
  if (out->header.length > kMaxTestFrame) return -998;
  out->payload.resize(out->header.length);
  // Zero-length frames, such as the playback markers, have no payload to read.
  if (out->header.length == 0) return 0;
  return read_exact(out->payload.data(), out->header.length, Clock::time_point::max());
}

std::vector<Frame> ReadFrames(int sid, uint8_t channel, size_t count, int wait_ms) {
  std::vector<Frame> frames;
  while (frames.size() < count) {
    Frame f;
    // Stops at the first failure, so fewer than `count` frames may come back.
    if (ReadFrame(sid, channel, &f, wait_ms) != 0) break;
    frames.push_back(std::move(f));
  }
  return frames;
}

std::vector<int> NalTypes(const std::vector<uint8_t>& f, bool hevc) {
  std::vector<int> types;
  for (size_t i = 0; i + 4 < f.size(); ++i) {
    if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 1) {
      types.push_back(hevc ? (f[i + 4] >> 1) & 0x3F : f[i + 4] & 0x1F);
      i += 3;
    }
  }
  return types;
}

std::vector<PictureSize> DecodeVideo(const std::vector<Frame>& frames, bool hevc) {
  std::vector<PictureSize> sizes;
  const AVCodec* codec = avcodec_find_decoder(hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // One decoder thread, so pictures come out without any frame-threading delay.
  ctx->thread_count = 1;
  // If the decoder cannot open, the result is an empty list, which callers see as a size mismatch.
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return sizes;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* pic = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, pic) == 0) sizes.push_back({pic->width, pic->height});
  };
  for (const auto& f : frames) {
    pkt->data = const_cast<uint8_t*>(f.payload.data());
    pkt->size = static_cast<int>(f.payload.size());
    // Send results are not checked; a frame that fails to decode simply adds no size, which the
    // callers' counts reveal.
    avcodec_send_packet(ctx, pkt);
    drain();
  }
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&pic);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return sizes;
}

}  // namespace simmedia
