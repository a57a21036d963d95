#include "device/media_channel.h"

#include <memory>
#include <system_error>
#include <thread>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/command_protocol.h"
#include "device/device_commands.h"
#include "device/p2p_session.h"
#include "device/result_codes.h"
#include "media/dispatch/frame_header.h"
#include "platform/thread_role.h"
#include "transport/p2p_api.h"

namespace {

// Talkback frames are a few hundred bytes of G.711; anything near this is a
// caller's mistake.
constexpr uint32_t kMaxTalkFrame = 64 * 1024;

// Sends `code` with the body {channel, stream index} of the slot.
int SendSlotCommand(P2pSession* s, const ChannelSlot& slot, uint32_t code) {
  uint8_t body[8];
  WriteLe32(body, static_cast<uint32_t>(slot.channel));
  WriteLe32(body + 4, static_cast<uint32_t>(slot.stream_index));
  return _P2pSendCmd(s->session_id, code, body, sizeof body);
}

// Ends a receiving thread left from before (one that ended on an error, or a
// start that replaces a running one) without any command.
void JoinSlotThread(ChannelSlot* slot) {
  slot->run = false;
  if (slot->thread.joinable()) {
    // The thread may be waiting for data the camera no longer sends: wake it
    // instead of waiting out its read time-out (closing a tile stops several
    // channels one after the other, on the UI thread).
    P2pBreakRead(slot->owner->session_id, static_cast<uint8_t>(slot->channel));
    slot->thread.join();
  }
  slot->callback = nullptr;
  slot->user = nullptr;
}

// Prepares slot `index` for `channel`, sets its run flag and flushes what the
// channel still holds from an earlier stream.
void ArmSlot(P2pSession* s, int index, int channel, int stream_index, FrameCallback callback,
             void* user) {
  ChannelSlot* slot = &s->channel_slots[index];
  JoinSlotThread(slot);
  slot->owner = s;
  slot->channel = channel;
  slot->stream_index = stream_index;
  slot->callback = callback;
  slot->user = user;
  slot->run = true;
  FlushChannel(s->session_id, static_cast<uint8_t>(channel));
}

// Starts the receiving thread of an armed slot. DEV_ERR_THREAD (and the slot
// disarmed) when the system refuses a thread.
int LaunchSlot(ChannelSlot* slot) {
  try {
    slot->thread = std::thread(_RecvMediaThread, slot);
  } catch (const std::system_error& e) {
    LogPrint(LOG_ERROR, stderr, "_RecvMediaThread", "cannot start a thread: %s\n", e.what());
    slot->run = false;
    slot->callback = nullptr;
    slot->user = nullptr;
    return DEV_ERR_THREAD;
  }
  return 0;
}

// Arm, send the start command, launch: the shape of the live starts.
int StartSlotWithCommand(P2pSession* s, int index, int channel, int stream_index, uint32_t start,
                         uint32_t stop, FrameCallback callback, void* user) {
  ArmSlot(s, index, channel, stream_index, callback, user);
  ChannelSlot* slot = &s->channel_slots[index];
  int r = SendSlotCommand(s, *slot, start);
  if (r < 0) {
    JoinSlotThread(slot);
    return r;
  }
  r = LaunchSlot(slot);
  if (r < 0) SendSlotCommand(s, *slot, stop);
  return r;
}

}  // namespace

void _RecvMediaThread(ChannelSlot* slot) {
  // Video slots decode on this thread: they give way to painting and sound.
  const auto index = slot - slot->owner->channel_slots;
  const bool video =
      index == SLOT_LIVE_VIDEO_0 || index == SLOT_LIVE_VIDEO_1 || index == SLOT_PLAYBACK_VIDEO;
  SetCurrentThreadRole(video ? "zv-video" : "zv-sound",
                       video ? ThreadRole::kVideoDecode : ThreadRole::kNormal);
  const int sid = slot->owner->session_id;
  const auto channel = static_cast<uint8_t>(slot->channel);
  uint32_t capacity = kRecvBufferInitial;
  auto buffer = std::make_unique<uint8_t[]>(capacity);
  slot->buffer_bytes = capacity;

  while (slot->run) {
    uint8_t raw[kFrameHeaderSize];
    int requested = kFrameHeaderSize;
    int r = ReadExactWhile(sid, channel, reinterpret_cast<char*>(raw), requested, slot->run);
    FrameHeader header{};
    if (r == 1) {
      header = ParseFrameHeader(raw);
      if (header.length > kMaxMediaPayload) {
        LogPrint(LOG_ERROR, stderr, "_RecvMediaThread",
                 "channel %d: frame of %u bytes refused, the stream is dropped\n", slot->channel,
                 header.length);
        slot->callback(nullptr, nullptr, kOversizeFrameError, slot->user);
        break;
      }
      if (header.length > capacity) {
        capacity = header.length + kRecvBufferSlack;
        buffer.reset();  // the old buffer goes first: never both at once
        buffer = std::make_unique<uint8_t[]>(capacity);
        slot->buffer_bytes = capacity;
      }
      if (header.length > 0) {
        requested = static_cast<int>(header.length);
        r = ReadExactWhile(sid, channel, reinterpret_cast<char*>(buffer.get()), requested,
                           slot->run);
      }
    }
    if (r == 1) {
      slot->callback(&header, buffer.get(), 0, slot->user);
      continue;
    }
    if (r == 0) {
      LogPrint(LOG_TRACE, stdout, "_RecvMediaThread", "receiving breaked\n");
      break;
    }
    LogPrint(LOG_ERROR, stderr, "_RecvMediaThread", "Error %d: %s\n", r, P2pErrorText(r));
    if (r == P2P_ERROR_INVALID_PARAMETER) {
      LogPrint(LOG_ERROR, stderr, "_RecvMediaThread", "sid:%d, avIndex:%d, dataSize:%d\n", sid,
               slot->channel, requested);
    }
    slot->callback(nullptr, nullptr, OwnCodeFromP2p(r), slot->user);
    break;
  }
  LogPrint(LOG_TRACE, stdout, "_RecvMediaThread", "_RecvMediaThread: pMc->bRun==0\n");
}

