/*
 * Runs the simulated services inside this process. Before parsing, the built-in demo scenario text
 * can be patched with per-camera faults. The services start in kDemoServices order, and each then
 * writes its details into one shared JSON object, from which the endpoints and credentials are
 * read. Stop shuts the services down in reverse order and is also called from the destructor.
 */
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

// Empty when the member is missing or is not a string.
std::string Member(const cJSON* o, const char* name) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(v) ? v->valuestring : "";
}

// The demo scenario with each named camera's "faults" replaced by the one
// given; false with a reason when `faults` is not an object of objects or
// names a camera the demo lacks.
bool WithFaults(const std::string& faults, std::string* text, std::string* error) {
  // If either parse fails or `given` is not an object, ok is false and entries is null, so the
  // loop below runs zero times.
  cJSON* given = cJSON_Parse(faults.c_str());
  cJSON* scenario = cJSON_Parse(text->c_str());
  bool ok = cJSON_IsObject(given) && scenario != nullptr;
  if (!ok) *error = "the faults are not a JSON object";
  const cJSON* entries = ok ? given : nullptr;
  const cJSON* entry = nullptr;
  // Each member of `given` is a camera name mapped to that camera's faults.
  cJSON_ArrayForEach(entry, entries) {
    bool found = false;
    const cJSON* account = nullptr;
    cJSON_ArrayForEach(account, cJSON_GetObjectItemCaseSensitive(scenario, "accounts")) {
      cJSON* device = nullptr;
      cJSON_ArrayForEach(device, cJSON_GetObjectItemCaseSensitive(account, "devices")) {
        // Every device with that name, in any account, receives the faults.
        if (Member(device, "name") != entry->string) continue;
        cJSON* camera = cJSON_GetObjectItemCaseSensitive(device, "camera");
        // A device without a "camera" object gets an empty one to hold the faults.
        if (!camera) camera = cJSON_AddObjectToObject(device, "camera");
        cJSON_DeleteItemFromObjectCaseSensitive(camera, "faults");
        // Deep copy, because `given` is freed before returning.
        cJSON_AddItemToObject(camera, "faults", cJSON_Duplicate(entry, true));
        found = true;
      }
    }
    if (!found || !cJSON_IsObject(entry)) {
      *error = std::string("no camera \"") + entry->string + "\" with faults in the demo";
      ok = false;
      break;
    }
  }
  // `text` is replaced only on success and is left as it was on any error.
  if (ok) {
    char* printed = cJSON_PrintUnformatted(scenario);
    *text = printed;
    cJSON_free(printed);
  }
  // Both trees are freed on every path.
  cJSON_Delete(given);
  cJSON_Delete(scenario);
  return ok;
}

}  // namespace

DemoWorld::DemoWorld() = default;

DemoWorld::~DemoWorld() { Stop(); }

bool DemoWorld::Start(std::string* error, const std::string& faults) {
  std::string text = DemoScenarioText();
  if (!faults.empty() && !WithFaults(faults, &text, error)) return false;
  Scenario scenario;
  // The current time goes into the scenario parse.
  if (!ParseScenario(text, static_cast<int64_t>(time(nullptr)), &scenario, error)) return false;
  SimOptions options;
  options.account_port = 0;  // free ports: a second viewer or a running zorvix-sim is no obstacle
  options.p2p_port = 0;
  options.store_free_ports = true;
  // On a failed start the error gets the service name as a prefix, and Stop shuts down the
  // services already running.
  for (SimServiceFactory make : kDemoServices) {
    std::unique_ptr<ISimService> service = make(options, scenario);
    if (!service->Start(error)) {
      *error = std::string(service->Name()) + " service: " + *error;
      Stop();
      return false;
    }
    running_.push_back(std::move(service));
  }
  // The "ready" object collects whatever each service writes; only the four members below are read
  // from it. An empty password is not treated as an error.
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

// The first service that reports a camera of that name wins.
SimCamera* DemoWorld::Camera(const std::string& name) const {
  for (const auto& s : running_)
    if (SimCamera* camera = FindSimCamera(*s, name)) return camera;
  return nullptr;
}

// Clearing running_ makes a second call do nothing.
void DemoWorld::Stop() {
  for (auto it = running_.rbegin(); it != running_.rend(); ++it) (*it)->Stop();
  running_.clear();
}
