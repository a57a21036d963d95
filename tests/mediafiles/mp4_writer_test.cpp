// The MP4 writer against real streams: files are read back with ffprobe,
// decoded with ffmpeg, and their sample tables checked box by box.
#include "media/mp4/mp4_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "media/av_types.h"
#include "tests/mediafiles/media_test_util.h"

namespace {

constexpr uint32_t kBase = 500000;  // camera timestamps do not start at 0

// Each test writes into its own temporary folder, removed in TearDown.
class Mp4WriterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDir(); }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) { return dir_ + "/" + name; }

  // Uses EXPECT rather than ASSERT, so a failed open is reported and the test goes on with a null
  // handle.
  Mp4Handle Open(const std::string& path) {
    Mp4Handle h = nullptr;
    EXPECT_EQ(kMp4Writer.open(path.c_str(), nullptr, &h), MP4_OK);
    return h;
  }
  std::string dir_;
};

// Passes the encoded frame's own key flag, so the writer sees the encoder's real key frames.
int Write(Mp4Handle h, uint32_t type, uint32_t ts, const EncodedFrame& f) {
  return kMp4Writer.write_frame(type, ts, f.data.data(), uint32_t(f.data.size()), f.key, h);
}

// A sound frame of `size` equal bytes, never marked key. A distinct `fill` lets a test find a
// frame's bytes at a chunk offset, as 999 does.
int WriteSound(Mp4Handle h, uint32_t type, uint32_t ts, size_t size, uint8_t fill = 0xD5) {
  std::vector<uint8_t> frame(size, fill);
  return kMp4Writer.write_frame(type, ts, frame.data(), uint32_t(size), 0, h);
}

// Entry count and entries of a track's table box.
std::vector<uint32_t> Table(const std::vector<uint8_t>& file, int track, const char* box) {
  // Keeps the entry count as word 0. For 50 samples of 40 ms, stts reads {1, 50, 40}: one entry of
  // 50 samples lasting 40 each.
  std::vector<Mp4Box> b = TrackBoxes(file, track, std::string("mdia/minf/stbl/") + box);
  if (b.empty()) return {};
  return FullBoxWords(file, b[0], 0);
}

double StreamDuration(const std::map<std::string, std::string>& s) {
  auto it = s.find("duration");
  // -1 stands for a missing duration or ffprobe's "N/A".
  return it == s.end() || it->second == "N/A" ? -1 : std::stod(it->second);
}

// codec is the frame type given to the writer, encoder is the EncodeVideo name, probe_name is
// ffprobe's codec_name, and entry is the expected sample-entry type.
struct VideoCase {
  uint32_t codec;
  const char* encoder;
  const char* probe_name;
  const char* entry;
};

class Mp4VideoTrackTest : public Mp4WriterTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(Mp4VideoTrackTest, OneTrackIsReadAndDecoded) {
  const VideoCase& c = GetParam();
  // With a GOP of 25, the key frames are frames 0 and 25.
  std::vector<EncodedFrame> frames = EncodeVideo(c.encoder, 320, 180, 50, 25);
  ASSERT_EQ(frames.size(), 50u);
  std::string path = Path("one.mp4");
  Mp4Handle h = Open(path);
  for (size_t i = 0; i < frames.size(); i++)
    ASSERT_EQ(Write(h, c.codec, kBase + 40 * uint32_t(i), frames[i]), MP4_OK);
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);

  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["codec_name"], c.probe_name);
  EXPECT_EQ(streams[0]["width"], "320");
  EXPECT_EQ(streams[0]["height"], "180");
  EXPECT_EQ(streams[0]["nb_frames"], "50");
  EXPECT_EQ(streams[0]["nb_read_frames"], "50");
  // 50 samples times 40 ms gives 2.0 s.
  EXPECT_NEAR(StreamDuration(streams[0]), 2.0, 0.001);
  EXPECT_EQ(DecodeErrors(path), "");

  std::vector<uint8_t> file = ReadFileBytes(path);
  EXPECT_EQ(SampleEntryType(file, 0), c.entry);
  EXPECT_EQ(Table(file, 0, "stts"), (std::vector<uint32_t>{1, 50, 40}));
  if (c.codec == CODEC_JPEG)
    EXPECT_TRUE(TrackBoxes(file, 0, "mdia/minf/stbl/stss").empty());  // every picture is key
  else
    EXPECT_EQ(Table(file, 0, "stss"), (std::vector<uint32_t>{2, 1, 26}));
  // All samples of one track form one chunk.
  EXPECT_EQ(Table(file, 0, "stsc"), (std::vector<uint32_t>{1, 1, 50, 1}));
  // The track header announces the displayed size.
  std::vector<Mp4Box> tkhd = TrackBoxes(file, 0, "tkhd");
  ASSERT_EQ(tkhd.size(), 1u);
  // The track header holds width and height at offsets 84 and 88 as 16.16 fixed point, so 320
  // reads as 320 << 16.
  EXPECT_EQ(Be32At(file, tkhd[0].start + 84), 320u << 16);
  EXPECT_EQ(Be32At(file, tkhd[0].start + 88), 180u << 16);
}

