// Init string layout (66 bytes, each written as two letters A-P, high nibble
// first, so 132 upper-case letters):
//   0      format version (1)
//   1      server count (1-3)
//   2...   per server: host length, host text, port (big-endian 16 bits)
//   ...63  zero padding
//   64-65  Fletcher-16 checksum of bytes 0-63
// Bytes 0-63 are XOR-ed with a fixed pseudo-random stream so that the string
// does not show its structure (this is not a secret, only a shape).
#include "transport/init_string.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The 64 scrambled bytes are followed by two checksum bytes.
constexpr size_t kPayloadBytes = 66;
constexpr size_t kChecksummedBytes = 64;
constexpr size_t kInitStringLetters = kPayloadBytes * 2;
static_assert(kInitStringLetters == 132);
constexpr uint8_t kFormatVersion = 1;
constexpr size_t kMaxServers = 3;
constexpr size_t kMaxHostLength = 63;

uint8_t KeyStream(size_t index) {
  uint32_t state = 0x5A17C0DE;
  // The generator is replayed from its seed for every index, so byte i costs i + 1 steps. The
  // function returns bits 16-23 of the state. Encoding and decoding use the same stream, because
  // XOR undoes itself.
  for (size_t i = 0; i <= index; ++i) state = state * 1103515245u + 12345u;
  return static_cast<uint8_t>(state >> 16);
}

uint16_t Fletcher16(const uint8_t* data, size_t size) {
  uint16_t a = 0, b = 0;
  for (size_t i = 0; i < size; ++i) {
    a = static_cast<uint16_t>((a + data[i]) % 255);
    b = static_cast<uint16_t>((b + a) % 255);
  }
  // Both sums run modulo 255, with b in the high byte. For example, the data {1, 2} gives a = 3
  // and b = 4, so the result is 0x0403.
  return static_cast<uint16_t>(b << 8 | a);
}

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-';
}

bool ValidHost(const std::string& host) {
  if (host.empty() || host.size() > kMaxHostLength) return false;
  for (char c : host)
    if (!IsHostChar(c)) return false;
  return true;
}

}  // namespace

std::string MakeInitString(const std::vector<P2pServerAddress>& servers) {
  if (servers.empty() || servers.size() > kMaxServers) return "";
  uint8_t bytes[kPayloadBytes] = {};
  size_t at = 0;
  bytes[at++] = kFormatVersion;
  bytes[at++] = static_cast<uint8_t>(servers.size());
  for (const P2pServerAddress& server : servers) {
    if (!ValidHost(server.host) || server.port < 1 || server.port > 65535) return "";
    // The length byte, the host and two port bytes must all end within byte 64. Version and count
    // take 2 bytes, so a single 60-letter host needs 2 + 1 + 60 + 2 = 65 bytes and is refused,
    // even though ValidHost allows 63 letters.
    if (at + 1 + server.host.size() + 2 > kChecksummedBytes) return "";
    bytes[at++] = static_cast<uint8_t>(server.host.size());
    for (char c : server.host) bytes[at++] = static_cast<uint8_t>(c);
    bytes[at++] = static_cast<uint8_t>(server.port >> 8);
    bytes[at++] = static_cast<uint8_t>(server.port);
  }
  // The checksum is taken over the scrambled bytes. ParseInitString therefore verifies the
  // checksum before it unscrambles.
  for (size_t i = 0; i < kChecksummedBytes; ++i) bytes[i] ^= KeyStream(i);
  uint16_t sum = Fletcher16(bytes, kChecksummedBytes);
  bytes[64] = static_cast<uint8_t>(sum >> 8);
  bytes[65] = static_cast<uint8_t>(sum);
  std::string text;
  text.reserve(kInitStringLetters);
  for (uint8_t b : bytes) {
    // Each nibble becomes 'A' plus its value. For example, 0x3C becomes "DM".
    text.push_back(static_cast<char>('A' + (b >> 4)));
    text.push_back(static_cast<char>('A' + (b & 15)));
  }
  return text;
}

bool ParseInitString(const std::string& init, std::vector<P2pServerAddress>* servers) {
  if (init.size() != kInitStringLetters) return false;
  uint8_t bytes[kPayloadBytes];
  for (size_t i = 0; i < kPayloadBytes; ++i) {
    char hi = init[2 * i], lo = init[2 * i + 1];
    if (hi < 'A' || hi > 'P' || lo < 'A' || lo > 'P') return false;
    bytes[i] = static_cast<uint8_t>((hi - 'A') << 4 | (lo - 'A'));
  }
  uint16_t sum = Fletcher16(bytes, kChecksummedBytes);
  if (bytes[64] != (sum >> 8) || bytes[65] != (sum & 0xFF)) return false;
  for (size_t i = 0; i < kChecksummedBytes; ++i) bytes[i] ^= KeyStream(i);
  if (bytes[0] != kFormatVersion) return false;
  size_t count = bytes[1];
  if (count < 1 || count > kMaxServers) return false;
  std::vector<P2pServerAddress> parsed;
  size_t at = 2;
  for (size_t n = 0; n < count; ++n) {
    size_t length = bytes[at++];
    // A zero length, or a host plus port that would run past byte 64, rejects the whole string.
    if (length == 0 || at + length + 2 > kChecksummedBytes) return false;
    P2pServerAddress server;
    server.host.assign(reinterpret_cast<const char*>(bytes + at), length);
    at += length;
    server.port = bytes[at] << 8 | bytes[at + 1];
    at += 2;
    if (!ValidHost(server.host) || server.port == 0) return false;
    parsed.push_back(server);
  }
  // The output is written only when every server parsed. A null pointer turns the call into a pure
  // check.
  if (servers) *servers = std::move(parsed);
  return true;
}

bool ParseHostPort(const std::string& text, P2pServerAddress* address) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon), port_text = text.substr(colon + 1);
  // Capping the port at 5 digits keeps atoi within int. For example, "99999" passes the digit
  // check and is then refused by the range test.
  if (!ValidHost(host) || port_text.empty() || port_text.size() > 5) return false;
  for (char c : port_text)
    if (c < '0' || c > '9') return false;
  int port = atoi(port_text.c_str());
  if (port < 1 || port > 65535) return false;
  if (address) *address = {host, port};
  return true;
}

bool ParseServerList(const std::string& text, std::vector<P2pServerAddress>* servers) {
  // Anything that is not a valid init string is parsed as a comma list. An empty item, as after a
  // trailing comma, fails ParseHostPort because its host is empty.
  if (ParseInitString(text, servers)) return true;
  std::vector<P2pServerAddress> parsed;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    P2pServerAddress address;
    if (!ParseHostPort(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at),
                       &address))
      return false;
    parsed.push_back(address);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // The server count is checked only after every item has parsed, so four valid items still give
  // false.
  if (parsed.size() > kMaxServers) return false;
  if (servers) *servers = std::move(parsed);
  return true;
}
