// The per-camera cloud file cache: object keys of the five-second slots,
// their local files under the cache root (DataDir), the cached / known-missing
// test, and the decryption of the frames read from them.
//
// Layout: "/UUID/YYYY/MM/DD/HH/MM-SS.data" (local time of the slot's start),
// the same path under the cache root. Files are never deleted.
//
// Threads: Decrypt runs on the player thread, the rest on the download and
// player threads; the cacher holds only values fixed at construction.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "account/device_record.h"

// The fixed initialisation vector of the cloud media encryption: DES-CBC with
// the camera's key and this IV, restarted for every frame. The recording side
// (the simulated stores' writer, sim/store) uses the same eight bytes.
inline constexpr uint8_t kCloudMediaIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

// Slots are five seconds long, on a grid counted from the recording's start.
inline constexpr int64_t kSlotSeconds = 5;

// A payload of `length` bytes rounded up to whole DES blocks.
inline constexpr uint32_t PaddedLength(uint32_t length) { return (length + 7) & ~7u; }

class CCsCacher {
 public:
  virtual ~CCsCacher() = default;
  virtual int Decrypt(const uint8_t* in, int length, uint8_t* out) const = 0;
  virtual int ObjectKey(int64_t slot_time, std::string* out) const = 0;
  virtual bool LocalPath(const std::string& key_or_url, std::string* out) const = 0;
  virtual int CheckCached(const std::string& local_path) const = 0;
};

class COssCacher : public CCsCacher {
 public:
  // Keeps the camera's uuid and DES key; files live under `cache_root`
  // (normally DataDir()).
  COssCacher(const DeviceRecord& record, std::string cache_root);

  // DES-CBC decryption of ceil(length / 8) blocks into `out`, which must hold
  // PaddedLength(length) bytes (a short last block is taken as zero-padded).
  // The key is the first eight bytes of des_key, zero-padded. Returns
  // `length`, or -1 without input or key.
  int Decrypt(const uint8_t* in, int length, uint8_t* out) const override;

  // The key of the slot holding `slot_time` (rounded down to 5 seconds, local time). 0.
  int ObjectKey(int64_t slot_time, std::string* out) const override;

  // The local file of an object key ("/..."), or of an http(s) URL's path.
  // False for a URL that cannot be parsed and for any path whose parts are
  // not plain names ("..", ".", empty): nothing from the network can lead
  // outside the cache root.
  bool LocalPath(const std::string& key_or_url, std::string* out) const override;

  // 0 when the file exists; 404 when it does not but "PATH.nofile" does; else -1.
  // The first call also removes the camera's stale ".tmp" files.
  int CheckCached(const std::string& local_path) const override;

  // Removes the ".tmp" files under the camera's folder that are older than
  // `age_sec`: what downloads killed mid-way left behind (a live download of
  // another process is younger). The number removed.
  int RemoveStaleTemporaries(int64_t age_sec) const;

  const std::string& cache_root() const { return cache_root_; }
  const std::string& uuid() const { return uuid_; }

 private:
  const std::string uuid_;
  const std::string des_key_;
  const std::string cache_root_;
  mutable std::once_flag swept_;
};
