// Every key of config.ini and app.conf that the program reads or writes, with
// its default. app/README.md has the same table with the effect of each key.
#pragma once

struct IntKey {
  const char* section;
  const char* key;
  int def;
};

struct StringKey {
  const char* section;
  const char* key;
  const char* def;
};

// The embedded simulated cloud's default addresses (zorvix-sim listens there).
inline constexpr const char* kSimDiscoveryUrl = "http://127.0.0.1:18480";
inline constexpr const char* kSimDiscoveryUrlTest = "http://127.0.0.1:18480/test";
inline constexpr const char* kSimP2pServer = "127.0.0.1:18481";

namespace cfg {

// app.conf, beside the program's working folder.
inline constexpr StringKey kUiLogo{"ui", "logo", ""};

// config.ini
inline constexpr IntKey kMaxIdleTime{"env", "max_idle_time", 300};
inline constexpr IntKey kDbg{"env", "dbg", 0};
inline constexpr IntKey kLanOnly{"env", "lan_only", 0};
inline constexpr IntKey kTest{"env", "test", 0};
inline constexpr IntKey kDontCheckOnline{"env", "dont_check_online", 0};
inline constexpr IntKey kDisablePreload{"env", "disable_preload", 0};
inline constexpr IntKey kDevView{"env", "devview", 0};
inline constexpr IntKey kView{"config", "view", 1};
inline constexpr StringKey kLoginUser{"login", "user", ""};
inline constexpr StringKey kLoginPassword{"login", "password", ""};

// Where this platform keeps things, and where the simulated cloud listens.
inline constexpr StringKey kDataDir{"env", "data_dir", ""};  // "" = ~/ZorvixData
inline constexpr StringKey kDiscoveryUrl{"env", "discovery_url", kSimDiscoveryUrl};
inline constexpr StringKey kDiscoveryUrlTest{"env", "discovery_url_test", kSimDiscoveryUrlTest};
inline constexpr IntKey kInsecureTls{"env", "insecure_tls", 0};
inline constexpr IntKey kHttpConnectTimeout{"env", "http_connect_timeout", 10};  // seconds
inline constexpr IntKey kHttpTimeout{"env", "http_timeout", 30};                 // seconds
inline constexpr StringKey kP2pInit{"env", "p2p_init", ""};   // "" = the simulated cloud's server
inline constexpr StringKey kTiles{"config", "tiles", ""};     // live tiles' uuids by slot
inline constexpr IntKey kTileInfo{"config", "tile_info", 0};  // slots showing their information

}  // namespace cfg