INSTANTIATE_TEST_SUITE_P(Codecs, Mp4VideoTrackTest,
                         ::testing::Values(VideoCase{CODEC_H264, "libx264", "h264", "avc1"},
                                           VideoCase{CODEC_H265, "libx265", "hevc", "hvc1"},
                                           VideoCase{CODEC_JPEG, "mjpeg", "mjpeg", "jpeg"}));

TEST_F(Mp4WriterTest, FullHdIsAnnouncedWithItsDisplayedHeight) {
  // 1080 is not a multiple of 16, so this checks that the size stored is the displayed height and
  // not one rounded up to the coding block size.
  for (auto [codec, encoder] :
       {std::pair{CODEC_H264, "libx264"}, std::pair{CODEC_H265, "libx265"}}) {
    std::vector<EncodedFrame> frames = EncodeVideo(encoder, 1920, 1080, 2, 25);
    ASSERT_FALSE(frames.empty());
    std::string path = Path(std::string("hd-") + encoder + ".mp4");
    Mp4Handle h = Open(path);
    for (size_t i = 0; i < frames.size(); i++) Write(h, codec, 40 * uint32_t(i), frames[i]);
    kMp4Writer.close(h);
    std::vector<uint8_t> file = ReadFileBytes(path);
    std::vector<Mp4Box> tkhd = TrackBoxes(file, 0, "tkhd");
    ASSERT_EQ(tkhd.size(), 1u) << encoder;
    EXPECT_EQ(Be32At(file, tkhd[0].start + 84) >> 16, 1920u) << encoder;
    EXPECT_EQ(Be32At(file, tkhd[0].start + 88) >> 16, 1080u) << encoder;
    std::vector<Mp4Box> stsd = TrackBoxes(file, 0, "mdia/minf/stbl/stsd");
    ASSERT_EQ(stsd.size(), 1u);
    // 16 is the stsd full-box header plus its entry count. Inside a visual sample entry, width and
    // height are 16-bit big-endian at 32 and 34.
    size_t entry = stsd[0].start + 16;  // the visual sample entry
    EXPECT_EQ((file[entry + 32] << 8) | file[entry + 33], 1920) << encoder;
    EXPECT_EQ((file[entry + 34] << 8) | file[entry + 35], 1080) << encoder;
    EXPECT_EQ(DecodeErrors(path), "") << encoder;
  }
}

