// What a camera sends on its media channels: 16-byte frame headers, each
// followed by the payload it announces (cut at the input's end), handed to
// the video or the sound dispatcher as a receiving thread does. The sink
// reads every byte it is given, so a length that overstates the payload is
// seen. The first byte picks the stream: live, SD playback (both lenses,
// the playback clock) or sound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "media/av_types.h"
#include "media/dispatch/frame_dispatch.h"
#include "media/dispatch/frame_header.h"

namespace {

class ReadingSink : public IAvRender {
 public:
  void Release() override {}
  void OnEvent(int, intptr_t) override {}
  void OnFrame(uint32_t, uint32_t, const uint8_t* data, uint32_t length, int) override {
    uint8_t acc = 0;
    for (uint32_t i = 0; i < length; ++i) acc ^= data[i];
    sum_ ^= acc;
  }
  void OnStreamStop(uint32_t) override {}
  void SoundOff() override {}
  void SoundOn() override {}
  bool IsSoundOff() override { return false; }
  bool Snapshot(const char*) override { return false; }
  void SwapLenses() override {}
  int StartRecord(const char*) override { return -1; }
  void StopRecord() override {}
  bool IsRecording() override { return recording_; }
  bool recording_ = false;

 private:
  volatile uint8_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  fuzz::Cursor in(data, size);
  uint8_t mode = in.U8();
  ReadingSink sink;
  sink.recording_ = (mode & 4) != 0;
  RecordingStart recording;
  VideoDispatchContext video;
  video.session = 1;
  video.recording_start = &recording;
  video.channel = 2 + (mode & 1);
  video.dual = (mode & 2) != 0;
  video.segment_start = 1797140000;
  video.adapter = &kAvSinkAdapter;
  video.sink = &sink;
  AudioDispatchContext audio;
  audio.session = 1;
  audio.adapter = &kAvSinkAdapter;
  audio.sink = &sink;
  const bool sound = (mode & 8) != 0;

  for (int i = 0; i < 512 && in.left() >= kFrameHeaderSize; ++i) {
    FrameHeader header = ParseFrameHeader(in.here());
    in.Bytes(kFrameHeaderSize);
    // The receiving thread reads exactly the announced length; here the
    // payload is what is left when the input is shorter, in a buffer of that size.
    std::string bytes = in.Bytes(header.length);
    std::vector<uint8_t> payload(bytes.begin(), bytes.end());
    header.length = static_cast<uint32_t>(payload.size());
    if (sound)
      AudioFrameCallback(&header, payload.data(), 0, &audio);
    else
      VideoFrameCallback(&header, payload.data(), 0, &video);
    if ((mode & 16) && i == 3) video.lens = 1;  // a lens swap mid-stream
  }
  // The receiving thread's end: its error goes to the callback once.
  if (sound)
    AudioFrameCallback(nullptr, nullptr, -5, &audio);
  else
    VideoFrameCallback(nullptr, nullptr, -5, &video);
  return 0;
}
