/*
 * Runs one HTTP server per distinct storage endpoint named in the scenario, answering like OSS, S3
 * or COS object stores that hold recorded ".data" files. Start first collects the stores from
 * every device's "storage" credentials. It then binds each store, on a free port if asked, in
 * which case it rewrites the credentials in the shared document, and serves GETs on one thread per
 * store. Every request goes through Answer: the bucket comes from the Host header, Verify checks
 * the signature, clock skew and token expiry, and Object builds the requested 5-second file from
 * the scenario's recordings and a generated clip. Built files are kept in a size-bounded cache.
 * The setters change expiry and skew while the servers run.
 */
#include "sim/store/object_store.h"

#include <httplib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "base/local_time.h"
#include "base/log.h"
#include "sim/media/clip.h"
#include "sim/store/data_writer.h"
#include "sim/store/store_credentials.h"
#include "sim/store/store_protocol.h"

using simstore::StoreKind;

namespace {

constexpr int64_t kMaxSkewSec = 900;       // a request this far off the store's clock is refused
constexpr size_t kCacheBytes = 96u << 20;  // made files kept in memory, oldest dropped first
// Each object covers 5 s of wall-clock time, and its name must fall on a multiple of this.
constexpr int kSlotSec = 5;

const char* Text(const cJSON* obj, const char* key) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  return cJSON_IsString(v) ? v->valuestring : "";
}

int Int(const cJSON* obj, const char* key, int def) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  // valueint truncates the number; members that are absent or not numbers give `def`.
  return cJSON_IsNumber(v) ? v->valueint : def;
}

std::string WithoutScheme(const std::string& endpoint) {
  size_t slash = endpoint.find('/');
  return slash == std::string::npos ? endpoint
                                    : endpoint.substr(std::min(slash + 2, endpoint.size()));
}

struct KeyInfo {
  std::string secret;
  std::string token;  // the base token; issued tokens extend it
};

struct Reply {
  int status = 200;
  std::string body;
  std::string type = "application/xml";
};

}  // namespace

struct ObjectStoreService::Impl {
  // One store: an endpoint of one kind.
  struct Store {
    StoreKind kind = StoreKind::kOss;
    std::string endpoint_text;  // as the scenario wrote it
    std::string host;           // host part of the endpoint
    int port = 0;
    std::map<std::string, KeyInfo> keys;  // by AccessKeyId
    std::vector<std::string> buckets;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
  };

  // Section returns null when "object_store" is absent, and Int then falls back to the defaults:
  // no lifetime limit, no skew and a 1280x720 clip.
  Impl(const Scenario& s, std::string h) : scenario(s), listen_host(std::move(h)) {
    const cJSON* settings = scenario.Section("object_store");
    lifetime_sec = Int(settings, "credential_lifetime_sec", 0);
    skew_sec = Int(settings, "clock_skew_sec", 0);
    clip_width = Int(settings, "clip_width", 1280);
    clip_height = Int(settings, "clip_height", 720);
  }

  const Scenario scenario;  // shares the document with the other services
  const std::string listen_host;
  int clip_width, clip_height;
  std::vector<std::unique_ptr<Store>> stores;
  // These are atomic because Verify reads them on the server threads while the setters may change
  // them.
  std::atomic<int> lifetime_sec{0};
  std::atomic<int> skew_sec{0};
  std::atomic<int> requests{0};
  std::atomic<int64_t> expired_until_ms{0};  // tokens issued up to then are expired

  std::mutex cache_mutex;  // guards the two fields below
  std::map<std::string, std::shared_ptr<const std::string>> cache;
  // cache_order lists the keys oldest first for eviction, and cache_bytes is the total size of the
  // cached files.
  std::deque<std::string> cache_order;
  size_t cache_bytes = 0;

  // Every storage entry of the scenario, writable (endpoints are rewritten).
  template <typename F>
  void ForEachStorage(F f) {
    cJSON* accounts = cJSON_GetObjectItemCaseSensitive(scenario.document.get(), "accounts");
    cJSON* account = nullptr;
    cJSON_ArrayForEach(account, accounts) {
      cJSON* device = nullptr;
      cJSON_ArrayForEach(device, cJSON_GetObjectItemCaseSensitive(account, "devices")) {
        cJSON* entry = nullptr;
        // Start also goes through this to rewrite endpoints after choosing free ports.
        cJSON_ArrayForEach(entry, cJSON_GetObjectItemCaseSensitive(device, "storage")) f(entry);
      }
    }
  }

