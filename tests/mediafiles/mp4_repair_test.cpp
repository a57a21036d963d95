// Recordings cut off before their close (kill -9, a power cut): the journal
// the writer keeps beside the file, and the repair that rebuilds the index
// from it. A process killed at some moment is stood in for by copies of the
// file and its journal taken at that moment, while the writer goes on.
#include "media/mp4/mp4_repair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/av_types.h"
#include "media/mp4/mp4_journal.h"
#include "media/mp4/mp4_writer.h"
#include "tests/mediafiles/media_test_util.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBase = 700000;
constexpr int kFrames = 75;  // 3 s at 25 frames a second

bool Exists(const std::string& path) { return fs::exists(path); }

void CopyOnDisk(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  if (Exists(from + ".journal"))
    fs::copy_file(from + ".journal", to + ".journal", fs::copy_options::overwrite_existing);
}

// Two lenses and sound, 40 ms apart; before frame `cut` the file and its
// journal are copied to `cut_path` (as a killed process would leave them).
class Mp4RepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    lens0_ = EncodeVideo("libx264", 160, 96, kFrames, 25);
    lens1_ = EncodeVideo("libx265", 128, 72, kFrames, 25);
    ASSERT_EQ(lens0_.size(), size_t(kFrames));
    ASSERT_EQ(lens1_.size(), size_t(kFrames));
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }

  void Record(const Mp4FileOps* ops, const std::string& path, int cut,
              const std::string& cut_path) {
    Mp4Handle h = nullptr;
    ASSERT_EQ(Mp4OpenWithFileOps(path.c_str(), ops, &h), MP4_OK);
    const std::vector<uint8_t> sound(320, 0xD5);
    for (int i = 0; i < kFrames; i++) {
      if (i == cut) CopyOnDisk(path, cut_path);
      const uint32_t ts = kBase + 40 * uint32_t(i);
      ASSERT_EQ(kMp4Writer.write_frame(MakeFrameType(CODEC_H264, 0), ts, lens0_[i].data.data(),
                                       uint32_t(lens0_[i].data.size()), lens0_[i].key, h),
                MP4_OK);
      ASSERT_EQ(kMp4Writer.write_frame(MakeFrameType(CODEC_H265, 1), ts + 3, lens1_[i].data.data(),
                                       uint32_t(lens1_[i].data.size()), lens1_[i].key, h),
                MP4_OK);
      ASSERT_EQ(kMp4Writer.write_frame(CODEC_G711A, ts + 7, sound.data(), 320, 0, h), MP4_OK);
    }
    if (cut == kFrames) CopyOnDisk(path, cut_path);
    ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  }

  std::string dir_;
  std::vector<EncodedFrame> lens0_, lens1_;
};

// The entries of a track's table box (after its count; "stsz" also has a
// sample size before it).
std::vector<uint32_t> Entries(const std::vector<uint8_t>& file, int track, const std::string& box) {
  std::vector<Mp4Box> b = TrackBoxes(file, track, "mdia/minf/stbl/" + box);
  if (b.empty()) return {};
  return FullBoxWords(file, b[0], box == "stsz" ? 2 : 1);
}

