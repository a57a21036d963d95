// The interface of every simulated service that zorvix-sim starts (account
// service, P2P server, cameras, object stores), and the options they share.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "sim/scenario/scenario.h"

struct SimOptions {
  std::string host = "127.0.0.1";  // every service listens on this address
  int account_port = 18480;        // 0 = ephemeral
  int p2p_port = 18481;            // 0 = ephemeral
  // The object stores listen on free ports instead of their endpoints'
  // ports; the credentials the account service hands out name the new ones.
  bool store_free_ports = false;
};

class ISimService {
 public:
  virtual ~ISimService() = default;
  virtual const char* Name() const = 0;
  // Starts listening; false with a reason on failure.
  virtual bool Start(std::string* error) = 0;
  // Stops and joins its threads; safe to call twice.
  virtual void Stop() = 0;
  // Adds what a user of the simulated world needs to know (addresses,
  // accounts, cameras) to the object printed on the "ready" line.
  virtual void Describe(cJSON* ready) const = 0;
};

// A factory of one service, as listed in zorvix-sim's table of services.
using SimServiceFactory = std::unique_ptr<ISimService> (*)(const SimOptions&, const Scenario&);
