/*
 * Drives one camera session for the viewer. Connect opens the session and caches the device
 * capabilities until CloseSession. Each stream start builds a dispatch context that becomes its
 * frame callback's user data and is kept in live_, sound_ or the playback members while the stream
 * runs. AdoptSink keeps one render sink and adapter for all streams, and ReleaseSinkIfUnused gives
 * it back once no stream context remains. talk_mutex_ guards session_, sink_ and the talk clock,
 * because the capture thread calls SendTalkAudio while the UI thread starts, stops and closes
 * streams.
 */
#include "device/p2p_client.h"

#include <ctime>
#include <utility>

#include "base/log.h"
#include "device/device_commands.h"
#include "device/media_channel.h"
#include "device/result_codes.h"

CP2pClient::CP2pClient() = default;

CP2pClient::~CP2pClient() { CloseSession(); }

// --- session ----------------------------------------------------------------

int CP2pClient::Connect(const char* server, const std::string& device_id,
                        const std::string& password, uint8_t flags) {
  // With a session already open, Connect does nothing and returns 0; CloseSession must come first
  // for a new connect.
  if (session_) return 0;
  device_id_ = device_id;
  const char* through = server && *server ? server : nullptr;
  std::unique_ptr<P2pSession> opened;
  int r = ZorvixConnect(through, device_id.c_str(), password.c_str(), &opened, flags);
  if (r != 0) return r;
  {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    // Published under talk_mutex_ because SendTalkAudio copies session_ under that lock on the
    // capture thread.
    session_ = std::move(opened);
  }
  // Capabilities are queried once per session. A failed query closes the new session, so no caller
  // is left holding one without caps_, whose lens_count bounds the live starts.
  if (!caps_valid_) {
    r = QueryDeviceCaps(session(), &caps_);
    if (r != 0) {
      LogPrint(LOG_ERROR, stderr, "CP2pClient::Connect", "%s: no capabilities (%d)\n",
               device_id.c_str(), r);
      CloseSession();
      return r;
    }
    caps_valid_ = true;
  }
  return 0;
}

bool CP2pClient::IsAlive() const { return IsSessionAlive(session()); }

int CP2pClient::GetDeviceCaps(DeviceCaps* out) {
  // Cached after the first successful query. A failure is returned without caching, so the next
  // call asks the device again; out may be null to fill only the cache.
  if (!caps_valid_) {
    int r = QueryDeviceCaps(session(), &caps_);
    if (r != 0) return r;
    caps_valid_ = true;
  }
  if (out) *out = caps_;
  return 0;
}

void CP2pClient::CloseSession() {
  if (!session_) return;
  // Recording stops first, then every stream, while the session can still carry their stop
  // commands.
  if (sink_) adapter_->StopRecord(sink_);
  StopSoundStream();
  StopLiveStream(0);
  StopLiveStream(1);
  StopSdPlayback();
  std::shared_ptr<P2pSession> closing;
  {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    // Moved out under the lock: the capture thread sees either the old session, which its shared
    // copy keeps allocated, or none.
    closing = std::move(session_);
  }
  // A capture thread may still hold the record; it then only gets errors.
  ShutdownP2pSession(closing.get());
  sd_rate_ = 0;
  // Cleared so the next Connect queries the capabilities again.
  caps_valid_ = false;
}

// --- sinks and contexts -------------------------------------------------------

bool CP2pClient::AdoptSink(IAvRender* sink, const AvSinkAdapter* adapter) {
  // A null sink is refused. The first sink is kept, under talk_mutex_, for all streams. A later
  // one is released through its own adapter unless it is the kept one, and false is returned.
  if (!sink) return false;
  if (!sink_) {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    sink_ = sink;
    adapter_ = adapter;
    return true;
  }
  DropGivenSink(sink, adapter);
  return false;
}

void CP2pClient::DropGivenSink(IAvRender* sink, const AvSinkAdapter* adapter) {
  // Releases a sink the client will not keep; the kept sink_ itself is never released here.
  if (sink && sink != sink_) adapter->Release(sink);
}

void CP2pClient::ForgetSink() {
  std::lock_guard<std::mutex> lock(talk_mutex_);
  sink_ = nullptr;
  adapter_ = nullptr;
}

