/*
 * Runs a simulated account service over HTTP or HTTPS from a scenario, with discovery, login,
 * device list, recording list, device token and thumbnail endpoints. Every request passes through
 * Serve, which counts it, records its body and applies the first matching injected fault.
 * Otherwise Serve calls Dispatch or Thumbnail to build the real answer. Login issues random tokens
 * kept in a bounded map, and the other JSON endpoints check them through Authorize. Shared state
 * lives in Impl behind one mutex, which the test controls also take. Stop, also run by the
 * destructor, ends the listening thread.
 */
#include "sim/account/account_service.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "sim/account/account_replies.h"
#include "sim/account/thumbnail.h"
#include "sim/store/store_credentials.h"

namespace {

using Clock = std::chrono::steady_clock;

// When the expired-token reply is this code, the refusal is HTTP 200 carrying it in the body; any
// other value becomes the HTTP status itself.
constexpr int kExpiredTokenCode = 51023;
// Bounds on what clients can make the service keep.
constexpr size_t kMaxTokens = 4096;             // oldest tokens are forgotten first
constexpr size_t kMaxRecordedBody = 64 * 1024;  // LastRequestBody keeps at most this much
// Request bodies above 1 MiB are refused by the server, as Start sets.
constexpr size_t kMaxRequestBody = 1 << 20;
constexpr int kMaxPageLimit = 1000;

constexpr const char* kHtmlBody =
    "<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1></body></html>";

// What a token stands for: an index into scenario.accounts, its issue time for the lifetime check,
// and a mark set by ExpireAllTokens.
struct TokenInfo {
  size_t account = 0;
  Clock::time_point issued;
  bool revoked = false;
};

// One HTTP answer; handlers that give only status and body send JSON.
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json;charset=UTF-8";
};

// A missing or non-number member, or a null object, gives def.
int IntSetting(const cJSON* obj, const char* key, int def) {
  const cJSON* v = cJSON_GetObjectItemCaseSensitive(obj, key);
  return cJSON_IsNumber(v) ? v->valueint : def;
}

}  // namespace

bool ParseAccountFault(const cJSON* json, AccountFault* out, std::string* error) {
  // "delay" maps to kNone, so such a fault only sleeps for delay_ms and then lets the real answer
  // through.
  static const std::map<std::string, AccountFault::Kind> kKinds = {
      {"none", AccountFault::Kind::kNone},       {"delay", AccountFault::Kind::kNone},
      {"http500", AccountFault::Kind::kHttp500}, {"html", AccountFault::Kind::kHtml},
      {"empty", AccountFault::Kind::kEmpty},     {"truncated", AccountFault::Kind::kTruncated},
      {"canned", AccountFault::Kind::kCanned}};
  if (!cJSON_IsObject(json)) {
    *error = "a fault is not an object";
    return false;
  }
  AccountFault f;
  const cJSON* kind = cJSON_GetObjectItemCaseSensitive(json, "kind");
  // A missing or non-string kind keeps AccountFault's default; only an unknown name is an error.
  if (cJSON_IsString(kind)) {
    auto it = kKinds.find(kind->valuestring);
    if (it == kKinds.end()) {
      *error = std::string("unknown fault kind \"") + kind->valuestring + "\"";
      return false;
    }
    f.kind = it->second;
  }
  const cJSON* path = cJSON_GetObjectItemCaseSensitive(json, "path");
  if (cJSON_IsString(path)) f.path = path->valuestring;
  const cJSON* body = cJSON_GetObjectItemCaseSensitive(json, "body");
  if (cJSON_IsString(body)) f.body = body->valuestring;
  f.delay_ms = IntSetting(json, "delay_ms", 0);
  f.status = IntSetting(json, "status", 200);
  // times defaults to -1. Enter only counts down positive values, so zero or less never runs out.
  f.times = IntSetting(json, "times", -1);
  *out = std::move(f);
  return true;
}

struct AccountService::Impl {
  Impl(Scenario s, std::string h, int p) : scenario(std::move(s)), host(std::move(h)), port(p) {}

