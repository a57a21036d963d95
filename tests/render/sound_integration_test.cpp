// The render sink's sound through a real sound server (a private PulseAudio
// with a null sink), talkback capture from it, and recording of muted and
// talkback sound into a real MP4 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "codecs/voice/audio_codec.h"
#include "codecs/voice/g711.h"
#include "codecs/voice/ima_adpcm.h"
#include "media/av_types.h"
#include "media/sound/talk_capture.h"
#include "tests/mediafiles/media_test_util.h"
#include "tests/render/render_test_support.h"
#include "tests/support/monitor_recorder.h"
#include "tests/support/pulse_server.h"

namespace {

using std::chrono::milliseconds;

// Encoded frames in send order. SendPaced uses frame_ms both as the timestamp step and as the
// pause between frames.
struct SoundFrames {
  std::vector<std::vector<uint8_t>> frames;
  int frame_ms = 40;
};

// `ms` of a tone of `hz` as a camera sends it in `codec`.
SoundFrames CameraSound(uint32_t codec, double hz, int ms) {
  SoundFrames out;
  // An AAC frame holds 1024 samples, which lasts 128 ms at 8000 Hz. One extra frame covers the
  // remainder: 750 ms gives 750/128 + 1 = 6 frames.
  if (codec == CODEC_AAC) {
    out.frame_ms = 128;  // 1024 samples
    for (auto& f : EncodeAac(ms / out.frame_ms + 1, static_cast<int>(hz)))
      out.frames.push_back(f.data);
    return out;
  }
  // 320 samples at 8000 Hz last 40 ms, which matches the default frame_ms. SineTone gets ms x 8
  // samples: 750 ms gives 6000 samples, which make 18 whole frames, and the last 240 samples are
  // dropped.
  const int per_frame = 320;
  const std::vector<int16_t> pcm = SineTone(ms * 8, hz, 12000);
  // One ADPCM state runs across all frames, so each frame continues the predictor of the one
  // before.
  ImaAdpcmState adpcm;
  CAudioCodec voice;
  voice.SetEncoder(codec);
  for (size_t at = 0; at + per_frame <= pcm.size(); at += per_frame) {
    const int16_t* s = pcm.data() + at;
    std::vector<uint8_t> f;
    if (codec == CODEC_G711A || codec == CODEC_G711U) {
      for (int i = 0; i < per_frame; ++i)
        f.push_back(codec == CODEC_G711A ? AlawCompress(s[i]) : UlawCompress(s[i]));
    } else if (codec == CODEC_IMA_ADPCM) {
      // IMA ADPCM takes 4 bits per sample, so 320 samples become 160 bytes.
      f.resize(per_frame / 2);
      ImaAdpcmEncode(&adpcm, s, per_frame, f.data());
    } else {
      f.resize(kTalkEncodedBytes);
      // CAudioCodec takes the PCM length in bytes (2 per sample). A failed encode returns no
      // frames, which the callers catch with their empty check.
      int n = voice.EncodePcm(s, per_frame * 2, f.data(), f.size());
      if (n <= 0) return {};
      f.resize(static_cast<size_t>(n));
    }
    out.frames.push_back(std::move(f));
  }
  return out;
}

class SoundServerTest : public ::testing::Test {
 protected:
  // The server, recorder and primer are created once and shared by every test in the suite. Each
  // round writes 40 ms of silence, for at most 200 rounds (8 s), and stops once the recorder has 5
  // pieces.
  static void SetUpTestSuite() {
    server_ = new PulseServer;
    recorder_ = new MonitorRecorder;
    // A fresh null sink renders nothing to its monitor until a stream plays
    // into it: a silent stream stays connected for the whole suite.
    primer_ = sound::OpenPcmOutput({8000, 1}).release();
    std::vector<int16_t> silence(320, 0);
    for (int i = 0; i < 200 && recorder_->pieces() < 5; ++i) {
      primer_->Write(silence.data(), silence.size());
      std::this_thread::sleep_for(milliseconds(40));
    }
  }
  // The primer stream is closed before the recorder, and both are closed before the server they
  // connect to.
  static void TearDownTestSuite() {
    delete primer_;
    delete recorder_;
    delete server_;
  }
  // Each test stops early instead of measuring a server that never started or a primer that opened
  // on another backend.
  void SetUp() override {
    ASSERT_TRUE(server_->Ready());
    ASSERT_TRUE(recorder_->ok());
    ASSERT_GE(recorder_->pieces(), 5u);
    ASSERT_STREQ(primer_->Backend(), "pulse");
  }

