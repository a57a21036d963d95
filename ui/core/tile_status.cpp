/*
 * Turns tile statuses into texts and colours, and runs each tile's state in TileState. Every input
 * returns a TileEffects that tells the window what to do: redraw or erase, show or hide the
 * picture-in-picture window, start or stop the countdown, or close, restart or reopen the session.
 * Inputs are a status, a session result, a sink event, a countdown tick or a watch tick. The watch
 * moves from waiting to live when pictures come, to stalled when they stop, and to restarted after
 * a stream restart. It moves to reopening when the session must be opened again. countdown_,
 * silent_sec_ and error_code_ feed the text, and dimmed_ tracks whether the picture on screen is
 * still live.
 */
#include "ui/core/tile_status.h"

#include "media/av_types.h"

namespace {

struct StatusEntry {
  int status;
  int text_id;
};

// A status missing from this table has text id 0, and StatusText gives an empty text for it.
constexpr StatusEntry kStatusTexts[] = {
    {kTileConnecting, IDS_CONNECTING},
    {kTileWaitingStream, IDS_WAITING_STREAM},
    {kTileFetchingPlaylist, IDS_FETCHING_PLAYLIST},
    {kTileNoVideoFor, IDS_NO_VIDEO_FOR_FMT},
    {kTileNoData, IDS_NO_DATA},
    {kTileNoPlaybackList, IDS_NO_PLAYBACK_LIST},
    {kTileNoPlaylist, IDS_NO_PLAYLIST},
    {kTileIdleClosed, IDS_IDLE_DISCONNECTED},
    {kTileError, IDS_ERROR},
    {kTileConnectFailed, IDS_CONNECT_FAILED},
    {kTileConnectionBroken, IDS_CONNECTION_BROKEN},
    {kTileOffline, IDS_DEVICE_OFFLINE},
    {kTileAuthFailed, IDS_AUTH_FAILED},
    {kTileMaxConnections, IDS_MAX_CONNECTIONS},
    {kTileSessionTimeout, IDS_SESSION_TIMEOUT},
    {kTileCloudDownloadProblem, IDS_CLOUD_DOWNLOAD_PROBLEM},
    {kTileNoVideoFromCamera, IDS_NO_VIDEO_FROM_CAMERA},
};

}  // namespace

int StatusTextId(int status) {
  for (const auto& e : kStatusTexts)
    if (e.status == status) return e.text_id;
  return 0;
}

uint32_t StatusColor(int status) {
  // Thresholds are by number: statuses below 12 are green, 12 to 16 yellow, and anything above
  // red.
  if (status < 12) return kStatusGreen;
  if (status <= 16) return kStatusYellow;
  return kStatusRed;
}

bool StatusShowsErrorCode(int status) {
  return status == kTileError || status == kTileCloudDownloadProblem;
}

