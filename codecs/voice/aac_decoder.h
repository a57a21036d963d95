// AAC through FAAD2, for the cameras' AAC sound (media codec 59).
//
// How the decoder starts: the first frame decides. A frame that begins with
// an ADTS header (sync word 0xFFF) initialises the decoder from that header,
// and every later frame carries its own header. Any other first frame is
// taken as raw AAC, and the decoder is initialised with the configuration
// the MP4 writer announces for the cameras' sound: AAC LC, 8000 Hz, mono
// (AudioSpecificConfig 0x15 0x88). Configuration bytes, when given, win.
#pragma once

#include <cstddef>
#include <cstdint>

class AacDecoder {
 public:
  AacDecoder();  // NeAACDecOpen with AAC LC, 8000 Hz, 16-bit output, no SBR up-sampling
  ~AacDecoder();
  AacDecoder(const AacDecoder&) = delete;
  AacDecoder& operator=(const AacDecoder&) = delete;

  bool ok() const { return handle_ != nullptr; }

  // Initialises from an AudioSpecificConfig. False on failure.
  bool InitFromConfig(const uint8_t* config, size_t size);

  // Decodes one frame to mono 16-bit samples (stereo output is mixed down),
  // at most `capacity`; the rest of a longer frame is cut. The sample count,
  // or -1 when the decoder reports an error.
  int Decode(const uint8_t* frame, size_t size, int16_t* out, size_t capacity);

 private:
  void* handle_ = nullptr;  // NeAACDecHandle
  bool initialised_ = false;
};
