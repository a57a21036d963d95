/*
 * Implements TimelineModel and the helpers that cut strips at local midnights and choose mark
 * spacing. SetRecords fixes the recordings' span and the cursor, and Rebuild cuts that span plus
 * margins into strips; painting then asks VisiblePieces, BarsOf and MarksOf against those strips.
 * Drags move the cursor through DragBy and MoveCursor. Release either starts a fling, whose
 * FlingTick calls slow it down, or goes straight to Rest, which arms the settle timer whose
 * SettleFired asks for playback. Position reports move the cursor only while no drag or settle is
 * pending.
 */
#include "ui/core/timeline.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace timeline {

namespace {

// Rounds toward negative infinity instead of toward zero: -7/5 is -1 with remainder -2, and the
// signs differ, so the result is -2. Times left of a strip start then map to pixels on the same
// grid as times right of it.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

int64_t EndOf(const CloudRecord& r) { return r.start + r.duration; }

// Fills `out` with the local time of `t` and returns the seconds since local midnight, e.g.
// 14:05:30 gives 50730.
int LocalSecondOfDay(int64_t t, tm* out) {
  const time_t tt = static_cast<time_t>(t);
  localtime_r(&tt, out);
  return out->tm_hour * 3600 + out->tm_min * 60 + out->tm_sec;
}

}  // namespace

int64_t NextLocalMidnight(int64_t t) {
  // 23:59:59 and one second rather than 00:00 of the next day: some zones
  // skip midnight when their clocks go forward. When 23:59:59 happens twice
  // (clocks going back at midnight) mktime may pick the one at or before
  // `t`; probing an hour later then lands in the right day.
  for (int64_t probe = t; probe < t + 3 * 3600; probe += 3600) {
    const time_t tt = static_cast<time_t>(probe);
    tm local{};
    localtime_r(&tt, &local);
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    local.tm_isdst = -1;
    // tm_isdst -1 lets mktime choose daylight saving for that local date; one second past 23:59:59
    // is the next day's first second.
    const int64_t next = static_cast<int64_t>(mktime(&local)) + 1;
    if (next > t) return next;
  }
  // Falls back to a plain day when no probe within three hours produced a later time.
  return t + 86400;
}

// Each strip ends at the next local midnight or at `to`, whichever comes first, so a 25-hour day
// at 5 s per pixel is 90000/5 = 18000 px wide; an empty range gives no strips.
std::vector<Strip> BuildStrips(int64_t from, int64_t to, int seconds_per_pixel) {
  std::vector<Strip> strips;
  for (int64_t start = from; start < to;) {
    const int64_t end = std::min(NextLocalMidnight(start), to);
    strips.push_back({start, end - start, static_cast<int>((end - start) / seconds_per_pixel)});
    start = end;
  }
  return strips;
}

MarkSpacing SpacingFor(int seconds_per_pixel) {
  // Each label interval divides an hour or a day and its tick (half of it)
  // divides an hour, so the marks stay on local clock points across a
  // daylight-saving change.
  static constexpr int kLabels[] = {120, 300, 600, 1200, 1800, 3600, 7200};
  // Takes the narrowest label interval whose pixel gap reaches kLabelMinSpacing: at 5 s per pixel,
  // 120/5=24 and 300/5=60 are too close, and 600/5=120 wins, giving labels every 10 minutes and
  // ticks every 5.
  for (int label : kLabels)
    if (label / seconds_per_pixel >= kLabelMinSpacing) return {label / 2, label};
  return {3600, 7200};
}

}  // namespace timeline

using namespace timeline;

TimelineModel::TimelineModel() = default;

int64_t TimelineModel::Px(int64_t seconds) const { return FloorDiv(seconds, spp_); }

