// The playback timeline's model: a day's recordings on a time scale that the
// user drags (or flings) under a fixed centre marker. Where it comes to rest,
// playback starts; while playback runs, the scale follows the reported
// position.
//
// The scale is rendered once into per-day strips (cut at local midnights);
// painting then only copies the visible pieces of them. Everything here is
// arithmetic on seconds and pixels: event times come in as milliseconds and
// the window carries out the returned Effects (timers, repaints, playback).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "account/cloud_record.h"

namespace timeline {

// Half a day of scale before the first and after the last recording, so the
// marker can reach both ends with the scale still under it.
constexpr int64_t kMarginSeconds = 43200;

constexpr int kSampleMs = 200;  // drag speed reference, renewed at most this often
constexpr int kFlingTickMs = 80;
constexpr int kSettleMs = 400;       // rest after a drag, fling or key before playing
constexpr int kFlingMinPixels = 16;  // a shorter throw is a plain drag
constexpr double kFlingMinSpeed = 0.8;
constexpr double kFlingStopSpeed = 0.05;
constexpr double kFlingDecay = 0.8;
constexpr int kKeyStep = 10;  // seconds; with Shift kKeyStepLarge
constexpr int kKeyStepLarge = 60;
constexpr int kWheelNotch = 120;  // angle delta of one wheel notch

// Zoom levels in whole seconds per pixel, from one pixel per second to one
// per minute. Whole numbers keep every time-to-pixel conversion exact.
constexpr int kSecondsPerPixel[] = {1, 2, 3, 5, 10, 15, 30, 60};
constexpr int kDefaultZoom = 3;  // 5 s per pixel: scale 0.2, an hour is 720 px

// Colours 0xRRGGBB.
constexpr uint32_t kBarPlain = 0x417AEE;  // continuous recording (tag 0)
constexpr uint32_t kBarEvent = 0xFF2F7C;  // any event

// Heights of the scale marks, pixels up from the centre line.
constexpr int kMarkHour = 16;
constexpr int kMarkLabelled = 8;
constexpr int kMarkPlain = 4;
constexpr int kLabelDx = 2;   // label's left edge right of its mark
constexpr int kLabelUp = 20;  // label's top above the centre line
// Labels closer than this would run into each other.
constexpr int kLabelMinSpacing = 80;

// A stretch of the scale rendered as one picture: the first runs from the
// margin before the first recording to the next local midnight, then one
// local day each (23 or 25 hours on a daylight-saving day), the last ending
// at the margin after the last recording.
struct Strip {
  int64_t start = 0;
  int64_t duration = 0;
  int width = 0;  // floor(duration x scale)
  bool operator==(const Strip&) const = default;
};

// A recording's bar in a strip's pixels (drawn in the lower half).
struct Bar {
  int x = 0;
  int width = 0;
  uint32_t rgb = 0;
  bool operator==(const Bar&) const = default;
};

// A scale mark in a strip's pixels; `label` ("HH:MM") is empty on plain marks.
struct Mark {
  int x = 0;
  int height = 0;
  std::string label;
  bool operator==(const Mark&) const = default;
};

// Part of a strip copied into the window: `width` pixels from strip pixel
// `src_x` to window pixel `dst_x`.
struct Piece {
  size_t strip = 0;
  int src_x = 0;
  int dst_x = 0;
  int width = 0;
  bool operator==(const Piece&) const = default;
};

// Seconds between marks and between labelled marks (both local clock time).
struct MarkSpacing {
  int tick = 0;
  int label = 0;
};

enum class Key { kLeft, kRight, kPageUp, kPageDown, kHome, kEnd, kSpace, kZoomIn, kZoomOut };

// What the window does after an input. The model's state has changed already.
struct Effects {
  bool repaint = false;        // the visible pieces changed
  bool repaint_label = false;  // only the cursor label changed
  bool rebuild = false;        // the strips changed (zoom): render them again
  bool start_fling = false;    // kFlingTickMs ticks, FlingTick each
  bool stop_fling = false;
  bool arm_settle = false;  // (re)start the kSettleMs one-shot, then SettleFired
  bool stop_settle = false;
  bool play = false;  // start or move playback to cursor()
  bool toggle_pause = false;
};

// The strips of [from, to) at `seconds_per_pixel`, cut at local midnights.
std::vector<Strip> BuildStrips(int64_t from, int64_t to, int seconds_per_pixel);
// The mark spacing at a zoom: the widest-spaced labels that do not collide.
MarkSpacing SpacingFor(int seconds_per_pixel);
// The start of the next local day after `t` (daylight saving included).
int64_t NextLocalMidnight(int64_t t);

}  // namespace timeline

