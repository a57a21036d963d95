// CP2pAudioTarget: the talkback target of one camera session. The capture
// hands it 20 ms pieces of PCM; it encodes them with its own codec object and
// sends them through the session's SendTalkAudio (which also hands them to the
// session's render sink, so a recording keeps both sides of the talk).
#pragma once

#include "codecs/voice/audio_codec.h"
#include "media/sound/audio_target.h"

class CP2pClient;

class CP2pAudioTarget : public IAudioTarget {
 public:
  // Talkback always uses G.711 A-law (media codec 2).
  CP2pAudioTarget(CP2pClient* client, uint32_t codec);

  int SendAudio(const uint8_t* data, int length) override;
  bool IsSameTarget(const IAudioTarget* other) const override;
  int EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) override;
  uint32_t GetAudioCodec() const override { return codec_; }

  CP2pClient* client() const { return client_; }

 private:
  CP2pClient* const client_;
  const uint32_t codec_;
  CAudioCodec encoder_;  // the capture thread only
};
