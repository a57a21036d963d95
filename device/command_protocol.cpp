#include "device/command_protocol.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/log.h"
#include "device/p2p_session.h"
#include "device/result_codes.h"
#include "transport/p2p_api.h"

namespace {

// Commands are small; the largest legitimate frame is an SD list packet of
// 4124 bytes. The bound keeps a bad caller from building a huge buffer.
constexpr uint32_t kMaxCmdBody = 64 * 1024;

// Skipped frame bodies are read and dropped in pieces of this size, so a
// frame announcing gigabytes costs no memory, only reads.
constexpr int kDiscardChunk = 4096;

// Reads `length` bytes of a frame body; what does not fit into `buffer`
// (`size` bytes) is read and dropped. Returns 0 or a negative transport code.
int ReadBody(int sid, uint32_t length, char* buffer, int size, uint32_t timeout_ms) {
  uint32_t keep = std::min<uint32_t>(length, size > 0 ? static_cast<uint32_t>(size) : 0);
  if (keep > 0) {
    int r = ReadExactCmd(sid, buffer, static_cast<int>(keep), timeout_ms);
    if (r < 0) return r;
  }
  uint32_t rest = length - keep;
  if (rest == 0) return 0;
  std::vector<char> scratch(kDiscardChunk);
  while (rest > 0) {
    int piece = static_cast<int>(std::min<uint32_t>(rest, kDiscardChunk));
    int r = ReadExactCmd(sid, scratch.data(), piece, timeout_ms);
    if (r < 0) return r;
    rest -= static_cast<uint32_t>(piece);
  }
  return 0;
}

}  // namespace

int _P2pSendCmd(int sid, uint32_t code, const void* body, uint32_t length) {
  if (length > kMaxCmdBody || (length > 0 && !body)) return DEV_ERR_INVALID_PARAMETER;
  std::vector<char> frame(kCmdHeaderSize + length);
  auto* p = reinterpret_cast<uint8_t*>(frame.data());
  WriteLe32(p, code);
  WriteLe32(p + 4, length);
  if (length > 0) memcpy(p + kCmdHeaderSize, body, length);
  int r = P2pWrite(sid, CH_COMMAND, frame.data(), static_cast<int>(frame.size()));
  if (r < 0) {
    LogPrint(LOG_ERROR, stderr, "_P2pSendCmd", "Error %d: %s\n", r, P2pErrorText(r));
    return OwnCodeFromP2p(r);
  }
  return r;
}

int _P2pRecvResp(int sid, uint32_t code, void* answer, int size, uint32_t timeout_ms) {
  char* out = static_cast<char*>(answer);
  if (!out) size = 0;
  for (;;) {
    uint8_t header[kCmdHeaderSize];
    int r = ReadExactCmd(sid, reinterpret_cast<char*>(header), kCmdHeaderSize, timeout_ms);
    if (r < 0) return OwnCodeFromP2p(r);
    uint32_t frame_code = ReadLe32(header);
    uint32_t length = ReadLe32(header + 4);

    if (frame_code == CMD_GENERIC_ANSWER) {
      // The body is read into an 8-byte field; a longer body is drained so
      // that the next frame starts cleanly, a shorter one leaves zeros.
      uint8_t generic[kGenericAnswerSize] = {};
      r = ReadBody(sid, length, reinterpret_cast<char*>(generic), kGenericAnswerSize, timeout_ms);
      if (r < 0) {
        LogPrint(LOG_ERROR, stderr, "_P2pRecvResp", "Error %d: %s\n", r, P2pErrorText(r));
        return OwnCodeFromP2p(r);
      }
      if (AnswerMatches(ReadLe32(generic), code)) {
        return OwnCodeFromDeviceResult(static_cast<int32_t>(ReadLe32(generic + 4)));
      }
      continue;
    }

    // A frame that does not answer this request (a late answer, an
    // unsolicited frame) is consumed without touching the caller's buffer.
    bool matches = AnswerMatches(frame_code, code);
    r = ReadBody(sid, length, matches ? out : nullptr, matches ? size : 0, timeout_ms);
    if (r < 0) {
      LogPrint(LOG_ERROR, stderr, "_P2pRecvResp", "Error %d: %s\n", r, P2pErrorText(r));
      return OwnCodeFromP2p(r);
    }
    if (matches) return static_cast<int>(std::min<uint32_t>(length, INT_MAX));
  }
}

int P2pCommand(int sid, uint32_t code, const void* body, uint32_t length, void* answer,
               int answer_size, uint32_t timeout_ms) {
  int r = _P2pSendCmd(sid, code, body, length);
  if (r >= 0 && answer && answer_size > 0)
    r = _P2pRecvResp(sid, code, answer, answer_size, timeout_ms);
  return r;
}
