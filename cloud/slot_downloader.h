// The device node's slot download: a five-second slot's file from the cache,
// or from the camera's object store with credentials kept per storage
// location (ossid). Each camera's node owns one, next to its COssCacher.
//
// Threads: DownloadSlot runs on the cloud player's download thread only; the
// accessor map is touched only there and by the destructor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "account/device_record.h"
#include "cloud/cs_accessor.h"
#include "cloud/oss_cacher.h"

class CQuarnServer;

class CCloudSlotDownloader {
 public:
  // `service` and `cacher` are not owned and outlive this object.
  CCloudSlotDownloader(CQuarnServer* service, const DeviceRecord& record, const COssCacher* cacher);

  // 0 when the slot's file is in the cache (then `local_path` names it); 404
  // when it is known to be missing; -1 when no local path can be made or the
  // credential request failed; else the download's result (object_download.h).
  // A credential refusal (4000002) drops the accessor and tries once more with
  // fresh credentials before it is reported.
  int DownloadSlot(int32_t ossid, int64_t slot_time, std::string* local_path);

  // Download attempts made (requests sent to a store), for tests.
  int DownloadsTried() const { return downloads_tried_; }

 private:
  CCsAccessor* Accessor(int32_t ossid, int* rc);

  CQuarnServer* const service_;
  const DeviceRecord record_;
  const COssCacher* const cacher_;
  std::map<int32_t, std::unique_ptr<CCsAccessor>> accessors_;  // created on first need
  int downloads_tried_ = 0;
};
