/*
 * Builds the little-endian bodies of camera commands and sends them on the command channel of a
 * P2pSession. Most commands are sent through _P2pSendCmd without waiting. The zoom, main-lens and
 * authenticate commands use P2pCommand to wait for the matching answer. The SD record list arrives
 * over several answer packets, which CollectSdRecordList gathers. Start, set and get commands fail
 * with DEV_ERR_NO_SESSION on a null session, while stop commands return 0.
 */
#include "device/device_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/command_protocol.h"
#include "device/p2p_session.h"
#include "device/result_codes.h"

namespace {

// A body of two uint32 values, the shape most commands use.
int SendPair(P2pSession* s, uint32_t code, uint32_t a, uint32_t b) {
  uint8_t body[8];
  WriteLe32(body, a);
  WriteLe32(body + 4, b);
  // For example, a = 5 and b = 1 are sent as 05 00 00 00 01 00 00 00.
  return _P2pSendCmd(s->session_id, code, body, sizeof body);
}

// The 24-byte body of 0x031A.
int SendSdControl(P2pSession* s, uint32_t first, uint32_t operation, uint32_t parameter,
                  const DeviceTime* start) {
  uint8_t body[24] = {};
  WriteLe32(body, first);
  WriteLe32(body + 4, operation);
  WriteLe32(body + 8, parameter);
  // Without a start time, bytes 12 to 23 stay zero.
  if (start) PutDeviceTime(body + 12, *start);
  return _P2pSendCmd(s->session_id, CMD_SD_PLAYBACK, body, sizeof body);
}

}  // namespace

int StartLiveVideoCmd(P2pSession* s, int index) {
  if (!s) return DEV_ERR_NO_SESSION;
  if (index < 0 || index > 1) return DEV_ERR_INVALID_PARAMETER;
  // The channel sent is CH_LIVE_VIDEO_0 plus the index, followed by the index itself. Only 0 and 1
  // are accepted.
  return SendPair(s, CMD_START_LIVE, CH_LIVE_VIDEO_0 + index, index);
}

int StopLiveVideoCmd(P2pSession* s, int index) {
  if (!s) return 0;
  if (index < 0 || index > 1) return DEV_ERR_INVALID_PARAMETER;
  return SendPair(s, CMD_STOP_LIVE, CH_LIVE_VIDEO_0 + index, index);
}

int StartLiveAudioCmd(P2pSession* s) {
  if (!s) return DEV_ERR_NO_SESSION;
  return SendPair(s, CMD_START_AUDIO, CH_LIVE_AUDIO, 0);
}

int StopLiveAudioCmd(P2pSession* s) {
  if (!s) return 0;
  return SendPair(s, CMD_STOP_AUDIO, CH_LIVE_AUDIO, 0);
}

int SetStreamProfileCmd(P2pSession* s, int index, uint8_t profile) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[8] = {};
  WriteLe32(body, static_cast<uint32_t>(index));
  // Only the low byte of the second word carries the profile; bytes 5 to 7 stay zero.
  body[4] = profile;
  return _P2pSendCmd(s->session_id, CMD_SET_PROFILE, body, sizeof body);
}

int SdPlayAtCmd(P2pSession* s, const DeviceTime& start) {
  if (!s) return DEV_ERR_NO_SESSION;
  return SendSdControl(s, 3, 16, 0, &start);
}

int SdStopCmd(P2pSession* s) {
  if (!s) return 0;
  return SendSdControl(s, 0, 1, 0, nullptr);
}

int SdSetRateCmd(P2pSession* s, int rate) {
  if (!s) return DEV_ERR_NO_SESSION;
  // Rates outside 0 to kSdRateMax are rejected before anything is sent.
  if (rate < 0 || rate > kSdRateMax) return DEV_ERR_INVALID_PARAMETER;
  return SendSdControl(s, 0, 4, static_cast<uint32_t>(rate), nullptr);
}

int StartTalkCmd(P2pSession* s) {
  if (!s) return DEV_ERR_NO_SESSION;
  return SendPair(s, CMD_START_TALK, CH_TALK, 0);
}

int StopTalkCmd(P2pSession* s) {
  if (!s) return 0;
  // Stop talk is sent with an empty body, unlike start talk, which names the channel.
  return _P2pSendCmd(s->session_id, CMD_STOP_TALK, nullptr, 0);
}

int SetLensZoomCmd(P2pSession* s, const float zoom[3]) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[12];
  for (int i = 0; i < 3; ++i) WriteLeF32(body + 4 * i, zoom[i]);
  return _P2pSendCmd(s->session_id, CMD_SET_ZOOM, body, sizeof body);
}

int GetLensZoomCmd(P2pSession* s, float zoom[3]) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t answer[12] = {};
  // The answer holds three little-endian floats. Bytes the device does not send, or a generic
  // answer, leave zeros because the buffer starts zeroed.
  int r = P2pCommand(s->session_id, CMD_GET_ZOOM, nullptr, 0, answer, sizeof answer, kCmdTimeoutMs);
  if (r < 0) return r;
  for (int i = 0; i < 3; ++i) zoom[i] = ReadLeF32(answer + 4 * i);
  return 0;
}