bool CP2pClient::HasStreams() const {
  return live_[0] || live_[1] || sound_ || playback_video_ || playback_sound_;
}

// Runs after each stop, and gives the shared sink back only when no live, sound or playback
// context is left. It is forgotten under talk_mutex_ before Release, so SendTalkAudio cannot hand
// a frame to a released sink.
void CP2pClient::ReleaseSinkIfUnused() {
  if (!sink_ || HasStreams()) return;
  IAvRender* sink = sink_;
  const AvSinkAdapter* adapter = adapter_;
  ForgetSink();
  adapter->Release(sink);
}

std::unique_ptr<VideoDispatchContext> CP2pClient::MakeVideoContext(int channel, int lens) {
  auto ctx = std::make_unique<VideoDispatchContext>();
  // The client's address identifies the session to the frame callbacks. The context points at
  // recording_start_, the field SendTalkAudio counts talk timestamps from.
  ctx->session = reinterpret_cast<intptr_t>(this);
  ctx->recording_start = &recording_start_;
  ctx->channel = channel;
  ctx->lens = lens;
  return ctx;
}

std::unique_ptr<AudioDispatchContext> CP2pClient::MakeAudioContext() {
  auto ctx = std::make_unique<AudioDispatchContext>();
  ctx->session = reinterpret_cast<intptr_t>(this);
  return ctx;
}

void CP2pClient::ResetTalkClock() {
  std::lock_guard<std::mutex> lock(talk_mutex_);
  // Zero marks the talk clock as unset, so the next SendTalkAudio with a sink recomputes it from
  // recording_start_.
  talk_timestamp_ = 0;
  recording_start_.seconds = 0;
  recording_start_.timestamp_ms = 0;
}

// --- live view ------------------------------------------------------------------

int CP2pClient::StartLiveStream(int index, int position, IAvRender* sink,
                                const AvSinkAdapter* adapter) {
  // The index must be 0 or 1 and below the device's lens count. On each early return the offered
  // sink is dropped, so the caller never keeps it. A second start of a running lens returns 0 and
  // changes nothing.
  if (index < 0 || index > 1 || index >= caps_.lens_count) {
    DropGivenSink(sink, adapter);
    return DEV_ERR_INVALID_PARAMETER;
  }
  if (live_[index]) {
    DropGivenSink(sink, adapter);
    return 0;
  }
  ResetTalkClock();
  // A nonzero position marks the picture-in-picture lens, stored as 1 in the context.
  auto ctx = MakeVideoContext(CH_LIVE_VIDEO_0 + index, position != 0 ? 1 : 0);
  // ctx is the callback user data. It moves into live_ only on success, and that move keeps its
  // address, so the receiving thread's pointer stays valid; on failure it is freed when this
  // method returns.
  const int r = StartWithSink(sink, adapter, [&](IAvRender* primary, const AvSinkAdapter* a) {
    ctx->adapter = a;
    ctx->sink = primary;
    return StartLiveVideo(session(), index, VideoFrameCallback, ctx.get());
  });
  if (r != 0) {
    LogPrint(LOG_ERROR, stderr, "CP2pClient::StartLiveStream", "lens %d: %d\n", index, r);
    return r;
  }
  live_[index] = std::move(ctx);
  return 0;
}

int CP2pClient::StartMainLens(int index, IAvRender* sink, const AvSinkAdapter* adapter) {
  if (index < 0 || index > 1) {
    DropGivenSink(sink, adapter);
    return DEV_ERR_INVALID_PARAMETER;
  }
  main_lens_ = index;
  return StartLiveStream(index, 0, sink, adapter);
}

int CP2pClient::StartSingleLens(IAvRender* sink, const AvSinkAdapter* adapter) {
  main_lens_ = 0;
  return StartLiveStream(0, 0, sink, adapter);
}

int CP2pClient::StartPip() {
  // The lens opposite the main one (main 0 gives 1, main 1 gives 0); when its stream starts it
  // gets the reduced profile.
  const int other = main_lens_ ^ 1;
  int r = StartLiveStream(other, 1, nullptr);
  if (other >= caps_.lens_count) return DEV_ERR_INVALID_PARAMETER;
  if (r == 0) SetStreamProfileCmd(session(), other, PROFILE_REDUCED);
  return r;
}

