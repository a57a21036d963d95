/*
 * Holds a tile's lens views, event targets and meter, plus two unowned players, and plays, seeks
 * or pauses the day through whichever player is set, the cloud one first. SetLensViews and
 * SetEventTarget must come before PlayAt, because each new sink copies the views, targets and
 * meter when it is made.
 */
#include "ui/core/day_playback.h"

#include "base/local_time.h"
#include "base/log.h"
#include "cloud/cs_player.h"
#include "device/p2p_client.h"
#include "media/sink/av_render.h"
#include "ui/core/tile_meter.h"

void DayPlayback::SetLensViews(const LensView views[2], AvEventTargetPtr tile_target,
                               std::shared_ptr<StreamMeter> meter) {
  views_[0] = views[0];
  views_[1] = views[1];
  tile_ = std::move(tile_target);
  meter_ = std::move(meter);
}

void DayPlayback::SetPlayers(CP2pClient* sd, CCsPlayerFw* cloud,
                             const std::vector<CloudRecord>& day) {
  sd_ = sd;
  cloud_ = cloud;
  paused_ = false;
  if (cloud_) {
    cloud_->StopPlayer();
    cloud_->SetRecordList(day);
  }
}

void DayPlayback::PlayAt(int64_t t) {
  // Events 7 to 10 (positions) go to the timeline, the rest to the tile.
  // The tile's meter counts what plays, so its information is the stream's.
  auto make_sink = [this] {
    // The meter is reset for every new sink, so its counts never carry over from an earlier
    // stream.
    if (meter_) meter_->Reset();
    return new MeteredSink(views_, 2, tile_, timeline_, kMsgRunOnUi, meter_);
  };
  if (cloud_) {
    // A status of 0 is taken as not started, so only then is a sink made; otherwise the running
    // stream is just moved.
    if (cloud_->GetStatus() == 0) cloud_->StartPlayer(make_sink());
    if (paused_) cloud_->Resume();
    paused_ = false;
    LogPrint(LOG_MILESTONE, stdout, "DayPlayback::PlayAt", "cloud: locate %s\n",
             LocalTimeText(t).c_str());
    cloud_->Locate(t);
  } else if (sd_) {
    // Without STREAM_PLAYBACK in the session flags no SD playback runs yet, so one is started with
    // a fresh sink before the seek.
    if (!(sd_->GetStreamFlags() & STREAM_PLAYBACK)) sd_->StartSdPlayback(make_sink());
    LogPrint(LOG_MILESTONE, stdout, "DayPlayback::PlayAt", "sd: play at %s\n",
             LocalTimeText(t).c_str());
    sd_->PlaySdAt(t);
  }
}

bool DayPlayback::TogglePause() {
  // Also false for a cloud player whose status is 0, since nothing plays that could be paused.
  if (!cloud_ || cloud_->GetStatus() == 0) return false;
  if (paused_)
    cloud_->Resume();
  else
    cloud_->Pause();
  paused_ = !paused_;
  return true;
}

void DayPlayback::Clear() {
  sd_ = nullptr;
  cloud_ = nullptr;
  paused_ = false;
}
