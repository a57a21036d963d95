// The talkback target of one camera session: encodes the captured sound in
// G.711 A-law and sends it on the session (CP2pClient::SendTalkAudio).
#pragma once

#include "media/sound/audio_target.h"

class CP2pClient;

class SessionTalkTarget : public IAudioTarget {
 public:
  explicit SessionTalkTarget(CP2pClient* client) : client_(client) {}
  int SendAudio(const uint8_t* data, int length) override;
  bool IsSameTarget(const IAudioTarget* other) const override;
  int EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) override;
  uint32_t GetAudioCodec() const override;
  CP2pClient* client() const { return client_; }

 private:
  CP2pClient* const client_;
};
