#include "ui/main/demo_world.h"

#include <cjson/cJSON.h>

#include <ctime>

#include "sim/account/account_service.h"
#include "sim/camera/camera_service.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/sim_service.h"
#include "sim/store/object_store.h"

namespace {

// The services of the simulated world, in the order zorvix-sim starts them.
const SimServiceFactory kDemoServices[] = {MakeObjectStoreSimService, MakeAccountSimService,
                                          MakeCameraSimService};

std::string Member(const cJSON* o, const char* name) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(v) ? v->valuestring : "";
}

}  // namespace

DemoWorld::DemoWorld() = default;

DemoWorld::~DemoWorld() { Stop(); }

bool DemoWorld::Start(std::string* error) {
  Scenario scenario;
  if (!ParseScenario(DemoScenarioText(), static_cast<int64_t>(time(nullptr)), &scenario, error))
    return false;
  SimOptions options;
  options.account_port = 0;  // free ports: a second viewer or a running zorvix-sim is no obstacle
  options.p2p_port = 0;
  options.store_free_ports = true;
  for (SimServiceFactory make : kDemoServices) {
    std::unique_ptr<ISimService> service = make(options, scenario);
    if (!service->Start(error)) {
      *error = std::string(service->Name()) + " service: " + *error;
      Stop();
      return false;
    }
    running_.push_back(std::move(service));
  }
  cJSON* ready = cJSON_CreateObject();
  for (const auto& s : running_) s->Describe(ready);
  discovery_url_ = Member(ready, "discovery_url");
  p2p_init_ = Member(ready, "p2p_init");
  user_ = Member(ready, "user");
  password_ = Member(ready, "password");
  cJSON_Delete(ready);
  if (discovery_url_.empty() || p2p_init_.empty() || user_.empty()) {
    *error = "the simulated world describes no account service, P2P server or account";
    Stop();
    return false;
  }
  return true;
}

void DemoWorld::Stop() {
  for (auto it = running_.rbegin(); it != running_.rend(); ++it) (*it)->Stop();
  running_.clear();
}
