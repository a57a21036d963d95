// The repair of recordings cut off before they were closed (kill -9, a power
// cut, a full disk at close): their index is rebuilt from the journal kept
// beside them (mp4_journal.h). The viewer and zorvix-cli run it over the
// data folder at every start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Mp4RepairOutcome {
  kRepaired,  // the file got its index; the journal is gone
  kComplete,  // the file had its index already (cut after its close); the journal is gone
  kNoFile,    // the recording itself is gone; so is its journal
  kBusy,      // a running recording (another process holds its journal)
  kFailed,    // not repaired; the journal is kept
};

struct Mp4RepairResult {
  std::string path;  // the recording
  Mp4RepairOutcome outcome = Mp4RepairOutcome::kFailed;
  uint32_t kept_ms = 0;  // how much of it plays after the repair
};

// Repairs the recording `mp4_path` whose journal lies beside it.
Mp4RepairResult RepairRecording(const std::string& mp4_path);

// Every "*.mp4.journal" directly inside `dir`: one result each.
std::vector<Mp4RepairResult> RepairUnfinishedRecordings(const std::string& dir);
