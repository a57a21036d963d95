/*
 * Holds one codec's state and dispatches on codec_. SetEncoder or SetDecoder picks the codec and
 * resets the matching state. After that, EncodePcm and DecodeToPcm use the G.711 tables, the IMA
 * ADPCM state, the voice codec state or the AAC decoder. Voice codec frames carry a 4-byte header:
 * EncodePcm strips it and DecodeToPcm rebuilds it. Both return lengths in bytes.
 */
#include "codecs/voice/audio_codec.h"

#include <algorithm>
#include <cstring>

#include "codecs/media_codec.h"
#include "codecs/voice/g711.h"

namespace {

int EncoderMode(uint32_t codec) {
  switch (codec) {
    case CODEC_G711A:
      return HI_VOICE_MODE_G711A;
    case CODEC_G711U:
      return HI_VOICE_MODE_G711U;
    case CODEC_VOICE_MODE3:
    case CODEC_VOICE_MODE4:
    case CODEC_VOICE_MODE5:
    case CODEC_VOICE_MODE6:
    case CODEC_VOICE_MODE7:
      // The five voice modes map in order onto consecutive library modes, starting at DVI4.
      return int(codec - CODEC_VOICE_MODE3) + HI_VOICE_MODE_DVI4;
    default:
      return 0;
  }
}

}  // namespace

CAudioCodec::CAudioCodec() = default;
CAudioCodec::~CAudioCodec() = default;

size_t VoiceHeaderToSkip(const uint8_t* frame, size_t length) {
  // For example, 324 bytes with byte 2 = 160 gives 4, and the same length with byte 2 = 159 gives
  // 0.
  if ((length == 324 || length == 484) && length == 4 + 2 * size_t(frame[2])) return 4;
  return 0;
}

void CAudioCodec::SetEncoder(uint32_t codec) {
  aac_.reset();
  HI_VOICE_EncReset(&voice_, EncoderMode(codec));  // a codec without a mode leaves it empty
  if (codec == CODEC_IMA_ADPCM) adpcm_ = ImaAdpcmState{};
  codec_ = codec;
}

void CAudioCodec::SetDecoder(uint32_t codec, const uint8_t* config, size_t config_size) {
  aac_.reset();
  HI_VOICE_DecReset(&voice_, EncoderMode(codec));  // a codec without a mode leaves it empty
  codec_ = codec;
  if (codec == CODEC_IMA_ADPCM) {
    adpcm_ = ImaAdpcmState{};
  } else if (codec == CODEC_AAC) {
    aac_ = std::make_unique<AacDecoder>();
    if (!aac_->ok() ||
        (config != nullptr && config_size > 0 && !aac_->InitFromConfig(config, config_size))) {
      aac_.reset();
      // codec_ 0 then falls to the voice branch, whose state was reset without a mode, so every
      // decode returns -1.
      codec_ = 0;
    }
  }
}

int CAudioCodec::EncodePcm(const int16_t* samples, size_t byte_length, uint8_t* out,
                           size_t out_capacity) {
  if (samples == nullptr || out == nullptr) return -1;
  const size_t count = byte_length / 2;
  if (codec_ == CODEC_IMA_ADPCM) {
    // Two samples go in each byte, so 5 samples need 3 bytes.
    if ((count + 1) / 2 > out_capacity) return -1;
    return int(ImaAdpcmEncode(&adpcm_, samples, count, out));
  }
  if (count > kHiVoiceMaxPayloadBytes) return -1;
  uint8_t frame[kHiVoiceMaxFrameBytes];
  if (HI_VOICE_EncodeFrame(&voice_, samples, frame, int(count)) != 0) return -1;
  // Byte 2 of the frame header counts 16-bit words, so the payload is twice that value; it is
  // copied without the header.
  const size_t payload = 2 * size_t(frame[2]);
  if (payload > out_capacity) return -1;
  memcpy(out, frame + kHiVoiceHeaderBytes, payload);
  return int(payload);
}

int CAudioCodec::DecodeToPcm(const uint8_t* data, size_t length, int16_t* out, size_t capacity) {
  if (data == nullptr || out == nullptr || length == 0) return -1;
  size_t samples = 0;
  switch (codec_) {
    case CODEC_G711A:
      samples = std::min(length, capacity);
      for (size_t i = 0; i < samples; i++) out[i] = AlawExpand(data[i]);
      break;
    case CODEC_G711U:
      samples = std::min(length, capacity);
      for (size_t i = 0; i < samples; i++) out[i] = UlawExpand(data[i]);
      break;
    case CODEC_IMA_ADPCM:
      // Each input byte gives two samples, so at most capacity / 2 bytes are decoded.
      samples = ImaAdpcmDecode(&adpcm_, data, std::min(length, capacity / 2), out);
      break;
    case CODEC_AAC: {
      if (!aac_) return -1;
      int n = aac_->Decode(data, length, out, capacity);
      if (n < 0) return -1;
      samples = size_t(n);
      break;
    }
    default: {
      // The voice codec, in pieces of at most 320 bytes, each with its header.
      uint8_t frame[kHiVoiceHeaderBytes + kVoicePieceBytes];
      int16_t pcm[kHiVoiceMaxSamples];
      for (size_t at = 0; at < length && samples < capacity; at += kVoicePieceBytes) {
        size_t piece = std::min(kVoicePieceBytes, length - at);
        frame[0] = 0x00;
        frame[1] = 0x01;
        // The header is rebuilt the way HI_VOICE_DecodeFrame checks it. For example, 700 bytes go
        // as pieces of 320, 320 and 60, with word counts 160, 160 and 30.
        frame[2] = uint8_t(piece / 2);
        frame[3] = 0x00;
        memcpy(frame + kHiVoiceHeaderBytes, data + at, piece);
        int16_t count = 0;
        if (HI_VOICE_DecodeFrame(&voice_, frame, pcm, &count) != 0) return -1;
        size_t take = std::min(size_t(count), capacity - samples);
        memcpy(out + samples, pcm, take * sizeof(int16_t));
        samples += take;
      }
      break;
    }
  }
  return int(samples * 2);
}
