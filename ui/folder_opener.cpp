#include "ui/folder_opener.h"

#include <QProcess>
#include <QTimer>

namespace {

// xdg-open hands the folder to the file manager and ends at once; one that
// runs longer has found something to show it with.
constexpr int kPatienceMs = 5000;

}  // namespace

void OpenFolder(QObject* owner, const QString& path, std::function<void()> on_fail) {
  auto* process = new QProcess(owner);
  auto failed = std::make_shared<bool>(false);
  auto fail = [process, failed, on_fail] {
    if (*failed) return;
    *failed = true;
    if (on_fail) on_fail();
    process->deleteLater();
  };
  QObject::connect(process, &QProcess::errorOccurred, process, [fail](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) fail();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, fail](int code, QProcess::ExitStatus status) {
                     if (code != 0 || status != QProcess::NormalExit)
                       fail();
                     else
                       process->deleteLater();
                   });
  QTimer::singleShot(kPatienceMs, process, [process] {
    // Still running: it opened something. It goes on without us.
    process->disconnect();
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  });
  process->start(QStringLiteral("xdg-open"), {path});
}