TEST_F(Mp4WriterTest, TwoLensesGiveTwoTracksAndLensOneKeepsTheWholeFrame) {
  // Two lenses with different codecs and sizes, each with key frames at 0 and 15.
  std::vector<EncodedFrame> lens0 = EncodeVideo("libx264", 320, 180, 30, 15);
  std::vector<EncodedFrame> lens1 = EncodeVideo("libx265", 160, 96, 30, 15);
  ASSERT_EQ(lens0.size(), 30u);
  ASSERT_EQ(lens1.size(), 30u);
  std::string path = Path("two.mp4");
  Mp4Handle h = Open(path);
  for (uint32_t i = 0; i < 30; i++) {
    ASSERT_EQ(Write(h, MakeFrameType(CODEC_H264, 0), kBase + 40 * i, lens0[i]), MP4_OK);
    // MakeFrameType(..., 1) sends lens 1's frames to a track of their own, 5 ms after lens 0's.
    ASSERT_EQ(Write(h, MakeFrameType(CODEC_H265, 1), kBase + 40 * i + 5, lens1[i]), MP4_OK);
  }
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);

  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0]["codec_name"], "h264");
  EXPECT_EQ(streams[1]["codec_name"], "hevc");
  EXPECT_EQ(streams[0]["nb_read_frames"], "30");
  EXPECT_EQ(streams[1]["nb_read_frames"], "30");
  EXPECT_EQ(streams[1]["width"], "160");
  EXPECT_EQ(DecodeErrors(path), "");

  // The second lens' first sample: its length, then the frame with its start code.
  std::vector<uint8_t> file = ReadFileBytes(path);
  // Table keeps the count first, so stco[1] is the first chunk's offset. stsz has its fixed sample
  // size before the count, so stsz[2] is the first sample's size.
  std::vector<uint32_t> stco = Table(file, 1, "stco");
  std::vector<uint32_t> stsz = Table(file, 1, "stsz");
  ASSERT_GE(stco.size(), 2u);
  ASSERT_GE(stsz.size(), 3u);
  // Lens 1's sample is a 4-byte length followed by the whole frame, start code included, which
  // makes it 4 bytes longer than the frame.
  EXPECT_EQ(stsz[2], lens1[0].data.size() + 4);
  EXPECT_EQ(Be32At(file, stco[1]), lens1[0].data.size());
  EXPECT_EQ(0, memcmp(&file[stco[1] + 4], lens1[0].data.data(), lens1[0].data.size()));
  // The first lens' first sample: the frame without its first start code.
  std::vector<uint32_t> stco0 = Table(file, 0, "stco");
  ASSERT_GE(stco0.size(), 2u);
  // Lens 0's sample replaces the frame's leading 4-byte start code with the length, so the length
  // field holds size - 4 and the bytes after it are the frame from offset 4 on.
  EXPECT_EQ(Be32At(file, stco0[1]), lens0[0].data.size() - 4);
  EXPECT_EQ(0, memcmp(&file[stco0[1] + 4], lens0[0].data.data() + 4, lens0[0].data.size() - 4));
}

struct SoundCase {
  uint32_t codec;
  const char* entry;
  const char* probe_name;  // "" when ffmpeg has no decoder for the stored form
};