int SetMainLensCmd(P2pSession* s, int lens) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[8];
  WriteLe32(body, 0);
  WriteLe32(body + 4, static_cast<uint32_t>(lens));
  uint8_t answer[8];
  int r = P2pCommand(s->session_id, CMD_SET_MAIN_LENS, body, sizeof body, answer, sizeof answer,
                     kCmdTimeoutMs);
  // The answer's contents are not used; only a negative result is passed on.
  return r < 0 ? r : 0;
}

int GetMainLensCmd(P2pSession* s, int* lens) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[8] = {};
  uint8_t answer[8] = {};
  int r = P2pCommand(s->session_id, CMD_GET_MAIN_LENS, body, sizeof body, answer, sizeof answer,
                     kCmdTimeoutMs);
  if (r < 0) return r;
  // The lens is the answer's second word. A generic success answer leaves the buffer zeroed, so it
  // reads as 0.
  if (lens) *lens = static_cast<int>(ReadLe32(answer + 4));
  return 0;
}

int PtzMoveCmd(P2pSession* s, uint8_t direction) {
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[8] = {};
  // The direction goes in the first byte, and the other seven bytes are zero.
  body[0] = direction;
  return _P2pSendCmd(s->session_id, CMD_PTZ_MOVE, body, sizeof body);
}

int GetSdRecordListCmd(P2pSession* s, const DeviceTime& start, const DeviceTime& end,
                       std::vector<SdRecord>* records) {
  // The list is cleared before the session check, so a failed call leaves no old records.
  records->clear();
  if (!s) return DEV_ERR_NO_SESSION;
  uint8_t body[24] = {};
  PutDeviceTime(body, start);
  PutDeviceTime(body + 8, end);
  int r = _P2pSendCmd(s->session_id, CMD_SD_RECORD_LIST, body, sizeof body);
  if (r < 0) return r;
  // On a successful send, the packets that answer 0x8000 are collected and their result is
  // returned.
  return CollectSdRecordList(s->session_id, records);
}

int CollectSdRecordList(int sid, std::vector<SdRecord>* records) {
  // One packet is at most 4124 bytes; a device that never sends its last
  // packet is cut off after this many (far more than a full day needs).
  constexpr int kMaxPackets = 4096;
  records->clear();
  std::vector<uint8_t> packet(kSdListPacketMax);
  uint32_t total = 0;
  bool first = true;
  long dropped = 0;
  int result = 0;
  for (int i = 0; i < kMaxPackets; ++i) {
    result = _P2pRecvResp(sid, CMD_SD_RECORD_LIST, packet.data(), kSdListPacketMax,
                          kSdListPacketTimeoutMs);
    if (result < 0) break;
    int got = std::min(result, kSdListPacketMax);
    if (got < kSdListHeaderSize) break;  // a bare success answer: no (more) records
    const uint8_t* p = packet.data();
    if (first) {
      // Room for the announced total, but never more than a day can hold:
      // a hostile total must not make us allocate without bound.
      total = std::min(ReadLe32(p + 4), kSdRecordsMax);
      records->reserve(total);
      first = false;
    }
    // Header bytes 4 to 7 hold the total (read from the first packet only), byte 9 the last-packet
    // flag and byte 10 the record count. Records follow at kSdListHeaderSize.
    bool last = p[9] != 0;
    int count = p[10];
    // Only the records that the packet really carries.
    count = std::min(count, (got - kSdListHeaderSize) / kSdRecordSize);
    for (int k = 0; k < count; ++k) {
      // Records beyond the first packet's total are counted for the log and not stored, so the
      // vector never grows past its reservation.
      if (records->size() >= total) {
        ++dropped;
        continue;
      }
      records->push_back(GetSdRecord(p + kSdListHeaderSize + k * kSdRecordSize));
    }
    if (last) break;
    // This logs only when the last allowed packet was not marked last; the loop then ends.
    if (i + 1 == kMaxPackets) {
      LogPrint(LOG_ERROR, stderr, "CollectSdRecordList", "no last packet after %d packets\n",
               kMaxPackets);
    }
  }
  if (dropped > 0) {
    LogPrint(LOG_ERROR, stderr, "CollectSdRecordList",
             "%ld records beyond the announced total %u dropped\n", dropped, total);
  }
  // Any collected records make the call succeed, even if a later receive failed. With none, the
  // last receive result is returned: an error code, or a non-negative value when the device
  // answered without records.
  if (!records->empty()) return 0;
  records->clear();
  return result;
}

int AuthenticateCmd(int sid, const char* password, int32_t* status) {
  uint8_t body[kAuthBodySize] = {};
  // Bytes 0 to 7 stay zero. The password, cut at kAuthPasswordMax bytes, starts at byte 8.
  size_t len = strnlen(password, kAuthPasswordMax);
  memcpy(body + 8, password, len);
  uint8_t answer[8] = {};
  int r =
      P2pCommand(sid, CMD_AUTHENTICATE, body, sizeof body, answer, sizeof answer, kCmdTimeoutMs);
  // The status is the answer's first word and is set only on success. A generic success answer
  // leaves the buffer zeroed, so the status becomes 0.
  if (r >= 0 && status) *status = static_cast<int32_t>(ReadLe32(answer));
  return r;
}
