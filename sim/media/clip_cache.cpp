// Clips in memory and on disk.
//
// Cache file: "ZSCLIP1\n", then per frame a little-endian uint32 size, one
// key byte and the frame's bytes. A file that does not read back whole is
// ignored and the clip is encoded again.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/files.h"
#include "sim/media/clip.h"

namespace sim {
namespace {

constexpr char kMagic[] = "ZSCLIP1\n";
constexpr uint32_t kMaxFrameBytes = 16 * 1024 * 1024;  // far above any real frame
constexpr size_t kMaxFrames = 100000;

bool ReadExact(FILE* f, void* p, size_t n) { return fread(p, 1, n, f) == n; }

std::shared_ptr<const Clip> LoadClip(const std::string& path, const ClipParams& params) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  auto clip = std::make_shared<Clip>();
  clip->params = params;
  char magic[sizeof kMagic - 1];
  bool ok = ReadExact(f, magic, sizeof magic) && memcmp(magic, kMagic, sizeof magic) == 0;
  while (ok) {
    uint32_t size;
    if (fread(&size, 1, 4, f) != 4) break;  // a clean end
    uint8_t key;
    if (size > kMaxFrameBytes || clip->frames.size() >= kMaxFrames || !ReadExact(f, &key, 1)) {
      ok = false;
      break;
    }
    EncodedFrame frame;
    frame.key = key != 0;
    frame.data.resize(size);
    ok = ReadExact(f, frame.data.data(), size);
    clip->frames.push_back(std::move(frame));
  }
  fclose(f);
  if (!ok || clip->frames.empty() || !clip->frames.front().key) return nullptr;
  return clip;
}

void StoreClip(const std::string& path, const Clip& clip) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return;
  bool ok = fwrite(kMagic, 1, sizeof kMagic - 1, f) == sizeof kMagic - 1;
  for (const auto& frame : clip.frames) {
    uint32_t size = static_cast<uint32_t>(frame.data.size());
    uint8_t key = frame.key ? 1 : 0;
    ok = ok && fwrite(&size, 1, 4, f) == 4 && fwrite(&key, 1, 1, f) == 1 &&
         fwrite(frame.data.data(), 1, size, f) == size;
  }
  ok = fclose(f) == 0 && ok;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) unlink(tmp.c_str());
}

std::mutex g_mutex;  // guards g_clips, and serialises encoding (one clip at a time)
std::map<std::string, std::shared_ptr<const Clip>> g_clips;

}  // namespace

std::string DefaultClipCacheDir() {
  if (const char* d = getenv("ZORVIX_SIM_CACHE"); d && *d) return d;
  if (const char* x = getenv("XDG_CACHE_HOME"); x && *x == '/')
    return std::string(x) + "/zorvix-sim";
  return files::HomeDir() + "/.cache/zorvix-sim";
}

std::string ClipCacheName(const ClipParams& params) {
  // The title goes into the file name only through safe characters.
  std::string title;
  for (char c : params.title) title += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  char name[256];
  snprintf(name, sizeof name, "%s-l%d-%s-%dx%d-%dfps-%ds-g%d-%dk.clip", title.c_str(), params.lens,
           params.codec == ClipCodec::H265 ? "h265" : "h264", params.width, params.height,
           params.fps, params.seconds, params.gop_frames, params.bitrate_kbps);
  return name;
}

std::shared_ptr<const Clip> GetClip(const ClipParams& params, const std::string& cache_dir,
                                    std::string* error) {
  const std::string name = ClipCacheName(params);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (auto it = g_clips.find(name); it != g_clips.end()) return it->second;
  const std::string path = cache_dir.empty() ? "" : cache_dir + "/" + name;
  std::shared_ptr<const Clip> clip = path.empty() ? nullptr : LoadClip(path, params);
  if (!clip) {
    clip = EncodeClip(params, error);
    if (!clip) return nullptr;
    if (!path.empty() && files::MakeDirs(cache_dir)) StoreClip(path, *clip);
  }
  g_clips[name] = clip;
  return clip;
}

}  // namespace sim
