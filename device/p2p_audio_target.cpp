/*
 * Encodes captured PCM with the target's own codec object and sends the result over its client's
 * talk path.
 */
#include "device/p2p_audio_target.h"

#include "device/p2p_client.h"

CP2pAudioTarget::CP2pAudioTarget(CP2pClient* client, uint32_t codec)
    : client_(client), codec_(codec) {
  encoder_.SetEncoder(codec);
}

int CP2pAudioTarget::SendAudio(const uint8_t* data, int length) {
  // Zero or negative lengths give -1 without sending.
  if (length <= 0) return -1;
  return client_->SendTalkAudio(codec_, data, static_cast<uint32_t>(length));
}

bool CP2pAudioTarget::IsSameTarget(const IAudioTarget* other) const {
  auto* o = dynamic_cast<const CP2pAudioTarget*>(other);
  // Two targets match only when both wrap the same client.
  return o != nullptr && o->client_ == client_;
}

int CP2pAudioTarget::EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) {
  if (byte_length <= 0) return -1;
  return encoder_.EncodePcm(pcm, static_cast<size_t>(byte_length), out, kTalkEncodedBytes);
}
