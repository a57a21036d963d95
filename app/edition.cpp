/*
 * Picks the edition's title and icon ids from the [ui] logo key of the app.conf file, keeping the
 * Edition defaults unless the key matches.
 */
#include "app/edition.h"

#include <strings.h>

#include "app/config_keys.h"
#include "platform/profile.h"

Edition ReadEdition(const std::string& app_conf_path) {
  Edition e;
  std::string logo = profile::GetString(app_conf_path, cfg::kUiLogo.section, cfg::kUiLogo.key, "");
  if (logo.size() > 47) logo.resize(47);  // the key holds at most 47 characters
  if (strcasecmp(logo.c_str(), "lumivale") == 0) {
    e.title_id = 116;
    e.icon_id = 152;
  }
  return e;
}
