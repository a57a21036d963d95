// Media of a simulated camera small enough that its clips encode in
// milliseconds: what the session and camera tests stream.
#pragma once

#include <string>

#include "sim/camera/sim_camera_config.h"

inline SimMediaConfig SmallCameraMedia(int lenses, sim::ClipCodec codec, std::string cache_dir) {
  SimMediaConfig m;
  m.lenses = lenses;
  m.video_codec = codec;
  m.width = 176;
  m.height = 96;
  m.small_width = 96;
  m.small_height = 64;
  m.fps = 25;
  m.clip_seconds = 2;
  m.bitrate_kbps = 200;
  m.sound_seconds = 2;
  m.cache_dir = std::move(cache_dir);
  return m;
}
