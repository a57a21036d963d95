// An answer of the account service: the envelope ("ok", "code", "msg",
// "data"), then every reader of what "data" may hold: the device list and a
// single device, a day's cloud records (read, sorted, merged), and the
// masking applied before an answer is logged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "account/cloud_record.h"
#include "account/device_record.h"
#include "account/json_ref.h"
#include "base/secret_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  (void)MaskSecrets(text);
  JsonRef root = JsonRef::Parse(text);
  if (root.Kind() != JsonRef::kObject) return 0;
  // The envelope: "ok" must be the number 1, else "code" and "msg" explain.
  JsonRef ok = root["ok"];
  (void)root["code"].Integer();
  (void)root["msg"].String();
  if (ok.Kind() == JsonRef::kNumber && ok.Integer() == 1) {
    JsonRef payload = root["data"];
    // Device list pages and a single device.
    payload["items"].ForEach([](const JsonRef& item) {
      DeviceRecord record;
      ReadDeviceRecord(item, &record);
    });
    (void)payload["total"].Integer();
    DeviceRecord single;
    ReadDeviceRecord(payload, &single);
    // A day's cloud records, and the list form some answers use.
    std::vector<CloudRecord> records = ReadCloudRecords(payload);
    SortAndMergeCloudRecords(&records);
    std::vector<CloudRecord> listed = ReadCloudRecords(payload["items"]);
    SortAndMergeCloudRecords(&listed);
    for (const CloudRecord& r : listed) (void)CloudTagName(r.tag);
  }
  return 0;
}
