// The transport's wire format: every byte on every connection (session,
// handshake, server) is a frame of an 8-byte header and a payload:
//   type (1) | channel (1) | reserved, 0 (2) | payload length (4, big-endian)
// Payload fields are big-endian integers and strings as length byte + text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace p2p {

inline constexpr size_t kWireHeaderBytes = 8;

enum class Frame : uint8_t {
  // Session (after the handshake), both ways.
  kData = 0x01,    // channel bytes
  kCredit = 0x02,  // u32: the receiver took this many bytes of the channel
  kPing = 0x03,    // keep-alive, no payload
  kClose = 0x04,   // the sender closed the session, no payload
  // Handshake, at the start of a direct or relayed stream.
  kHello =
      0x10,  // viewer -> device: u32 magic, u8 version, u8 flags, u16 alive sec, u32 window, str id
  kWelcome = 0x11,  // device -> viewer: i32 result, u16 alive sec, u32 window
  // Device <-> server.
  kLogin = 0x20,      // str id, u16 listen port, u8 direct reachable, u8 awake
  kLoginAck = 0x21,   // i32 result, u32 ip, u16 port (the device as the server sees it)
  kHeartbeat = 0x22,  // device: u8 awake; the server echoes it without payload
  kWake = 0x23,       // server -> device: wake up
  kRelayOpen = 0x24,  // server -> device: u64 token; connect to the server and join
  kRelayJoin = 0x25,  // device -> server, first frame of a new connection: u64 token, str id
  // Viewer <-> server.
  kLookup = 0x30,  // str id, u8 flags
  kLookupAnswer =
      0x31,  // i32 result, u32 ip, u16 port, u8 direct reachable, u32 wan ip, u16 wan port
  kRelayRequest = 0x32,  // no payload
  kRelayReady = 0x33,    // i32 result; on 0 the connection is now the relayed stream
  kProbe = 0x40,         // no payload
  kProbeAnswer = 0x41,   // u32 ip, u16 port (the asker as the server sees it)
};

inline constexpr uint32_t kHelloMagic = 0x5A565831;  // "ZVX1"
inline constexpr uint8_t kProtocolVersion = 1;

struct WireHeader {
  uint8_t type = 0;
  uint8_t channel = 0;
  uint32_t length = 0;
};

void EncodeHeader(const WireHeader& header, uint8_t out[kWireHeaderBytes]);
// False when the reserved bytes are not zero.
bool DecodeHeader(const uint8_t in[kWireHeaderBytes], WireHeader* header);

struct Message {
  uint8_t type = 0;
  uint8_t channel = 0;
  std::vector<uint8_t> payload;
};

class ByteWriter {
 public:
  ByteWriter& U8(uint8_t v);
  ByteWriter& U16(uint16_t v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& U64(uint64_t v);
  ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  ByteWriter& Str(const std::string& s);  // at most 255 bytes
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads fields in order; once a read runs past the end, ok() stays false and
// every later read yields 0 / "".
class ByteReader {
 public:
  explicit ByteReader(const std::vector<uint8_t>& bytes)
      : data_(bytes.data()), size_(bytes.size()) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string Str();
  bool ok() const { return ok_; }

 private:
  bool Take(size_t n);
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

// A device id: PREFIX-SERIAL-CHECK, 1-7 upper-case letters, 4-9 digits and
// 1-5 upper-case letters (at most 23 characters), e.g. "ZRVX-000123-ABCDE".
bool IsValidDeviceId(const std::string& id);
std::string DeviceIdPrefix(const std::string& id);

}  // namespace p2p
