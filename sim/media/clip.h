// Pre-encoded video clips for the simulated cameras. A clip is encoded once
// with libavcodec (libx264 or libx265) and kept on disk, so streaming costs
// the cameras almost nothing: they only pace the frames out.
//
// Frames are Annex B with 4-byte start codes, the parameter sets in front of
// every key frame, no B-frames (so decode order is display order), and the
// first frame is a key frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

enum class ClipCodec { H264, H265 };

struct ClipParams {
  std::string title;  // burnt into the picture
  int lens = 0;
  ClipCodec codec = ClipCodec::H264;
  int width = 1280;
  int height = 720;
  int fps = 25;
  int seconds = 10;     // the clip loops after this
  int gop_frames = 50;  // a key frame every two seconds
  int bitrate_kbps = 2000;
};

struct EncodedFrame {
  std::vector<uint8_t> data;
  bool key = false;
};

struct Clip {
  ClipParams params;
  std::vector<EncodedFrame> frames;  // in order, fps frames a second
};

// Encodes a clip. Returns nullptr and sets `error` on failure.
std::shared_ptr<const Clip> EncodeClip(const ClipParams& params, std::string* error);

// The clip for `params`: from memory, else from the disk cache in `cache_dir`,
// else newly encoded (and stored there). Thread-safe; equal specs share one clip.
std::shared_ptr<const Clip> GetClip(const ClipParams& params, const std::string& cache_dir,
                                    std::string* error);

// $ZORVIX_SIM_CACHE, else $XDG_CACHE_HOME/zorvix-sim, else ~/.cache/zorvix-sim.
std::string DefaultClipCacheDir();

// The cache file name of a params (stable across runs).
std::string ClipCacheName(const ClipParams& params);

// Rewrites every start code of an Annex B buffer to the 4-byte form.
std::vector<uint8_t> WithLongStartCodes(const uint8_t* data, size_t size);

}  // namespace sim
