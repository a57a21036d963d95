/*
 * Collects one talkback session's audio. BeginTalk clears the samples and the per-talk counters
 * and counts a new talk. AddFrame expands A-law payload bytes into 16-bit samples, up to
 * kMaxTalkSamples. Samples, Summary and WriteWav read the result. Every member takes the one
 * mutex, so frames may arrive on one thread while another reads. WriteWavFile writes 16-bit mono
 * PCM WAV through a temporary file that is renamed onto the target.
 */
#include "sim/media/talkback_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "codecs/voice/g711.h"

namespace sim {
namespace {

void PutLE(std::vector<uint8_t>* out, uint32_t v, int bytes) {
  // Low byte first: 0x1234 in 2 bytes gives 34 12.
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void TalkbackStore::BeginTalk() {
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.clear();
  // talks is kept across talks, while the frame counts restart with each one.
  summary_.frames = 0;
  summary_.rejected_frames = 0;
  summary_.talks++;
}

void TalkbackStore::AddFrame(const FrameHeader& header, const uint8_t* payload, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Frames in any codec other than A-law are counted as rejected and add nothing.
  if (AudioCodecId(header) != WIRE_CODEC_G711A) {
    summary_.rejected_frames++;
    return;
  }
  summary_.frames++;
  // min keeps the subtraction from wrapping, and room is 0 once the cap is reached. Frames past
  // the cap still count in frames but add no samples. Each payload byte yields one sample.
  const size_t room = kMaxTalkSamples - std::min(kMaxTalkSamples, samples_.size());
  const size_t n = std::min(size, room);
  for (size_t i = 0; i < n; ++i) samples_.push_back(AlawExpand(payload[i]));
}

std::vector<int16_t> TalkbackStore::Samples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_;
}

TalkbackSummary TalkbackStore::Summary() const {
  std::lock_guard<std::mutex> lock(mutex_);
  TalkbackSummary s = summary_;
  // The sample count is taken from the live buffer rather than stored in summary_.
  s.samples = samples_.size();
  return s;
}

bool TalkbackStore::WriteWav(const std::string& path) const {
  // Talkback audio is written at 8000 Hz.
  return WriteWavFile(path, Samples(), 8000);
}

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& samples, int rate) {
  const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> head;
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size is the file length minus 8: 44 header bytes − 8 + data, which is 36 +
  // data_bytes.
  PutLE(&head, 36 + data_bytes, 4);
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(&head, 16, 4);  // fmt chunk size
  PutLE(&head, 1, 2);   // PCM
  PutLE(&head, 1, 2);   // mono
  PutLE(&head, static_cast<uint32_t>(rate), 4);
  PutLE(&head, static_cast<uint32_t>(rate) * 2, 4);  // bytes per second
  PutLE(&head, 2, 2);                                // block align
  PutLE(&head, 16, 2);                               // bits per sample
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  PutLE(&head, data_bytes, 4);

  // Written beside the target and renamed, so a reader never sees half a file.
  const std::string tmp = path + ".tmp." + std::to_string(getpid());
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(head.data(), 1, head.size(), f) == head.size();
  std::vector<uint8_t> body;
  body.reserve(data_bytes);
  // The cast to uint16_t keeps the two's-complement bits of negative samples.
  for (int16_t s : samples) PutLE(&body, static_cast<uint16_t>(s), 2);
  ok = ok && fwrite(body.data(), 1, body.size(), f) == body.size();
  // fclose is checked because buffered write errors can surface only when the file is closed.
  ok = fclose(f) == 0 && ok;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace sim
