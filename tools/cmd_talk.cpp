// `talk DEVICE (--wav FILE | --tone HZ | --mic) [--seconds N]`: talkback to a
// camera. --wav sends a WAV file (16-bit PCM, mono; 8 kHz, or resampled to
// it) and --tone a sine, both fed in 20 ms pieces through the session's
// talkback target at the pace of a microphone; --mic captures the default
// sound source. The camera's own sound is off while talking.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "device/talkback.h"
#include "tools/cli.h"
#include "tools/cli_getopt.h"
#include "tools/cli_session.h"

namespace {

constexpr int kRate = 8000;
// 160 samples at 8000 Hz are 20 ms.
constexpr int kPieceSamples = 160;  // 20 ms
constexpr size_t kMaxWavBytes = 64u * 1024 * 1024;

// p[3] is widened to uint32_t before the shift by 24, so a top byte of 0x80 or more does not
// overflow int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// 16-bit PCM of a RIFF/WAVE file, mixed to mono and resampled to 8 kHz
// (nearest sample). False after a message.
bool ReadWav(const std::string& path, std::vector<int16_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return CliFail("cannot open %s", path.c_str()) == 0;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  size_t n;
  // Reading stops once the buffer reaches kMaxWavBytes, so a larger file is cut after that point.
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < kMaxWavBytes)
    bytes.insert(bytes.end(), buf, buf + n);
  fclose(f);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 ||
      memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return CliFail("%s is not a WAV file", path.c_str()) == 0;
  int channels = 0, rate = 0, bits = 0;
  // Chunks are walked from byte 12. A data chunk that comes before fmt finds bits still 0 and is
  // refused.
  for (size_t p = 12; p + 8 <= bytes.size();) {
    uint32_t size = Le32(&bytes[p + 4]);
    size_t body = p + 8;
    // A chunk that claims more bytes than the file holds is cut to what remains, so every read
    // below stays inside bytes.
    if (size > bytes.size() - body) size = static_cast<uint32_t>(bytes.size() - body);
    if (memcmp(&bytes[p], "fmt ", 4) == 0 && size >= 16) {
      if (Le16(&bytes[body]) != 1) return CliFail("%s: only PCM WAV files", path.c_str()) == 0;
      channels = Le16(&bytes[body + 2]);
      rate = static_cast<int>(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
    } else if (memcmp(&bytes[p], "data", 4) == 0) {
      if (bits != 16 || channels < 1 || rate < 1000)
        return CliFail("%s: wants 16-bit PCM", path.c_str()) == 0;
      size_t frames = size / (2u * channels);
      // Example: 44100 Hz stereo with 176400 data bytes gives 44100 frames and 8000 output
      // samples; output sample 1 takes source frame 44100/8000 = 5.
      size_t out_count = frames * kRate / static_cast<size_t>(rate);
      out->resize(out_count);
      for (size_t i = 0; i < out_count; ++i) {
        size_t src = i * static_cast<size_t>(rate) / kRate;
        int sum = 0;
        for (int c = 0; c < channels; ++c)
          sum += static_cast<int16_t>(Le16(&bytes[body + (src * channels + c) * 2]));
        (*out)[i] = static_cast<int16_t>(sum / channels);
      }
      return true;
    }
    // RIFF chunks with an odd size are followed by one pad byte.
    p = body + size + (size & 1);
  }
  return CliFail("%s has no sound data", path.c_str()) == 0;
}

// Ids start at 256, so they cannot clash with single-character option codes.
enum TalkOption { kTalkWav = 256, kTalkTone, kTalkMic, kTalkSeconds };

constexpr option kTalkOptions[] = {
    {"wav", required_argument, nullptr, kTalkWav},
    {"tone", required_argument, nullptr, kTalkTone},
    {"mic", no_argument, nullptr, kTalkMic},
    {"seconds", required_argument, nullptr, kTalkSeconds},
    {nullptr, 0, nullptr, 0},
};

int RunTalk(const CliOptions& o, const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::string wav;
  double tone = 0;
  bool mic = false;
  int seconds = 5;
  // The values are checked together below, with one usage message.
  auto take = [&](int id, const char* value, std::string*) {
    if (id == kTalkWav) wav = value;
    if (id == kTalkTone) tone = atof(value);
    if (id == kTalkMic) mic = true;
    if (id == kTalkSeconds) seconds = atoi(value);
    return true;
  };
  std::string error;
  if (!CliGetopt(args, "", kTalkOptions, CliWords::kAnywhere, take, &words, &error)) {
    return CliFail("%s", error.c_str());
  }
  // A negative or zero --tone does not count as a source.
  const int sources = !wav.empty() + (tone > 0) + mic;
  // The tone must stay below 4000 Hz, half the 8 kHz rate.
  if (words.size() != 1 || sources != 1 || seconds < 1 || seconds > 3600 || tone >= kRate / 2) {
    return CliFail("usage: talk DEVICE (--wav FILE | --tone HZ | --mic) [--seconds N]");
  }
  std::vector<int16_t> sound;
  if (!wav.empty() && !ReadWav(wav, &sound)) return 1;
  if (tone > 0) {
    // Example: --tone 440 --seconds 5 gives 40000 samples, which is 250 pieces.
    sound.resize(static_cast<size_t>(seconds) * kRate);
    for (size_t i = 0; i < sound.size(); ++i)
      sound[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * tone * i / kRate));
  }

  MediaSession session;
  if (int rc = session.Open(o, words[0])) return rc;
  CTalkback talk;
  int rc = mic ? talk.Start(session.client()) : talk.StartWithoutCapture(session.client());
  if (rc != 0) {
    return CliFail("talkback start failed: %d%s", rc, mic ? " (is there a sound source?)" : "");
  }
  printf("talking for %d s\n", seconds);
  if (mic) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  } else {
    uint8_t encoded[kTalkEncodedBytes];
    // A WAV sound is cut to the requested seconds. A last piece shorter than 160 samples is not
    // sent.
    size_t sent = 0, limit = std::min(sound.size(), static_cast<size_t>(seconds) * kRate);
    // Each piece waits for an absolute deadline 20 ms after the one before, so time spent encoding
    // and sending does not add up into drift.
    auto next = std::chrono::steady_clock::now();
    for (size_t at = 0; at + kPieceSamples <= limit; at += kPieceSamples) {
      int n = talk.target()->EncodeAudio(&sound[at], kPieceSamples * 2, encoded);
      // Only pieces that encode to a positive length and send without error are counted.
      if (n > 0 && talk.target()->SendAudio(encoded, n) >= 0) ++sent;
      next += std::chrono::milliseconds(20);
      std::this_thread::sleep_until(next);
    }
    printf("sent %zu pieces of 20 ms\n", sent);
  }
  talk.Stop();
  return 0;
}

CliRegistrar talk_cmd({"talk",
                       "talk DEVICE (--wav FILE | --tone HZ | --mic) [--seconds N]   talkback",
                       RunTalk});

}  // namespace
