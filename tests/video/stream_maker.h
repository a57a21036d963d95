// Makes small H.264/H.265 streams for the tests with libx264/libx265 through
// libavcodec, and decodes streams with plain libavcodec for comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using AccessUnit = std::vector<uint8_t>;

struct StreamSpec {
  StreamSpec(bool hevc_ = false, int width_ = 176, int height_ = 144, int frames_ = 3,
             int gop_ = 30)
      : hevc(hevc_), width(width_), height(height_), frames(frames_), gop(gop_) {}
  bool hevc = false;
  int width = 176;
  int height = 144;
  int frames = 3;
  int gop = 30;  // frames from one key frame to the next
  std::string preset = "ultrafast";
  std::string extra_params;  // appended to x264-params / x265-params ("a=b:c=d")
};

// One Annex B access unit per frame (key frames begin with the parameter sets).
// Empty when the encoder is missing or refuses the settings.
std::vector<AccessUnit> EncodeTestStream(const StreamSpec& stream);

// Checksum of the visible part of the three planes of a 4:2:0 picture.
struct PlaneSums {
  int width = 0, height = 0;
  uint64_t y = 0, u = 0, v = 0;
  bool operator==(const PlaneSums&) const = default;
};
PlaneSums SumPlanes(const uint8_t* y, const uint8_t* u, const uint8_t* v, int luma_stride,
                    int chroma_stride, int width, int height);

// libavcodec's own decode of the same access units, one packet each, with the
// pictures drained at the end.
std::vector<PlaneSums> ReferenceDecode(const std::vector<AccessUnit>& units, bool hevc);

// The NAL units of an access unit: offsets of their header bytes.
std::vector<size_t> NalOffsets(const AccessUnit& unit);
