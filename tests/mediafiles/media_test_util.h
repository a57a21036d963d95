// Helpers shared by the media file tests: real encoded streams made with
// libavcodec, the ffprobe/ffmpeg command-line tools, and a small reader of
// the MP4 box tree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct EncodedFrame {
  std::vector<uint8_t> data;
  bool key = false;
};

// `count` frames of a moving test pattern, w x h, one key frame every `gop`
// frames, no B-frames, Annex B with the parameter sets before each key frame.
// `encoder`: "libx264", "libx265" or "mjpeg".
std::vector<EncodedFrame> EncodeVideo(const char* encoder, int w, int h, int count, int gop);

// A sine tone of `hz`, 8000 Hz mono, as raw AAC LC frames of 1024 samples.
std::vector<EncodedFrame> EncodeAac(int frames, int hz);

// A sine tone as 16-bit PCM, 8000 Hz.
std::vector<int16_t> SineTone(int samples, double hz, double amplitude);

struct CommandResult {
  int status = -1;
  std::string out;  // standard output and standard error together
};
CommandResult RunCommand(const std::string& command);

// One map per stream of `ffprobe -show_streams -count_frames`.
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path);

// Decodes every stream with ffmpeg; "" when it decoded without one message.
std::string DecodeErrors(const std::string& path, const std::string& map = "0");

// The presentation times (ms) of the packets of stream `index`.
std::vector<long> PacketTimesMs(const std::string& path, int index);

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// MP4 boxes: `path` like "moov/trak/mdia/minf/stbl/stts" gives every box of
// that path, in file order.
struct Mp4Box {
  std::string type;
  size_t start = 0;  // offset of the box header
  size_t size = 0;   // whole box
};
std::vector<Mp4Box> FindBoxes(const std::vector<uint8_t>& file, const std::string& path);

// The 32-bit words of a full box after its version/flags and entry count.
std::vector<uint32_t> FullBoxWords(const std::vector<uint8_t>& file, const Mp4Box& box,
                                   size_t skip_words = 1);

// The boxes of `path` inside trak number `track` (0-based).
std::vector<Mp4Box> TrackBoxes(const std::vector<uint8_t>& file, int track,
                               const std::string& path);

// The type of the first sample entry of trak number `track`.
std::string SampleEntryType(const std::vector<uint8_t>& file, int track);

uint32_t Be32At(const std::vector<uint8_t>& file, size_t at);

// A fresh empty folder under the system's temporary folder.
std::string MakeTempDir();
void RemoveTree(const std::string& dir);
