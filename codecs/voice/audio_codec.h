// The audio codec object: the state of one encoder or decoder for one media
// codec (G.711 A-law and µ-law, IMA ADPCM, the voice codec modes, AAC).
// The sound player decodes camera sound with it; talkback encodes with it.
// One object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/voice/aac_decoder.h"
#include "codecs/voice/hi_voice.h"
#include "codecs/voice/ima_adpcm.h"

// The sound player decodes one frame into this many samples at most; the
// rest of a longer frame is cut.
constexpr size_t kSoundDecodeSamples = 8192;

// Voice codec pieces handed to the library when decoding (bytes).
constexpr size_t kVoicePieceBytes = 320;

class CAudioCodec {
 public:
  CAudioCodec();
  ~CAudioCodec();

  // 2, 51, 54 to 58: voice codec encoder of mode 1 to 7; 53: ADPCM state zeroed.
  void SetEncoder(uint32_t codec);
  // 2 and 51: nothing more; 53: ADPCM state zeroed; 54 to 58: voice codec
  // decoder of mode 3 to 7; 59: a new AAC decoder, initialised from
  // `config` when given (failure clears the codec).
  void SetDecoder(uint32_t codec, const uint8_t* config = nullptr, size_t config_size = 0);

  // Encodes `byte_length` / 2 samples. The encoded length, or -1.
  int EncodePcm(const int16_t* samples, size_t byte_length, uint8_t* out, size_t out_capacity);

  // Decodes one frame into at most `capacity` samples (cut beyond). The
  // number of PCM bytes written, or -1.
  int DecodeToPcm(const uint8_t* data, size_t length, int16_t* out, size_t capacity);

  uint32_t codec() const { return codec_; }

 private:
  uint32_t codec_ = 0;
  ImaAdpcmState adpcm_;
  HiVoiceState voice_;
  std::unique_ptr<AacDecoder> aac_;
};

// A frame of 324 or 484 bytes whose length equals 4 + 2 x byte 2 starts with
// a voice codec header: the player skips these 4 bytes. Returns 4 or 0.
size_t VoiceHeaderToSkip(const uint8_t* frame, size_t length);
