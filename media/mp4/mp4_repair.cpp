#include "media/mp4/mp4_repair.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/byte_order.h"
#include "media/mp4/mp4_track.h"

namespace {

constexpr size_t kFtypBytes = 24;
const char kJournalSuffix[] = ".mp4.journal";

// The file already ends in a whole "moov" right after a sized "mdat": its
// close completed and only the journal's removal was cut off.
bool HasIndex(void* file, int64_t size) {
  int64_t at = kFtypBytes;
  bool moov = false;
  while (at + 8 <= size) {
    uint8_t head[8];
    if (!Mp4ReadAt(file, at, head, sizeof head)) return false;
    const uint32_t box = ReadBe32(head);
    if (box < 8 || at + box > size) return false;
    moov = memcmp(head + 4, "moov", 4) == 0;
    at += box;
  }
  return moov && at == size;
}

Mp4RepairResult Repair(const std::string& mp4_path, void* journal_file) {
  Mp4RepairResult result;
  result.path = mp4_path;
  std::vector<uint8_t> journal;
  if (!Mp4ReadFile(journal_file, &journal)) return result;
  void* file = Mp4OpenExisting(mp4_path.c_str());
  if (file == nullptr) {
    result.outcome = errno == ENOENT ? Mp4RepairOutcome::kNoFile : Mp4RepairOutcome::kFailed;
    return result;
  }
  const int64_t size = Mp4FileSize(file);
  uint8_t ftyp[8];
  if (size < int64_t(kFtypBytes) || !Mp4ReadAt(file, 0, ftyp, sizeof ftyp) ||
      memcmp(ftyp + 4, "ftyp", 4) != 0 || ReadBe32(ftyp) != kFtypBytes) {
    kPosixFileOps.close(file);
    return result;  // not one of our recordings: left alone
  }
  if (HasIndex(file, size)) {
    kPosixFileOps.close(file);
    result.outcome = Mp4RepairOutcome::kComplete;
    return result;
  }
  Mp4Writer* w = new Mp4Writer;
  w->file = file;
  w->file_ops = &kPosixFileOps;
  w->position = kFtypBytes;
  w->reserve_unsupported = true;
  if (!Mp4JournalReplay(journal, size, w)) {
    kPosixFileOps.close(file);
    delete w;
    return result;
  }
  for (int i = 0; i < w->track_count; i++) {
    const Mp4Track& t = *w->tracks[i];
    if (t.sample_count > 0) result.kept_ms = std::max(result.kept_ms, t.last_time);
  }
  // The index goes where the last whole sample ends; what follows it (the
  // samples the journal does not name) is cut off by the close.
  if (!kPosixFileOps.seek(file, w->position)) {
    kPosixFileOps.close(file);
    delete w;
    return result;
  }
  if (kMp4Writer.close(w) != MP4_OK) return result;
  void* again = Mp4OpenExisting(mp4_path.c_str());
  const bool synced = again != nullptr && kPosixFileOps.sync(again);
  if (again != nullptr) kPosixFileOps.close(again);
  if (synced) result.outcome = Mp4RepairOutcome::kRepaired;
  return result;
}

}  // namespace

Mp4RepairResult RepairRecording(const std::string& mp4_path) {
  const std::string journal_path = Mp4JournalPath(mp4_path);
  // Its lock tells a running recording from a crashed one, and keeps a
  // second repairing process away meanwhile.
  void* journal = Mp4OpenUnlocked(journal_path.c_str());
  if (journal == nullptr) {
    Mp4RepairResult busy;
    busy.path = mp4_path;
    busy.outcome = errno == ENOENT ? Mp4RepairOutcome::kNoFile : Mp4RepairOutcome::kBusy;
    return busy;
  }
  Mp4RepairResult result = Repair(mp4_path, journal);
  if (result.outcome != Mp4RepairOutcome::kFailed && result.outcome != Mp4RepairOutcome::kBusy)
    kPosixFileOps.remove(journal_path.c_str());
  kPosixFileOps.close(journal);
  return result;
}

std::vector<Mp4RepairResult> RepairUnfinishedRecordings(const std::string& dir) {
  std::vector<Mp4RepairResult> results;
  std::error_code ec;
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    const size_t suffix = sizeof kJournalSuffix - 1;
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kJournalSuffix) == 0)
      found.push_back(entry.path().string());
  }
  for (const std::string& journal : found) {
    const std::string mp4 = journal.substr(0, journal.size() - (sizeof ".journal" - 1));
    results.push_back(RepairRecording(mp4));
  }
  return results;
}