bool IsPrefix(const std::vector<uint32_t>& part, const std::vector<uint32_t>& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

struct CutCase {
  const char* name;
  int cut;                 // frames written before the crash
  size_t journal_cut;      // bytes lost from the journal's end
  uint32_t least_kept_ms;  // what the repaired file must still hold
};

class Mp4RepairCutTest : public Mp4RepairTest, public ::testing::WithParamInterface<CutCase> {};

// The repaired file plays without an error, holds all but (at most) the
// last flush interval, and is what the close would have written for the
// samples it keeps: its sample sizes and offsets begin those of the whole
// recording, over the same bytes.
TEST_P(Mp4RepairCutTest, CutRecordingIsRebuiltFromItsJournal) {
  const CutCase& c = GetParam();
  const std::string whole = Path("whole.mp4"), cut = Path("cut.mp4");
  Record(&kPosixFileOps, whole, c.cut, cut);
  EXPECT_FALSE(Exists(whole + ".journal"));  // a closed recording keeps none
  ASSERT_TRUE(Exists(cut + ".journal"));
  EXPECT_NE(DecodeErrors(cut), "");  // unplayable as the crash left it
  if (c.journal_cut > 0)
    fs::resize_file(cut + ".journal", fs::file_size(cut + ".journal") - c.journal_cut);

  std::vector<Mp4RepairResult> results = RepairUnfinishedRecordings(dir_);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].path, cut);
  EXPECT_EQ(results[0].outcome, Mp4RepairOutcome::kRepaired);
  EXPECT_GE(results[0].kept_ms, c.least_kept_ms);
  EXPECT_FALSE(Exists(cut + ".journal"));

  EXPECT_EQ(DecodeErrors(cut), "");
  auto streams = ProbeStreams(cut);
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_GE(std::stod(streams[0]["duration"]) * 1000, c.least_kept_ms);
  const std::vector<uint8_t> a = ReadFileBytes(cut), b = ReadFileBytes(whole);
  for (int t = 0; t < 3; t++) {
    for (const char* box : {"stsz", "stco", "stss"})
      EXPECT_TRUE(IsPrefix(Entries(a, t, box), Entries(b, t, box))) << box << " of track " << t;
  }
  std::vector<Mp4Box> moov = FindBoxes(a, "moov");
  ASSERT_EQ(moov.size(), 1u);
  EXPECT_EQ(moov[0].start + moov[0].size, a.size());
  EXPECT_TRUE(std::equal(a.begin() + 32, a.begin() + moov[0].start, b.begin() + 32));

  // A second start finds nothing left to do.
  EXPECT_TRUE(RepairUnfinishedRecordings(dir_).empty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, Mp4RepairCutTest,
                         ::testing::Values(CutCase{"middle", 60, 0, 60 * 40 - 540},
                                           CutCase{"JournalCutShort", 60, 3, 60 * 40 - 1040},
                                           CutCase{"end", kFrames, 0, kFrames * 40 - 540}),
                         [](const auto& info) { return std::string(info.param.name); });

// The journal's other fates: left by a close that completed, beside a
// recording that is gone, beside a recording still running, before any
// sample.
TEST_F(Mp4RepairTest, JournalLeftBesideAFinishedMissingRunningOrEmptyRecording) {
  // Closed, only the journal's removal was cut off: the file stays as it is.
  const std::string whole = Path("whole.mp4");
  Record(&kPosixFileOps, whole, 30, Path("cut.mp4"));
  fs::copy_file(Path("cut.mp4.journal"), whole + ".journal");
  fs::remove(Path("cut.mp4.journal"));
  fs::remove(Path("cut.mp4"));
  const std::vector<uint8_t> before = ReadFileBytes(whole);
  Mp4RepairResult r = RepairRecording(whole);
  EXPECT_EQ(r.outcome, Mp4RepairOutcome::kComplete);
  EXPECT_EQ(ReadFileBytes(whole), before);
  EXPECT_FALSE(Exists(whole + ".journal"));

  // The recording is gone: so goes its journal.
  fs::copy_file(Path("whole.mp4"), Path("gone.mp4"));
  {
    Mp4Handle h = nullptr;
    ASSERT_EQ(kMp4Writer.open(Path("gone.mp4").c_str(), nullptr, &h), MP4_OK);
    fs::copy_file(Path("gone.mp4.journal"), Path("gone2.mp4.journal"));
    kMp4Writer.close(h);
  }
  EXPECT_EQ(RepairRecording(Path("gone2.mp4")).outcome, Mp4RepairOutcome::kNoFile);
  EXPECT_FALSE(Exists(Path("gone2.mp4.journal")));

  // Still recording (here, or in another process): left alone.
  Mp4Handle h = nullptr;
  ASSERT_EQ(kMp4Writer.open(Path("running.mp4").c_str(), nullptr, &h), MP4_OK);
  ASSERT_EQ(kMp4Writer.write_frame(CODEC_H264, kBase, lens0_[0].data.data(),
                                   uint32_t(lens0_[0].data.size()), 1, h),
            MP4_OK);
  std::vector<Mp4RepairResult> results = RepairUnfinishedRecordings(dir_);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].outcome, Mp4RepairOutcome::kBusy);
  EXPECT_TRUE(Exists(Path("running.mp4.journal")));

  // Cut before its first sample: an empty but well-formed file, as the close
  // would have left it.
  CopyOnDisk(Path("running.mp4"), Path("empty.mp4"));
  EXPECT_EQ(kMp4Writer.close(h), MP4_OK);
  EXPECT_FALSE(Exists(Path("running.mp4.journal")));
  EXPECT_EQ(RepairRecording(Path("empty.mp4")).outcome, Mp4RepairOutcome::kRepaired);
  const std::vector<uint8_t> empty = ReadFileBytes(Path("empty.mp4"));
  EXPECT_EQ(FindBoxes(empty, "moov/mvhd").size(), 1u);
  EXPECT_EQ(FindBoxes(empty, "moov/trak").size(), 0u);
}