  const Scenario scenario;  // read-only once constructed
  const std::string host;
  int port;  // the bound port once started
  std::string cert_file, key_file;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;  // guards everything below
  int token_lifetime_sec = 3600;
  int expired_reply = 401;
  std::vector<AccountFault> faults;
  std::map<std::string, TokenInfo> tokens;
  std::map<std::string, int> counts;
  std::map<std::string, std::string> last_bodies;
  // Seeded from the system's random source so tokens differ between runs, and drawn only under
  // mutex.
  std::mt19937_64 random{std::random_device{}()};

  std::string Base() const {
    return std::string(cert_file.empty() ? "http://" : "https://") + host + ":" +
           std::to_string(port);
  }

  // Applies the settings of the scenario's "account_service" section.
  bool ReadSettings(std::string* error) {
    const cJSON* s = scenario.Section("account_service");
    std::lock_guard<std::mutex> lock(mutex);
    // The current values serve as defaults, so settings missing from the section, or a missing
    // section, leave them unchanged.
    token_lifetime_sec = IntSetting(s, "token_lifetime_sec", token_lifetime_sec);
    expired_reply = IntSetting(s, "expired_token_reply", expired_reply);
    const cJSON* f = nullptr;
    // Faults are tried in the order they were added, whether from here or from AddFault.
    cJSON_ArrayForEach(f, cJSON_GetObjectItemCaseSensitive(s, "faults")) {
      AccountFault fault;
      if (!ParseAccountFault(f, &fault, error)) return false;
      faults.push_back(std::move(fault));
    }
    return true;
  }

