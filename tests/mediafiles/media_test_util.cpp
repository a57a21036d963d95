/*
 * Builds real test media and reads back what the writer produced. EncodeVideo and EncodeAac drive
 * libavcodec encoders, and both go through Encode and Drain, which collect every ready packet as
 * an EncodedFrame and flush with a null frame at the end. RunCommand runs ffprobe or ffmpeg
 * through a shell, and ProbeStreams, DecodeErrors and PacketTimesMs parse the text those tools
 * print. The MP4 reader works on an in-memory copy of the file: Children splits a byte range into
 * sibling boxes, Collect follows a slash-separated path down through them, FindBoxes and
 * TrackBoxes start that walk, and FullBoxWords and SampleEntryType read fixed offsets inside the
 * boxes they return.
 */
#include "tests/mediafiles/media_test_util.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codecs/video/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace {

// Pulls packets while avcodec_receive_packet returns 0, so any other result (no more output for
// now, or end of stream) ends the loop. Each packet's bytes are copied and the packet is
// unreferenced, which lets the same AVPacket be reused on the next call.
void Drain(AVCodecContext* ctx, AVPacket* pkt, std::vector<EncodedFrame>* out) {
  while (avcodec_receive_packet(ctx, pkt) == 0) {
    EncodedFrame f;
    f.data.assign(pkt->data, pkt->data + pkt->size);
    f.key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
    out->push_back(std::move(f));
    av_packet_unref(pkt);
  }
}

void Encode(AVCodecContext* ctx, AVFrame* frame, AVPacket* pkt, std::vector<EncodedFrame>* out) {
  // A frame the encoder refuses is dropped with no error. A null frame puts the encoder into
  // draining mode, so the following Drain collects every packet it still holds.
  if (avcodec_send_frame(ctx, frame) < 0) return;
  Drain(ctx, pkt, out);
}

}  // namespace

std::vector<EncodedFrame> EncodeVideo(const char* encoder, int w, int h, int count, int gop) {
  std::vector<EncodedFrame> out;
  // Turns encoder logging off so that it does not mix into the test output.
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  // An encoder missing from this libavcodec build gives an empty vector, and the callers catch
  // that with their ASSERTs on the size.
  if (!codec) return out;
  AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->width = w;
  ctx->height = h;
  ctx->time_base = AVRational{1, 25};
  ctx->framerate = AVRational{25, 1};
  ctx->gop_size = gop;
  // With no B-frames, packets come out in input order, so index i of the result belongs to input
  // frame i.
  ctx->max_b_frames = 0;
  bool jpeg = std::string(encoder) == "mjpeg";
  ctx->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  if (jpeg) {
    // MJPEG is encoded at a fixed quantizer instead of a bitrate.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 5;
  } else {
    // The speed preset, together with zerolatency, keeps the encoder from holding frames back, so
    // packets follow the inputs closely.
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    if (std::string(encoder) == "libx265")
      av_opt_set(ctx->priv_data, "x265-params", "log-level=none:bframes=0", 0);
  }
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return out;
  AvFramePtr frame(av_frame_alloc());
  frame->format = ctx->pix_fmt;
  frame->width = w;
  frame->height = h;
  av_frame_get_buffer(frame.get(), 0);
  AvPacketPtr pkt(av_packet_alloc());
  for (int i = 0; i < count; i++) {
    av_frame_make_writable(frame.get());
    // The luma value x + 2y + 3i wraps at 256 and shifts with i, so every frame differs. For
    // example x=10, y=5, i=2 gives 26. The chroma planes are half size in each direction because
    // the pixel format is 4:2:0.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        frame->data[0][y * frame->linesize[0] + x] = uint8_t(x + y * 2 + i * 3);
    for (int y = 0; y < h / 2; y++)
      for (int x = 0; x < w / 2; x++) {
        frame->data[1][y * frame->linesize[1] + x] = uint8_t(128 + y + i);
        frame->data[2][y * frame->linesize[2] + x] = uint8_t(64 + x - i);
      }
    frame->pts = i;
    // Key frames exactly every `gop` frames.
    frame->pict_type = (i % gop == 0) ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    frame->key_frame = i % gop == 0;
    Encode(ctx.get(), frame.get(), pkt.get(), &out);
  }
  // Flushes the encoder so that the frames it still held reach out.
  Encode(ctx.get(), nullptr, pkt.get(), &out);
  return out;
}