  // Sends the frames at the pace of their duration; `at_ms(t)` runs before
  // the frame due at t.
  template <class Hook>
  static void SendPaced(IAvRender* sink, uint32_t type, const SoundFrames& s, Hook at_ms) {
    // Sleeping until a running deadline, rather than for a fixed time, keeps a slow OnFrame call
    // from shifting every later frame. Timestamps start at 0 and step by frame_ms.
    auto next = SteadyClock::now();
    int t = 0;
    for (const auto& f : s.frames) {
      at_ms(t);
      sink->OnFrame(type, static_cast<uint32_t>(t), f.data(), static_cast<uint32_t>(f.size()), 0);
      t += s.frame_ms;
      next += milliseconds(s.frame_ms);
      std::this_thread::sleep_until(next);
    }
  }

  static PulseServer* server_;
  static MonitorRecorder* recorder_;
  static sound::IPcmOutput* primer_;
};
PulseServer* SoundServerTest::server_ = nullptr;
MonitorRecorder* SoundServerTest::recorder_ = nullptr;
sound::IPcmOutput* SoundServerTest::primer_ = nullptr;

// name labels the instantiated test and its failure messages, and hz is the tone the recording
// must show.
struct CodecCase {
  const char* name;
  uint32_t codec;
  double hz;
};

class CameraCodecTest : public SoundServerTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(CameraCodecTest, PlayedSoundHasTheCamerasTone) {
  const CodecCase& c = GetParam();
  // 750 ms of tone: with 40 ms frames that is 18 frames, and for AAC it is 6.
  SoundFrames s = CameraSound(c.codec, c.hz, 750);
  ASSERT_FALSE(s.frames.empty());
  // SinkPtr ends the sink with Release(), not delete.
  SinkPtr<CAvRender> sink(new CAvRender(nullptr, nullptr));
  const auto start = SteadyClock::now();
  SendPaced(sink.get(), c.codec, s, [](int) {});
  const auto end = SteadyClock::now();
  EXPECT_EQ(sink->SoundCodec(), c.codec);
  double rms, hz;
  // The measurement starts 350 ms after sending began, which skips the output's start-up. The
  // allowed error is 6% of the tone, e.g. 26.4 Hz for 440 Hz.
  recorder_->Measure(start + milliseconds(350), end, &rms, &hz);
  EXPECT_GT(rms, 2000) << c.name;
  EXPECT_NEAR(hz, c.hz, c.hz * 0.06) << c.name;
  // The stream is stopped and given 300 ms, so the next case does not measure this tone.
  sink->OnStreamStop(c.codec);
  std::this_thread::sleep_for(milliseconds(300));  // the next case starts from silence
}

INSTANTIATE_TEST_SUITE_P(EveryCameraCodec, CameraCodecTest,
                         ::testing::Values(CodecCase{"alaw", CODEC_G711A, 440},
                                           CodecCase{"ulaw", CODEC_G711U, 500},
                                           CodecCase{"ima_adpcm", CODEC_IMA_ADPCM, 560},
                                           CodecCase{"dvi4", CODEC_VOICE_MODE3, 620},
                                           CodecCase{"g726_16", CODEC_VOICE_MODE4, 400},
                                           CodecCase{"g726_24", CODEC_VOICE_MODE5, 460},
                                           CodecCase{"g726_32", CODEC_VOICE_MODE6, 520},
                                           CodecCase{"g726_40", CODEC_VOICE_MODE7, 580},
                                           CodecCase{"aac", CODEC_AAC, 480}),
                         [](const auto& info) { return std::string(info.param.name); });

// 2400 ms of A-law is 60 frames. The hook mutes before the frame due at 800 ms and unmutes before
// the one due at 1600 ms, giving three 800 ms spans. Each span's measurement skips 250 to 350 ms
// after a change, so sound still buffered from before the change does not count.
TEST_F(SoundServerTest, MutingStopsTheOutputAndUnmutingResumesIt) {
  SoundFrames s = CameraSound(CODEC_G711A, 440, 2400);
  SinkPtr<CAvRender> sink(new CAvRender(nullptr, nullptr));
  SteadyClock::time_point start = SteadyClock::now(), off_at, on_at;
  SendPaced(sink.get(), CODEC_G711A, s, [&](int t) {
    if (t == 800) {
      sink->SoundOff();
      off_at = SteadyClock::now();
    }
    if (t == 1600) {
      sink->SoundOn();
      on_at = SteadyClock::now();
    }
  });
  const auto end = SteadyClock::now();
  double rms, hz;
  recorder_->Measure(start + milliseconds(350), off_at, &rms, &hz);
  EXPECT_GT(rms, 2000);
  EXPECT_NEAR(hz, 440, 25);
  recorder_->Measure(off_at + milliseconds(250), on_at, &rms, &hz);
  EXPECT_LT(rms, 50);  // muted: silence while frames keep coming
  recorder_->Measure(on_at + milliseconds(350), end, &rms, &hz);
  EXPECT_GT(rms, 2000);
  EXPECT_NEAR(hz, 440, 25);
}

// The talkback frames carry the same kind of A-law tone. An RMS below 50 over the whole send, plus
// 200 ms after it, shows that none of them reached the output.
TEST_F(SoundServerTest, TalkbackFramesAreNeverPlayed) {
  SoundFrames s = CameraSound(CODEC_G711A, 700, 1000);
  SinkPtr<CAvRender> sink(new CAvRender(nullptr, nullptr));
  const auto start = SteadyClock::now();
  SendPaced(sink.get(), kTalkbackFrameType, s, [](int) {});
  double rms, hz;
  // From when sound played before this test has surely drained.
  recorder_->Measure(start + milliseconds(350), SteadyClock::now() + milliseconds(200), &rms, &hz);
  EXPECT_LT(rms, 50);
}

// A talkback target that encodes A-law and keeps what it sends.
class CollectingTarget : public IAudioTarget {
 public:
  CollectingTarget() { codec_.SetEncoder(CODEC_G711A); }
  // The lock lets the test read Pieces while the capture is still sending.
  int SendAudio(const uint8_t* data, int length) override {
    std::lock_guard<std::mutex> l(lock_);
    pieces.emplace_back(data, data + length);
    return length;
  }
  // Identity is the object's address, so only this object matches. That is why the second
  // AddTarget is refused.
  bool IsSameTarget(const IAudioTarget* other) const override { return other == this; }
  // 20 ms of PCM is 320 bytes, and the A-law encoder turns it into 160 bytes.
  int EncodeAudio(const int16_t* pcm, int bytes, uint8_t* out) override {
    return codec_.EncodePcm(pcm, static_cast<size_t>(bytes), out, kTalkEncodedBytes);
  }
  uint32_t GetAudioCodec() const override { return CODEC_G711A; }
  std::vector<std::vector<uint8_t>> Pieces() {
    std::lock_guard<std::mutex> l(lock_);
    return pieces;
  }

