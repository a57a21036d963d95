// The ".data" reader. A cloud media file is frames back to back, each a
// 16-byte clear header (big-endian fields) and a DES-encrypted payload padded
// to whole 8-byte blocks:
//
//   0  lens (0 first, 1 second)     1  media type (codec; 0 = sync record)
//   2  key flag (16 bits)           4  stored length (payload bytes)
//   8  timestamp (ms)              12  reserved
//
// The reader never decrypts. After decryption the last plaintext byte is the
// number of padding bytes (DataLengthOfPlain). A sync record's plaintext
// starts with a little-endian uint32 wall-clock time in seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

enum : int {
  DATA_ERR_TOO_SMALL = -1104,  // the caller's buffer is smaller than the padded payload
  DATA_ERR_END = -1105,        // end of the file, or a truncated frame
  DATA_ERR_OPEN = -1106,       // the file cannot be opened
};

inline constexpr size_t kDataHeaderBytes = 16;
// The padded length keeps only the low 24 bits: at most 16 MiB - 8 a frame.
inline constexpr uint32_t kPaddedLengthMask = 16777208;

struct DataFrameHeader {
  uint8_t lens = 0;
  uint8_t media = 0;
  uint16_t key = 0;
  uint32_t stored_length = 0;
  uint32_t timestamp = 0;
  uint32_t reserved = 0;

  // (lens << 16) | media type: the frame type handed to the sink.
  uint32_t TypeWord() const { return (static_cast<uint32_t>(lens) << 16) | media; }
  uint32_t PaddedLength() const { return (stored_length + 7) & kPaddedLengthMask; }
};

// The data length of a decrypted padded payload (padded - last byte), or -1
// when the padding byte claims more than there is (the frame is dropped).
int DataLengthOfPlain(const uint8_t* plain, uint32_t padded);

class CDataFileReader {
 public:
  // 0 with an open reader, or DATA_ERR_OPEN.
  static int Open(const std::string& path, std::unique_ptr<CDataFileReader>* out);
  ~CDataFileReader();
  CDataFileReader(const CDataFileReader&) = delete;
  CDataFileReader& operator=(const CDataFileReader&) = delete;

  // The next header (or the one kept after DATA_ERR_TOO_SMALL). 0 or DATA_ERR_END.
  int ReadHeader(DataFrameHeader* out);
  // Reads the next frame's payload into `buffer`. `length`: in, the buffer's
  // size; out, the padded payload length. 0; DATA_ERR_TOO_SMALL (the header
  // is kept, call again with a larger buffer); DATA_ERR_END.
  int ReadFrame(uint8_t* buffer, uint32_t* length, DataFrameHeader* header);

 private:
  explicit CDataFileReader(FILE* file) : file_(file) {}
  FILE* file_;
  bool header_kept_ = false;
  DataFrameHeader header_;
};