// Only the first "%d" is replaced: "%d s" with 3 gives "3 s". A format without "%d" comes back
// unchanged.
std::string FormatCount(const std::string& format, int value) {
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

std::string StatusText(UiLanguage lang, int status, int error_code, int countdown, int seconds) {
  const int id = StatusTextId(status);
  if (id == 0) return {};
  std::string text = LoadTextIn(lang, id);
  if (status == kTileNoVideoFor) text = FormatCount(text, seconds);
  // An appended error code, as in "...(-3)", takes the place of the retry countdown. The countdown
  // suffix appears only for other statuses while it runs.
  if (StatusShowsErrorCode(status)) {
    text += "(" + std::to_string(error_code) + ")";
  } else if (countdown > 0) {
    text += " -- " + FormatCount(LoadTextIn(lang, IDS_TRY_LATER_FMT), countdown);
  }
  return text;
}

int StatusForSessionError(int code) { return StatusForResult(code).status; }

TileEffects TileState::SetStatus(int status) {
  TileEffects fx;
  // The erase flag depends on the status being replaced, so it is taken before the overwrite.
  fx.erase = status_ < 12;
  status_ = status;
  // A first picture that arrives while a reopen is pending changes only the status. The pending
  // retry, the dimming and the watch stay as they are.
  if (status == kTileFirstPicture && watch_ != Watch::kReopening) {
    // A picture: whatever the stream went through, it is live again.
    retry_ = false;
    dimmed_ = false;
    silent_sec_ = 0;
    // The countdown is cleared only from kRestarted, where it counted the restart grace shown to
    // the user.
    if (watch_ == Watch::kRestarted) countdown_ = 0;
    // A tile that is not watching stays unwatched.
    if (watch_ != Watch::kOff) watch_ = Watch::kLive;
  }
  fx.redraw = true;
  return fx;
}

TileEffects TileState::ShowResult(int code) {
  const ResultStatus& row = StatusForResult(code);
  if (row.append_code) error_code_ = code;
  return SetStatus(row.status);
}

TileEffects TileState::OnSinkEvent(int code, intptr_t value, bool pip_visible,
                                   const std::function<SessionFacts()>& facts) {
  TileEffects fx;
  // The first frame of the second lens only reveals the picture-in-picture window if it is hidden;
  // the status is not touched.
  if (code == AV_EVENT_FIRST_FRAME_LENS1) {
    fx.show_pip = !pip_visible;
    return fx;
  }
  if (code == AV_EVENT_DOWNLOAD_ERROR) {
    error_code_ = static_cast<int>(value);
    return SetStatus(kTileCloudDownloadProblem);
  }
  // Non-negative codes are tile statuses. Negative codes are session results, handled below.
  if (code >= 0) return SetStatus(code);

  const ResultStatus& row = StatusForResult(code);
  if (row.append_code) error_code_ = code;
  AfterResult after = AfterResult::kCloseAndShow;
  if (row.may_reconnect) {
    // The session facts are fetched only for results that may reconnect. A null callback counts as
    // default facts.
    const SessionFacts f = facts ? facts() : SessionFacts{};
    after = ActionAfterResult(code, static_cast<unsigned>(f.stream_flags), f.is_4g);
  }
  // The picture on screen is the last one the session brought: no longer live.
  dimmed_ = true;
  if (after == AfterResult::kReconnectAfterCountdown) {
    // The camera was streaming to us: reconnect by ourselves. The tile says
    // at once what happened and when it tries again, rather than holding a
    // frozen picture that looks live until the reconnect.
    TileEffects shown = SetStatus(row.status);
    countdown_ = kReconnectCountdownSec;
    watch_ = Watch::kReopening;
    shown.hide_pip = true;
    shown.start_countdown = true;
    return shown;
  }
  // Any other outcome stops watching, so OnWatchTick ignores the tile until StartWatch.
  watch_ = Watch::kOff;
  TileEffects shown = SetStatus(row.status);
  shown.hide_pip = true;
  // The session is closed only for kCloseAndShow. Other outcomes leave it to its owner.
  shown.close_session = after == AfterResult::kCloseAndShow;
  return shown;
}

TileEffects TileState::OnCountdownTick() {
  TileEffects fx;
  // A tick with no countdown running only asks for the timer to stop.
  if (countdown_ <= 0) {
    fx.stop_countdown = true;
    return fx;
  }
  --countdown_;
  // Example: a countdown of 3 takes three ticks, and the third sets retry_ and asks for a reopen.
  if (countdown_ == 0) {
    fx.stop_countdown = true;
    retry_ = true;
    fx.reopen = true;
  }
  fx.redraw = true;
  return fx;
}

TileEffects TileState::OnAttach() {
  TileEffects fx;
  fx.stop_countdown = countdown_ > 0;
  countdown_ = 0;
  return fx;
}

TileEffects TileState::Reset() {
  TileEffects fx;
  status_ = kTileNone;
  error_code_ = 0;
  fx.stop_countdown = countdown_ > 0;
  countdown_ = 0;
  retry_ = false;
  watch_ = Watch::kOff;
  dimmed_ = false;
  silent_sec_ = 0;
  fx.hide_pip = true;
  fx.erase = true;
  fx.redraw = true;
  return fx;
}

TileEffects TileState::StartWatch(int64_t now_ms) {
  watch_ = Watch::kWaiting;
  // Only frames newer than this baseline count as the stream having started.
  watch_since_ms_ = now_ms;
  silent_sec_ = 0;
  TileEffects fx;
  fx.redraw = true;
  return fx;
}

TileEffects TileState::StopWatch() {
  TileEffects fx;
  watch_ = Watch::kOff;
  // A redraw is asked for only if a dimmed picture must now be drawn normally.
  fx.redraw = dimmed_;
  dimmed_ = false;
  return fx;
}

TileEffects TileState::RetryLater(int code) {
  const ResultStatus& row = StatusForResult(code);
  if (row.append_code) error_code_ = code;
  TileEffects fx = SetStatus(row.status);
  dimmed_ = true;
  watch_ = Watch::kReopening;
  // The countdown then runs through OnCountdownTick, which reopens at zero.
  countdown_ = kRetryAfterFailureSec;
  fx.start_countdown = true;
  return fx;
}

TileEffects TileState::Recover() {
  // Going through SetStatus with a first picture clears the dimming and returns a watching tile to
  // kLive.
  TileEffects fx = SetStatus(kTileFirstPicture);
  fx.stop_countdown = countdown_ > 0;
  countdown_ = 0;
  silent_sec_ = 0;
  return fx;
}

TileEffects TileState::Retry(int64_t now_ms, bool session_alive) {
  TileEffects fx;
  fx.redraw = true;
  // A dead session cannot be restarted, so it is reopened at once. A live one gets a stream
  // restart and a grace countdown, which OnWatchTick checks.
  if (!session_alive) {
    watch_ = Watch::kReopening;
    retry_ = true;
    fx.reopen = true;
    return fx;
  }
  watch_ = Watch::kRestarted;
  watch_since_ms_ = now_ms;
  countdown_ = kReconnectCountdownSec;
  fx.restart_stream = true;
  return fx;
}

TileEffects TileState::OnWatchTick(const WatchFacts& f) {
  TileEffects fx;
  const bool fresh_since_start = f.newest_ms > watch_since_ms_;
  // Without any frame, the age counts from the start of the watch.
  const int64_t age = f.newest_ms > 0 ? f.now_ms - f.newest_ms : f.now_ms - watch_since_ms_;
  switch (watch_) {
    case Watch::kOff:
    case Watch::kReopening:
      return fx;
    case Watch::kWaiting:
      if (fresh_since_start) {
        watch_ = Watch::kLive;
        return fx;
      }
      // Before the give-up time, waiting without pictures is normal.
      if (f.now_ms - watch_since_ms_ < kWaitingGiveUpMs) return fx;
      // The stream was started and nothing came: say so, then the same
      // road as a stall.
      fx = SetStatus(kTileNoVideoFromCamera);
      dimmed_ = true;
      {
        // Only Retry's session actions are taken; the status effects above are kept.
        const TileEffects retry = Retry(f.now_ms, f.session_alive);
        fx.restart_stream = retry.restart_stream;
        fx.reopen = retry.reopen;
      }
      return fx;
    case Watch::kLive:
    case Watch::kStalled: {
      if (age < kStallAfterMs) {
        if (watch_ == Watch::kStalled) return Recover();
        return fx;
      }
      const int seconds = static_cast<int>(age / 1000);
      // The status is set again on entering the stall, on a new whole second, or when another
      // status replaced the "no video" one. That gives about one redraw per second.
      if (watch_ == Watch::kLive || seconds != silent_sec_ || status_ != kTileNoVideoFor) {
        watch_ = Watch::kStalled;
        silent_sec_ = seconds;
        dimmed_ = true;
        fx = SetStatus(kTileNoVideoFor);
      }
      // kRestartAfterMs is checked on each tick while stalled, so Retry is called again every tick
      // past that age. It moves the watch out of kStalled.
      if (age >= kRestartAfterMs) {
        const TileEffects retry = Retry(f.now_ms, f.session_alive);
        fx.restart_stream = retry.restart_stream;
        fx.reopen = retry.reopen;
        fx.redraw = true;
      }
      return fx;
    }
    case Watch::kRestarted: {
      if (fresh_since_start) return Recover();
      const int64_t left = watch_since_ms_ + kRestartGraceMs - f.now_ms;
      // The grace ran out, or the session died meanwhile: reopen without waiting for the
      // countdown.
      if (left <= 0 || !f.session_alive) {
        watch_ = Watch::kReopening;
        countdown_ = 0;
        retry_ = true;
        fx.reopen = true;
        fx.redraw = true;
        return fx;
      }
      // Rounds up: 2500 ms left shows as 3, and 1 ms left as 1, so 0 is never shown while time
      // remains.
      const int count = static_cast<int>((left + 999) / 1000);
      const int seconds = static_cast<int>(age / 1000);
      // Redraw only when the shown countdown or the shown silent seconds change.
      if (count != countdown_ || (status_ == kTileNoVideoFor && seconds != silent_sec_)) {
        countdown_ = count;
        silent_sec_ = seconds;
        fx.redraw = true;
      }
      return fx;
    }
  }
  return fx;
}

std::string TileState::Text(UiLanguage lang) const {
  return StatusText(lang, status_, error_code_, countdown_, silent_sec_);
}
