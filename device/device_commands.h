// One operation for every command the viewer sends on channel 0. Each takes
// the open session; without one, start and query operations return
// DEV_ERR_NO_SESSION while stop operations return 0. Results are >= 0 on
// success or an own code.
#pragma once

#include <cstdint>
#include <vector>

#include "device/device_time.h"

struct P2pSession;

// Stream profiles of CMD_SET_PROFILE.
enum : uint8_t {
  PROFILE_FULL = 1,     // large view
  PROFILE_REDUCED = 5,  // small or grid view
};

// Pan-tilt directions of CMD_PTZ_MOVE.
enum : uint8_t {
  PTZ_STOP = 0,
  PTZ_UP = 1,
  PTZ_DOWN = 2,
  PTZ_LEFT = 3,
  PTZ_RIGHT = 6,
};

// SD playback rates (normal, double, quadruple speed).
inline constexpr int kSdRateMax = 2;

// Passwords are sent in a 48-byte field, without terminator when they fill it.
inline constexpr int kAuthPasswordMax = 48;
inline constexpr int kAuthBodySize = 60;

// The list answer of CMD_SD_RECORD_LIST comes in packets of at most 257 records.
inline constexpr int kSdListPacketMax = 4124;
inline constexpr int kSdListHeaderSize = 12;
inline constexpr int kSdRecordsPerPacketMax = 257;
inline constexpr uint32_t kSdListPacketTimeoutMs = 16000;
// A day holds at most 43200 recordings of the shortest accepted length (2 s);
// the announced total is trusted only up to this bound.
inline constexpr uint32_t kSdRecordsMax = 65536;

int StartLiveVideoCmd(P2pSession* s, int stream_index);                     // 0x01FF
int StopLiveVideoCmd(P2pSession* s, int stream_index);                      // 0x02FF
int StartLiveAudioCmd(P2pSession* s);                                       // 0x0300
int StopLiveAudioCmd(P2pSession* s);                                        // 0x0301
int SetStreamProfileCmd(P2pSession* s, int stream_index, uint8_t profile);  // 0x0320
int SdPlayAtCmd(P2pSession* s, const DeviceTime& start);  // 0x031A, start at a time
int SdStopCmd(P2pSession* s);                             // 0x031A, stop
int SdSetRateCmd(P2pSession* s, int rate);                // 0x031A, rate 0..2
int StartTalkCmd(P2pSession* s);                          // 0x0350
int StopTalkCmd(P2pSession* s);                           // 0x0351
int SetLensZoomCmd(P2pSession* s, const float zoom[3]);   // 0x0408
int GetLensZoomCmd(P2pSession* s, float zoom[3]);         // 0x040A
int SetMainLensCmd(P2pSession* s, int lens);              // 0x043E
int GetMainLensCmd(P2pSession* s, int* lens);             // 0x0440
int PtzMoveCmd(P2pSession* s, uint8_t direction);         // 0x1001

// 0x8000: the recordings between `start` and `end`. 0 with the records when
// at least one arrived; otherwise no records and the last result (negative
// after an error, non-negative when the device simply has none). Never keeps
// more records than the first packet announced, nor more than kSdRecordsMax.
int GetSdRecordListCmd(P2pSession* s, const DeviceTime& start, const DeviceTime& end,
                       std::vector<SdRecord>* records);

// The collection part of GetSdRecordListCmd, after the request was sent.
int CollectSdRecordList(int session_id, std::vector<SdRecord>* records);

// 0x8002 on a session that has no P2pSession record yet. >= 0 when the
// device answered; *status is then its verdict (0 = accepted).
int AuthenticateCmd(int session_id, const char* password, int32_t* status);
