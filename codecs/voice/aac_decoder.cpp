/*
 * Wraps a FAAD2 handle for mono 16-bit decoding. The constructor opens and configures the handle
 * and leaves it null on failure. Initialisation then happens once, through InitFromConfig or
 * lazily on the first frame Decode sees. Every decoded frame is mixed down to one channel and cut
 * to the caller's capacity.
 */
#include "codecs/voice/aac_decoder.h"

#include <neaacdec.h>

namespace {

const unsigned char kCameraAacConfig[2] = {0x15, 0x88};  // AAC LC, 8000 Hz, 1 channel

bool IsAdts(const uint8_t* frame, size_t size) {
  // Seven bytes is the ADTS header length. The mask checks the low four sync bits and a zero
  // layer, leaving the version and protection bits free.
  return size >= 7 && frame[0] == 0xFF && (frame[1] & 0xF6) == 0xF0;
}

}  // namespace

AacDecoder::AacDecoder() {
  NeAACDecHandle h = NeAACDecOpen();
  if (h == nullptr) return;
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(h);
  config->defObjectType = LC;
  config->defSampleRate = 8000;
  config->outputFormat = FAAD_FMT_16BIT;
  config->dontUpSampleImplicitSBR = 1;
  // On failure the handle is closed and handle_ stays null, so ok() is false and both
  // InitFromConfig and Decode refuse.
  if (!NeAACDecSetConfiguration(h, config)) {
    NeAACDecClose(h);
    return;
  }
  handle_ = h;
}

AacDecoder::~AacDecoder() {
  if (handle_ != nullptr) NeAACDecClose(static_cast<NeAACDecHandle>(handle_));
}

bool AacDecoder::InitFromConfig(const uint8_t* config, size_t size) {
  if (handle_ == nullptr || config == nullptr || size == 0 || size > 64) return false;
  unsigned long rate = 0;
  unsigned char channels = 0;
  initialised_ =
      NeAACDecInit2(static_cast<NeAACDecHandle>(handle_), const_cast<unsigned char*>(config),
                    (unsigned long)size, &rate, &channels) == 0;
  return initialised_;
}

int AacDecoder::Decode(const uint8_t* frame, size_t size, int16_t* out, size_t capacity) {
  if (handle_ == nullptr || frame == nullptr || size == 0) return -1;
  NeAACDecHandle h = static_cast<NeAACDecHandle>(handle_);
  if (!initialised_) {
    unsigned long rate = 0;
    unsigned char channels = 0;
    if (IsAdts(frame, size)) {
      // NeAACDecInit returns a negative value on error, while NeAACDecInit2 returns zero on
      // success, hence the two different tests.
      initialised_ = NeAACDecInit(h, const_cast<unsigned char*>(frame), (unsigned long)size, &rate,
                                  &channels) >= 0;
    } else {
      initialised_ = NeAACDecInit2(h, const_cast<unsigned char*>(kCameraAacConfig),
                                   sizeof kCameraAacConfig, &rate, &channels) == 0;
    }
    if (!initialised_) return -1;
  }
  NeAACDecFrameInfo info;
  void* pcm = NeAACDecDecode(h, &info, const_cast<unsigned char*>(frame), (unsigned long)size);
  if (info.error != 0 || pcm == nullptr) return -1;
  const int16_t* s = static_cast<const int16_t*>(pcm);
  const unsigned channels = info.channels == 0 ? 1 : info.channels;
  size_t frames = info.samples / channels;
  if (frames > capacity) frames = capacity;
  for (size_t i = 0; i < frames; i++) {
    int sum = 0;
    for (unsigned c = 0; c < channels; c++) sum += s[i * channels + c];
    // Each output sample is the channel average: stereo samples 100 and 300 give 200.
    out[i] = int16_t(sum / int(channels));
  }
  return int(frames);
}
