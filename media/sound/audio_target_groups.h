// The talkback targets of the capture, grouped by media codec so that one
// encoding per codec serves every target of the group.
//
// Thread-safe: Deliver (capture thread) and AddTarget/RemoveTarget (UI
// thread) serialise on one lock; Deliver encodes and sends while holding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/sound/audio_target.h"

class AudioTargetGroups {
 public:
  // Appends `target` to the group of its codec (a new group when none).
  // False when a target of that group IsSameTarget the new one, or null.
  // The caller keeps ownership.
  bool AddTarget(IAudioTarget* target);
  // Removes the first target of the codec's group that IsSameTarget `target`
  // (an emptied group goes too). True when one was removed; the caller then
  // destroys its target.
  bool RemoveTarget(IAudioTarget* target);
  // Encodes `byte_length` bytes of PCM once per group and sends the result to
  // every target of the group. Pieces a group cannot encode are skipped.
  void Deliver(const int16_t* pcm, int byte_length);

  size_t GroupCount() const;

 private:
  using Group = std::vector<IAudioTarget*>;
  mutable std::mutex lock_;
  std::vector<Group> groups_;                // guarded by lock_; no group is empty
  uint8_t encoded_[kTalkEncodedBytes] = {};  // guarded by lock_
};