  // Groups credentials into stores by endpoint text and kind, so devices naming the same endpoint
  // share one server; every access key and bucket seen is added to that store. A later credential
  // with the same AccessKeyId replaces the earlier secret and token, and an endpoint without a
  // port gets 80.
  bool Collect(std::string* error) {
    bool ok = true;
    ForEachStorage([&](cJSON* creds) {
      const std::string text = Text(creds, "endPoint");
      // Credentials without an endpoint are ignored.
      if (text.empty()) return;
      const StoreKind kind = simstore::KindFromName(Text(creds, "from"));
      Store* store = nullptr;
      for (auto& s : stores) {
        if (s->endpoint_text == text && s->kind == kind) store = s.get();
      }
      if (!store) {
        auto s = std::make_unique<Store>();
        s->kind = kind;
        s->endpoint_text = text;
        std::string hostport = WithoutScheme(text);
        size_t colon = hostport.rfind(':');
        s->host = hostport.substr(0, colon);
        // atoi gives 0 for a non-numeric port, which Start then treats as "any free port".
        s->port = colon == std::string::npos ? 80 : atoi(hostport.c_str() + colon + 1);
        if (s->port < 0 || s->port > 65535) {
          *error = "bad endPoint " + text;
          ok = false;
          return;
        }
        store = s.get();
        stores.push_back(std::move(s));
      }
      store->keys[Text(creds, "AccessKeyId")] = {Text(creds, "AccessKeySecret"),
                                                 Text(creds, "SecurityToken")};
      const std::string bucket = Text(creds, "bucket");
      if (std::find(store->buckets.begin(), store->buckets.end(), bucket) == store->buckets.end()) {
        store->buckets.push_back(bucket);
      }
    });
    return ok;
  }

  // Store time is real time plus the configured skew, so a positive skew makes the store run ahead
  // of its clients.
  int64_t StoreNow() const { return static_cast<int64_t>(time(nullptr)) + skew_sec; }