std::vector<int16_t> SineTone(int samples, double hz, double amplitude) {
  std::vector<int16_t> pcm(samples);
  for (int i = 0; i < samples; i++)
    pcm[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / 8000.0)));
  return pcm;
}

std::vector<EncodedFrame> EncodeAac(int frames, int hz) {
  std::vector<EncodedFrame> out;
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) return out;
  AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
  ctx->sample_rate = 8000;
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&ctx->ch_layout, 1);
  ctx->bit_rate = 16000;
  ctx->time_base = AVRational{1, 8000};
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return out;
  AvFramePtr frame(av_frame_alloc());
  frame->format = ctx->sample_fmt;
  // frame_size is only known once avcodec_open2 has run; the header expects 1024 for AAC.
  frame->nb_samples = ctx->frame_size;
  av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
  frame->sample_rate = 8000;
  av_frame_get_buffer(frame.get(), 0);
  AvPacketPtr pkt(av_packet_alloc());
  // Two extra input frames leave room for the encoder's delay. The loop stops as soon as `frames`
  // packets are out, and the flush at 298 can add more, which 299 trims off.
  for (int i = 0; i < frames + 2 && int(out.size()) < frames; i++) {
    av_frame_make_writable(frame.get());
    float* s = reinterpret_cast<float*>(frame->data[0]);
    for (int k = 0; k < frame->nb_samples; k++)
      s[k] = float(0.3 * std::sin(2 * M_PI * hz * (i * frame->nb_samples + k) / 8000.0));
    frame->pts = int64_t(i) * frame->nb_samples;
    Encode(ctx.get(), frame.get(), pkt.get(), &out);
  }
  Encode(ctx.get(), nullptr, pkt.get(), &out);
  if (int(out.size()) > frames) out.resize(frames);
  return out;
}

CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  // Appending 2>&1 merges the tool's standard error into the captured text, which is then read to
  // end of file.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  // -1 stands for a command that did not exit normally, such as one killed by a signal; 306 keeps
  // -1 when popen itself fails.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path) {
  std::vector<std::map<std::string, std::string>> streams;
  CommandResult r =
      RunCommand("ffprobe -v error -count_frames -show_streams -of default '" + path + "'");
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "[STREAM]") {
      streams.emplace_back();
    } else if (!streams.empty() && line != "[/STREAM]") {
      size_t eq = line.find('=');
      if (eq != std::string::npos) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return streams;
}

std::string DecodeErrors(const std::string& path, const std::string& map) {
  CommandResult r =
      RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -map " + map + " -f null -");
  // A failure that printed nothing still returns a non-empty text, so callers that compare with ""
  // see it.
  if (r.status != 0 && r.out.empty()) return "ffmpeg exit status " + std::to_string(r.status);
  return r.out;
}

std::vector<long> PacketTimesMs(const std::string& path, int index) {
  std::vector<long> times;
  CommandResult r = RunCommand("ffprobe -v error -select_streams " + std::to_string(index) +
                               " -show_entries packet=pts_time -of csv=p=0 '" + path + "'");
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    // pts_time is in seconds: "0.040000" becomes 40 ms after rounding.
    if (!line.empty()) times.push_back(std::lround(std::stod(line) * 1000));
  }
  return times;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

uint32_t Be32At(const std::vector<uint8_t>& f, size_t at) {
  // A read past the end gives 0 instead of touching memory outside the vector.
  if (at + 4 > f.size()) return 0;
  return (uint32_t(f[at]) << 24) | (uint32_t(f[at + 1]) << 16) | (uint32_t(f[at + 2]) << 8) |
         f[at + 3];
}

