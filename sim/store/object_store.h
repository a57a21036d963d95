// The simulated object stores: one HTTP server on loopback per storage
// endpoint named in the scenario's "storage" credentials, of the kind their
// "from" selects (OSS by default, "ctyun" S3-compatible, "txyun" COS). Each
// checks its signature scheme as a real store would (key id, date skew,
// security token and its expiry, signature) and refuses with that kind's XML
// error body; a missing object is a bare 404.
//
// Objects are the scenario's cloud recordings as ".data" files under
// "/UUID/YYYY/MM/DD/HH/MM-SS.data" (local time), made on first request from
// the camera's clips and kept in a bounded memory cache.
//
// Settings (scenario section "object_store", all optional):
//   "credential_lifetime_sec": N  issued tokens expire N seconds after issue (0 never)
//   "clock_skew_sec": S           the stores' clock runs S seconds off
//   "clip_width", "clip_height"   size of the clips the files are made from
//
// An endPoint with port 0 gets a free port when the store starts, and the
// scenario's credentials are rewritten to name it: start the stores before
// the account service.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/scenario/scenario.h"
#include "sim/scenario/sim_service.h"

class ObjectStoreService : public ISimService {
 public:
  // `free_ports`: every store listens on a free port, whatever its endpoint says.
  ObjectStoreService(const Scenario& scenario, std::string host, bool free_ports = false);
  ~ObjectStoreService() override;

  const char* Name() const override { return "object_store"; }
  bool Start(std::string* error) override;
  void Stop() override;
  void Describe(cJSON* ready) const override;

  // Controls for tests (thread-safe, any time).
  void SetCredentialLifetime(int seconds);
  void SetClockSkew(int seconds);
  // Every token issued until now is expired from now on; later ones are not.
  void ExpireIssuedTokens();
  // Requests answered so far (every kind, every answer).
  int RequestCount() const;
  // "host:port" of each store once started, with its kind ("oss", "s3", "cos").
  std::vector<std::pair<std::string, std::string>> Endpoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const bool free_ports_;
};

// zorvix-sim's factory of the object stores.
std::unique_ptr<ISimService> MakeObjectStoreSimService(const SimOptions& options,
                                                       const Scenario& scenario);
