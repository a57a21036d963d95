/*
 * Resolves a slot to its cache file and, when that file is absent, downloads it through an
 * accessor kept per ossid; a credential refusal drops that accessor and tries once more with a new
 * one.
 */
#include "cloud/slot_downloader.h"

#include "base/log.h"
#include "cloud/object_download.h"

CCloudSlotDownloader::CCloudSlotDownloader(CQuarnServer* service, const DeviceRecord& record,
                                           const COssCacher* cacher)
    : service_(service), record_(record), cacher_(cacher) {}

CCsAccessor* CCloudSlotDownloader::Accessor(int32_t ossid, int* rc) {
  auto it = accessors_.find(ossid);
  if (it != accessors_.end()) return it->second.get();
  std::unique_ptr<CCsAccessor> accessor;
  *rc = CreateAccessor(service_, record_, ossid, &accessor);
  if (*rc != 0) {
    LogPrint(LOG_ERROR, stderr, "DownloadSlot", "no storage credentials for ossid %d: %d\n", ossid,
             *rc);
    return nullptr;
  }
  return (accessors_[ossid] = std::move(accessor)).get();
}

int CCloudSlotDownloader::DownloadSlot(int32_t ossid, int64_t slot_time, std::string* local_path) {
  std::string key;
  cacher_->ObjectKey(slot_time, &key);
  if (!cacher_->LocalPath(key, local_path)) return CS_ERR_UNCLASSIFIED;
  int rc = cacher_->CheckCached(*local_path);
  if (rc == 0 || rc == 404) return rc;

  for (int attempt = 0; attempt < 2; ++attempt) {
    int credential_rc = 0;
    CCsAccessor* accessor = Accessor(ossid, &credential_rc);
    // A failed credential request ends the download as -1; its own code is only logged.
    if (!accessor) return CS_ERR_UNCLASSIFIED;
    ++downloads_tried_;
    rc = accessor->Download(key, *local_path);
    // Temporary credentials run out: fetch fresh ones once before giving up.
    if (rc != CS_ERR_CREDENTIALS) break;
    // The next attempt, or the next call after two refusals, creates a fresh accessor.
    accessors_.erase(ossid);
  }
  return rc;
}