bool TimelineModel::SetRecords(const std::vector<CloudRecord>* list, int64_t t) {
  list_ = list;
  // A new list cancels any drag, settle or fling; their timers may still fire, but FlingTick and
  // SettleFired then do nothing.
  dragging_ = false;
  settling_ = false;
  fling_speed_ = 0;
  strips_.clear();
  // With nothing to play the span collapses, the cursor simply takes `t`, and the strips stay
  // empty.
  if (!HasRecords()) {
    first_start_ = last_end_ = 0;
    cursor_ = t;
    return false;
  }
  first_start_ = list->front().start;
  last_end_ = EndOf(list->front());
  // Takes the latest end over every record rather than the last record's end.
  for (const auto& r : *list) last_end_ = std::max(last_end_, EndOf(r));
  cursor_ = last_end_;
  // The first record that `t` precedes or falls inside decides; a `t` in a gap lands on the next
  // record's start.
  for (const auto& r : *list) {
    if (t < r.start) {
      cursor_ = r.start;
      break;
    }
    if (t < EndOf(r)) {
      cursor_ = t;
      break;
    }
  }
  Rebuild();
  return true;
}

void TimelineModel::Rebuild() {
  strips_.clear();
  if (HasRecords())
    strips_ = BuildStrips(first_start_ - kMarginSeconds, last_end_ + kMarginSeconds, spp_);
}

Effects TimelineModel::Resize(int width) {
  width_ = std::max(0, width);
  view_ = static_cast<int64_t>(width_) * spp_;
  Effects fx;
  fx.repaint = true;
  return fx;
}

std::vector<Bar> TimelineModel::BarsOf(const Strip& strip) const {
  std::vector<Bar> bars;
  if (!list_) return bars;
  const int64_t strip_end = strip.start + strip.duration;
  for (const auto& r : *list_) {
    if (r.start >= strip_end || EndOf(r) <= strip.start) continue;
    const int64_t from = std::max(r.start, strip.start);
    // A bar runs from the later of the two starts to the record's end, possibly past the strip's
    // edge, and is at least one pixel wide, so a 2-second record at 5 s per pixel still shows.
    bars.push_back({static_cast<int>(Px(from - strip.start)),
                    static_cast<int>(std::max<int64_t>(1, Px(EndOf(r) - from))),
                    r.tag >= 1 ? kBarEvent : kBarPlain});
  }
  return bars;
}

std::vector<Mark> TimelineModel::MarksOf(const Strip& strip) const {
  std::vector<Mark> marks;
  const MarkSpacing spacing = SpacingFor(spp_);
  tm local{};
  // From the last labelled point at or before the strip's start, so a label
  // reaching into the strip is drawn too.
  const int64_t first = strip.start - LocalSecondOfDay(strip.start, &local) % spacing.label;
  const int64_t end = strip.start + strip.duration;
  for (int64_t t = first; t < end; t += spacing.tick) {
    const int of_day = LocalSecondOfDay(t, &local);
    Mark m;
    m.x = static_cast<int>(Px(t - strip.start));
    const bool labelled = of_day % spacing.label == 0;
    // Full hours get the tallest mark, other label points the middle one, and the rest the
    // shortest.
    m.height = of_day % 3600 == 0 ? kMarkHour : labelled ? kMarkLabelled : kMarkPlain;
    if (labelled) {
      // "HH:MM" plus its terminator is 6 bytes, within the 8.
      char text[8];
      std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
      m.label = text;
    }
    marks.push_back(std::move(m));
  }
  return marks;
}

std::vector<Piece> TimelineModel::VisiblePieces() const {
  std::vector<Piece> pieces;
  // `t` walks from the time at the window's left edge, with the cursor centred; `dst` is the
  // window pixel `t` maps to.
  int64_t t = cursor_ - view_ / 2;
  int dst = 0;
  size_t i = 0;
  while (dst < width_ && i < strips_.size()) {
    const Strip& s = strips_[i];
    if (t >= s.start + s.duration) {
      ++i;
      continue;
    }
    if (t < s.start) {  // before the first strip: left empty
      dst += static_cast<int>(std::min<int64_t>(Px(s.start - t), width_ - dst));
      t = s.start;
      continue;
    }
    // `w` is clipped to the strip's remaining width and the window's remaining width; a strip that
    // ends before `t` reaches a whole pixel gives w <= 0 and no piece.
    const int src = static_cast<int>(Px(t - s.start));
    const int w = std::min(s.width - src, width_ - dst);
    if (w > 0) pieces.push_back({i, src, dst, w});
    dst += std::max(w, 0);
    // Continues at this strip's end, which is the next strip's start, so the pieces abut.
    t = s.start + s.duration;
    ++i;
  }
  return pieces;
}

