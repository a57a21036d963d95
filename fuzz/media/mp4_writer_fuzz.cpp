// The MP4 writer fed a hostile frame sequence: each frame names its codec
// and lens, moves the clock by a signed step (backwards too), says whether
// it is a key frame and carries up to 64 KiB. The file is then closed, so
// the tables are written from whatever was admitted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/media_codec.h"
#include "fuzz/support/fuzz_input.h"
#include "media/mp4/mp4_writer.h"

namespace {

// The codecs a recording meets, and a few it should refuse.
constexpr uint32_t kCodecs[] = {
    CODEC_H264, CODEC_H265,      CODEC_JPEG,        CODEC_G711A,    CODEC_G711U,
    CODEC_AAC,  CODEC_IMA_ADPCM, CODEC_VOICE_MODE4, CODEC_AUDIO_52, CODEC_NONE,
    7};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512 * 1024) return 0;
  std::string path = fuzz::TempDir() + "/out.mp4";
  Mp4Handle handle = nullptr;
  if (kMp4Writer.open(path.c_str(), nullptr, &handle) != 0) return 0;
  fuzz::Cursor in(data, size);
  uint32_t clock = in.U32();
  for (int i = 0; i < 256 && in.left() > 0; ++i) {
    uint8_t kind = in.U8();
    uint32_t codec = kCodecs[(kind & 0x7f) % (sizeof kCodecs / sizeof kCodecs[0])];
    uint32_t lens = kind >> 7;
    clock += static_cast<uint32_t>(static_cast<int16_t>(in.U16()));
    int key = in.U8() & 1;
    std::string payload = in.Bytes(in.U16());
    // An exact heap copy, so a read past the frame is seen.
    std::vector<uint8_t> frame(payload.begin(), payload.end());
    int rc = kMp4Writer.write_frame((lens << 16) | codec, clock, frame.data(),
                                    static_cast<uint32_t>(frame.size()), key, handle);
    if (rc == MP4_ERR_WRITE) break;
  }
  kMp4Writer.close(handle);
  return 0;
}
