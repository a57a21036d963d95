// Camera sound frames through the audio codec object: the first byte picks
// the codec (AAC with an optional configuration from the next bytes), the
// rest is frames with a 16-bit length each, decoded as the sound player does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/voice/audio_codec.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  static const uint32_t kCodecs[] = {2, 51, 53, 54, 55, 56, 57, 58, 59};
  fuzz::Cursor in(data, size);
  uint32_t codec = kCodecs[in.U8() % (sizeof kCodecs / sizeof kCodecs[0])];
  std::string config = in.Bytes(in.U8() % 8);
  CAudioCodec audio;
  audio.SetDecoder(codec,
                   config.empty() ? nullptr : reinterpret_cast<const uint8_t*>(config.data()),
                   config.size());
  std::vector<int16_t> pcm(kSoundDecodeSamples);
  for (int i = 0; i < 64 && in.left() > 0; ++i) {
    std::string frame = in.Bytes(in.U16() % 4096);
    std::vector<uint8_t> bytes(frame.begin(), frame.end());
    size_t skip = VoiceHeaderToSkip(bytes.data(), bytes.size());
    (void)audio.DecodeToPcm(bytes.data() + skip, bytes.size() - skip, pcm.data(), pcm.size());
  }
  return 0;
}
