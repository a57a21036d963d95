/*
 * Decodes each frame into the fixed pcm_ buffer with CAudioCodec and writes the samples straight
 * to the output opened by OpenOutput. The counters record decoded frames and samples whether or
 * not an output exists.
 */
#include "media/sound/sound_player.h"

#include "base/log.h"

CSoundPlayer::CSoundPlayer() = default;

CSoundPlayer::~CSoundPlayer() {
  if (output_) output_->Stop();
}

bool CSoundPlayer::OpenOutput(int sample_rate, int bits_per_sample, int channels) {
  // The old output is dropped before the format is checked, so a refused format leaves no output
  // and PlayAudio only decodes.
  output_.reset();
  if (bits_per_sample != 16 || sample_rate <= 0 || channels < 1 || channels > 2) {
    LogPrint(LOG_ERROR, stderr, "CSoundPlayer::OpenOutput",
             "unsupported format %d Hz, %d bits, %d ch\n", sample_rate, bits_per_sample, channels);
    return false;
  }
  channels_ = channels;
  output_ = sound::OpenPcmOutput({sample_rate, channels});
  LogPrint(LOG_DETAIL, stdout, "CSoundPlayer::OpenOutput", "%d Hz on %s\n", sample_rate, Backend());
  return output_ != nullptr;
}

void CSoundPlayer::SetAudioCodec(uint32_t codec, const uint8_t* config, size_t config_size) {
  codec_.SetDecoder(codec, config, config_size);
}

bool CSoundPlayer::PlayAudio(const uint8_t* frame, size_t length, uint32_t play_flags) {
  if (frame == nullptr || length == 0) return false;
  // Any voice codec header is stripped before decoding.
  const size_t skip = VoiceHeaderToSkip(frame, length);
  frame += skip;
  length -= skip;
  // CAudioCodec cuts what would decode past the buffer.
  const int bytes = codec_.DecodeToPcm(frame, length, pcm_, kSoundDecodeSamples);
  if (bytes <= 0) return false;
  // Bytes become 16-bit samples: 640 bytes give 320 samples.
  const size_t samples = static_cast<size_t>(bytes) / 2;
  samples_decoded_ += samples;
  ++frames_played_;
  // Only whole sample frames are written: with 2 channels, 321 samples write 320; mono writes all
  // of them.
  if (output_) output_->Write(pcm_, samples / channels_ * channels_);
  return true;
}

void CSoundPlayer::StopOutput() {
  if (output_) output_->Stop();
}
