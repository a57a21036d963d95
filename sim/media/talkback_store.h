// What a simulated camera heard: the talkback frames that arrived on
// channel 5 (G.711 A-law), decoded to 16-bit PCM at 8 kHz and kept so that a
// test can read them or the scenario can have them written to a WAV file.
// Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/dispatch/frame_header.h"

namespace sim {

// A talk longer than this keeps its first five minutes only: a viewer that
// never stops talking must not grow the camera without bound.
inline constexpr size_t kMaxTalkSamples = 8000 * 300;

struct TalkbackSummary {
  uint64_t frames = 0;           // frames accepted since the talk began
  uint64_t rejected_frames = 0;  // frames with another codec (not decoded)
  uint64_t talks = 0;            // talks begun since the camera started
  size_t samples = 0;            // PCM samples kept
};

class TalkbackStore {
 public:
  // A new talk begins: the samples of the last one are dropped.
  void BeginTalk();
  // One frame as it arrived. Frames whose codec is not A-law (138) are
  // counted and dropped.
  void AddFrame(const FrameHeader& header, const uint8_t* payload, size_t size);

  std::vector<int16_t> Samples() const;
  TalkbackSummary Summary() const;
  // Writes the kept samples as a 16-bit mono 8 kHz WAV file; false on an I/O error.
  bool WriteWav(const std::string& path) const;

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::vector<int16_t> samples_;
  TalkbackSummary summary_;
};

// Writes a 16-bit mono PCM WAV file. False on an I/O error.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate);

}  // namespace sim