  // Counts the request and takes the first fault that applies to it.
  std::optional<AccountFault> Enter(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex);
    // Counting and recording happen before the fault check, so faulted requests also show in
    // RequestCount and LastRequestBody.
    ++counts[path];
    last_bodies[path] = body.substr(0, kMaxRecordedBody);
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      if (!it->path.empty() && it->path != path) continue;
      AccountFault f = *it;
      // The copy is taken before a used-up entry is erased: with times 2, the first match leaves 1
      // and the second erases it.
      if (it->times > 0 && --it->times == 0) faults.erase(it);
      return f;
    }
    return std::nullopt;
  }

  void Sleep(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    // Polling every 5 ms lets Stop cut a long delay short instead of waiting it out.
    while (!stopping && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  std::string NewToken(size_t account) {
    std::lock_guard<std::mutex> lock(mutex);
    // At the limit, a full scan finds the earliest issued token and drops it.
    if (tokens.size() >= kMaxTokens) {
      auto oldest = tokens.begin();
      for (auto it = tokens.begin(); it != tokens.end(); ++it) {
        if (it->second.issued < oldest->second.issued) oldest = it;
      }
      tokens.erase(oldest);
    }
    char text[33];
    // Two 64-bit draws, each printed as 16 zero-padded hex digits, make a 32-character token; text
    // has room for the terminator.
    snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
             static_cast<unsigned long long>(random()));
    tokens[text] = TokenInfo{account, Clock::now(), false};
    return text;
  }

  // The account of a valid token, or the refusal to send.
  const ScenarioAccount* Authorize(const cJSON* body, Reply* refusal) {
    std::string token = BodyText(body, "token");
    int reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = tokens.find(token);
      // A token is valid when it is known, not revoked and younger than the lifetime, which is
      // read under the same lock; with lifetime 3600 it fails after an hour.
      if (it != tokens.end() && !it->second.revoked &&
          Clock::now() - it->second.issued < std::chrono::seconds(token_lifetime_sec)) {
        // Points into the const scenario, which lives as long as Impl.
        return &scenario.accounts[it->second.account];
      }
      reply = expired_reply;
    }
    if (reply == kExpiredTokenCode) {
      refusal->body = FailReply(kExpiredTokenCode, "token expired");
    } else {
      refusal->status = reply;
      refusal->body = FailReply(reply, "token expired");
    }
    return nullptr;
  }

  Reply Discovery() {
    cJSON* data = cJSON_CreateObject();
    cJSON_AddStringToObject(data, "api", (Base() + "/").c_str());
    cJSON_AddStringToObject(data, "reg", (Base() + "/reg").c_str());
    return {200, OkReply(data)};
  }

  Reply Login(const cJSON* body) {
    for (size_t i = 0; i < scenario.accounts.size(); ++i) {
      const ScenarioAccount& a = scenario.accounts[i];
      // E-mail accounts sign in with "email", the others with "phone".
      const char* key = a.user.find('@') != std::string::npos ? "email" : "phone";
      // The first account whose user matches decides, so a wrong password fails there even if a
      // later account has the same user.
      if (BodyText(body, key) != a.user) continue;
      if (BodyText(body, "password") != a.password) {
        return {200, FailReply(SIM_WRONG_PASSWORD, "wrong password")};
      }
      cJSON* data = cJSON_CreateObject();
      // The token records the account's index, which Authorize maps back into scenario.accounts.
      cJSON_AddStringToObject(data, "token", NewToken(i).c_str());
      return {200, OkReply(data)};
    }
    return {200, FailReply(SIM_NO_SUCH_ACCOUNT, "no such account")};
  }

  Reply DeviceList(const cJSON* body) {
    Reply r;
    const ScenarioAccount* account = Authorize(body, &r);
    if (!account) return r;
    std::string page_text = BodyText(body, "page"), limit_text = BodyText(body, "limit");
    // Missing page and limit default to 1 and 200. atoi gives 0 for non-numeric text, which the
    // range check refuses.
    int page = page_text.empty() ? 1 : atoi(page_text.c_str());
    int limit = limit_text.empty() ? 200 : atoi(limit_text.c_str());
    if (page < 1 || limit < 1 || limit > kMaxPageLimit) {
      return {200, FailReply(SIM_BAD_REQUEST, "bad page or limit")};
    }
    return {200,
            OkReply(DeviceListData(*account, BodyText(body, "device_id"), page, limit, Base()))};
  }

  const ScenarioDevice* DeviceOf(const ScenarioAccount& account, const cJSON* body) {
    std::string id = BodyText(body, "device_id");
    // Only the authorized account's devices are searched, so another account's device id gives "no
    // such device".
    for (const auto& d : account.devices) {
      if (d.id == id) return &d;
    }
    return nullptr;
  }

  Reply RecordInfo(const cJSON* body) {
    Reply r;
    const ScenarioAccount* account = Authorize(body, &r);
    if (!account) return r;
    const ScenarioDevice* device = DeviceOf(*account, body);
    if (!device) return {200, FailReply(SIM_NO_SUCH_DEVICE, "no such device")};
    int64_t from = 0, to = 0;
    if (!ParseLocalTimeText(BodyText(body, "start_time"), &from) ||
        !ParseLocalTimeText(BodyText(body, "end_time"), &to)) {
      return {200, FailReply(SIM_BAD_REQUEST, "bad start_time or end_time")};
    }
    return {200, OkReply(RecordListData(*device, from, to, Base()))};
  }

  Reply DeviceToken(const cJSON* body) {
    Reply r;
    const ScenarioAccount* account = Authorize(body, &r);
    if (!account) return r;
    const ScenarioDevice* device = DeviceOf(*account, body);
    if (!device) return {200, FailReply(SIM_NO_SUCH_DEVICE, "no such device")};
    const cJSON* creds = device->Storage(BodyText(body, "ossid"));
    if (!creds) return {200, FailReply(SIM_NO_SUCH_STORAGE, "no storage for this ossid")};
    // With simulated object stores the token carries its issue time, so the
    // stores can let it expire and a new request gets a fresh one.
    if (scenario.Section("object_store")) {
      return {200, OkReply(IssueStorageCredentials(creds))};
    }
    return {200, OkReply(cJSON_Duplicate(creds, true))};
  }

  Reply Dispatch(const std::string& path, const std::string& text) {
    // Discovery needs no body, so these paths skip JSON parsing.
    if (path == "/service" || path == "/test/service") return Discovery();
    cJSON* body = cJSON_ParseWithLength(text.data(), text.size());
    Reply r;
    // cJSON_ParseWithLength returns null on malformed text, which fails this check like any
    // non-object.
    if (!cJSON_IsObject(body))
      r = {200, FailReply(SIM_BAD_REQUEST, "the body is not a JSON object")};
    else if (path == "/auth/login")
      r = Login(body);
    else if (path == "/device/list")
      r = DeviceList(body);
    else if (path == "/device/record_info")
      r = RecordInfo(body);
    else if (path == "/device/token")
      r = DeviceToken(body);
    else
      r = {404, FailReply(404, "not found")};
    // Handlers only read body while answering and return finished strings, so it can be freed
    // here; cJSON_Delete accepts null.
    cJSON_Delete(body);
    return r;
  }

  // Every answer passes here: counting, faults, then the real answer.
  void Serve(const httplib::Request& req, httplib::Response& res,
             const std::function<Reply()>& answer) {
    std::optional<AccountFault> fault = Enter(req.path, req.body);
    Reply r;
    // The delay comes before any kind, so a fault with only a delay answers normally after
    // waiting.
    if (fault && fault->delay_ms > 0) Sleep(fault->delay_ms);
    using Kind = AccountFault::Kind;
    Kind kind = fault ? fault->kind : Kind::kNone;
    if (kind == Kind::kHttp500)
      r = {500, "Internal Server Error", "text/plain"};
    else if (kind == Kind::kHtml)
      r = {200, kHtmlBody, "text/html"};
    else if (kind == Kind::kEmpty)
      r = {200, ""};
    else if (kind == Kind::kCanned)
      r = {fault->status, fault->body};
    else
      r = answer();
    // Truncation halves the real answer: a 41-byte body is cut to 20 bytes.
    if (kind == Kind::kTruncated) r.body.resize(r.body.size() / 2);
    res.status = r.status;
    res.set_content(r.body, r.content_type.c_str());
  }

  void Route() {
    auto post = [this](const httplib::Request& req, httplib::Response& res) {
      Serve(req, res, [&] { return Dispatch(req.path, req.body); });
    };
    for (const char* path : {"/service", "/test/service", "/auth/login", "/device/list",
                             "/device/record_info", "/device/token"}) {
      server->Post(path, post);
    }
    // The name is 1 to 64 letters, digits, '_', '.' or '-', so it holds no slash; /thumb/cam1.jpg
    // reaches Thumbnail with "cam1".
    server->Get(R"(/thumb/([A-Za-z0-9_.-]{1,64})\.jpg)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  Serve(req, res, [&] { return Thumbnail(req.matches[1]); });
                });
  }

  Reply Thumbnail(const std::string& name) {
    // A camera with "thumbnail_file" gets that file, the rest a generated picture.
    if (const ScenarioDevice* d = scenario.FindDevice(name)) {
      const cJSON* file = cJSON_GetObjectItemCaseSensitive(d->entry, "thumbnail_file");
      if (cJSON_IsString(file)) {
        std::string path = file->valuestring;
        // A relative path is taken from the scenario's directory. An unreadable file gives 404
        // rather than a generated picture.
        if (!path.empty() && path[0] != '/') path = scenario.dir + "/" + path;
        std::string bytes;
        if (ReadSmallFile(path, &bytes)) return {200, bytes, "image/jpeg"};
        return {404, "", "text/plain"};
      }
    }
    return {200, MakeThumbnailJpeg(name), "image/jpeg"};
  }

  static bool ReadSmallFile(const std::string& path, std::string* out) {
    constexpr long kMaxThumbnail = 8 << 20;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char block[65536];
    size_t n;
    while ((n = fread(block, 1, sizeof block, f)) > 0) {
      // Reading stops before the 8 MiB cap would be passed, and the part read so far is still
      // returned with true.
      if (out->size() + n > static_cast<size_t>(kMaxThumbnail)) break;
      out->append(block, n);
    }
    fclose(f);
    return true;
  }
};

