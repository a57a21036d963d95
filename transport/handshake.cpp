/*
 * Builds and checks the two control messages that open a session stream: the viewer writes HELLO
 * and then reads WELCOME, and the device reads HELLO and then answers with SendWelcome. Each
 * exchange is one framed message sent or received through SendMessage and RecvMessage, bounded by
 * the caller's deadline and cancel token. Payloads are decoded with ByteReader, whose ok() flag is
 * tested once after every field has been read. PingIntervalMs then sets the keep-alive ping period
 * from both sides' keep-alive times.
 */
#include "transport/handshake.h"

#include <algorithm>

#include "transport/flow_policy.h"
#include "transport/p2p_api.h"

namespace p2p {

int ViewerHandshake(int fd, const Hello& hello, Clock::time_point deadline,
                    const CancelToken* cancel, Welcome* welcome) {
  ByteWriter w;
  w.U32(kHelloMagic)
      .U8(kProtocolVersion)
      .U8(hello.flags)
      .U16(static_cast<uint16_t>(hello.alive_sec));
  // ReadHello reads the fields in exactly this order: magic, version, flags, alive_sec, window,
  // then the device id.
  w.U32(hello.window).Str(hello.device_id);
  int rc = SendMessage(fd, Frame::kHello, w.bytes(), deadline, cancel);
  if (rc != 0) return rc;
  Message m;
  rc = RecvMessage(fd, &m, kMaxControlMessageBytes, deadline, cancel);
  if (rc != 0) return rc;
  ByteReader r(m.payload);
  welcome->result = r.I32();
  welcome->alive_sec = r.U16();
  welcome->window = r.U32();
  // A short or malformed WELCOME makes the reader's ok() false. Together with a wrong frame type,
  // this gives -12 whatever result the fields happen to hold.
  if (m.type != static_cast<uint8_t>(Frame::kWelcome) || !r.ok())
    return P2P_ERROR_SESSION_CLOSED_REMOTE;
  return 0;
}

int ReadHello(int fd, Clock::time_point deadline, const CancelToken* cancel, Hello* hello) {
  Message m;
  int rc = RecvMessage(fd, &m, kMaxControlMessageBytes, deadline, cancel);
  if (rc != 0) return rc;
  ByteReader r(m.payload);
  uint32_t magic = r.U32();
  uint8_t version = r.U8();
  hello->flags = r.U8();
  hello->alive_sec = r.U16();
  hello->window = r.U32();
  hello->device_id = r.Str();
  if (m.type != static_cast<uint8_t>(Frame::kHello) || !r.ok() || magic != kHelloMagic ||
      version != kProtocolVersion)
    return P2P_ERROR_SESSION_CLOSED_REMOTE;
  // The wire field is 16 bits, so a peer can send up to 65535. For example, 7200 becomes 3600 and
  // 0 becomes 1.
  hello->alive_sec = std::clamp(hello->alive_sec, 1, kMaxSessAliveSec);
  return 0;
}

int SendWelcome(int fd, const Welcome& welcome, Clock::time_point deadline,
                const CancelToken* cancel) {
  ByteWriter w;
  w.I32(welcome.result).U16(static_cast<uint16_t>(welcome.alive_sec)).U32(welcome.window);
  return SendMessage(fd, Frame::kWelcome, w.bytes(), deadline, cancel);
}

int PingIntervalMs(int own_alive_sec, int peer_alive_sec) {
  int strictest = own_alive_sec;
  if (peer_alive_sec > 0 && peer_alive_sec < strictest) strictest = peer_alive_sec;
  // For example, own 8 s and peer 6 s give strictest 6, so 6000 / 4 = 1500 ms. A peer value of 0
  // is ignored. The 50 ms floor only applies when strictest is 0.
  return std::max(kMinPingIntervalMs, strictest * 1000 / kPingsPerAlivePeriod);
}

}  // namespace p2p