class Mp4SoundTrackTest : public Mp4WriterTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(Mp4SoundTrackTest, SoundTrackBesideVideo) {
  const SoundCase& c = GetParam();
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 25, 25);
  // Eight real AAC frames of a 440 Hz tone.
  std::vector<EncodedFrame> aac = EncodeAac(8, 440);
  ASSERT_EQ(aac.size(), 8u);
  std::string path = Path("sound.mp4");
  Mp4Handle h = Open(path);
  int sound_frames = 0;
  // One second of video at 40 ms; AAC frames every 128 ms, others every 20 ms.
  const uint32_t step = c.codec == CODEC_AAC ? 128 : 20;
  uint32_t next_sound = 0;
  for (uint32_t i = 0; i < 25; i++) {
    ASSERT_EQ(Write(h, CODEC_H264, kBase + 40 * i, video[i]), MP4_OK);
    // After each video frame, writes every sound frame whose offset falls within that frame's 40
    // ms slot, up to 1000 ms. With 20 ms steps, i=0 writes sound at 0 and 20. With AAC, 0, 128,
    // ..., 896 gives exactly 8 frames.
    while (next_sound <= 40 * i + 39 && next_sound < 1000) {
      if (c.codec == CODEC_AAC) {
        if (sound_frames < 8) {
          ASSERT_EQ(Write(h, CODEC_AAC, kBase + next_sound, aac[sound_frames]), MP4_OK);
        }
      } else {
        ASSERT_EQ(WriteSound(h, c.codec, kBase + next_sound, 160), MP4_OK);
      }
      sound_frames++;
      next_sound += step;
    }
  }
  if (c.codec == CODEC_AAC) sound_frames = 8;
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);

  std::vector<uint8_t> file = ReadFileBytes(path);
  // Builds the entry from exactly 4 bytes, because some expected types contain a NUL that a plain
  // C string would stop at.
  EXPECT_EQ(SampleEntryType(file, 1), std::string(c.entry, 4));
  std::vector<uint32_t> stsz = Table(file, 1, "stsz");
  ASSERT_GE(stsz.size(), 2u);
  // stsz[0] is the fixed sample size and stsz[1] the sample count.
  EXPECT_EQ(stsz[1], uint32_t(sound_frames));
  if (c.codec == CODEC_AAC) {
    std::vector<Mp4Box> stsd = TrackBoxes(file, 1, "mdia/minf/stbl/stsd");
    ASSERT_EQ(stsd.size(), 1u);
    EXPECT_EQ(Be32At(file, stsd[0].start + 16), 36u + 51u);  // the entry holds its esds
    EXPECT_EQ(Be32At(file, stsd[0].start + 16 + 36), 51u);
  }
  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1]["codec_type"], "audio");
  EXPECT_EQ(streams[1]["nb_frames"], std::to_string(sound_frames));
  // An empty probe_name skips the checks that need an ffmpeg decoder.
  if (*c.probe_name) {
    EXPECT_EQ(streams[1]["codec_name"], c.probe_name);
    EXPECT_EQ(streams[1]["sample_rate"], "8000");
    EXPECT_EQ(DecodeErrors(path), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Codecs, Mp4SoundTrackTest,
                         ::testing::Values(SoundCase{CODEC_G711A, "alaw", "pcm_alaw"},
                                           SoundCase{CODEC_G711U, "ulaw", "pcm_mulaw"},
                                           SoundCase{CODEC_AAC, "mp4a", "aac"},
                                           SoundCase{CODEC_IMA_ADPCM, "ms\0\x02", ""},
                                           SoundCase{CODEC_VOICE_MODE3, "ms\0\x11", ""}));

// Each video frame is followed by two 20 ms sound frames, so the file alternates one video sample
// with two sound samples.
TEST_F(Mp4WriterTest, InterleavedSoundAndVideoGiveOneChunkPerRun) {
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 20, 25);
  std::string path = Path("interleave.mp4");
  Mp4Handle h = Open(path);
  for (uint32_t i = 0; i < 20; i++) {
    ASSERT_EQ(Write(h, CODEC_H264, kBase + 40 * i, video[i]), MP4_OK);
    ASSERT_EQ(WriteSound(h, CODEC_G711A, kBase + 40 * i, 160, uint8_t(2 * i)), MP4_OK);
    ASSERT_EQ(WriteSound(h, CODEC_G711A, kBase + 40 * i + 20, 160, uint8_t(2 * i + 1)), MP4_OK);
  }
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  std::vector<uint8_t> file = ReadFileBytes(path);
  std::vector<uint32_t> video_stsc = Table(file, 0, "stsc");
  std::vector<uint32_t> sound_stsc = Table(file, 1, "stsc");
  // One count word plus 20 entries of three words each (first chunk, samples per chunk,
  // description index).
  ASSERT_EQ(video_stsc.size(), 1u + 20 * 3);
  ASSERT_EQ(sound_stsc.size(), 1u + 20 * 3);
  for (uint32_t i = 0; i < 20; i++) {
    EXPECT_EQ(video_stsc[1 + 3 * i], i + 1);  // first chunk
    EXPECT_EQ(video_stsc[2 + 3 * i], 1u);     // samples per chunk
    EXPECT_EQ(sound_stsc[1 + 3 * i], i + 1);
    EXPECT_EQ(sound_stsc[2 + 3 * i], 2u);
  }
  // Each sound chunk offset points at its first frame's bytes.
  std::vector<uint32_t> stco = Table(file, 1, "stco");
  // One count plus 20 offsets: one sound chunk per video frame.
  ASSERT_EQ(stco.size(), 21u);
  for (uint32_t i = 0; i < 20; i++) {
    // Fill byte 2i marks the chunk's first sound frame and 2i+1 its second, which follows 160
    // bytes later in the same chunk.
    EXPECT_EQ(file[stco[1 + i]], uint8_t(2 * i));
    EXPECT_EQ(file[stco[1 + i] + 160], uint8_t(2 * i + 1));
  }
  // 40 sound samples of 20 ms each.
  EXPECT_EQ(Table(file, 1, "stts"), (std::vector<uint32_t>{1, 40, 20}));
  EXPECT_EQ(DecodeErrors(path), "");
}