  // The refusal of a request whose signature does not hold, or nothing.
  std::optional<Reply> Verify(const Store& s, const httplib::Request& req,
                              const std::string& bucket) {
    using simstore::ErrorXml;
    const StoreKind kind = s.kind;
    const std::string auth = req.get_header_value("Authorization");
    const std::string date = req.get_header_value("Date");
    const char* token_header = kind == StoreKind::kOss  ? "x-oss-security-token"
                               : kind == StoreKind::kS3 ? "x-amz-security-token"
                                                        : "x-cos-security-token";
    const std::string token = req.get_header_value(token_header);

    std::string key_id;
    simstore::CosAuthorization cos;
    if (kind == StoreKind::kCos) {
      if (!simstore::ParseCosAuthorization(auth, &cos)) {
        return Reply{403, ErrorXml("AccessDenied", "Authorization is malformed")};
      }
      // For COS the key id comes from the q-ak field.
      key_id = cos.Field("q-ak");
    } else {
      const char* scheme = kind == StoreKind::kS3 ? "AWS " : "OSS ";
      size_t colon = auth.find(':');
      if (auth.compare(0, 4, scheme) != 0 || colon == std::string::npos) {
        return Reply{403, ErrorXml("AccessDenied", "Authorization header is invalid")};
      }
      // "OSS id:signature" yields "id"; the scheme check needs the exact four-character prefix,
      // including its space.
      key_id = auth.substr(4, colon - 4);
    }
    auto key = s.keys.find(key_id);
    if (key == s.keys.end()) {
      return Reply{403, ErrorXml("InvalidAccessKeyId",
                                 "The access key id you provided does not exist in our records.")};
    }

    int64_t when = 0;
    const int64_t now = StoreNow();
    // A Date header that fails to parse counts as skewed too.
    bool skewed = !simstore::ParseHttpDate(date, &when) || std::llabs(when - now) > kMaxSkewSec;
    if (kind == StoreKind::kCos) {
      long long from = 0, to = 0;
      // The COS sign time "from;to" must start within 900 s of store time and must not end before
      // it.
      if (sscanf(cos.Field("q-sign-time").c_str(), "%lld;%lld", &from, &to) != 2 ||
          std::llabs(from - now) > kMaxSkewSec || to < now) {
        skewed = true;
      }
    }
    if (skewed) {
      return Reply{
          403,
          ErrorXml("RequestTimeTooSkewed",
                   "The difference between the request time and the server's time is too large.")};
    }

    int64_t issued_ms = 0;
    // A token not derived from this key's base token is refused before expiry is considered; the
    // parse also yields its issue time in ms.
    if (!ParseIssuedToken(token, key->second.token, &issued_ms)) {
      return Reply{403, ErrorXml("AccessDenied", "The security token you provided is invalid.")};
    }
    const int lifetime = lifetime_sec;
    // Expiry uses the unskewed wall clock, unlike the date check above, and a negative issue time
    // is exempt from both checks. With a lifetime of 60, a token issued 61 s ago is expired.
    const bool expired =
        issued_ms >= 0 && ((lifetime > 0 && WallClockMs() - issued_ms > lifetime * 1000LL) ||
                           issued_ms <= expired_until_ms);
    if (expired) {
      // Each kind reports expiry with its own code; COS answers 400 rather than 403.
      if (kind == StoreKind::kOss) {
        return Reply{
            403, ErrorXml("SecurityTokenExpired", "The security token you provided has expired.")};
      }
      if (kind == StoreKind::kS3)
        return Reply{403, ErrorXml("AccessDenied", "the secret token is expired")};
      return Reply{400, ErrorXml("ExpiredToken", "The provided token has expired.")};
    }

    bool signature_ok;
    if (kind == StoreKind::kCos) {
      std::map<std::string, std::string> headers;
      // Header names are lowercased for the COS signature, and a repeated header keeps its last
      // value.
      for (const auto& [name, value] : req.headers) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        headers[lower] = value;
      }
      signature_ok = simstore::ExpectedCosSignature(cos, key->second.secret, req.path, headers) ==
                     cos.Field("q-signature");
    } else {
      // The expected value is compared with the whole Authorization text.
      signature_ok = simstore::ExpectedOssAuthorization(kind, key_id, key->second.secret, date,
                                                        token, bucket, req.path) == auth;
    }
    if (!signature_ok) {
      return Reply{
          403,
          ErrorXml(
              "SignatureDoesNotMatch",
              "The request signature we calculated does not match the signature you provided.")};
    }
    return std::nullopt;
  }

  // The ".data" file of an object key, or null when no recording covers it.
  std::shared_ptr<const std::string> Object(const std::string& bucket, const std::string& path) {
    {
      std::lock_guard<std::mutex> lock(cache_mutex);
      // Files are cached under bucket and path together, since one device may store in several
      // buckets.
      auto it = cache.find(bucket + path);
      if (it != cache.end()) return it->second;
    }
    char uuid[129] = {0};
    int y, mo, d, h, mi, se, consumed = 0;
    // The path must be "/<uuid>/YYYY/MM/DD/HH/MM-SS.data", and the %n check refuses any trailing
    // text.
    if (sscanf(path.c_str(), "/%128[^/]/%4d/%2d/%2d/%2d/%2d-%2d.data%n", uuid, &y, &mo, &d, &h, &mi,
               &se, &consumed) != 7 ||
        static_cast<size_t>(consumed) != path.size()) {
      return nullptr;
    }
    const ScenarioDevice* device = scenario.FindDevice(uuid);
    // FindDevice also matches ids, so the uuid is compared again to refuse a path that names the
    // device id.
    if (!device || device->uuid != uuid) return nullptr;
    int64_t slot = 0;
    // The time must be an exact local time whose seconds fall on the 5-second grid, so a name
    // ending "-07.data" is refused.
    if (!LocalTimeToSeconds(y, mo, d, h, mi, se, &slot, /*exact=*/true) || slot % kSlotSec != 0)
      return nullptr;

    // The recordings of this bucket that overlap the slot.
    int64_t from = 0, to = 0, record_start = 0;
    for (const ScenarioRecord& r : device->cloud_records) {
      const cJSON* creds = device->Storage(r.ossid);
      // Only records whose ossid credential names this bucket count.
      if (!creds || bucket != Text(creds, "bucket")) continue;
      if (r.end <= slot || r.start >= slot + kSlotSec) continue;
      int64_t a = std::max(r.start, slot), b = std::min(r.end, slot + kSlotSec);
      if (to == 0) {
        from = a;
        to = b;
        record_start = r.start;
      } else {
        from = std::min(from, a);
        to = std::max(to, b);
        record_start = std::min(record_start, r.start);
      }
    }
    if (to == 0) return nullptr;

    const cJSON* cam = cJSON_GetObjectItemCaseSensitive(device->entry, "camera");
    const bool hevc = std::string(Text(cam, "video_codec")) == "h265";
    const bool ulaw = std::string(Text(cam, "audio_codec")) == "g711u";
    const bool two_lenses = Int(cam, "lenses", 1) >= 2;
    sim::ClipParams params;
    params.title = device->name.empty() ? device->uuid : device->name;
    params.codec = hevc ? sim::ClipCodec::H265 : sim::ClipCodec::H264;
    params.width = clip_width;
    params.height = clip_height;
    params.fps = 25;
    params.seconds = 10;
    params.gop_frames = 25;  // a key frame every second: every file starts with one
    // 1280x720 gives 921600 / 460 = 2003 kbps, and small pictures get at least 200.
    params.bitrate_kbps = std::max(200, clip_width * clip_height / 460);
    std::string error;
    auto clip0 = sim::GetClip(params, sim::DefaultClipCacheDir(), &error);
    std::shared_ptr<const sim::Clip> clip1;
    if (two_lenses) {
      // If this clip fails, clip1 stays null and the file carries lens 0 only.
      params.lens = 1;
      clip1 = sim::GetClip(params, sim::DefaultClipCacheDir(), &error);
    }
    if (!clip0) {
      LogPrint(LOG_ERROR, stderr, "ObjectStore", "no clip for %s: %s\n", uuid, error.c_str());
      return nullptr;
    }
    simstore::DataFileSpec file;
    file.des_key = Text(device->entry, "des_key");
    file.video_media = hevc ? 13 : 1;
    file.audio_media = ulaw ? 51 : 2;
    file.from_ms = from * 1000;
    file.to_ms = to * 1000;
    // Clip frame 0 sits at the earliest overlapping recording's start, so consecutive slots
    // continue one clip.
    file.record_start_ms = record_start * 1000;
    auto made =
        std::make_shared<const std::string>(simstore::MakeDataFile(file, *clip0, clip1.get()));

    std::lock_guard<std::mutex> lock(cache_mutex);
    // If another thread cached the same key in the meantime, emplace fails and this copy is
    // returned without being counted.
    if (cache.emplace(bucket + path, made).second) {
      cache_order.push_back(bucket + path);
      cache_bytes += made->size();
      // Evicts oldest first but always keeps the newest entry, even when it alone exceeds the
      // limit.
      while (cache_bytes > kCacheBytes && cache_order.size() > 1) {
        auto old = cache.find(cache_order.front());
        cache_bytes -= old->second->size();
        cache.erase(old);
        cache_order.pop_front();
      }
    }
    return made;
  }

  Reply Answer(const Store& s, const httplib::Request& req) {
    // Virtual-hosted style: the bucket is the first label of the host.
    const std::string host = req.get_header_value("Host");
    // "b1.store:9000" gives bucket "b1"; a Host without a dot is answered as an unknown bucket.
    const std::string bucket = host.substr(0, host.find('.'));
    if (host.find('.') == std::string::npos ||
        std::find(s.buckets.begin(), s.buckets.end(), bucket) == s.buckets.end()) {
      return {404, simstore::ErrorXml("NoSuchBucket", "The specified bucket does not exist.")};
    }
    // The bucket is checked before the signature, so an unknown bucket gets 404 even without valid
    // authorization.
    if (auto refusal = Verify(s, req, bucket)) return *refusal;
    auto object = Object(bucket, req.path);
    // A signed request for a slot no recording covers gets 404 with an empty body.
    if (!object) return {404, "", "text/plain"};
    return {200, *object, "application/octet-stream"};
  }
};

