/*
 * Reads a ".data" file one frame at a time: ReadHeader parses the 16-byte big-endian header and
 * keeps it until ReadFrame has read that frame's payload, so a call that returns
 * DATA_ERR_TOO_SMALL can be repeated with a larger buffer without losing its place.
 */
#include "cloud/data_file.h"

#include "base/byte_order.h"

namespace {}  // namespace

int DataLengthOfPlain(const uint8_t* plain, uint32_t padded) {
  if (padded == 0) return 0;
  // The last plaintext byte is the pad count: with padded 16 and a last byte of 3 the data is 13
  // bytes, and a pad of 16 gives 0.
  uint32_t pad = plain[padded - 1];
  if (pad > padded) return -1;
  return static_cast<int>(padded - pad);
}

int CDataFileReader::Open(const std::string& path, std::unique_ptr<CDataFileReader>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return DATA_ERR_OPEN;
  out->reset(new CDataFileReader(f));
  return 0;
}

CDataFileReader::~CDataFileReader() { fclose(file_); }

int CDataFileReader::ReadHeader(DataFrameHeader* out) {
  if (!header_kept_) {
    uint8_t raw[kDataHeaderBytes];
    if (fread(raw, 1, sizeof raw, file_) != sizeof raw) return DATA_ERR_END;
    header_.lens = raw[0];
    header_.media = raw[1];
    header_.key = static_cast<uint16_t>((raw[2] << 8) | raw[3]);
    header_.stored_length = ReadBe32(raw + 4);
    header_.timestamp = ReadBe32(raw + 8);
    header_.reserved = ReadBe32(raw + 12);
    header_kept_ = true;
  }
  *out = header_;
  return 0;
}

int CDataFileReader::ReadFrame(uint8_t* buffer, uint32_t* length, DataFrameHeader* header) {
  int rc = ReadHeader(header);
  if (rc != 0) return rc;
  const uint32_t padded = header->PaddedLength();
  if (*length < padded) {
    *length = padded;
    return DATA_ERR_TOO_SMALL;
  }
  if (fread(buffer, 1, padded, file_) != padded) return DATA_ERR_END;
  header_kept_ = false;
  *length = padded;
  return 0;
}