 private:
  std::mutex lock_;
  std::vector<std::vector<uint8_t>> pieces;
  CAudioCodec codec_;
};

TEST_F(SoundServerTest, TalkbackCaptureSendsTwentyMillisecondAlawPieces) {
  // The variable points the capture at the null sink's monitor only while it is created. It is
  // unset right after, so later code sees the default source.
  setenv("ZORVIX_SOUND_SOURCE", "zvx.monitor", 1);
  std::unique_ptr<CTalkCapture> capture = CTalkCapture::CreateCapture();
  unsetenv("ZORVIX_SOUND_SOURCE");
  ASSERT_NE(capture, nullptr);
  CollectingTarget target;
  ASSERT_TRUE(capture->AddTarget(&target));
  EXPECT_FALSE(capture->AddTarget(&target));

  // A fresh null sink sends nothing to its monitor until something plays
  // into it: play silence until the capture hears the sink running.
  SinkPtr<CAvRender> sink(new CAvRender(nullptr, nullptr));
  SoundFrames silence;
  silence.frame_ms = 40;
  silence.frames.assign(10, std::vector<uint8_t>(320, 0xD5));  // A-law zero
  // Each round plays 10 frames, 400 ms of silence. There are at most 15 rounds (6 s), ending once
  // five pieces have arrived.
  for (int i = 0; i < 15 && target.Pieces().size() < 5; ++i)
    SendPaced(sink.get(), CODEC_G711A, silence, [](int) {});

  // What the "microphone" hears: a 600 Hz tone played into the sink.
  const size_t before_tone = target.Pieces().size();
  // 1200 ms of a 600 Hz tone, sent at the pace of 40 ms frames.
  SendPaced(sink.get(), CODEC_G711A, CameraSound(CODEC_G711A, 600, 1200), [](int) {});
  // The count taken right after removal must still hold after a 100 ms wait and after the capture
  // is destroyed, which shows that removal stops delivery at once.
  EXPECT_TRUE(capture->RemoveTarget(&target));
  const size_t after_remove = target.Pieces().size();
  std::this_thread::sleep_for(milliseconds(100));
  capture->DestroyCapture();
  capture->DestroyCapture();  // twice is fine
  EXPECT_EQ(target.Pieces().size(), after_remove);

  auto pieces = target.Pieces();
  ASSERT_GE(pieces.size() - before_tone, 40u);  // about 60 in 1.2 s
  std::vector<int16_t> heard;
  for (const auto& p : pieces) {
    // Every piece is 160 A-law bytes, 20 ms at 8000 Hz, so piece i fills heard[i x 160] up to
    // heard[(i + 1) x 160].
    EXPECT_EQ(p.size(), 160u);
    for (uint8_t b : p) heard.push_back(AlawExpand(b));
  }
  // The last half second is tone: the median frequency of its loud 20 ms
  // pieces (a piece lost on a busy machine does not bend it).
  std::vector<double> freqs;
  // The last 25 pieces cover 500 ms. The assertion above guarantees at least 40 pieces, so the
  // start index cannot wrap. Pieces with an RMS of 2000 or less are left out, and at least 15 must
  // remain.
  for (size_t i = pieces.size() - 25; i < pieces.size(); ++i) {
    std::vector<int16_t> piece(heard.begin() + static_cast<long>(i * 160),
                               heard.begin() + static_cast<long>((i + 1) * 160));
    double rms, hz;
    ToneOf(piece, &rms, &hz);
    if (rms > 2000) freqs.push_back(hz);
  }
  ASSERT_GE(freqs.size(), 15u);
  std::sort(freqs.begin(), freqs.end());
  // The middle element of the sorted list is the median, e.g. index 10 of 20.
  EXPECT_NEAR(freqs[freqs.size() / 2], 600, 30);
}

TEST(RenderRecordingTest, MutedAndTalkbackSoundIsRecorded) {
  // The null backend lets the sink run without a sound server. Muting before any frame keeps the
  // played count at zero while both A-law streams are still recorded.
  setenv("ZORVIX_SOUND", "null", 1);
  TempDir dir;
  const std::string path = dir.path() + "/rec.mp4";
  auto video = EncodeTestStream(StreamSpec(false, 176, 144, 25, 25));
  ASSERT_FALSE(video.empty());
  SinkPtr<CAvRender> sink(new CAvRender(nullptr, nullptr));
  ASSERT_EQ(sink->StartRecord(path.c_str()), 0);
  sink->SoundOff();
  // Only the first byte is 0xD5; the rest are zero, which still decode as A-law.
  const uint8_t alaw[320] = {0xD5};
  for (size_t i = 0; i < video.size(); ++i) {
    // Timestamps start at 1000 and step by 40 ms, matching the 25 fps stream, and each video frame
    // shares its timestamp with one camera and one talkback frame. The last argument is true only
    // for the first video frame.
    const uint32_t t = static_cast<uint32_t>(1000 + 40 * i);
    sink->OnFrame(MakeFrameType(CODEC_H264, 0), t, video[i].data(),
                  static_cast<uint32_t>(video[i].size()), i == 0);
    sink->OnFrame(CODEC_G711A, t, alaw, sizeof(alaw), 0);
    // Talkback frames are 160 bytes, against 320 for the camera's sound frames.
    sink->OnFrame(kTalkbackFrameType, t, alaw, 160, 0);
  }
  EXPECT_EQ(sink->SoundFramesPlayed(), 0u);  // muted
  sink->StopRecord();
  unsetenv("ZORVIX_SOUND");

  // Counts the probed streams by codec_name: there must be exactly one H.264 track and two
  // pcm_alaw tracks, and decoding the whole file must report no errors.
  auto streams = ProbeStreams(path);
  int h264 = 0, alaw_tracks = 0;
  for (auto& s : streams) {
    if (s["codec_name"] == "h264") ++h264;
    if (s["codec_name"] == "pcm_alaw") ++alaw_tracks;
  }
  EXPECT_EQ(h264, 1);
  EXPECT_EQ(alaw_tracks, 2);  // the camera's sound and the talkback
  EXPECT_EQ(DecodeErrors(path), "");
}

}  // namespace
