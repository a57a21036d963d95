#include "sim/media/sd_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "media/dispatch/frame_header.h"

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

bool Usable(const SdTrack& t) {
  return t.frames && !t.frames->empty() && t.frame_num_us > 0 && t.frame_den > 0;
}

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

// Where playback stands; the thread's own.
struct SdPlayer::Position {
  std::vector<Cursor> cursors;
  int speed = 1;
  SdSegment segment;
  bool active = false;  // a recording is being played
  Clock::time_point anchor_wall;
  int64_t anchor_us = 0;  // the recording time due at anchor_wall
  std::vector<uint8_t> buffer;

  // Keeps the recording time reached so far (never past `event_us`, the
  // next thing due) and goes on from it at the new speed.
  void ChangeSpeed(int new_speed, int64_t event_us) {
    const Clock::time_point now = Clock::now();
    if (active) {
      const int64_t reached =
          anchor_us +
          std::chrono::duration_cast<std::chrono::microseconds>(now - anchor_wall).count() * speed;
      anchor_us = std::min(reached, event_us);
    }
    anchor_wall = now;
    speed = new_speed;
  }
};

// What is due next and when: the earliest frame of the tracks (ties: lens 0,
// lens 1, sound), or the end of the recording.
struct SdPlayer::Due {
  Cursor* next = nullptr;  // the track of the earliest frame; null when nothing plays
  int64_t next_us = 0;
  bool segment_done = false;
  int64_t event_us = 0;  // the frame's time, or the recording's end
  Clock::time_point when = Clock::time_point::max();
};

namespace {

std::vector<Cursor> MakeCursors(const SdPlayer::Source& source) {
  std::vector<Cursor> cursors;
  for (size_t lens = 0; lens < source.video.size(); ++lens) {
    if (!Usable(source.video[lens])) continue;
    cursors.push_back(
        {&source.video[lens], source.video_channel, static_cast<uint8_t>(lens), true, 0});
  }
  if (Usable(source.sound)) cursors.push_back({&source.sound, source.sound_channel, 0, false, 0});
  return cursors;
}

}  // namespace

SdPlayer::Due SdPlayer::NextDue(Position* p) {
  Due due;
  if (!p->active) return due;
  for (auto& c : p->cursors) {
    const int64_t t = c.TimeUs(c.next);
    if (!due.next || t < due.next_us) {
      due.next = &c;
      due.next_us = t;
    }
  }
  const int64_t end_us = static_cast<int64_t>(p->segment.duration_sec) * 1000000;
  due.segment_done = !due.next || due.next_us >= end_us;
  due.event_us = due.segment_done ? end_us : due.next_us;
  due.when = p->anchor_wall + std::chrono::microseconds((due.event_us - p->anchor_us) / p->speed);
  return due;
}

SdPlayer::Wake SdPlayer::WaitFor(Position* p, const Due& due, int64_t* jump_to) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto interrupted = [this] { return stop_ || jump_pending_ || rate_changed_; };
  if (p->active) {
    wake_.wait_until(lock, due.when, interrupted);
  } else {
    wake_.wait(lock, interrupted);
  }
  if (stop_) return Wake::kStop;
  if (rate_changed_) {
    rate_changed_ = false;
    p->ChangeSpeed(1 << rate_, due.event_us);
    return Wake::kAgain;
  }
  if (jump_pending_) {
    jump_pending_ = false;
    cancel_ = false;
    *jump_to = jump_to_;
    return Wake::kJump;
  }
  return Clock::now() < due.when ? Wake::kAgain : Wake::kDue;
}

bool SdPlayer::SendControl(uint16_t kind, int64_t seconds) {
  uint8_t frame[kFrameHeaderSize];
  BuildControlFrame(kind, static_cast<uint32_t>(seconds), frame);
  return writer_(source_.video_channel, frame, sizeof frame, cancel_);
}

bool SdPlayer::JumpTo(Position* p, int64_t t) {
  SdSegment s;
  if (!source_.find(t, &s) || s.duration_sec == 0) {
    p->active = false;  // nothing recorded from there on: wait for another jump
    return true;
  }
  int64_t offset_us = t > s.start ? (t - s.start) * 1000000 : 0;
  if (offset_us >= static_cast<int64_t>(s.duration_sec) * 1000000) offset_us = 0;
  p->segment = s;
  p->anchor_us = Reposition(&p->cursors, offset_us);
  p->anchor_wall = Clock::now();
  p->active = true;
  return SendControl(SD_MARK_JUMP, s.start + p->anchor_us / 1000000);
}

bool SdPlayer::NextSegment(Position* p, const Due& due) {
  // Straight on to the next recording; the gap between them is skipped.
  const int64_t end = p->segment.start + p->segment.duration_sec;
  SdSegment s;
  if (!source_.find(end, &s) || s.start < end || s.duration_sec == 0) {
    p->active = false;
    return true;
  }
  p->segment = s;
  p->anchor_us = Reposition(&p->cursors, 0);
  p->anchor_wall = due.when;
  return SendControl(SD_MARK_SEGMENT, s.start + p->anchor_us / 1000000);
}

bool SdPlayer::SendFrame(Position* p, const Due& due) {
  Cursor& c = *due.next;
  const EncodedFrame& frame = c.Frame(c.next);
  FrameHeader h{};
  h.codec = c.track->wire_codec;
  h.lens = c.lens;
  h.flags = c.video && frame.key ? 1 : 0;
  h.length = static_cast<uint32_t>(frame.data.size());
  h.timestamp = static_cast<uint32_t>(due.next_us / 1000);
  p->buffer.resize(kFrameHeaderSize + frame.data.size());
  WriteFrameHeader(h, p->buffer.data());
  memcpy(p->buffer.data() + kFrameHeaderSize, frame.data.data(), frame.data.size());
  if (!writer_(c.channel, p->buffer.data(), p->buffer.size(), cancel_)) return false;
  ++c.next;
  ++frames_sent_;
  return true;
}

void SdPlayer::Run() {
  Position p;
  p.cursors = MakeCursors(source_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    p.speed = 1 << rate_;
  }
  p.anchor_wall = Clock::now();
  for (;;) {
    const Due due = NextDue(&p);
    int64_t jump_to = 0;
    const Wake wake = WaitFor(&p, due, &jump_to);
    if (wake == Wake::kStop) break;
    if (wake == Wake::kAgain) continue;
    bool ok;
    if (wake == Wake::kJump) {
      ok = JumpTo(&p, jump_to);
    } else if (due.segment_done) {
      ok = NextSegment(&p, due);
    } else {
      ok = SendFrame(&p, due);
    }
    if (!ok) break;  // the writer gave up
  }
  playing_ = false;
}

}  // namespace sim
