// CAvRecorder with the real MP4 writer and real files; the file names.
#include "media/sink/av_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/record/media_file_name.h"
#include "tests/mediafiles/media_test_util.h"

namespace {

// Every test gets a fresh temporary folder and 50 real H.264 frames, removed again together with
// any recordings in TearDown.
class AvRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir();
    // With a GOP of 10, frames 0, 10, 20, ... are key frames, so ranges that Deliver starts at a
    // multiple of 10 open on a key frame.
    video_ = EncodeVideo("libx264", 160, 96, 50, 10);
    ASSERT_EQ(video_.size(), 50u);
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }

  // For each index, sends one video frame and then one 320-byte sound frame, both at 1000 + 40*i.
  // Indexes wrap at 50, so i=30 sends frame 30 at 2200 ms, and i=55 would send frame 5 again at
  // 3200 ms.
  void Deliver(IAvRender* sink, uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; i++) {
      const EncodedFrame& f = video_[i % video_.size()];
      sink->OnFrame(CODEC_H264, 1000 + 40 * i, f.data.data(), uint32_t(f.data.size()), f.key);
      std::vector<uint8_t> sound(320, 0xD5);
      sink->OnFrame(CODEC_G711A, 1000 + 40 * i, sound.data(), 320, 0);
    }
  }

  std::string dir_;
  std::vector<EncodedFrame> video_;
};

TEST_F(AvRecorderTest, RecordsOnlyWhileRecording) {
  CAvRecorder rec;
  EXPECT_FALSE(rec.IsRecording());
  Deliver(&rec, 0, 10);  // not recording: nothing happens
  ASSERT_EQ(rec.StartRecord(Path("a.mp4").c_str()), 0);
  EXPECT_TRUE(rec.IsRecording());
  Deliver(&rec, 10, 30);
  rec.StopRecord();
  rec.StopRecord();  // twice is harmless
  EXPECT_FALSE(rec.IsRecording());
  Deliver(&rec, 30, 40);
  auto streams = ProbeStreams(Path("a.mp4"));
  ASSERT_EQ(streams.size(), 2u);
  // Only Deliver(10, 30) reached the file: 20 video frames. Frames before the start and after the
  // stop are not in it.
  EXPECT_EQ(streams[0]["nb_read_frames"], "20");
  EXPECT_EQ(streams[1]["codec_name"], "pcm_alaw");
  EXPECT_EQ(DecodeErrors(Path("a.mp4")), "");
}

TEST_F(AvRecorderTest, NewRecordingLeavesTheFirstFileComplete) {
  CAvRecorder rec;
  ASSERT_EQ(rec.StartRecord(Path("first.mp4").c_str()), 0);
  Deliver(&rec, 0, 20);
  ASSERT_EQ(rec.StartRecord(Path("second.mp4").c_str()), 0);
  EXPECT_EQ(CAvRecorder::RunningCount(), 1);  // what a quit asks about
  // Starting again did not add to RunningCount: the new file replaced first.mp4 inside the same
  // recorder.
  Deliver(&rec, 20, 40);
  // The second file is completed by the recorder's destruction.
  {
    CAvRecorder* owned = new CAvRecorder;
    ASSERT_EQ(owned->StartRecord(Path("third.mp4").c_str()), 0);
    EXPECT_EQ(CAvRecorder::RunningCount(), 2);
    Deliver(owned, 0, 10);
    // Releasing through the IAvRender interface ends owned's recording, and RunningCount falls
    // back to 1 right after.
    static_cast<IAvRender*>(owned)->Release();
  }
  EXPECT_EQ(CAvRecorder::RunningCount(), 1);
  rec.StopRecord();
  EXPECT_EQ(CAvRecorder::RunningCount(), 0);
  for (const char* name : {"first.mp4", "second.mp4", "third.mp4"}) {
    auto streams = ProbeStreams(Path(name));
    ASSERT_EQ(streams.size(), 2u) << name;
    // third.mp4 was fed Deliver(0, 10) and so holds 10 frames; the other two were each fed 20.
    EXPECT_EQ(streams[0]["nb_read_frames"], std::string(name) == "third.mp4" ? "10" : "20") << name;
    EXPECT_EQ(DecodeErrors(Path(name)), "") << name;
  }
}

TEST_F(AvRecorderTest, FileThatCannotBeCreated) {
  CAvRecorder rec;
  ASSERT_EQ(rec.StartRecord(Path("a.mp4").c_str()), 0);
  // The new file cannot be created because its folder does not exist. The running a.mp4 is still
  // closed, and the recorder ends up stopped.
  EXPECT_EQ(rec.StartRecord(Path("missing/b.mp4").c_str()), MP4_ERR_CREATE);
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_TRUE(ProbeStreams(Path("a.mp4")).empty());  // closed without samples
  // The exact size of the closed file that holds no samples.
  EXPECT_EQ(ReadFileBytes(Path("a.mp4")).size(), 24u + 108u + 8u);
}

