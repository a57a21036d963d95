/*
 * Installs the application-wide dark look once: the Fusion style, a palette of the skin's colours,
 * and a style sheet for menus, dialogs, message boxes and tooltips. FitMessageBox widens a message
 * box so that its title fits in the frame.
 */
#include "ui/dark_style.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPalette>
#include <QStyleFactory>

namespace {

// The skin's colours: panel, raised panel, text, dim text, the orange accent.
constexpr QRgb kBase = 0x1c1d20;
constexpr QRgb kPanel = 0x262626;
constexpr QRgb kRaised = 0x33353a;
constexpr QRgb kText = 0xe6e6e6;
constexpr QRgb kDim = 0x8a8a8a;
constexpr QRgb kAccent = 0xff7f27;

// The sheet repeats the constants above as hex literals, so a colour change must be made in both
// places.
const char kSheet[] =
    "QMenu { background: #262626; color: #e6e6e6; border: 1px solid #3c3c3c; padding: 4px 0; }"
    "QMenu::item { padding: 6px 28px 6px 20px; }"
    "QMenu::item:selected { background: #ff7f27; color: #000000; }"
    "QMenu::item:disabled { color: #6a6a6a; }"
    "QMenu::separator { height: 1px; background: #3c3c3c; margin: 4px 8px; }"
    "QMenu::indicator { width: 12px; height: 12px; left: 4px; }"
    "QDialog { background: #262626; }"
    "QMessageBox { background: #2b2c30; border: 1px solid #4a4a4a; }"
    "QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }"
    "QDialog QLabel, QMessageBox QLabel, QDialog QCheckBox { color: #e6e6e6; background: "
    "transparent; }"
    "QDialog QLineEdit, QDialog QComboBox, QDialog QSpinBox {"
    " background: #1c1d20; color: #e6e6e6; border: 1px solid #3c3c3c; border-radius: 3px;"
    " padding: 5px; selection-background-color: #ff7f27; selection-color: white; }"
    "QDialog QLineEdit:focus, QDialog QComboBox:focus, QDialog QSpinBox:focus { border-color: "
    "#ff7f27; }"
    "QDialog QPushButton, QMessageBox QPushButton {"
    " background: #33353a; color: #e6e6e6; border: 1px solid #4a4a4a; border-radius: 3px;"
    " padding: 6px 18px; min-width: 64px; }"
    "QDialog QPushButton:hover, QMessageBox QPushButton:hover { border-color: #ff7f27; }"
    "QDialog QPushButton:focus, QMessageBox QPushButton:focus { border: 2px solid #ff7f27; }"
    "QDialog QPushButton:default, QMessageBox QPushButton:default { background: #ff7f27; color: "
    "#000000; }"
    "QToolTip { background: #33353a; color: #e6e6e6; border: 1px solid #4a4a4a; }";

}  // namespace

void InstallDarkStyle() {
  static bool installed = false;
  // Calls after the first return at once.
  if (installed) return;
  installed = true;
  // Without a Fusion style the platform style stays, and only the palette and the sheet apply.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  QPalette pal;
  pal.setColor(QPalette::Window, QColor(kPanel));
  pal.setColor(QPalette::WindowText, QColor(kText));
  pal.setColor(QPalette::Base, QColor(kBase));
  pal.setColor(QPalette::AlternateBase, QColor(kRaised));
  pal.setColor(QPalette::Text, QColor(kText));
  pal.setColor(QPalette::PlaceholderText, QColor(kDim));
  pal.setColor(QPalette::Button, QColor(kRaised));
  pal.setColor(QPalette::ButtonText, QColor(kText));
  pal.setColor(QPalette::ToolTipBase, QColor(kRaised));
  pal.setColor(QPalette::ToolTipText, QColor(kText));
  pal.setColor(QPalette::Highlight, QColor(kAccent));
  // Selected text is black on the orange accent, matching the sheet's selected menu item.
  pal.setColor(QPalette::HighlightedText, Qt::black);
  pal.setColor(QPalette::Link, QColor(kAccent));
  // Disabled text in all three text roles uses the dim colour.
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(kDim));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kDim));
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(kDim));
  QApplication::setPalette(pal);
  // Set after the palette; for the widgets its rules match, the sheet takes precedence over the
  // palette.
  qApp->setStyleSheet(QString::fromLatin1(kSheet));
}

void FitMessageBox(QMessageBox* box) {
  // Lets the user select, and so copy, the message text.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The frame's title bar also holds its buttons and the icon: room for them.
  const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
  // The title's width plus 160 pixels for the title bar's buttons and icon.
  const int need = title.horizontalAdvance(box->windowTitle()) + 160;
  box->setMinimumWidth(need);
  // QMessageBox sizes itself from its label; a stretch widens it to the minimum.
  box->setStyleSheet(
      box->styleSheet() +
      QStringLiteral("#qt_msgbox_label { min-width: %1px; }").arg(std::max(0, need - 120)));
}
