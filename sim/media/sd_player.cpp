#include "sim/media/sd_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/frame_header.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Where one track stands: the index of its next frame (counting on past the
// clip's end: the clip loops).
struct Cursor {
  const SdTrack* track = nullptr;
  uint8_t channel = 0;
  uint8_t lens = 0;
  bool video = false;
  int64_t next = 0;

  int64_t TimeUs(int64_t k) const { return k * track->frame_num_us / track->frame_den; }
  const EncodedFrame& Frame(int64_t k) const {
    return (*track->frames)[static_cast<size_t>(k) % track->frames->size()];
  }
  // The first frame at or after `us`; for video the first key frame from there.
  int64_t FirstAtOrAfter(int64_t us) const {
    int64_t k = (us * track->frame_den + track->frame_num_us - 1) / track->frame_num_us;
    if (!video) return k;
    const int64_t limit = k + static_cast<int64_t>(track->frames->size());
    for (int64_t j = k; j < limit; ++j) {
      if (Frame(j).key) return j;
    }
    return k;
  }
};

bool Usable(const SdTrack& t) { return t.frames && !t.frames->empty() && t.frame_num_us > 0 && t.frame_den > 0; }

// Moves every cursor to the recording time `offset_us` (the first lens's
// next key frame); returns the time where the stream now begins.
int64_t Reposition(std::vector<Cursor>* cursors, int64_t offset_us) {
  Cursor& first = cursors->front();
  first.next = first.FirstAtOrAfter(offset_us);
  const int64_t start_us = first.TimeUs(first.next);
  for (size_t i = 1; i < cursors->size(); ++i) {
    Cursor& c = (*cursors)[i];
    c.next = c.FirstAtOrAfter(start_us);
  }
  return start_us;
}

}  // namespace

void BuildControlFrame(uint16_t kind, uint32_t seconds, uint8_t out[16]) {
  FrameHeader h{};
  h.codec = WIRE_CODEC_CONTROL;
  h.lens = 0;
  h.flags = static_cast<uint8_t>(kind & 0xFF);
  h.reserved = static_cast<uint8_t>(kind >> 8);
  h.length = 0;
  h.timestamp = seconds;
  WriteFrameHeader(h, out);
}

SdPlayer::SdPlayer(Source source, Writer writer)
    : source_(std::move(source)), writer_(std::move(writer)) {}

SdPlayer::~SdPlayer() { Stop(); }

void SdPlayer::PlayAt(int64_t t) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    jump_pending_ = true;
    jump_to_ = t;
    cancel_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable() && !source_.video.empty() && Usable(source_.video.front()) &&
      source_.find) {
    playing_ = true;
    thread_ = std::thread(&SdPlayer::Run, this);
  }
}

void SdPlayer::SetRate(int rate) {
  if (rate < 0 || rate > 2) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rate == rate_) return;
    rate_ = rate;
    rate_changed_ = true;
  }
  wake_.notify_all();
}

int SdPlayer::rate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rate_;
}

void SdPlayer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    cancel_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  playing_ = false;
}

void SdPlayer::Run() {
  std::vector<Cursor> cursors;
  for (size_t lens = 0; lens < source_.video.size(); ++lens) {
    if (!Usable(source_.video[lens])) continue;
    cursors.push_back({&source_.video[lens], source_.video_channel, static_cast<uint8_t>(lens), true, 0});
  }
  if (Usable(source_.sound)) cursors.push_back({&source_.sound, source_.sound_channel, 0, false, 0});

  int speed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    speed = 1 << rate_;
  }
  SdSegment segment;
  bool active = false;  // a recording is being played
  Clock::time_point anchor_wall = Clock::now();
  int64_t anchor_us = 0;  // the recording time due at anchor_wall
  std::vector<uint8_t> buffer;

  auto send_control = [&](uint16_t kind, int64_t seconds) {
    uint8_t frame[kFrameHeaderSize];
    BuildControlFrame(kind, static_cast<uint32_t>(seconds), frame);
    return writer_(source_.video_channel, frame, sizeof frame, cancel_);
  };

  for (;;) {
    // The next frame due: the earliest of the tracks (ties: lens 0, lens 1, sound).
    Cursor* next = nullptr;
    int64_t next_us = 0;
    const int64_t end_us = static_cast<int64_t>(segment.duration_sec) * 1000000;
    if (active) {
      for (auto& c : cursors) {
        int64_t t = c.TimeUs(c.next);
        if (!next || t < next_us) {
          next = &c;
          next_us = t;
        }
      }
    }
    const bool segment_done = active && (!next || next_us >= end_us);
    const int64_t event_us = segment_done ? end_us : next_us;
    const Clock::time_point due =
        active ? anchor_wall + std::chrono::microseconds((event_us - anchor_us) / speed)
               : Clock::time_point::max();

    bool jump = false;
    int64_t jump_to = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      auto interrupted = [this] { return stop_ || jump_pending_ || rate_changed_; };
      if (active) {
        wake_.wait_until(lock, due, interrupted);
      } else {
        wake_.wait(lock, interrupted);
      }
      if (stop_) break;
      if (rate_changed_) {
        rate_changed_ = false;
        // Keep the recording time reached so far; go on from it at the new speed.
        const Clock::time_point now = Clock::now();
        if (active) {
          int64_t reached = anchor_us + std::chrono::duration_cast<std::chrono::microseconds>(
                                            now - anchor_wall).count() * speed;
          anchor_us = std::min(reached, event_us);
        }
        anchor_wall = now;
        speed = 1 << rate_;
        continue;
      }
      if (jump_pending_) {
        jump_pending_ = false;
        cancel_ = false;
        jump = true;
        jump_to = jump_to_;
      } else if (Clock::now() < due) {
        continue;
      }
    }

    if (jump) {
      SdSegment s;
      if (!source_.find(jump_to, &s) || s.duration_sec == 0) {
        active = false;  // nothing recorded from there on: wait for another jump
        continue;
      }
      int64_t offset_us = jump_to > s.start ? (jump_to - s.start) * 1000000 : 0;
      if (offset_us >= static_cast<int64_t>(s.duration_sec) * 1000000) offset_us = 0;
      segment = s;
      anchor_us = Reposition(&cursors, offset_us);
      anchor_wall = Clock::now();
      active = true;
      if (!send_control(SD_MARK_JUMP, s.start + anchor_us / 1000000)) break;
      continue;
    }

    if (segment_done) {
      // Straight on to the next recording; the gap between them is skipped.
      const int64_t end = segment.start + segment.duration_sec;
      SdSegment s;
      if (!source_.find(end, &s) || s.start < end || s.duration_sec == 0) {
        active = false;
        continue;
      }
      segment = s;
      anchor_us = Reposition(&cursors, 0);
      anchor_wall = due;
      if (!send_control(SD_MARK_SEGMENT, s.start + anchor_us / 1000000)) break;
      continue;
    }

    const EncodedFrame& frame = next->Frame(next->next);
    FrameHeader h{};
    h.codec = next->track->wire_codec;
    h.lens = next->lens;
    h.flags = next->video && frame.key ? 1 : 0;
    h.length = static_cast<uint32_t>(frame.data.size());
    h.timestamp = static_cast<uint32_t>(next_us / 1000);
    buffer.resize(kFrameHeaderSize + frame.data.size());
    WriteFrameHeader(h, buffer.data());
    memcpy(buffer.data() + kFrameHeaderSize, frame.data.data(), frame.data.size());
    if (!writer_(next->channel, buffer.data(), buffer.size(), cancel_)) break;
    ++next->next;
    ++frames_sent_;
  }
  playing_ = false;
}

}  // namespace sim
