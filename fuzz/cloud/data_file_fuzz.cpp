// A cloud ".data" media file as downloaded: every frame header and payload
// read back, decrypted with a camera's key and its padding undone, the way
// the cloud player walks a file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "account/device_record.h"
#include "cloud/data_file.h"
#include "cloud/oss_cacher.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const COssCacher* cacher = [] {
    DeviceRecord record;
    record.uuid = "fuzzcam";
    record.des_key = "k3yk3yk3";
    return new COssCacher(record, fuzz::TempDir());
  }();
  std::string path = fuzz::WriteTempFile("input.data", data, size);
  std::unique_ptr<CDataFileReader> reader;
  if (CDataFileReader::Open(path, &reader) != 0) return 0;
  // Starts small so the "buffer too small" path runs, then grows as the
  // player's buffer does.
  std::vector<uint8_t> buffer(64), plain;
  for (int frames = 0; frames < 10000; ++frames) {
    DataFrameHeader header;
    uint32_t length = static_cast<uint32_t>(buffer.size());
    int rc = reader->ReadFrame(buffer.data(), &length, &header);
    if (rc == DATA_ERR_TOO_SMALL) {
      // A frame longer than the whole file cannot be read anyway: growing to
      // it (up to 16 MiB) would only cost time; shorter ones are truncated
      // reads the reader must report.
      if (length > size + 8) break;
      buffer.resize(length);
      continue;
    }
    if (rc != 0) break;
    plain.resize(PaddedLength(length));  // exact: a write past it is seen
    if (length == 0) continue;
    int n = cacher->Decrypt(buffer.data(), static_cast<int>(length), plain.data());
    if (n > 0) (void)DataLengthOfPlain(plain.data(), PaddedLength(length));
  }
  return 0;
}
