// DayPlayback: what "play at the time under the marker" means for the tile
// whose day the timeline shows. In cloud mode it drives the camera's cloud
// player, in SD-card mode the camera's session; the render sink it makes
// draws into the tile's lens views, tells the tile about pictures and errors
// and the timeline about positions.
//
// UI thread only. The players are not owned; Clear() forgets them before
// their device goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "account/cloud_record.h"
#include "media/sink/av_event_target.h"
#include "media/sink/lens_view.h"

class CCsPlayerFw;
class CP2pClient;
class StreamMeter;

class DayPlayback {
 public:
  // The tile's two lens views, where its sink events go and what measures
  // the frames (may be null).
  void SetLensViews(const LensView views[2], AvEventTargetPtr tile_target,
                    std::shared_ptr<StreamMeter> meter = nullptr);
  // Where position events go (the timeline).
  void SetEventTarget(AvEventTargetPtr timeline_target) { timeline_ = std::move(timeline_target); }
  // One of the two players drives the day. A cloud player is stopped and
  // given the day's list.
  void SetPlayers(CP2pClient* sd, CCsPlayerFw* cloud, const std::vector<CloudRecord>& day);
  // Starts playback when none runs (a fresh sink), then moves it to `t`.
  void PlayAt(int64_t t);
  // Pauses a playing cloud day, or resumes a paused one. False when there is
  // nothing to pause (SD-card playback has no pause).
  bool TogglePause();
  bool paused() const { return paused_; }
  void Clear();

  CP2pClient* sd() const { return sd_; }
  CCsPlayerFw* cloud() const { return cloud_; }

 private:
  LensView views_[2];
  AvEventTargetPtr tile_;
  std::shared_ptr<StreamMeter> meter_;
  AvEventTargetPtr timeline_;
  CP2pClient* sd_ = nullptr;
  CCsPlayerFw* cloud_ = nullptr;
  bool paused_ = false;
};
