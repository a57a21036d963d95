/*
 * Runs start-up in a fixed order. The crash report starts in the current folder, the edition comes
 * from app.conf, and the configuration folder is named from the edition's title text. The crash
 * report and log then move into that folder, followed by the account service, the data folder,
 * sign-in and the main window. ConfigDir depends on the title, and every ReadConfigInt reads the
 * config.ini inside it. App() hands every caller the same function-local AppState.
 */
#include "app/startup.h"

#include "app/config.h"
#include "app/crash_report.h"
#include "app/edition.h"
#include "base/log.h"
#include "res/strings.h"

AppState& App() {
  static AppState state;
  return state;
}

bool InitInstance(const StartupOptions& options, const StartupHooks& hooks) {
  static const char* kFunc = "CZorvixApp::InitInstance";
  AppState& app = App();

  // Until the configuration folder is known, a crash is reported in the current folder.
  InstallCrashReport(std::string("./") + kCrashReportName);

  Edition edition = ReadEdition(options.app_conf);
  app.title_id = edition.title_id;
  app.icon_id = edition.icon_id;

  // This has to come before any ConfigDir or config read, otherwise the folder settles on the
  // default title.
  InitConfigDir(LoadText(app.title_id), options.config_dir);
  InstallCrashReport(ConfigDir() + "/" + kCrashReportName);

  app.idle_limit_sec = ReadConfigInt(cfg::kMaxIdleTime);

  // The cap is the largest int, so trimming is left until the log passes about 2 GiB.
  LogInit(LOG_TO_FILE, (ConfigDir() + "/zorvix.log").c_str(), 0x7FFFFFFF);
  if (ReadConfigInt(cfg::kDbg) != 0) LogSetLevel(LOG_DETAIL);
  app.lan_only = ReadConfigInt(cfg::kLanOnly) != 0;

  // A missing init hook is skipped rather than treated as a failure.
  if (hooks.init_account_service && !hooks.init_account_service(ReadConfigInt(cfg::kTest))) {
    if (hooks.show_error) hooks.show_error(IDS_CANNOT_CONNECT_SERVER, IDS_ERROR);
    return false;
  }
  LogPrint(LOG_MILESTONE, stdout, kFunc, "Quarn server inited.\n");

  SetDataDirOverride(options.data_dir);
  std::string data_dir = DataDir();
  if (hooks.set_cache_root) hooks.set_cache_root(data_dir);

  // Saved credentials are tried only when both are non-empty and a sign_in hook exists. Otherwise
  // the login dialog must succeed, and without that hook start-up fails.
  SavedLogin saved = hooks.read_saved_login ? hooks.read_saved_login() : ReadSavedLogin();
  bool signed_in = false;
  if (!saved.user.empty() && !saved.password.empty() && hooks.sign_in &&
      hooks.sign_in(saved.user, saved.password) == 0) {
    app.user_name = saved.user;
    signed_in = true;
  }
  if (!signed_in) {
    if (!hooks.run_login_dialog || !hooks.run_login_dialog()) return false;
  }
  LogPrint(LOG_MILESTONE, stdout, kFunc, "Logged in\n");

  if (hooks.create_main_window) {
    if (!hooks.create_main_window()) return false;
    LogPrint(LOG_MILESTONE, stdout, kFunc, "Main window created and shown\n");
  }
  return true;
}