// Pixel 0 is cursor - view/2, and each pixel is spp seconds later.
int64_t TimelineModel::TimeAt(int x) const { return cursor_ - view_ / 2 + int64_t{x} * spp_; }

int TimelineModel::RecordAt(int x) const {
  if (!HasRecords()) return -1;
  const int64_t left = cursor_ - view_ / 2;
  // Walks backwards so that, where bars overlap, the later record is the one found.
  for (int i = static_cast<int>(list_->size()) - 1; i >= 0; --i) {
    const auto& r = (*list_)[i];
    const int64_t from = Px(r.start - left);
    const int64_t w = std::max<int64_t>(1, Px(EndOf(r) - r.start));
    if (x >= from && x < from + w) return i;
  }
  return -1;
}

bool TimelineModel::MoveCursor(int64_t seconds) {
  // A cursor already outside the recordings (a position report put it
  // there) is never pulled back by the clamp, only kept from going further.
  const int64_t lo = std::min(cursor_, first_start_);
  const int64_t hi = std::max(cursor_, last_end_);
  const int64_t next = std::clamp(cursor_ + seconds, lo, hi);
  // False when the clamp leaves the cursor in place, e.g. when dragging further past an end;
  // callers use this for repaint and to end a fling.
  if (next == cursor_) return false;
  cursor_ = next;
  return true;
}

bool TimelineModel::DragBy(double pixels) {
  // Negated because a rightward drag goes back in time, and rounded to nearest: a 3-pixel right
  // drag at 5 s per pixel gives floor(0.5 - 15) = -15.
  return MoveCursor(static_cast<int64_t>(std::floor(0.5 - pixels * spp_)));
}

Effects TimelineModel::Rest() {
  settling_ = true;
  Effects fx;
  fx.arm_settle = true;
  return fx;
}

// With nothing to play no drag starts; otherwise the press stops any fling or pending settle.
Effects TimelineModel::Press(int x, int64_t ms) {
  Effects fx;
  if (!HasRecords()) return fx;
  fx.stop_fling = true;
  fx.stop_settle = true;
  fling_speed_ = 0;
  settling_ = false;
  dragging_ = true;
  last_x_ = sample_x_ = x;
  sample_ms_ = ms;
  return fx;
}

Effects TimelineModel::Move(int x, int64_t ms) {
  Effects fx;
  if (!dragging_) return fx;
  // Moves by the distance since the previous event, not since the press.
  fx.repaint = DragBy(x - last_x_);
  last_x_ = x;
  // The speed sample is renewed at most every kSampleMs, so Release measures over at least that
  // much recent travel.
  if (ms - sample_ms_ >= kSampleMs) {
    sample_x_ = x;
    sample_ms_ = ms;
  }
  return fx;
}

Effects TimelineModel::Release(int x, int64_t ms) {
  if (!dragging_) return {};
  const bool moved = DragBy(x - last_x_);
  dragging_ = false;
  const int d = x - sample_x_;
  // Events in the same millisecond count as one apart rather than as an
  // endless speed.
  const double dt = static_cast<double>(std::max<int64_t>(1, ms - sample_ms_));
  // Pixels per millisecond scaled by half the seconds per pixel: 100 px in 200 ms at 5 s per pixel
  // gives 0.5 x 2.5 = 1.25, over kFlingMinSpeed, so it flings.
  const double speed = std::fabs(d / dt * (0.5 * spp_));
  Effects fx;
  if (std::abs(d) > kFlingMinPixels && speed > kFlingMinSpeed) {
    // Both a fling and a rest set settling_, so Position ignores reports until SettleFired.
    settling_ = true;
    fling_speed_ = speed;
    fling_dir_ = d > 0 ? 1 : -1;
    fx.start_fling = true;
  } else {
    fx = Rest();
  }
  fx.repaint = moved;
  return fx;
}

Effects TimelineModel::CaptureLost() {
  // Whatever took the mouse, the scale stays where it was dragged to and
  // plays from there as after a release.
  if (!dragging_) return {};
  dragging_ = false;
  return Rest();
}

