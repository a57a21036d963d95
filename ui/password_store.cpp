/*
 * Keeps the saved sign-in either in the system keyring, through QtKeychain, or in config.ini. Each
 * keyring job runs synchronously: RunJob spins a local event loop until the job finishes or
 * kKeyringWaitMs passes, and a timeout counts as an error. KeyringAvailable probes the keyring
 * once per process. Every other function branches on that cached answer and falls back to
 * config.ini at mode 0600.
 */
#include "ui/password_store.h"

#include <qt6keychain/keychain.h>
#include <sys/stat.h>

#include <QEventLoop>
#include <QTimer>

#include "base/log.h"

namespace {

const char kService[] = "Zorvix";
constexpr int kKeyringWaitMs = 3000;

// Runs a keychain job to its end (or the wait runs out); the job's error.
QKeychain::Error RunJob(QKeychain::Job& job) {
  // The job lives on the caller's stack, so Qt must not delete it when it finishes.
  job.setAutoDelete(false);
  QEventLoop loop;
  bool done = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
  job.start();
  // finished may already have fired inside start(); entering the loop then would wait out the
  // whole timeout for nothing.
  if (!done) loop.exec();
  return done ? job.error() : QKeychain::OtherError;
}

void RestrictConfigFile() { chmod(ConfigPath().c_str(), 0600); }

}  // namespace

bool KeyringAvailable() {
  static const bool available = [] {
    const char* env = getenv("ZORVIX_KEYRING");
    if (env && std::string(env) == "off") return false;
    QKeychain::ReadPasswordJob probe(kService);
    probe.setKey(QStringLiteral("zorvix-keyring-probe"));
    const QKeychain::Error e = RunJob(probe);
    // A missing probe entry still proves the keyring answered, so EntryNotFound counts as
    // available.
    const bool ok = e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    LogPrint(LOG_MILESTONE, stdout, "KeyringAvailable", "system keyring %s\n",
             ok ? "available" : "not available; config.ini keeps the password");
    return ok;
  }();
  return available;
}

SavedLogin LoadSavedLogin() {
  SavedLogin saved = ReadSavedLogin();
  // A password already in config.ini wins and the keyring is not asked. With no user there is no
  // key to look up.
  if (saved.user.empty() || !saved.password.empty() || !KeyringAvailable()) return saved;
  QKeychain::ReadPasswordJob job(kService);
  job.setKey(QString::fromStdString(saved.user));
  if (RunJob(job) == QKeychain::NoError) saved.password = job.textData().toStdString();
  return saved;
}

bool StoreSavedLogin(const std::string& user, const std::string& password, bool save_password) {
  if (KeyringAvailable()) {
    const QString key = QString::fromStdString(user);
    if (save_password) {
      QKeychain::WritePasswordJob job(kService);
      job.setKey(key);
      job.setTextData(QString::fromStdString(password));
      if (RunJob(job) == QKeychain::NoError) return WriteSavedLogin(user, "", false);
      // A refused write falls through to the config.ini path below, which then keeps the password
      // itself.
      LogPrint(LOG_ERROR, stderr, "StoreSavedLogin", "keyring refused the password\n");
    } else {
      QKeychain::DeletePasswordJob job(kService);
      job.setKey(key);
      // The delete's result is ignored, since an entry that never existed leaves the same end
      // state.
      RunJob(job);
      return WriteSavedLogin(user, "", false);
    }
  }
  const bool ok = WriteSavedLogin(user, password, save_password);
  RestrictConfigFile();
  return ok;
}

void ForgetSavedPassword() {
  const SavedLogin saved = ReadSavedLogin();
  if (KeyringAvailable() && !saved.user.empty()) {
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(QString::fromStdString(saved.user));
    RunJob(job);
  }
  WriteConfigString("login", "password", "");
  RestrictConfigFile();
}