TEST_F(Mp4WriterTest, RecordingStartsAtTheFirstKeyFrameAndDropsSoundBeforeIt) {
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 50, 25);
  std::string path = Path("late.mp4");
  Mp4Handle h = Open(path);
  // Join the stream at frame 10: P-frames until frame 25, the next key frame.
  for (uint32_t i = 10; i < 50; i++) {
    // Each sound frame comes 1 ms before the video frame of the same index.
    ASSERT_EQ(WriteSound(h, CODEC_G711A, kBase + 40 * i, 320), MP4_OK);
    ASSERT_EQ(Write(h, CODEC_H264, kBase + 40 * i + 1, video[i]), MP4_OK);
  }
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  // The sound track was made first (by the first sound frame), so it is track 0.
  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[1]["codec_type"], "video");
  // Video frames 25 to 49 make 25.
  EXPECT_EQ(streams[1]["nb_read_frames"], "25");
  EXPECT_EQ(streams[0]["nb_frames"], "24");  // sound from the one after the key frame
  std::vector<uint8_t> file = ReadFileBytes(path);
  EXPECT_EQ(Table(file, 1, "stss"), (std::vector<uint32_t>{1, 1}));
  // The first kept sound frame is at kBase + 1040, and the key frame that opened the file is at
  // kBase + 1001, so it plays 39 ms into the file.
  std::vector<long> sound = PacketTimesMs(path, 0);
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(sound[0], 39);  // the sound keeps its place relative to the key frame
  EXPECT_EQ(DecodeErrors(path), "");
}

TEST_F(Mp4WriterTest, SampleTimesFollowTheTimestamps) {
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 8, 25);
  // There are gaps of 80 ms after 120 and 60 ms after 240; the rest are 40 ms.
  const uint32_t times[] = {0, 40, 80, 120, 200, 240, 300, 340};
  std::string path = Path("times.mp4");
  Mp4Handle h = Open(path);
  for (int i = 0; i < 8; i++) ASSERT_EQ(Write(h, CODEC_H264, kBase + times[i], video[i]), MP4_OK);
  // A talkback track that starts later keeps its own start time.
  for (uint32_t t = 100; t < 300; t += 20) WriteSound(h, kTalkbackFrameType, kBase + t, 160);
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  std::vector<long> pts = PacketTimesMs(path, 0);
  EXPECT_EQ(pts, (std::vector<long>{0, 40, 80, 120, 200, 240, 300, 340}));
  std::vector<uint8_t> file = ReadFileBytes(path);
  // Each sample lasts until the next one; the last takes the one before.
  EXPECT_EQ(Table(file, 0, "stts"), (std::vector<uint32_t>{5, 3, 40, 1, 80, 1, 40, 1, 60, 2, 40}));
  std::vector<long> talk = PacketTimesMs(path, 1);
  ASSERT_EQ(talk.size(), 10u);
  // The talkback starts at 100 ms on the file's time line, not at 0.
  EXPECT_EQ(talk[0], 100);
  EXPECT_EQ(talk[9], 280);
  EXPECT_EQ(DecodeErrors(path), "");
}

TEST_F(Mp4WriterTest, SoundOnlyStreamGivesAFileWithoutSamples) {
  std::string path = Path("sound-only.mp4");
  Mp4Handle h = Open(path);
  for (uint32_t i = 0; i < 50; i++)
    ASSERT_EQ(WriteSound(h, CODEC_G711A, kBase + 20 * i, 160), MP4_OK);
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  std::vector<uint8_t> file = ReadFileBytes(path);
  // With no video frame, no track is started and no mdat is written; the file has only its fixed
  // boxes.
  EXPECT_TRUE(FindBoxes(file, "mdat").empty());
  EXPECT_EQ(FindBoxes(file, "moov/mvhd").size(), 1u);
  EXPECT_TRUE(FindBoxes(file, "moov/trak").empty());
  EXPECT_EQ(file.size(), 24u + 8u + 108u);
  EXPECT_TRUE(ProbeStreams(path).empty());
}