AccountService::AccountService(Scenario scenario, std::string host, int port)
    : impl_(std::make_unique<Impl>(std::move(scenario), std::move(host), port)) {}

AccountService::~AccountService() { Stop(); }

void AccountService::UseTls(const std::string& cert_file, const std::string& key_file) {
  impl_->cert_file = cert_file;
  impl_->key_file = key_file;
}

bool AccountService::Start(std::string* error) {
  Impl& s = *impl_;
  if (s.server) {
    *error = "already started";
    return false;
  }
  // Settings are read before the server exists, so a bad fault leaves the service unstarted.
  if (!s.ReadSettings(error)) return false;
  if (s.cert_file.empty()) {
    s.server = std::make_unique<httplib::Server>();
  } else {
    s.server = std::make_unique<httplib::SSLServer>(s.cert_file.c_str(), s.key_file.c_str());
  }
  if (!s.server->is_valid()) {
    *error = "cannot set up the server (certificate or key)";
    s.server.reset();
    return false;
  }
  s.server->set_payload_max_length(kMaxRequestBody);
  s.Route();
  // Port 0 asks for any free port. Either failure is folded into port 0 for the single check
  // below.
  if (s.port == 0) {
    s.port = s.server->bind_to_any_port(s.host);
    if (s.port < 0) s.port = 0;
  } else if (!s.server->bind_to_port(s.host, s.port)) {
    s.port = 0;
  }
  if (s.port <= 0) {
    *error = "cannot listen on " + s.host + " (port in use?)";
    s.server.reset();
    return false;
  }
  s.stopping = false;
  // The thread refers to Impl, which stays at one address inside impl_ until the service is
  // destroyed.
  s.thread = std::thread([&s] { s.server->listen_after_bind(); });
  // stop() only takes effect once the server runs: wait for it.
  while (!s.server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void AccountService::Stop() {
  Impl& s = *impl_;
  if (!s.server) return;
  // stopping is set first so that handlers sleeping on a fault delay return promptly and the join
  // does not wait for them.
  s.stopping = true;
  s.server->stop();
  if (s.thread.joinable()) s.thread.join();
  // With server null, later Stop calls, including the destructor's, return at once.
  s.server.reset();
}

void AccountService::Describe(cJSON* ready) const {
  cJSON_AddStringToObject(ready, "discovery_url", BaseUrl().c_str());
  cJSON_AddStringToObject(ready, "discovery_url_test", TestBaseUrl().c_str());
  const Scenario& sc = impl_->scenario;
  // With no accounts only the two URLs are described; otherwise the first account's credentials
  // and cameras are added.
  if (sc.accounts.empty()) return;
  const ScenarioAccount& a = sc.accounts[0];
  cJSON_AddStringToObject(ready, "user", a.user.c_str());
  cJSON_AddStringToObject(ready, "password", a.password.c_str());
  cJSON* cameras = cJSON_AddArrayToObject(ready, "cameras");
  for (const auto& d : a.devices) {
    cJSON* c = cJSON_CreateObject();
    cJSON_AddStringToObject(c, "id", d.id.c_str());
    cJSON_AddStringToObject(c, "uuid", d.uuid.c_str());
    cJSON_AddStringToObject(c, "name", d.name.c_str());
    cJSON_AddStringToObject(c, "device_type", d.device_type.c_str());
    cJSON_AddBoolToObject(c, "online", d.online);
    cJSON_AddItemToArray(cameras, c);
  }
}

int AccountService::Port() const { return impl_->port; }
std::string AccountService::BaseUrl() const { return impl_->Base(); }
std::string AccountService::TestBaseUrl() const { return impl_->Base() + "/test"; }

void AccountService::AddFault(const AccountFault& fault) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults.push_back(fault);
}

void AccountService::ClearFaults() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->faults.clear();
}

void AccountService::SetTokenLifetime(int seconds) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->token_lifetime_sec = seconds;
}

void AccountService::SetExpiredTokenReply(int code) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->expired_reply = code;
}

void AccountService::ExpireAllTokens() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Entries are marked rather than erased, so they still count toward kMaxTokens.
  for (auto& [token, info] : impl_->tokens) info.revoked = true;
}

// Counts are keyed by exact path, so each thumbnail counts under its own /thumb/NAME.jpg path.
int AccountService::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

std::string AccountService::LastRequestBody(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->last_bodies.find(path);
  return it == impl_->last_bodies.end() ? "" : it->second;
}

std::unique_ptr<ISimService> MakeAccountSimService(const SimOptions& options,
                                                   const Scenario& scenario) {
  return std::make_unique<AccountService>(scenario, options.host, options.account_port);
}
