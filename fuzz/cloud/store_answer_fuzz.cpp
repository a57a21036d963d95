// What the object stores and the credential answer send back: the
// credential object of "/device/token" and the headers signed with it, and a
// store's refusal (storage type, HTTP status, XML body) as classified.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/json_ref.h"
#include "cloud/cs_accessor.h"
#include "cloud/object_download.h"
#include "cloud/store_signing.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Cursor in(data, size);
  int cs_type = in.U8() % 4;
  int status = 300 + in.U16() % 300;
  std::string body = in.Rest();
  (void)ClassifyStoreError(cs_type, status, body);

  JsonRef root = JsonRef::Parse(body);
  if (!root.Valid()) return 0;
  StoreCredentials c = ReadStoreCredentials(root);
  (void)ReadStoreCredentials(root["data"]);
  bool valid = false;
  std::string url = "https://" + c.endpoint + "/" + c.root_path + "/a.data";
  (void)UrlPath(url, &valid);
  (void)RequestHeaderLines(c, url, 1700000000);
  return 0;
}