TEST_F(Mp4WriterTest, RefusedCodecsAndTheNinthTrack) {
  std::string path = Path("refused.mp4");
  Mp4Handle h = Open(path);
  struct {
    uint32_t type;
    int result;
  } cases[] = {
      {CODEC_AUDIO_52, MP4_ERR_CODEC},
      {CODEC_VOICE_MODE4, MP4_ERR_CODEC},
      {CODEC_VOICE_MODE7, MP4_ERR_CODEC},
      {60, MP4_ERR_FAIL},
      {0, MP4_ERR_FAIL},
      {14, MP4_ERR_FAIL},
      {CODEC_G711A, MP4_OK},
      {MakeFrameType(CODEC_G711A, 1), MP4_OK},
  };
  // Every case is written once at kBase with 10 bytes. The unknown types fail differently from
  // refused codecs, and only the last two cases open tracks: one for each lens.
  for (auto& c : cases) EXPECT_EQ(WriteSound(h, c.type, kBase, 10), c.result) << c.type;
  // Two tracks exist; six more video codecs fill the eight places.
  for (uint32_t codec = 3; codec <= 8; codec++) EXPECT_EQ(WriteSound(h, codec, kBase, 10), MP4_OK);
  // A ninth distinct type finds no free track and is refused.
  EXPECT_EQ(WriteSound(h, 9, kBase, 10), MP4_ERR_FAIL);
  EXPECT_EQ(WriteSound(h, CODEC_G711A, kBase, 10), MP4_OK);  // an existing track still takes frames
  EXPECT_EQ(kMp4Writer.close(h), MP4_OK);
}

TEST_F(Mp4WriterTest, OpenErrors) {
  Mp4Handle h = nullptr;
  EXPECT_EQ(kMp4Writer.open(Path("no/such/dir/x.mp4").c_str(), nullptr, &h), MP4_ERR_CREATE);
  EXPECT_EQ(h, nullptr);
  // A handle that is already set in the out parameter makes open fail without touching the file.
  Mp4Handle busy = reinterpret_cast<Mp4Handle>(&h);
  EXPECT_EQ(kMp4Writer.open(Path("x.mp4").c_str(), nullptr, &busy), MP4_ERR_FAIL);
  // Closing a null handle is accepted as a no-op.
  EXPECT_EQ(kMp4Writer.close(nullptr), MP4_OK);
  h = Open(Path("x.mp4"));
  // A null data pointer is refused even with a non-zero length.
  EXPECT_EQ(kMp4Writer.write_frame(CODEC_H264, 0, nullptr, 10, 1, h), MP4_ERR_FAIL);
  EXPECT_EQ(kMp4Writer.close(h), MP4_OK);
}

TEST_F(Mp4WriterTest, BrokenVideoFramesAreDropped) {
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 3, 25);
  std::string path = Path("broken.mp4");
  Mp4Handle h = Open(path);
  const uint8_t no_start_code[] = {0x65, 1, 2, 3, 4, 5};
  const uint8_t p_slice_only[] = {0, 0, 0, 1, 0x41, 0x9A, 0x22, 0x33};
  const uint8_t bad_sps[] = {0, 0, 0, 1, 0x67, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The broken frames are still accepted with MP4_OK; the writer drops them instead of failing.
  for (auto* f : {no_start_code, p_slice_only, bad_sps})
    EXPECT_EQ(kMp4Writer.write_frame(CODEC_H264, kBase, f, 6, 1, h), MP4_OK);
  // After the dropped frames, the real key frame still opens the track, and exactly these 3 frames
  // are read back.
  for (uint32_t i = 0; i < 3; i++) Write(h, CODEC_H264, kBase + 40 * i, video[i]);
  ASSERT_EQ(kMp4Writer.close(h), MP4_OK);
  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["nb_read_frames"], "3");
  EXPECT_EQ(DecodeErrors(path), "");
}