namespace {

// Each box starts with a 32-bit big-endian size followed by a 4-character type. The walk stops at
// the first box whose size is under 8 or runs past `end`, so a 64-bit-size box (size field 1) also
// ends it. Boxes seen before that point are kept.
std::vector<Mp4Box> Children(const std::vector<uint8_t>& f, size_t begin, size_t end) {
  std::vector<Mp4Box> boxes;
  size_t p = begin;
  while (p + 8 <= end) {
    Mp4Box b;
    b.size = Be32At(f, p);
    b.type.assign(reinterpret_cast<const char*>(&f[p + 4]), 4);
    b.start = p;
    if (b.size == 0) b.size = end - p;  // to the end (an unfinished mdat)
    if (b.size < 8 || p + b.size > end) break;
    boxes.push_back(b);
    p += b.size;
  }
  return boxes;
}

void Collect(const std::vector<uint8_t>& f, size_t begin, size_t end,
             const std::vector<std::string>& parts, size_t depth, std::vector<Mp4Box>* out) {
  for (const Mp4Box& b : Children(f, begin, end)) {
    // parts[depth] is the step being matched. For "moov/trak", depth 0 matches moov, then the walk
    // goes on into its payload after the 8-byte header and matches trak there.
    if (b.type != parts[depth]) continue;
    if (depth + 1 == parts.size())
      out->push_back(b);
    else
      Collect(f, b.start + 8, b.start + b.size, parts, depth + 1, out);
  }
}

// "moov/trak" gives {"moov", "trak"}.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/')) parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<Mp4Box> FindBoxes(const std::vector<uint8_t>& file, const std::string& path) {
  std::vector<Mp4Box> out;
  Collect(file, 0, file.size(), Split(path), 0, &out);
  return out;
}

std::vector<Mp4Box> TrackBoxes(const std::vector<uint8_t>& file, int track,
                               const std::string& path) {
  std::vector<Mp4Box> traks = FindBoxes(file, "moov/trak");
  std::vector<Mp4Box> out;
  // A track number that is out of range gives an empty result.
  if (track < 0 || size_t(track) >= traks.size()) return out;
  const Mp4Box& t = traks[track];
  Collect(file, t.start + 8, t.start + t.size, Split(path), 0, &out);
  return out;
}

std::vector<uint32_t> FullBoxWords(const std::vector<uint8_t>& file, const Mp4Box& box,
                                   size_t skip_words) {
  std::vector<uint32_t> words;
  // A full box has a 12-byte header (size, type, version/flags), so the words start at offset 12.
  // skip_words skips more words after it, such as an entry count. For example, an stts box read
  // with skip 0 yields its count followed by its entries.
  for (size_t p = box.start + 12 + 4 * skip_words; p + 4 <= box.start + box.size; p += 4)
    words.push_back(Be32At(file, p));
  return words;
}

std::string SampleEntryType(const std::vector<uint8_t>& file, int track) {
  std::vector<Mp4Box> stsd = TrackBoxes(file, track, "mdia/minf/stbl/stsd");
  if (stsd.empty() || stsd[0].size < 24) return "";
  // An stsd box has a 12-byte header and a 4-byte entry count, so the first entry's size is at 16
  // and its type at 20. That is why the box needs at least 24 bytes.
  return std::string(reinterpret_cast<const char*>(&file[stsd[0].start + 20]), 4);
}

std::string MakeTempDir() {
  // mkdtemp overwrites the XXXXXX in place, which works because std::string::data() is writable.
  // An empty string signals failure.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorvix-media-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return "";
  return tmpl;
}

void RemoveTree(const std::string& dir) {
  std::error_code ec;
  // The error_code overload reports failures in ec instead of throwing, and ec is ignored.
  std::filesystem::remove_all(dir, ec);
}
