/*
 * Builds the four dialogs from texts looked up by id: Text reads string-table entries, and DlgText
 * reads a dialog's control texts by dialog and control id. CLoginDlg fills itself from the saved
 * login, calls the injected SignIn when its button is clicked, and reports failures through the
 * replaceable show_error. CSetIdleDlg and CAboutDlg read and write the shared App() settings.
 * EditionIcon paints the window icon at run time, and InstallQtTranslations loads Qt's own Chinese
 * strings at most once per process.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

#include "app/config.h"
#include "app/startup.h"
#include "app/version.h"
#include "base/log.h"
#include "res/string_tables.h"
#include "res/strings.h"
#include "ui/dark_style.h"
#include "ui/password_store.h"

namespace {

QString Text(int id) { return QString::fromStdString(LoadText(id)); }
QString DlgText(int dialog, int control) {
  return QString::fromStdString(DialogControlText(dialog, control));
}

}  // namespace

// A 64-pixel rounded square in the accent colour, with a white ring and a white centre dot.
// App().icon_id picks the colour.
QIcon EditionIcon() {
  QPixmap pm(64, 64);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The Lumivale edition is blue, the standard one orange.
  const QColor accent = App().icon_id == 152 ? QColor(0x3D, 0x8B, 0xFF) : QColor(0xFF, 0x7F, 0x27);
  p.setBrush(accent);
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 6));
  p.drawEllipse(QRectF(14, 14, 36, 36));
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(26, 26, 12, 12));
  return QIcon(pm);
}

void InstallQtTranslations() {
  // The flag is set before the language check, so later calls do nothing even if the language has
  // changed since.
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (CurrentUiLanguage() != UiLanguage::Chinese) return;
  // Parented to qApp so the translator lives as long as the application. If loading fails, the
  // failure is only logged and Qt's dialogs keep their built-in texts.
  auto* tr = new QTranslator(qApp);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (tr->load(QStringLiteral("qtbase_zh_CN"), dir))
    QApplication::installTranslator(tr);
  else
    LogPrint(LOG_ERROR, stderr, "InstallQtTranslations", "no qtbase_zh_CN in %s\n",
             dir.toUtf8().constData());
}

// ---------------------------------------------------------------------------
// CLoginDlg

CLoginDlg::CLoginDlg(SignIn sign_in, QWidget* parent)
    : QDialog(parent), sign_in_(std::move(sign_in)) {
  setWindowTitle(DlgText(IDD_LOGIN, 0));
  setWindowIcon(EditionIcon());
  InstallDarkStyle();  // it may open before the main window
  account_ = new QLineEdit(this);
  account_->setObjectName("account");
  account_->setPlaceholderText(Text(IDS_CUE_ACCOUNT));
  password_ = new QLineEdit(this);
  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);
  password_->setPlaceholderText(Text(IDS_CUE_PASSWORD));
  save_ = new QCheckBox(DlgText(IDD_LOGIN, 1018), this);
  login_ = new QPushButton(DlgText(IDD_LOGIN, 1), this);
  login_->setDefault(true);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(24, 20, 24, 20);
  lay->setSpacing(10);
  lay->addWidget(account_);
  lay->addWidget(password_);
  auto* row = new QHBoxLayout;
  row->addWidget(save_);
  row->addStretch();
  row->addWidget(login_);
  lay->addLayout(row);
  setMinimumWidth(340);

  const SavedLogin saved = LoadSavedLogin();
  account_->setText(QString::fromStdString(saved.user));
  // A saved password ticks the box, so the login stays saved unless the user unticks it.
  if (!saved.password.empty()) {
    password_->setText(QString::fromStdString(saved.password));
    save_->setChecked(true);
  }
  // The default shows a modal critical box, widened by FitMessageBox; tests assign their own
  // function.
  show_error = [this](const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    FitMessageBox(&box);
    box.exec();
  };
  connect(login_, &QPushButton::clicked, this, &CLoginDlg::OnLogin);
}

void CLoginDlg::SaveLogin() {
  StoreSavedLogin(account_->text().toStdString(), password_->text().toStdString(),
                  save_->isChecked());
}

void CLoginDlg::OnLogin() {
  const std::string user = account_->text().toStdString();
  const std::string password = password_->text().toStdString();
  // With no SignIn, -1 is used, which counts as a failed request.
  const int rc = sign_in_ ? sign_in_(user, password) : -1;
  if (rc == 0) {
    App().user_name = user;
    // On success the dialog accepts first and then stores the login, passing the checkbox state
    // along.
    accept();
    SaveLogin();
    return;
  }
  if (rc > 0) {
    // A refused sign-in clears the user name and does not store the login.
    App().user_name.clear();
    show_error(Text(IDS_INVALID_LOGIN), Text(IDS_ERROR));
    return;
  }
  // A failed request shows its code (rc -3 gives "Login failed(-3)") and still stores what was
  // typed.
  show_error(QStringLiteral("Login failed(%1)").arg(rc), QStringLiteral("Failed"));
  SaveLogin();
}

// ---------------------------------------------------------------------------
// CSetIdleDlg

CSetIdleDlg::CSetIdleDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(DlgText(IDD_SET_IDLE, 0));
  setWindowIcon(EditionIcon());
  list_ = new QComboBox(this);
  list_->addItems({"5", "8", "10"});
  const int minutes = App().idle_limit_sec / 60;
  // Maps the stored limit to a list entry: 360 s is 6 minutes and shows "5", 540 s is 9 minutes
  // and shows "8", and 600 s or more shows "10".
  list_->setCurrentIndex(minutes <= 7 ? 0 : minutes < 10 ? 1 : 2);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(DlgText(IDD_SET_IDLE, 1), QDialogButtonBox::AcceptRole);
  buttons->addButton(DlgText(IDD_SET_IDLE, 2), QDialogButtonBox::RejectRole);
  // OK stays disabled until the selection changes, so accepting always stores a choice the user
  // made.
  ok_->setEnabled(false);
  connect(list_, &QComboBox::currentIndexChanged, this, [this] { ok_->setEnabled(true); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(DlgText(IDD_SET_IDLE, res_tables::kIdleLabelIdleTime), this));
  row->addWidget(list_);
  row->addWidget(new QLabel(DlgText(IDD_SET_IDLE, res_tables::kIdleLabelMinutes), this));
  lay->addLayout(row);
  lay->addWidget(buttons);
}

void CSetIdleDlg::accept() {
  // The entry's text is the minute count: "8" stores 480 seconds, both in App() and in the config.
  const int minutes = list_->currentText().toInt();
  App().idle_limit_sec = minutes * 60;
  WriteConfigInt("env", "max_idle_time", App().idle_limit_sec);
  QDialog::accept();
}

// ---------------------------------------------------------------------------
// CGetTextDlg

CGetTextDlg::CGetTextDlg(int caption_id, int prompt_id, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(Text(caption_id));
  auto* prompt = new QLabel(Text(prompt_id), this);
  edit_ = new QLineEdit(text, this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(DlgText(IDD_GET_TEXT, 1), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(DlgText(IDD_GET_TEXT, 2), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(prompt);
  lay->addWidget(edit_);
  lay->addWidget(buttons);
}

QString CGetTextDlg::text() const { return edit_->text(); }

bool CGetTextDlg::GetText(QWidget* parent, int caption_id, int prompt_id, std::string* text) {
  // *text is both the initial text and, only when accepted, the result.
  CGetTextDlg dlg(caption_id, prompt_id, QString::fromStdString(*text), parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  *text = dlg.text().toStdString();
  return true;
}

// ---------------------------------------------------------------------------
// CAboutDlg

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(DlgText(IDD_ABOUT, 0));
  setWindowIcon(EditionIcon());
  auto* icon = new QLabel(this);
  icon->setPixmap(EditionIcon().pixmap(48, 48));
  // The label is the edition's title text, then a space, then the version string.
  label_ =
      new QLabel(Text(App().title_id) + " " + QString::fromStdString(GetVersionString()), this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(DlgText(IDD_ABOUT, 1), QDialogButtonBox::AcceptRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* lay = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addSpacing(12);
  row->addWidget(label_, 1);
  lay->addLayout(row);
  lay->addWidget(buttons);
}
