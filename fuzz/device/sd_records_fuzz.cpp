// The records of an SD card's list answer: 16-byte entries with the camera's
// local date and time, turned into the timeline's records for a window the
// first bytes choose.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/device_time.h"
#include "device/sd_record_list.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  int64_t window = static_cast<int64_t>(in.U32()) - 1000;  // negative windows too
  std::vector<SdRecord> answer;
  while (in.left() >= static_cast<size_t>(kSdRecordSize)) {
    answer.push_back(GetSdRecord(in.here()));
    (void)SecondsFromDeviceTime(answer.back().start);
    in.Bytes(kSdRecordSize);
  }
  (void)AcceptSdRecords(answer, window);
  return 0;
}
