// The edition: "./app.conf" [ui] logo equal to "lumivale" (any case) selects
// the Lumivale title (116) and icon (152); anything else the Zorvix ones.
#pragma once

#include <string>

struct Edition {
  int title_id = 117;
  int icon_id = 151;
};

Edition ReadEdition(const std::string& app_conf_path = "./app.conf");