TEST_F(Mp4WriterTest, RandomFramesNeverBreakTheWriter) {
  // Frames as a broken network could deliver them: random codecs, flags,
  // lengths, start codes with random NAL headers, times going back and forth.
  uint32_t seed = 12345;
  // A 32-bit linear congruential generator with a fixed seed, so every run feeds the same frames.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  const uint32_t codecs[] = {CODEC_H264,  CODEC_H265, CODEC_JPEG,
                             CODEC_G711A, CODEC_AAC,  MakeFrameType(CODEC_H264, 1),
                             52,          7,          0x30001};
  std::string path = Path("random.mp4");
  Mp4Handle h = Open(path);
  // Real key frames first, so that the tracks start and take what follows.
  std::vector<EncodedFrame> h264 = EncodeVideo("libx264", 160, 96, 1, 25);
  std::vector<EncodedFrame> h265 = EncodeVideo("libx265", 160, 96, 1, 25);
  ASSERT_EQ(Write(h, CODEC_H264, 1000, h264[0]), MP4_OK);
  ASSERT_EQ(Write(h, CODEC_H265, 1000, h265[0]), MP4_OK);
  for (int i = 0; i < 3000; i++) {
    std::vector<uint8_t> frame(next() % 600);
    for (uint8_t& b : frame) b = uint8_t(next() >> 24);
    // Walks the buffer in random steps of 1 to 80 bytes and, one time in three, plants a 4-byte
    // start code so that NAL parsing gets random headers.
    for (size_t at = 0; at + 5 < frame.size(); at += 1 + next() % 80) {
      if (next() % 3 == 0) {
        frame[at] = frame[at + 1] = frame[at + 2] = 0;
        frame[at + 3] = 1;
      }
    }
    uint32_t type = codecs[next() % (sizeof codecs / sizeof codecs[0])];
    // Unsigned arithmetic wraps, so (next() % 200) - 100 moves the time by -100 to +99 ms around
    // steps of 20 ms.
    uint32_t ts = 1000 + uint32_t(i * 20) + (next() % 200) - 100;
    // One frame in four is flagged as key.
    kMp4Writer.write_frame(type, ts, frame.data(), uint32_t(frame.size()), int(next() % 4 == 0), h);
  }
  EXPECT_EQ(kMp4Writer.close(h), MP4_OK);
  std::vector<uint8_t> file = ReadFileBytes(path);
  EXPECT_EQ(FindBoxes(file, "moov/mvhd").size(), 1u);
  EXPECT_GE(FindBoxes(file, "moov/trak").size(), 4u);
  EXPECT_GT(file.size(), 100000u);
  // Every table the file holds describes bytes inside it.
  for (size_t t = 0; t < FindBoxes(file, "moov/trak").size(); t++) {
    std::vector<uint32_t> stco = Table(file, int(t), "stco");
    // stco[0] is the count; every offset after it must fall inside the file.
    for (size_t k = 1; k < stco.size(); k++) EXPECT_LT(stco[k], file.size());
  }
}

// A disk that fills up: a write beyond `limit` stores what fits and fails;
// blocks kept earlier by reserve stay usable.
struct FakeDisk {
  // Everything written so far; gaps left by a seek are zero-filled when the vector grows.
  std::vector<uint8_t> bytes;
  // Current write position, set by the seek entry and advanced by writes.
  int64_t pos = 0;
  // Where free space ends; a test lowers it to fill the disk.
  int64_t limit = 1 << 30;
  // The largest size granted by reserve; writes may go up to this even when it lies past limit.
  int64_t reserved = 0;
  // When false, reserve answers MP4_RESERVE_UNSUPPORTED.
  bool can_reserve = true;
  // Set by the open entry and cleared by the close entry, so a test can see that close released
  // the file.
  bool open = false;
};
FakeDisk* g_disk = nullptr;

// All entries act on the one FakeDisk that g_disk points to, which a test must set before the
// open.
const Mp4FileOps kFakeDiskOps = {
    [](const char*) -> void* {
      g_disk->open = true;
      return g_disk;
    },
    [](void* f, const void* data, size_t size) {
      FakeDisk* d = static_cast<FakeDisk*>(f);
      // Writes may go up to the larger of limit and reserved. For example, with limit 1000,
      // reserved 5000 and pos 4990, a 20-byte write stores 10 bytes and returns false.
      int64_t room = std::max(d->limit, d->reserved) - d->pos;
      // A position already past the room gives a negative room, which is clamped to 0.
      size_t n = size_t(std::max<int64_t>(0, std::min<int64_t>(room, int64_t(size))));
      if (d->bytes.size() < size_t(d->pos) + n) d->bytes.resize(d->pos + n);
      memcpy(d->bytes.data() + d->pos, data, n);
      d->pos += n;
      return n == size;
    },
    [](void* f) { return static_cast<FakeDisk*>(f)->pos; },
    [](void* f, int64_t at) {
      static_cast<FakeDisk*>(f)->pos = at;
      return true;
    },
    [](void* f, int64_t size) {
      static_cast<FakeDisk*>(f)->bytes.resize(size);
      return true;
    },
    [](void* f, int64_t size) {
      FakeDisk* d = static_cast<FakeDisk*>(f);
      if (!d->can_reserve) return int(MP4_RESERVE_UNSUPPORTED);
      // Reserving fails only beyond both the free space and what is already reserved. A grant
      // never shrinks reserved.
      if (size > std::max(d->limit, d->reserved)) return int(MP4_RESERVE_NO_SPACE);
      d->reserved = std::max(d->reserved, size);
      return int(MP4_RESERVED);
    },
    [](void* f) {
      static_cast<FakeDisk*>(f)->open = false;
      return true;
    },
};

