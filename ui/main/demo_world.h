// The simulated cloud that `zorvix --demo` runs inside the viewer's own
// process: the same services as zorvix-sim (object stores, account service,
// P2P server and cameras) with the built-in demo world, on loopback at free
// ports.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ISimService;
class SimCamera;

class DemoWorld {
 public:
  DemoWorld();
  ~DemoWorld();  // Stop

  // Starts every service; false with a reason when one cannot start.
  // `faults` (JSON, may be empty) names cameras and the faults they start
  // with, as a scenario's "faults" member: {"Front Door": {"stall_channel": 2}}.
  bool Start(std::string* error, const std::string& faults = "");
  // Stops the services in reverse order. Safe to call twice.
  void Stop();

  // Known once Start succeeded.
  const std::string& discovery_url() const { return discovery_url_; }
  const std::string& p2p_init() const { return p2p_init_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The running camera of that name, null when none (tests switch its faults).
  SimCamera* Camera(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<ISimService>> running_;
  std::string discovery_url_, p2p_init_, user_, password_;
};