class TimelineModel {
 public:
  TimelineModel();

  // The recordings of a day (sorted by start; not owned, may be null or
  // empty) and the wanted time: the cursor goes to `t` when it lies in a
  // recording, else to the start of the next one, else to the end of the
  // last. True when there is something to play.
  bool SetRecords(const std::vector<CloudRecord>* list, int64_t t);
  void ClearRecords() { SetRecords(nullptr, 0); }
  bool HasRecords() const { return list_ && !list_->empty(); }
  const std::vector<CloudRecord>* records() const { return list_; }

  // Window width in pixels; the cursor stays.
  timeline::Effects Resize(int width);

  int width() const { return width_; }
  double scale() const { return 1.0 / spp_; }  // pixels per second
  int seconds_per_pixel() const { return spp_; }
  int64_t view_seconds() const { return view_; }
  int64_t cursor() const { return cursor_; }
  // The first recording's start and the latest end (a long recording may
  // outlast a later, shorter one).
  int64_t first_start() const { return first_start_; }
  int64_t last_end() const { return last_end_; }

  const std::vector<timeline::Strip>& strips() const { return strips_; }
  std::vector<timeline::Bar> BarsOf(const timeline::Strip& strip) const;
  std::vector<timeline::Mark> MarksOf(const timeline::Strip& strip) const;
  // Left to right; window pixels without a strip stay empty.
  std::vector<timeline::Piece> VisiblePieces() const;
  // The time at window pixel x.
  int64_t TimeAt(int x) const;
  // The recording whose bar covers window pixel x (the one drawn on top), or -1.
  int RecordAt(int x) const;

  // Mouse, with the event time in milliseconds.
  timeline::Effects Press(int x, int64_t ms);
  timeline::Effects Move(int x, int64_t ms);
  timeline::Effects Release(int x, int64_t ms);
  timeline::Effects CaptureLost();
  timeline::Effects FlingTick();
  timeline::Effects SettleFired();
  // A render sink event of the timeline (codes 9 and 10 carry the position).
  timeline::Effects Position(int code, int64_t seconds);
  // Angle delta of the wheel: positive zooms in.
  timeline::Effects Wheel(int angle_delta);
  timeline::Effects KeyPress(timeline::Key key, bool shift);

  bool dragging() const { return dragging_; }
  bool settling() const { return settling_; }
  bool flinging() const { return fling_speed_ > 0; }
  double fling_speed() const { return fling_speed_; }
  int zoom() const { return zoom_; }

 private:
  // Moves the cursor by `seconds`, never past the recordings' ends in that direction.
  bool MoveCursor(int64_t seconds);
  // The cursor move for a drag of `pixels` (rightwards goes back in time).
  bool DragBy(double pixels);
  timeline::Effects Rest();
  void Rebuild();
  timeline::Effects ZoomTo(int zoom);
  int64_t Px(int64_t seconds) const;

  const std::vector<CloudRecord>* list_ = nullptr;
  int64_t first_start_ = 0;
  int64_t last_end_ = 0;
  std::vector<timeline::Strip> strips_;
  int width_ = 0;
  int zoom_ = timeline::kDefaultZoom;
  int spp_ = timeline::kSecondsPerPixel[timeline::kDefaultZoom];
  int64_t view_ = 0;
  int64_t cursor_ = 0;

  bool dragging_ = false;
  bool settling_ = false;
  int last_x_ = 0;
  int sample_x_ = 0;
  int64_t sample_ms_ = 0;
  double fling_speed_ = 0;  // 0 when not flinging
  int fling_dir_ = 0;       // +1 rightwards (back in time), -1 leftwards
  int wheel_rest_ = 0;      // angle delta short of a notch
};