Effects TimelineModel::FlingTick() {
  Effects fx;
  if (!flinging()) return fx;
  // Each tick moves speed x 80 pixels in the throw's direction; the speed falls by kFlingDecay, so
  // 1.25 drops below 0.05 after 15 ticks.
  const bool moved = DragBy(fling_dir_ * fling_speed_ * kFlingTickMs);
  fx.repaint = moved;
  fling_speed_ *= kFlingDecay;
  // Stopping at an end of the recordings rather than ticking on against it
  // starts playback there without the rest of the slow-down.
  if (fling_speed_ <= kFlingStopSpeed || !moved) {
    // Zeroing the speed ends flinging(); settling_ stays true and the settle timer is armed.
    fling_speed_ = 0;
    const Effects rest = Rest();
    fx.arm_settle = rest.arm_settle;
    fx.stop_fling = true;
  }
  return fx;
}

Effects TimelineModel::SettleFired() {
  Effects fx;
  // Does nothing if a drag or fling began after the timer was armed, or if the settle was
  // cancelled.
  if (!settling_ || dragging_ || flinging()) return fx;
  settling_ = false;
  fx.play = HasRecords();
  return fx;
}

Effects TimelineModel::Position(int code, int64_t seconds) {
  Effects fx;
  if (code != 9 && code != 10) return fx;
  if (dragging_ || settling_ || seconds == cursor_) return fx;
  // Comparing the pieces chooses between a full repaint and a label-only one; a move of a few
  // seconds at 60 s per pixel often changes no piece.
  const std::vector<Piece> before = VisiblePieces();
  cursor_ = seconds;
  if (VisiblePieces() == before)
    fx.repaint_label = true;
  else
    fx.repaint = true;
  return fx;
}

Effects TimelineModel::ZoomTo(int zoom) {
  // Clamped to the table's eight levels; an unchanged level returns no effects.
  zoom = std::clamp(zoom, 0, static_cast<int>(std::size(kSecondsPerPixel)) - 1);
  if (zoom == zoom_) return {};
  zoom_ = zoom;
  spp_ = kSecondsPerPixel[zoom];
  // The cursor stays where it is, so zooming centres on it.
  view_ = static_cast<int64_t>(width_) * spp_;
  Rebuild();
  Effects fx;
  fx.rebuild = true;
  fx.repaint = true;
  return fx;
}

Effects TimelineModel::Wheel(int angle_delta) {
  if (dragging_) return {};
  // The remainder is kept so small deltas add up. 180 zooms in one level and keeps 60; -180 gives
  // notches -1 by truncation and keeps -60.
  wheel_rest_ += angle_delta;
  const int notches = wheel_rest_ / kWheelNotch;
  wheel_rest_ -= notches * kWheelNotch;
  return ZoomTo(zoom_ - notches);
}

Effects TimelineModel::KeyPress(Key key, bool shift) {
  Effects fx;
  // Space and the zoom keys work without records and during a drag.
  if (key == Key::kSpace) {
    fx.toggle_pause = true;
    return fx;
  }
  if (key == Key::kZoomIn) return ZoomTo(zoom_ - 1);
  if (key == Key::kZoomOut) return ZoomTo(zoom_ + 1);
  if (!HasRecords() || dragging_) return fx;

  const int step = shift ? kKeyStepLarge : kKeyStep;
  int64_t target = cursor_;
  switch (key) {
    case Key::kLeft:
      target = cursor_ - step;
      break;
    case Key::kRight:
      target = cursor_ + step;
      break;
    case Key::kHome:
      target = first_start_;
      break;
    case Key::kEnd:
      target = last_end_;
      break;
    case Key::kPageUp:
      // PageUp takes the last record starting before the cursor and PageDown the first starting
      // after it; with none, the target stays and MoveCursor returns false.
      for (const auto& r : *list_)
        if (r.start < cursor_) target = r.start;
      break;
    case Key::kPageDown:
      for (const auto& r : *list_)
        if (r.start > cursor_) {
          target = r.start;
          break;
        }
      break;
    default:
      break;
  }
  // A key move rests like a drag and cancels any fling, so playback restarts at the new spot.
  if (!MoveCursor(target - cursor_)) return fx;
  fx = Rest();
  fx.repaint = true;
  if (flinging()) {
    fling_speed_ = 0;
    fx.stop_fling = true;
  }
  return fx;
}
