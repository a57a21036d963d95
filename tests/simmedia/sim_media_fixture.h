// A P2P server and the viewer's transport on loopback for the simulated
// cameras' media tests, a small-clip camera config, and a reader of media
// frames as the viewer's receiving thread sees them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/p2p_session.h"
#include "media/dispatch/frame_header.h"
#include "sim/camera/sim_camera.h"
#include "transport/p2p_api.h"

namespace simmedia {

using Clock = std::chrono::steady_clock;

// The loopback world of one test process: set up once (gtest environment).
const std::string& InitString();
// Clips of this process are cached here (removed at the end).
const std::string& ClipCacheDir();

// A camera with a fresh p2p id and clips small enough to encode in
// milliseconds: 176x96 full, 96x64 reduced, 25 fps, 2-second loop.
SimCameraConfig SmallCamera(int lenses = 1, sim::ClipCodec codec = sim::ClipCodec::H264,
                            sim::SoundCodec sound = sim::SoundCodec::G711A);

struct Connected {
  std::unique_ptr<SimCamera> camera;
  std::unique_ptr<P2pSession> session;
  int sid() const { return session ? session->session_id : -1; }
};

// Starts the camera and opens an authenticated session to it (fails the
// test when either does not work).
Connected StartAndConnect(const SimCameraConfig& config);

struct Frame {
  FrameHeader header{};
  std::vector<uint8_t> payload;
  Clock::time_point arrived;
};

// Reads one frame from `channel`. 0: a frame; -3: none began within
// `wait_ms`; another negative value: the transport's error. A frame that has
// begun is read to its end.
int ReadFrame(int sid, uint8_t channel, Frame* out, int wait_ms = 2000);

// Reads frames until `count` arrived or one read fails; returns them.
std::vector<Frame> ReadFrames(int sid, uint8_t channel, size_t count, int wait_ms = 2000);

// NAL unit types of an Annex B frame (after each 4-byte start code).
std::vector<int> NalTypes(const std::vector<uint8_t>& frame, bool hevc);

// Decodes the frames in order with libavcodec; the pictures' sizes.
struct PictureSize {
  int width = 0;
  int height = 0;
};
std::vector<PictureSize> DecodeVideo(const std::vector<Frame>& frames, bool hevc);

// Bounded wait for a condition.
template <typename Pred>
bool Eventually(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace simmedia
