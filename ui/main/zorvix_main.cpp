// zorvix: the viewer.
//
//   zorvix [--demo [--demo-faults JSON]] [--config-dir DIR] [--data-dir DIR]
//
// Starts as the program always starts (configuration, log, account service,
// sign-in with the saved credentials or the login dialog, main window).
// --demo runs the simulated cloud inside the process and signs in to its
// demo account; nothing is saved then.
#include <signal.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <string>

#include "account/quarn_server.h"
#include "app/config.h"
#include "app/startup.h"
#include "base/log.h"
#include "device/ppcs_init.h"
#include "media/mp4/mp4_repair.h"
#include "platform/qt/qt_video.h"
#include "platform/stop_signals.h"
#include "res/strings.h"
#include "ui/dark_style.h"
#include "ui/dialogs.h"
#include "ui/main/demo_world.h"
#include "ui/password_store.h"
#include "ui/ui_fonts.h"
#include "ui/zorvix_dlg.h"

namespace {

// Printed for -h or --help, which exit with 0, and for an unknown dash option, which exits with 2.
void Usage() {
  fprintf(stderr,
          "usage: zorvix [--demo] [--config-dir DIR] [--data-dir DIR]\n"
          "  --demo            run the simulated cloud in-process and show its demo cameras\n"
          "  --demo-faults JSON  demo cameras start with these faults (sim/README.md),\n"
          "                    e.g. '{\"Front Door\": {\"stall_channel\": 2, "
          "\"stall_after_frames\": 60}}'\n"
          "  --config-dir DIR  configuration folder (config.ini, zorvix.log)\n"
          "  --data-dir DIR    folder of snapshots, recordings and thumbnails\n");
}

QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Recordings a crash cut off get their index back before anything records.
void RepairRecordings() {
  // Only repaired and failed outcomes are logged; other outcomes pass silently.
  for (const Mp4RepairResult& r : RepairUnfinishedRecordings(DataDir())) {
    if (r.outcome == Mp4RepairOutcome::kRepaired)
      LogPrint(LOG_MILESTONE, stdout, "main", "repaired the unfinished recording %s\n",
               r.path.c_str());
    else if (r.outcome == Mp4RepairOutcome::kFailed)
      LogPrint(LOG_ERROR, stderr, "main", "cannot repair the recording %s\n", r.path.c_str());
  }
}

}  // namespace

// Options that take a value and come last on the command line fall through to the unknown-option
// branch and exit with 2. Arguments without a leading dash are ignored, and "-platform…" is left
// for Qt.
int main(int argc, char** argv) {
  bool demo_mode = false;
  std::string demo_faults;
  StartupOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--demo")
      demo_mode = true;
    else if (a == "--demo-faults" && i + 1 < argc)
      demo_faults = argv[++i];
    else if (a == "--config-dir" && i + 1 < argc)
      options.config_dir = argv[++i];
    else if (a == "--data-dir" && i + 1 < argc)
      options.data_dir = argv[++i];
    else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (a.rfind("-", 0) == 0 && a.rfind("-platform", 0) != 0) {
      Usage();
      return 2;
    }
  }
  // A write to a closed socket then returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zorvix"));
  InstallFontSubstitutions();
  InstallQtTranslations();
  InstallDarkStyle();
  InstallQtVideo();

  // The demo world starts before any hook runs, because the transport, endpoint and login hooks
  // below read its addresses and credentials.
  std::unique_ptr<DemoWorld> demo;
  if (demo_mode) {
    demo = std::make_unique<DemoWorld>();
    std::string error;
    if (!demo->Start(&error, demo_faults)) {
      fprintf(stderr, "zorvix: the demo world did not start: %s\n", error.c_str());
      return 1;
    }
  }

  auto account = std::make_unique<CQuarnServer>();
  // First hook: transport start, which uses the demo P2P init string when the demo is running.
  // Second hook: transport shutdown.
  account->SetTransportHooks({[&demo] {
                                if (!demo) {
                                  _ppcsInit();
                                  return;
                                }
                                InitTransportWith(demo->p2p_init());
                              },
                              [] { P2pShutdown(); }});
  auto sign_in = [&account](const std::string& user, const std::string& password) {
    return account->Login(user, password);
  };

  std::unique_ptr<CZorvixDlg> window;
  StartupHooks hooks;
  // In demo mode the `test` argument is ignored and the endpoints come from the demo discovery
  // URL.
  hooks.init_account_service = [&](int test) {
    return (demo ? account->InitEndpointsAt(demo->discovery_url())
                 : account->InitEndpoints(test)) == 0;
  };
  hooks.set_cache_root = [](const std::string&) {};
  // In demo mode the demo account is used, so saved credentials are neither read nor touched.
  hooks.read_saved_login = [&demo]() -> SavedLogin {
    if (demo) return {demo->user(), demo->password()};
    return LoadSavedLogin();
  };
  hooks.sign_in = sign_in;
  hooks.run_login_dialog = [&] {
    CLoginDlg dlg(sign_in);
    return dlg.exec() == QDialog::Accepted;
  };
  hooks.show_error = [](int text_id, int caption_id) {
    QMessageBox box(QMessageBox::Critical, Text(caption_id), Text(text_id), QMessageBox::Ok);
    FitMessageBox(&box);
    box.exec();
  };
  // Recordings are repaired before the main window exists, so nothing records into a broken file.
  hooks.create_main_window = [&] {
    RepairRecordings();
    window = std::make_unique<CZorvixDlg>(account.get(), sign_in);
    window->showMaximized();
    return true;
  };
  // Exits with 0 whenever InitInstance returns false.
  if (!InitInstance(options, hooks)) return 0;

  // SIGINT, SIGTERM and SIGHUP quit as closing the main window does, so
  // that running recordings are closed with their index.
  OnStopSignal([&window](int) {
    QMetaObject::invokeMethod(
        qApp,
        [&window] {
          if (window) window->close();
          QCoreApplication::quit();
        },
        Qt::QueuedConnection);
  });
  const int rc = app.exec();
  // Unregistered before teardown, so a late signal cannot queue a close for a window that is being
  // destroyed.
  OnStopSignal(nullptr);
  window.reset();   // closes every session first
  account.reset();  // then the transport
  LogPrint(LOG_MILESTONE, stdout, "main", "Transport closed\n");
  // The simulated services stop last, after the window and account that used them.
  if (demo) demo->Stop();
  LogPrint(LOG_MILESTONE, stdout, "main", "Exit\n");
  return rc;
}
