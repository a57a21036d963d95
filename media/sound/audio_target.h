// IAudioTarget: where talkback sound goes (a device session sending it to its
// camera). The capture groups targets by codec: the first target of a group
// encodes each piece, and every target of the group sends it.
//
// Threads: every operation is called on the capture thread, while the
// capture's lock is held; AddTarget and RemoveTarget (UI thread) take the same
// lock, so a target is never used after RemoveTarget has returned.
#pragma once

#include <cstddef>
#include <cstdint>

// Room a target's EncodeAudio may fill for one piece.
constexpr size_t kTalkEncodedBytes = 1024;

class IAudioTarget {
 public:
  virtual ~IAudioTarget() = default;

  // Slot 0. Sends one encoded piece; the result of the send.
  virtual int SendAudio(const uint8_t* data, int length) = 0;
  // Slot 1. True when both targets send to the same place.
  virtual bool IsSameTarget(const IAudioTarget* other) const = 0;
  // Slot 2. Encodes `byte_length` bytes of PCM into `out` (kTalkEncodedBytes
  // long). The encoded length, or -1.
  virtual int EncodeAudio(const int16_t* pcm, int byte_length, uint8_t* out) = 0;
  // Slot 3. The media codec this target encodes to.
  virtual uint32_t GetAudioCodec() const = 0;
};
