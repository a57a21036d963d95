#include "ui/core/tile_status.h"

namespace {

struct StatusEntry {
  int status;
  int text_id;
};

constexpr StatusEntry kStatusTexts[] = {
    {kTileConnecting, IDS_CONNECTING},
    {kTileWaitingStream, IDS_WAITING_STREAM},
    {kTileFetchingPlaylist, IDS_FETCHING_PLAYLIST},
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
};


}  // namespace

int StatusTextId(int status) {
  for (const auto& e : kStatusTexts)
    if (e.status == status) return e.text_id;
  return 0;
}

uint32_t StatusColor(int status) {
  if (status < 12) return kStatusGreen;
  if (status <= 16) return kStatusYellow;
  return kStatusRed;
}

bool StatusShowsErrorCode(int status) {
  return status == kTileError || status == kTileCloudDownloadProblem;
}

std::string FormatCount(const std::string& format, int value) {
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(value) + format.substr(at + 2);
}

std::string StatusText(UiLanguage lang, int status, int error_code, int countdown) {
  const int id = StatusTextId(status);
  if (id == 0) return {};
  std::string text = LoadTextIn(lang, id);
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
  fx.erase = status_ < 12;
  status_ = status;
  fx.redraw = !retry_;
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
  if (code == kSinkEventSecondLensPicture) {
    fx.show_pip = !pip_visible;
    return fx;
  }
  if (code == kSinkEventCloudDownloadError) {
    error_code_ = static_cast<int>(value);
    return SetStatus(kTileCloudDownloadProblem);
  }
  if (code >= 0) return SetStatus(code);

  const ResultStatus& row = StatusForResult(code);
  if (row.append_code) error_code_ = code;
  AfterResult after = AfterResult::kCloseAndShow;
  if (row.may_reconnect) {
    const SessionFacts f = facts ? facts() : SessionFacts{};
    after = ActionAfterResult(code, static_cast<unsigned>(f.stream_flags), f.is_4g);
  }
  if (after == AfterResult::kReconnectAfterCountdown) {
    // The camera was streaming to us: reconnect by ourselves, status unchanged.
    countdown_ = kReconnectCountdownSec;
    fx.hide_pip = true;
    fx.start_countdown = true;
    fx.redraw = !retry_;
    return fx;
  }
  TileEffects shown = SetStatus(row.status);
  shown.hide_pip = true;
  shown.close_session = after == AfterResult::kCloseAndShow;
  return shown;
}

TileEffects TileState::OnCountdownTick() {
  TileEffects fx;
  if (countdown_ <= 0) {
    fx.stop_countdown = true;
    return fx;
  }
  --countdown_;
  if (countdown_ == 0) {
    fx.stop_countdown = true;
    retry_ = true;
    fx.reopen = true;
  } else {
    fx.redraw = !retry_;
  }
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
  fx.hide_pip = true;
  fx.erase = true;
  fx.redraw = true;
  return fx;
}

std::string TileState::Text(UiLanguage lang) const {
  if (retry_) return {};
  return StatusText(lang, status_, error_code_, countdown_);
}
