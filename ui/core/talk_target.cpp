/*
 * Adapts one P2P session to the audio-target interface used by talkback capture. EncodeAudio turns
 * 16-bit PCM into A-law bytes, one byte per sample. SendAudio passes those bytes to the session,
 * tagged with the A-law codec.
 */
#include "ui/core/talk_target.h"

#include "codecs/voice/g711.h"
#include "device/p2p_client.h"
#include "media/av_types.h"

int SessionTalkTarget::SendAudio(const uint8_t* data, int length) {
  if (length <= 0) return -1;
  return client_->SendTalkAudio(CODEC_G711A, data, static_cast<uint32_t>(length));
}

// Two targets match only when both are session targets holding the same client pointer.
bool SessionTalkTarget::IsSameTarget(const IAudioTarget* other) const {
  auto* o = dynamic_cast<const SessionTalkTarget*>(other);
  return o && o->client_ == client_;
}

// byte_length counts PCM bytes, so 320 bytes give 160 samples and 160 output bytes. Zero samples,
// or more than kTalkEncodedBytes, return -1 without writing.
int SessionTalkTarget::EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) {
  const int samples = byte_length / 2;
  if (samples <= 0 || static_cast<size_t>(samples) > kTalkEncodedBytes) return -1;
  for (int i = 0; i < samples; ++i) out[i] = AlawCompress(pcm[i]);
  return samples;
}

uint32_t SessionTalkTarget::GetAudioCodec() const { return CODEC_G711A; }
