// CP2pClient's SD-card playback: the day's record list, the playback
// receivers on channels 3 and 4, jumps, rates and stopping.
#include "base/log.h"
#include "device/device_commands.h"
#include "device/device_time.h"
#include "device/media_channel.h"
#include "device/p2p_client.h"
#include "device/result_codes.h"
#include "device/sd_record_list.h"

int CP2pClient::GetSdRecordList(int64_t start, int64_t window, std::vector<CloudRecord>* records) {
  records->clear();
  std::vector<SdRecord> answer;
  int r = GetSdRecordListCmd(session(), DeviceTimeFromSeconds(start),
                             DeviceTimeFromSeconds(start + window), &answer);
  if (r < 0) return r;
  *records = AcceptSdRecords(answer, window);
  LogPrint(LOG_MILESTONE, stdout, "CP2pClient::GetSdRecordList", "%zu of %zu records kept\n",
           records->size(), answer.size());
  return r;
}

// A second start while playback contexts exist does not start anything: the given sink goes to
// DropGivenSink and the call reports 0.
int CP2pClient::StartSdPlayback(IAvRender* sink, const AvSinkAdapter* adapter) {
  if (playback_video_ || playback_sound_) {
    DropGivenSink(sink, adapter);
    return 0;
  }
  ResetTalkClock();
  auto video = MakeVideoContext(CH_PLAYBACK_VIDEO, 0);
  video->dual = true;  // the lens comes from each frame; the playback clock runs
  auto sound = MakeAudioContext();
  // The contexts get their sink and adapter inside the callback, before StartPlaybackReceivers
  // hands their raw pointers to the receiving threads. They move into the members only after a 0
  // result, so a failed start leaves both members empty and frees the contexts at scope end.
  const int r = StartWithSink(sink, adapter, [&](IAvRender* primary, const AvSinkAdapter* a) {
    video->adapter = sound->adapter = a;
    video->sink = sound->sink = primary;
    return StartPlaybackReceivers(session(), VideoFrameCallback, video.get(), AudioFrameCallback,
                                  sound.get());
  });
  if (r != 0) {
    LogPrint(LOG_ERROR, stderr, "CP2pClient::StartSdPlayback", "%d\n", r);
    return r;
  }
  playback_video_ = std::move(video);
  playback_sound_ = std::move(sound);
  return 0;
}

// The session is checked first, then that playback was started. A recording running on the sink is
// stopped before the jump.
int CP2pClient::PlaySdAt(int64_t time) {
  if (!session_) return DEV_ERR_NO_SESSION;
  if (!playback_video_) return DEV_ERR_INVALID_PARAMETER;
  if (sink_ && adapter_->IsRecording(sink_)) adapter_->StopRecord(sink_);
  playback_video_->segment_start = time;  // the clock base until the camera's first marker
  return SdPlayAtCmd(session(), DeviceTimeFromSeconds(time));
}

int CP2pClient::SetSdRate(int rate) {
  // The call is refused when there is no session, when the rate is unchanged, or when the rate is
  // outside 0..kSdRateMax.
  if (!session_ || rate == sd_rate_ || rate < 0 || rate > kSdRateMax) return -1;
  // Rate 0 turns the session's sound on, and any higher rate turns it off. For example, 2 mutes
  // and a later 0 unmutes.
  if (rate >= 1) {
    SetSoundOff();
  } else {
    SetSoundOn();
  }
  sd_rate_ = rate;
  SdSetRateCmd(session(), rate);
  return -1;
}

void CP2pClient::StopSdPlayback() {
  if (!playback_video_ && !playback_sound_) return;
  // The contexts are freed only after this call, because the receiving threads were given their
  // raw pointers as callback data.
  StopPlayback(session());  // both receiving threads have ended after this
  playback_video_.reset();
  playback_sound_.reset();
  // This runs after both playback members are cleared, so playback no longer holds the sink.
  ReleaseSinkIfUnused();
}
