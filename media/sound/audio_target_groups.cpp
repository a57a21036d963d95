/*
 * Keeps targets in groups that share one codec, with the first member of each group acting as its
 * encoder. Every call takes lock_, so the group lists and the shared encoded_ buffer are never
 * used by two threads at once.
 */
#include "media/sound/audio_target_groups.h"

#include <algorithm>

bool AudioTargetGroups::AddTarget(IAudioTarget* target) {
  if (target == nullptr) return false;
  std::lock_guard<std::mutex> lock(lock_);
  for (Group& g : groups_) {
    // A group's codec is its first target's, so targets of different codecs are never compared by
    // IsSameTarget.
    if (g.front()->GetAudioCodec() != target->GetAudioCodec()) continue;
    for (IAudioTarget* t : g)
      if (t->IsSameTarget(target)) return false;
    g.push_back(target);
    return true;
  }
  // No group has this codec, so a new one starts with this target as its encoder.
  groups_.push_back(Group{target});
  return true;
}

bool AudioTargetGroups::RemoveTarget(IAudioTarget* target) {
  if (target == nullptr) return false;
  std::lock_guard<std::mutex> lock(lock_);
  for (auto g = groups_.begin(); g != groups_.end(); ++g) {
    if (g->front()->GetAudioCodec() != target->GetAudioCodec()) continue;
    auto it = std::find_if(g->begin(), g->end(),
                           [&](IAudioTarget* t) { return t->IsSameTarget(target); });
    // Only the group of the target's codec is searched; not found there means not present.
    if (it == g->end()) return false;
    g->erase(it);
    // Dropping an emptied group keeps front() valid for every group. When the first target was
    // removed, the next one becomes the encoder.
    if (g->empty()) groups_.erase(g);
    return true;
  }
  return false;
}

void AudioTargetGroups::Deliver(const int16_t* pcm, int byte_length) {
  std::lock_guard<std::mutex> lock(lock_);
  for (Group& g : groups_) {
    const int n = g.front()->EncodeAudio(pcm, byte_length, encoded_);
    // An encoded length of 0 or less, or beyond the buffer, sends nothing for this group; the
    // other groups still get the piece.
    if (n <= 0 || static_cast<size_t>(n) > sizeof(encoded_)) continue;
    for (IAudioTarget* t : g) t->SendAudio(encoded_, n);
  }
}

size_t AudioTargetGroups::GroupCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return groups_.size();
}