TEST_F(AvRecorderTest, StartAndStopWhileFramesArrive) {
  CAvRecorder rec;
  std::atomic<bool> run{true};
  // Feeds one frame pair roughly every millisecond, while the main thread restarts the recording
  // five times, 30 ms apart. The restarts can fall anywhere between frames.
  std::thread delivering([&] {
    uint32_t i = 0;
    while (run) {
      Deliver(&rec, i, i + 1);
      i++;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int n = 0; n < 5; n++) {
    ASSERT_EQ(rec.StartRecord(Path("r" + std::to_string(n) + ".mp4").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  rec.StopRecord();
  run = false;
  delivering.join();
  for (int n = 0; n < 5; n++) {
    std::string path = Path("r" + std::to_string(n) + ".mp4");
    std::vector<uint8_t> file = ReadFileBytes(path);
    EXPECT_EQ(FindBoxes(file, "moov").size(), 1u) << path;
    // A file may hold no trak box, so only files that have one are decoded; all five must still
    // have exactly one moov.
    if (!FindBoxes(file, "moov/trak").empty()) {
      EXPECT_EQ(DecodeErrors(path), "") << path;
    }
  }
}

// A writer whose file fills up after a few frames.
int g_frames_taken = 0;
int g_closed = 0;
// Fake writer. Open hands out the address of a static int as its handle, write fails from its
// fourth call on, and close counts its calls.
const Mp4WriterOps kFillingWriter = {
    [](const char*, void*, Mp4Handle* h) {
      static int token;
      *h = reinterpret_cast<Mp4Handle>(&token);
      return int(MP4_OK);
    },
    [](uint32_t, uint32_t, const uint8_t*, uint32_t, int, Mp4Handle) {
      // Calls 1 to 3 succeed, and call 4 and every later one return MP4_ERR_WRITE.
      return ++g_frames_taken > 3 ? int(MP4_ERR_WRITE) : int(MP4_OK);
    },
    [](Mp4Handle) {
      g_closed++;
      return int(MP4_OK);
    },
};

struct FillingRecorder : CAvRecorder {
  // Hands the fake ops table to the recorder in place of the real MP4 writer.
  FillingRecorder() : CAvRecorder(&kFillingWriter) {}
};

TEST_F(AvRecorderTest, FullDiskEndsTheRecording) {
  FillingRecorder rec;
  ASSERT_EQ(rec.StartRecord("x"), 0);
  Deliver(&rec, 0, 1);
  EXPECT_TRUE(rec.IsRecording());
  // Deliver(0, 1) used calls 1 and 2. Frame 1's video is call 3 and its sound is call 4, which
  // fails and ends the recording. Frame 2 then reaches no writer call, so the count stays at 4 and
  // close has run once.
  Deliver(&rec, 1, 3);
  EXPECT_FALSE(rec.IsRecording());
  EXPECT_EQ(g_frames_taken, 4);
  EXPECT_EQ(g_closed, 1);
  rec.StopRecord();
  // The recording closed itself on the write failure, so StopRecord does not close it a second
  // time.
  EXPECT_EQ(g_closed, 1);
}

TEST(MediaFileNameTest, NamesStayInTheDataFolder) {
  // Fixes the zone so that the time part of the name does not depend on the machine.
  setenv("TZ", "UTC", 1);
  tzset();
  const time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
  struct {
    const char* uuid;
    const char* ext;
    const char* name;
  } cases[] = {
      {"ABCD-123456-EFGH", kSnapshotExtension, "/data/ABCD-123456-EFGH-20231114221320.jpg"},
      {"ABCD-123456-EFGH", kRecordExtension, "/data/ABCD-123456-EFGH-20231114221320.mp4"},
      {"../../etc/passwd", kRecordExtension, "/data/_._.._etc_passwd-20231114221320.mp4"},
      {"..", kSnapshotExtension, "/data/_.-20231114221320.jpg"},
      {"a\\b\nc", kSnapshotExtension, "/data/a_b_c-20231114221320.jpg"},
      {"", kSnapshotExtension, "/data/-20231114221320.jpg"},
  };
  for (auto& c : cases) {
    // As the cases expect: the name is folder/uuid-YYYYMMDDhhmmss.ext, with '/', '\\' and newline
    // turned into '_' and a leading '.' also turned into '_'.
    std::string name = MediaFileName("/data", c.uuid, when, c.ext);
    EXPECT_EQ(name, c.name);
    // The only slash after position 5 would come from the uuid, so rfind equal to 5 means the name
    // sits directly in /data.
    EXPECT_EQ(name.rfind('/'), 5u) << name;  // directly inside /data
  }
}

}  // namespace
