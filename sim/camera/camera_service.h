// The zorvix-sim service of the device side: the P2P server (on
// SimOptions::p2p_port) and one SimCamera per scenario device with a
// "p2p_id", logged in to that server. Devices whose "is_online" is 0 start
// logged out.
//
// Scenario members read (all optional besides "p2p_id"):
//   top level "p2p_server": {"accepted_prefixes": ["ZVXA", ...], "relay_capacity": N,
//                            "offline_after_sec": N}
//   device "camera": {"lenses": 1|2, "independent_lenses", "pan_tilt", "four_g",
//                     "battery", "sd_card", "cap_zoom", "ext_instructions",
//                     "device_kind", "max_sessions", "direct", "sd_records_per_day",
//                     "faults": {"refuse_auth", "answer_delay_ms", "delay_only_code",
//                                "drop_answers", "unsolicited_frames", "close_after_sec",
//                                "silent", "sd_announced_total", "reject_code",
//                                "reject_result"}}
#pragma once

#include <memory>
#include <string>

#include "sim/camera/sim_camera_config.h"
#include "sim/scenario/sim_service.h"

std::unique_ptr<ISimService> MakeCameraSimService(const SimOptions& options,
                                                  const Scenario& scenario);

// The camera config of one scenario device; false when it has no "p2p_id".
// A relative "talkback_wav" is taken relative to `base_dir` (the scenario's folder).
bool CameraConfigFromScenario(const ScenarioDevice& device, SimCameraConfig* out,
                              const std::string& base_dir = "");