int StartLiveVideo(P2pSession* s, int index, FrameCallback callback, void* user) {
  if (!s) return DEV_ERR_NO_SESSION;
  if (index < 0 || index > 1) return DEV_ERR_INVALID_PARAMETER;
  return StartSlotWithCommand(s, SLOT_LIVE_VIDEO_0 + index, CH_LIVE_VIDEO_0 + index, index,
                              CMD_START_LIVE, CMD_STOP_LIVE, callback, user);
}

int StopLiveVideo(P2pSession* s, int index) {
  if (index < 0 || index > 1) return DEV_ERR_INVALID_PARAMETER;
  if (s) StopSlot(s, SLOT_LIVE_VIDEO_0 + index, CMD_STOP_LIVE);
  return 0;
}

int StartLiveAudio(P2pSession* s, FrameCallback callback, void* user) {
  if (!s) return DEV_ERR_NO_SESSION;
  return StartSlotWithCommand(s, SLOT_LIVE_AUDIO, CH_LIVE_AUDIO, 0, CMD_START_AUDIO, CMD_STOP_AUDIO,
                              callback, user);
}

int StopLiveAudio(P2pSession* s) {
  if (s) StopSlot(s, SLOT_LIVE_AUDIO, CMD_STOP_AUDIO);
  return 0;
}

int StartPlaybackReceivers(P2pSession* s, FrameCallback video_callback, void* video_user,
                           FrameCallback audio_callback, void* audio_user) {
  if (!s) return DEV_ERR_NO_SESSION;
  ArmSlot(s, SLOT_PLAYBACK_VIDEO, CH_PLAYBACK_VIDEO, 0, video_callback, video_user);
  ArmSlot(s, SLOT_PLAYBACK_AUDIO, CH_PLAYBACK_AUDIO, 0, audio_callback, audio_user);
  int r = LaunchSlot(&s->channel_slots[SLOT_PLAYBACK_VIDEO]);
  if (r == 0) r = LaunchSlot(&s->channel_slots[SLOT_PLAYBACK_AUDIO]);
  if (r < 0) {
    JoinSlotThread(&s->channel_slots[SLOT_PLAYBACK_VIDEO]);
    JoinSlotThread(&s->channel_slots[SLOT_PLAYBACK_AUDIO]);
  }
  return r;
}

void StopPlayback(P2pSession* s) {
  if (!s) return;
  if (s->channel_slots[SLOT_PLAYBACK_VIDEO].run) SdStopCmd(s);
  JoinSlotThread(&s->channel_slots[SLOT_PLAYBACK_VIDEO]);
  JoinSlotThread(&s->channel_slots[SLOT_PLAYBACK_AUDIO]);
}

void StopSlot(P2pSession* s, int index, uint32_t code) {
  if (!s || index < 0 || index >= kSlotCount) return;
  ChannelSlot* slot = &s->channel_slots[index];
  if (slot->thread.joinable() || slot->run) {
    int r = SendSlotCommand(s, *slot, code);
    if (r < 0) {
      LogPrint(LOG_ERROR, stderr, "StopSlot", "stop 0x%x of channel %d not sent (%d)\n", code,
               slot->channel, r);
    }
  }
  JoinSlotThread(slot);
}

void StopAllSlots(P2pSession* s) {
  if (!s) return;
  StopSlot(s, SLOT_LIVE_VIDEO_0, CMD_STOP_LIVE);
  StopSlot(s, SLOT_LIVE_VIDEO_1, CMD_STOP_LIVE);
  StopSlot(s, SLOT_LIVE_AUDIO, CMD_STOP_AUDIO);
  StopPlayback(s);
}

int SendTalkFrame(P2pSession* s, const uint8_t* data, uint32_t length) {
  if (!s) return DEV_ERR_NO_SESSION;
  if (length > kMaxTalkFrame || (length > 0 && !data)) return DEV_ERR_INVALID_PARAMETER;
  if (s->talk_frame_count.fetch_add(1) + 1 >= kTalkCheckEvery) {
    s->talk_frame_count = 0;
    uint32_t queued = 0;
    int r = P2pCheckBuffer(s->session_id, CH_TALK, &queued, nullptr);
    s->talk_drop = r >= 0 && queued > kTalkMaxQueued;
  }
  if (s->talk_drop) return 0;

  FrameHeader h{};
  h.codec = WIRE_CODEC_G711A;
  h.length = length;
  uint8_t raw[kFrameHeaderSize];
  WriteFrameHeader(h, raw);
  int r = P2pWrite(s->session_id, CH_TALK, reinterpret_cast<const char*>(raw), sizeof raw);
  if (r >= 0 && length > 0) {
    r = P2pWrite(s->session_id, CH_TALK, reinterpret_cast<const char*>(data),
                 static_cast<int>(length));
  }
  return r < 0 ? OwnCodeFromP2p(r) : r;
}

int StartTalkback(P2pSession* s) { return StartTalkCmd(s); }

int StopTalkback(P2pSession* s) {
  if (!s) return 0;
  int r = StopTalkCmd(s);
  s->talk_frame_count = 0;
  s->talk_drop = false;
  return r;
}
