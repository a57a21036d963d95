// The start-up sequence of the program, free of any window code: the steps
// that need a window (sign-in dialog, main window, message boxes) are hooks
// that the viewer fills in; zorvix-cli and the tests fill them with their own.
#pragma once

#include <functional>
#include <string>

#include "app/config.h"

// Process-wide values set during start-up and read by other subsystems.
struct AppState {
  int title_id = 117;  // 116 for the Lumivale edition
  int icon_id = 151;   // 152 for the Lumivale edition
  int idle_limit_sec = 300;
  bool lan_only = false;
  std::string user_name;  // the signed-in account
};

// The process-wide state (written by the UI thread at start-up and by the
// idle-time dialog; read by others).
AppState& App();

struct StartupOptions {
  std::string app_conf = "./app.conf";
  std::string config_dir;  // "" = the XDG rule
  std::string data_dir;    // "" = [env] data_dir, else ~/ZorvixData
};

struct StartupHooks {
  // Initialises the account service client with the test flag (endpoint
  // discovery; also starts the P2P transport). False = the service is unreachable.
  std::function<bool(int test)> init_account_service;
  // Gives the data folder to the cloud file cache.
  std::function<void(const std::string& data_dir)> set_cache_root;
  // The saved login; when empty, the [login] section of config.ini (the
  // viewer keeps the password in the system keyring when there is one).
  std::function<SavedLogin()> read_saved_login;
  // Signs in; 0 = success.
  std::function<int(const std::string& user, const std::string& password)> sign_in;
  // The modal login dialog; true when it ended signed in (it sets App().user_name).
  std::function<bool()> run_login_dialog;
  // An error box with a text id and a caption id.
  std::function<void(int text_id, int caption_id)> show_error;
  // Creates and shows the main window; false ends start-up.
  std::function<bool()> create_main_window;
};

// Runs the start-up sequence. False: the process should end without a
// main loop (service unreachable, login cancelled).
bool InitInstance(const StartupOptions& options, const StartupHooks& hooks);