ObjectStoreService::ObjectStoreService(const Scenario& scenario, std::string host, bool free_ports)
    : impl_(std::make_unique<Impl>(scenario, std::move(host))), free_ports_(free_ports) {}

ObjectStoreService::~ObjectStoreService() { Stop(); }

bool ObjectStoreService::Start(std::string* error) {
  if (!impl_->Collect(error)) return false;
  for (auto& s : impl_->stores) {
    s->server = std::make_unique<httplib::Server>();
    Impl::Store* store = s.get();
    // The handler holds a raw store pointer; Stop joins each thread before the stores are cleared.
    s->server->Get(".*", [this, store](const httplib::Request& req, httplib::Response& res) {
      ++impl_->requests;
      Reply r = impl_->Answer(*store, req);
      res.status = r.status;
      if (!r.body.empty()) res.set_content(r.body, r.type.c_str());
    });
    // A port of 0 in the scenario also means any free port.
    const int wanted = free_ports_ ? 0 : s->port;
    int port = wanted == 0 ? s->server->bind_to_any_port(impl_->listen_host)
                           : (s->server->bind_to_port(impl_->listen_host, wanted) ? wanted : -1);
    if (port <= 0) {
      *error = "cannot listen on " + impl_->listen_host + ":" + std::to_string(wanted);
      // Stop shuts down the stores already listening and clears them all.
      Stop();
      return false;
    }
    s->port = port;
    if (wanted == 0) {
      // Name the chosen port in every credential that pointed at this store.
      const std::string old_text = s->endpoint_text;
      // Everything up to and including the last colon is kept, so "...:9000" becomes "...:"
      // followed by the chosen port.
      const std::string new_text =
          old_text.substr(0, old_text.rfind(':') + 1) + std::to_string(port);
      impl_->ForEachStorage([&](cJSON* creds) {
        if (Text(creds, "endPoint") == old_text &&
            simstore::KindFromName(Text(creds, "from")) == s->kind) {
          cJSON_ReplaceItemInObjectCaseSensitive(creds, "endPoint",
                                                 cJSON_CreateString(new_text.c_str()));
        }
      });
      s->endpoint_text = new_text;
    }
    httplib::Server* server = s->server.get();
    // The server is already bound, so the thread only listens; bind errors were reported above.
    s->thread = std::thread([server] { server->listen_after_bind(); });
    LogPrint(LOG_MILESTONE, stderr, "ObjectStoreService::Start", "%s store on %s:%d\n",
             simstore::KindName(s->kind), impl_->listen_host.c_str(), port);
  }
  return true;
}