int CP2pClient::StopLiveStream(int index) {
  if (index < 0 || index > 1) return DEV_ERR_INVALID_PARAMETER;
  if (!live_[index]) return 0;
  // The stop joins the receiving thread, so the context can be freed once the sink has been told
  // that the stream ended.
  StopLiveVideo(session(), index);  // the receiving thread has ended after this
  VideoDispatchContext* ctx = live_[index].get();
  if (ctx->sink) {
    // The lens flag is 1 unless this index is the main lens.
    uint32_t type = MakeFrameType(ctx->last_video_codec, index != main_lens_ ? 1 : 0);
    ctx->adapter->OnStreamStop(type, ctx->sink);
  }
  live_[index].reset();
  ReleaseSinkIfUnused();
  return 0;
}

int CP2pClient::StopPip() { return StopLiveStream(main_lens_ ^ 1); }

void CP2pClient::StopLiveStreams() {
  StopLiveStream(0);
  StopLiveStream(1);
}

bool CP2pClient::SwapLens() {
  // A live swap needs both lenses running. The main index flips, the new main gets the full
  // profile and the other the reduced one, the contexts exchange their position flags, and the
  // device is told the new main lens. Example: main 0 becomes 1, so lens 1 goes full and lens 0
  // reduced.
  if (live_[0] && live_[1]) {
    main_lens_ ^= 1;
    const int other = main_lens_ ^ 1;
    if (main_lens_ < caps_.lens_count) SetStreamProfileCmd(session(), main_lens_, PROFILE_FULL);
    if (other < caps_.lens_count) SetStreamProfileCmd(session(), other, PROFILE_REDUCED);
    live_[0]->lens = live_[1]->lens.exchange(live_[0]->lens.load());
    SetMainLensCmd(session(), main_lens_);
    return true;
  }
  // Without two live lenses, a playback with both receivers swaps lenses in the sink instead;
  // false when neither case applies.
  if (playback_video_ && playback_sound_) {
    if (playback_video_->sink) playback_video_->adapter->SwapLenses(playback_video_->sink);
    return true;
  }
  return false;
}

int CP2pClient::StartSoundStream(IAvRender* sink, const AvSinkAdapter* adapter) {
  if (sound_) {
    DropGivenSink(sink, adapter);
    return 0;
  }
  auto ctx = MakeAudioContext();
  const int r = StartWithSink(sink, adapter, [&](IAvRender* primary, const AvSinkAdapter* a) {
    ctx->adapter = a;
    ctx->sink = primary;
    return StartLiveAudio(session(), AudioFrameCallback, ctx.get());
  });
  if (r != 0) {
    LogPrint(LOG_ERROR, stderr, "CP2pClient::StartSoundStream", "%d\n", r);
    return r;
  }
  sound_ = std::move(ctx);
  return 0;
}

void CP2pClient::StopSoundStream() {
  if (sound_) {
    StopLiveAudio(session());
    // The sink hears of the stop, with the frame type of the context's codec, before the context
    // is freed.
    if (sound_->sink) sound_->adapter->OnStreamStop(MakeFrameType(sound_->codec, 0), sound_->sink);
    sound_.reset();
  }
  ReleaseSinkIfUnused();
}

void CP2pClient::SetSoundOff() {
  for (AudioDispatchContext* ctx : {sound_.get(), playback_sound_.get()}) {
    if (ctx && ctx->sink) ctx->adapter->SoundOff(ctx->sink);
  }
}

void CP2pClient::SetSoundOn() {
  for (AudioDispatchContext* ctx : {sound_.get(), playback_sound_.get()}) {
    if (ctx && ctx->sink) ctx->adapter->SoundOn(ctx->sink);
  }
}

// Reported as unmuted while no sink is held.
bool CP2pClient::IsSoundMuted() { return sink_ ? adapter_->IsSoundOff(sink_) : false; }