class Mp4FullDiskTest : public Mp4WriterTest, public ::testing::WithParamInterface<bool> {};

// Video with large sound frames (so that the kept blocks run out quickly);
// at frame 30 another program fills the disk.
TEST_P(Mp4FullDiskTest, FullDiskEndsTheRecordingWithTablesMatchingTheFile) {
  const bool can_reserve = GetParam();
  std::vector<EncodedFrame> video = EncodeVideo("libx264", 160, 96, 60, 25);
  FakeDisk disk;
  disk.can_reserve = can_reserve;
  g_disk = &disk;
  Mp4Handle h = nullptr;
  ASSERT_EQ(Mp4OpenWithFileOps("fake", &kFakeDiskOps, &h), MP4_OK);
  int written = 0;
  int result = MP4_OK;
  for (uint32_t i = 0; i < 60 && result == MP4_OK; i++) {
    // From frame 30, only 100 bytes are left past the current position, as if another program had
    // filled the disk.
    if (i == 30) disk.limit = disk.pos + 100;
    result = Write(h, CODEC_H264, kBase + 40 * i, video[i]);
    // 64000-byte sound frames use up the reserved room within a few frames.
    if (result == MP4_OK) result = WriteSound(h, CODEC_G711A, kBase + 40 * i, 64000);
    if (result == MP4_OK) written++;
  }
  EXPECT_EQ(result, MP4_ERR_WRITE);
  // With kept blocks the samples go on into them, short of the room the
  // closing boxes need (a few frames of 64 kB here).
  EXPECT_GE(written, 30);
  // Without reserve, nothing beyond the 100 bytes fits, so the loop stops at frame 30 with exactly
  // 30 frames written.
  EXPECT_LE(written, can_reserve ? 40 : 30);
  EXPECT_EQ(WriteSound(h, CODEC_G711A, kBase + 40 * 31, 320), MP4_ERR_WRITE);  // stays ended
  // Without kept blocks the closing boxes need the space that is freed later.
  if (!can_reserve) disk.limit = 1 << 30;
  EXPECT_EQ(kMp4Writer.close(h), MP4_OK);
  // The close ran the file's close entry.
  EXPECT_FALSE(disk.open);
  g_disk = nullptr;

  std::string path = Path("full.mp4");
  // Copies the fake disk's bytes to a real file so that ffprobe and ffmpeg can read them.
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(disk.bytes.data(), 1, disk.bytes.size(), f);
  fclose(f);
  auto streams = ProbeStreams(path);
  ASSERT_EQ(streams.size(), 2u);
  int video_frames = std::stoi(streams[0]["nb_read_frames"]);
  int sound_frames = std::stoi(streams[1]["nb_frames"]);
  EXPECT_GE(video_frames, written);
  // The failing iteration's video frame may have fit before its sound frame failed, giving one
  // extra video frame.
  EXPECT_LE(video_frames, written + 1);
  // Sound frames count only in iterations that completed, so their number is exactly `written`.
  EXPECT_EQ(sound_frames, written);
  EXPECT_EQ(DecodeErrors(path), "");
  // The "mdat" ends where the "moov" begins: no partial sample was kept.
  std::vector<Mp4Box> mdat = FindBoxes(disk.bytes, "mdat");
  std::vector<Mp4Box> moov = FindBoxes(disk.bytes, "moov");
  ASSERT_EQ(mdat.size(), 1u);
  ASSERT_EQ(moov.size(), 1u);
  EXPECT_EQ(mdat[0].start + mdat[0].size, moov[0].start);
  EXPECT_EQ(moov[0].start + moov[0].size, disk.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(KeptBlocks, Mp4FullDiskTest, ::testing::Bool());

}  // namespace
