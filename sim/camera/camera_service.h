// The zorvix-sim service of the device side: the P2P server (on
// SimOptions::p2p_port) and one SimCamera per scenario device with a
// "p2p_id", logged in to that server. Devices whose "is_online" is 0 start
// logged out.
//
// Scenario members read (all optional besides "p2p_id"):
//   top level "p2p_server": {"accepted_prefixes": ["ZVXA", ...], "relay_capacity": N,
//                            "offline_after_sec": N}
//   device "name", "password", "uuid", "device_type", "is_online", and its
//   "camera" member, documented in sim/README.md (lenses, capabilities,
//   codecs, picture sizes, SD recordings, talkback file, faults).
//
// Once the cameras run, a background thread encodes every camera's clips
// that the cache lacks, so that a viewer's first stream rarely waits.
#pragma once

#include <memory>
#include <string>

#include "sim/camera/sim_camera_config.h"
#include "sim/scenario/sim_service.h"

std::unique_ptr<ISimService> MakeCameraSimService(const SimOptions& options,
                                                  const Scenario& scenario);

class SimCamera;

// The running camera named `name` (its device name or p2p id) of a service
// made by MakeCameraSimService; null when there is none. Tests switch its
// faults while a viewer watches it.
SimCamera* FindSimCamera(ISimService& service, const std::string& name);

// The camera config of one scenario device; false when it has no "p2p_id".
// A relative "talkback_wav" is taken relative to `base_dir` (the scenario's folder).
bool CameraConfigFromScenario(const ScenarioDevice& device, SimCameraConfig* out,
                              const std::string& base_dir = "");