int CP2pClient::SetStreamLevel(int level) {
  stream_level_ = level;
  // Only stream 0 changes: level 0 asks for the full profile, any other level the reduced one.
  return SetStreamProfileCmd(session(), 0, level != 0 ? PROFILE_REDUCED : PROFILE_FULL);
}

int CP2pClient::GetMainLens(int fallback) {
  int lens = 0;
  // A failed query returns fallback instead.
  if (GetMainLensCmd(session(), &lens) < 0) return fallback;
  return lens;
}

// --- talkback ---------------------------------------------------------------------

int CP2pClient::StartTalk() { return StartTalkback(session()); }

int CP2pClient::StopTalk() { return StopTalkback(session()); }

// Only G.711 A-law is accepted (-1 otherwise). With a sink, each frame also goes to it with a talk
// timestamp in ms. The first frame after ResetTalkClock starts at the seconds since
// recording_start_ (12 s gives 12000), and a 160-byte frame then adds 20.
int CP2pClient::SendTalkAudio(uint32_t media_type, const uint8_t* data, uint32_t length) {
  if (media_type != CODEC_G711A) return -1;
  std::shared_ptr<P2pSession> session;
  {
    std::lock_guard<std::mutex> lock(talk_mutex_);
    // The shared copy keeps the session record alive even if CloseSession moves session_ out
    // meanwhile; after a close it is null and SendTalkFrame returns DEV_ERR_NO_SESSION.
    session = session_;
    if (sink_) {
      if (talk_timestamp_ == 0) {
        int64_t since = static_cast<int64_t>(time(nullptr)) - recording_start_.seconds.load();
        talk_timestamp_ = static_cast<uint32_t>(since * 1000);
      }
      adapter_->OnFrame(kTalkbackFrameType, talk_timestamp_, data, length, 0, sink_);
      talk_timestamp_ += length / 8;  // 8000 one-byte samples a second
    }
  }
  return SendTalkFrame(session.get(), data, length);
}

// --- camera controls ------------------------------------------------------------

int CP2pClient::PtzMove(uint8_t direction) {
  // Without a session this returns -1 rather than a command result code.
  if (!session_) return -1;
  return PtzMoveCmd(session(), direction);
}

int CP2pClient::GetZoom(float zoom[3]) {
  int r = GetLensZoomCmd(session(), zoom);
  // Records whether the last zoom read succeeded.
  zoom_readable_ = r == 0;
  return r;
}

int CP2pClient::SetZoom(const float zoom[3]) {
  // Kept even when the command then fails.
  for (int i = 0; i < 3; ++i) last_zoom_[i] = zoom[i];
  return SetLensZoomCmd(session(), zoom);
}

// --- snapshots and recording ----------------------------------------------------

bool CP2pClient::RequestSnapshot(const char* path) {
  // A running playback is preferred over live view; & 1 keeps the live index within 0..1.
  const VideoDispatchContext* ctx =
      playback_video_ ? playback_video_.get() : live_[main_lens_ & 1].get();
  if (!ctx || !ctx->sink) return false;
  return ctx->adapter->Snapshot(path, ctx->sink);
}

bool CP2pClient::RecordStart(const char* path) {
  // False without a sink or when StartRecord returns nonzero.
  return sink_ && adapter_->StartRecord(path, sink_) == 0;
}

void CP2pClient::RecordStop() {
  if (sink_) adapter_->StopRecord(sink_);
}

uint32_t CP2pClient::GetStreamFlags() {
  uint32_t flags = 0;
  if (live_[0] || live_[1]) flags |= STREAM_LIVE;
  // PIP only while both lenses are live.
  if (live_[0] && live_[1]) flags |= STREAM_PIP;
  if (sound_) flags |= STREAM_SOUND;
  if (playback_video_ || playback_sound_) flags |= STREAM_PLAYBACK;
  if (sink_) {
    if (adapter_->IsRecording(sink_)) flags |= STREAM_RECORDING;
    // Audible needs a sound or playback stream and an unmuted sink.
    if ((flags & (STREAM_SOUND | STREAM_PLAYBACK)) && !adapter_->IsSoundOff(sink_))
      flags |= STREAM_AUDIBLE;
  }
  return flags;
}
