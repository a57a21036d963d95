/*
 * Encodes and decodes the 8-byte frame header and builds and reads big-endian payload fields:
 * ByteWriter appends through chained calls, and ByteReader reads fields back in the same order,
 * failing for good after the first short read.
 */
#include "transport/wire.h"

#include "base/byte_order.h"

namespace p2p {

void EncodeHeader(const WireHeader& header, uint8_t out[kWireHeaderBytes]) {
  out[0] = header.type;
  out[1] = header.channel;
  out[2] = 0;
  out[3] = 0;
  WriteBe32(out + 4, header.length);
}

// The fields are filled even when the reserved bytes are not zero; only the result says whether to
// trust them.
bool DecodeHeader(const uint8_t in[kWireHeaderBytes], WireHeader* header) {
  header->type = in[0];
  header->channel = in[1];
  header->length = ReadBe32(in + 4);
  return in[2] == 0 && in[3] == 0;
}

ByteWriter& ByteWriter::U8(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
ByteWriter& ByteWriter::U16(uint16_t v) {
  return U8(static_cast<uint8_t>(v >> 8)).U8(static_cast<uint8_t>(v));
}
ByteWriter& ByteWriter::U32(uint32_t v) {
  return U16(static_cast<uint16_t>(v >> 16)).U16(static_cast<uint16_t>(v));
}
ByteWriter& ByteWriter::U64(uint64_t v) {
  return U32(static_cast<uint32_t>(v >> 32)).U32(static_cast<uint32_t>(v));
}
// A longer string is cut to 255 bytes, so the length byte matches what follows it.
ByteWriter& ByteWriter::Str(const std::string& s) {
  size_t n = s.size() > 255 ? 255 : s.size();
  U8(static_cast<uint8_t>(n));
  bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  return *this;
}

// Only checks that n bytes remain; the caller advances at_.
bool ByteReader::Take(size_t n) {
  if (!ok_ || size_ - at_ < n) {
    ok_ = false;
    return false;
  }
  return true;
}
uint8_t ByteReader::U8() { return Take(1) ? data_[at_++] : 0; }
// The high byte is read in its own statement because the operands of | are unsequenced.
uint16_t ByteReader::U16() {
  uint16_t hi = U8();
  return static_cast<uint16_t>(hi << 8 | U8());
}
uint32_t ByteReader::U32() {
  uint32_t hi = U16();
  return hi << 16 | U16();
}
uint64_t ByteReader::U64() {
  uint64_t hi = U32();
  return hi << 32 | U32();
}
std::string ByteReader::Str() {
  size_t n = U8();
  if (!Take(n)) return "";
  std::string s(reinterpret_cast<const char*>(data_ + at_), n);
  at_ += n;
  return s;
}

namespace {
size_t CountWhile(const std::string& s, size_t at, bool (*pred)(char)) {
  size_t n = 0;
  while (at + n < s.size() && pred(s[at + n])) ++n;
  return n;
}
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// For "ZRVX-000123-ABCDE": the prefix is 4 letters with '-' at 4, the serial is 6 digits with '-'
// at 11, and the check is 5 letters ending at 17, the size, so it passes.
bool IsValidDeviceId(const std::string& id) {
  size_t prefix = CountWhile(id, 0, IsUpper);
  if (prefix < 1 || prefix > 7 || prefix >= id.size() || id[prefix] != '-') return false;
  size_t serial = CountWhile(id, prefix + 1, IsDigit);
  size_t after_serial = prefix + 1 + serial;
  if (serial < 4 || serial > 9 || after_serial >= id.size() || id[after_serial] != '-')
    return false;
  size_t check = CountWhile(id, after_serial + 1, IsUpper);
  return check >= 1 && check <= 5 && after_serial + 1 + check == id.size();
}

// Without a dash, the whole string is returned.
std::string DeviceIdPrefix(const std::string& id) { return id.substr(0, id.find('-')); }

}  // namespace p2p