void ObjectStoreService::Stop() {
  for (auto& s : impl_->stores) {
    // Stopping before joining lets the listen loop return; clearing afterwards makes a second Stop
    // do nothing.
    if (s->server) s->server->stop();
    if (s->thread.joinable()) s->thread.join();
  }
  impl_->stores.clear();
}

void ObjectStoreService::Describe(cJSON* ready) const {
  cJSON* list = cJSON_AddArrayToObject(ready, "object_stores");
  for (const auto& s : impl_->stores) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddStringToObject(item, "kind", simstore::KindName(s->kind));
    cJSON_AddStringToObject(item, "endpoint", WithoutScheme(s->endpoint_text).c_str());
    cJSON_AddItemToArray(list, item);
  }
}

void ObjectStoreService::SetCredentialLifetime(int seconds) { impl_->lifetime_sec = seconds; }
void ObjectStoreService::SetClockSkew(int seconds) { impl_->skew_sec = seconds; }
// Tokens issued at or before this moment count as expired, and later ones are unaffected.
void ObjectStoreService::ExpireIssuedTokens() { impl_->expired_until_ms = WallClockMs(); }
int ObjectStoreService::RequestCount() const { return impl_->requests; }

std::vector<std::pair<std::string, std::string>> ObjectStoreService::Endpoints() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& s : impl_->stores) {
    out.emplace_back(WithoutScheme(s->endpoint_text), simstore::KindName(s->kind));
  }
  return out;
}

std::unique_ptr<ISimService> MakeObjectStoreSimService(const SimOptions& options,
                                                       const Scenario& scenario) {
  return std::make_unique<ObjectStoreService>(scenario, options.host, options.store_free_ports);
}