// The journal changes nothing in a closed recording: the same frames give
// the same bytes with and without it.
TEST_F(Mp4RepairTest, ClosedRecordingIsTheSameBytesWithOrWithoutTheJournal) {
  Mp4FileOps no_journal = kPosixFileOps;
  no_journal.sync = nullptr;
  no_journal.open_locked = nullptr;
  no_journal.remove = nullptr;
  // Creation times are wall-clock seconds: one retry when the two straddle one.
  for (int attempt = 0; attempt < 2; attempt++) {
    Record(&kPosixFileOps, Path("with.mp4"), -1, "");
    Record(&no_journal, Path("without.mp4"), -1, "");
    if (ReadFileBytes(Path("with.mp4")) == ReadFileBytes(Path("without.mp4"))) break;
    ASSERT_EQ(attempt, 0) << "the journal changed the recording";
  }
  EXPECT_FALSE(Exists(Path("with.mp4.journal")));
  EXPECT_FALSE(Exists(Path("without.mp4.journal")));
}

// The journal goes to the disk about every half second of recording, not
// at every sample, even when the tracks' times interleave out of order.
int g_syncs = 0;
TEST_F(Mp4RepairTest, TheJournalIsForcedToDiskEveryHalfSecondNotEverySample) {
  Mp4FileOps counting = kPosixFileOps;
  counting.sync = [](void* file) {
    ++g_syncs;
    return kPosixFileOps.sync(file);
  };
  g_syncs = 0;
  const std::string path = Path("count.mp4");
  Mp4Handle h = nullptr;
  ASSERT_EQ(Mp4OpenWithFileOps(path.c_str(), &counting, &h), MP4_OK);
  const std::vector<uint8_t> sound(320, 0xD5);
  for (int i = 0; i < kFrames; i++) {
    const uint32_t ts = kBase + 40 * uint32_t(i);
    ASSERT_EQ(kMp4Writer.write_frame(CODEC_H264, ts, lens0_[i].data.data(),
                                     uint32_t(lens0_[i].data.size()), lens0_[i].key, h),
              MP4_OK);
    // Sound a little behind the picture.
    ASSERT_EQ(kMp4Writer.write_frame(CODEC_G711A, ts - 5, sound.data(), 320, 0, h), MP4_OK);
  }
  // 3 s of recording: a flush (the file, then the journal) every 0.5 s of
  // it, or sooner when the wall clock passes 0.5 s first (a slow machine:
  // hence the wide upper bound; one flush per sample would be 150 syncs).
  EXPECT_GE(g_syncs, 2 * (kFrames * 40 / int(kJournalFlushMs)) - 2);
  EXPECT_LE(g_syncs, 60);
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
}

}  // namespace
