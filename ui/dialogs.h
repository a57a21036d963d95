// The program's four small modal dialogs, with the texts of the user's
// language (res/strings.h): CLoginDlg signs in and saves [login];
// CSetIdleDlg sets the idle time of 4G cameras; CGetTextDlg asks for one
// line of text; CAboutDlg shows the title and the version. UI thread.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLoginDlg : public QDialog {
  Q_OBJECT
 public:
  // Signs in with (account, password): 0 success, above 0 refused by the
  // service, below 0 the request failed.
  using SignIn = std::function<int(const std::string&, const std::string&)>;
  CLoginDlg(SignIn sign_in, QWidget* parent = nullptr);

  QLineEdit* account_edit() const { return account_; }
  QLineEdit* password_edit() const { return password_; }
  QCheckBox* save_check() const { return save_; }
  QPushButton* login_button() const { return login_; }

  // The Login button: signs in; on success App().user_name is the account
  // and the dialog accepts. Message boxes on failure (see the .cpp).
  void OnLogin();

  // Message boxes go through this (tests record them instead).
  std::function<void(const QString& text, const QString& caption)> show_error;

 private:
  void SaveLogin();

  SignIn sign_in_;
  QLineEdit* account_;
  QLineEdit* password_;
  QCheckBox* save_;
  QPushButton* login_;
};

class CSetIdleDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSetIdleDlg(QWidget* parent = nullptr);
  QComboBox* minutes_list() const { return list_; }
  QPushButton* ok_button() const { return ok_; }
  void accept() override;  // stores the limit and [env] max_idle_time

 private:
  QComboBox* list_;
  QPushButton* ok_;
};

class CGetTextDlg : public QDialog {
  Q_OBJECT
 public:
  CGetTextDlg(int caption_id, int prompt_id, const QString& text, QWidget* parent = nullptr);
  QString text() const;
  QLineEdit* edit() const { return edit_; }

  // Runs the dialog; true with the new text in *text on OK, else unchanged.
  static bool GetText(QWidget* parent, int caption_id, int prompt_id, std::string* text);

 private:
  QLineEdit* edit_;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  QLabel* text_label() const { return label_; }

 private:
  QLabel* label_;
};

// The edition's icon (151 or 152), drawn by the program.
QIcon EditionIcon();
// Qt's own dialog buttons in the user's language (qttranslations).
void InstallQtTranslations();
