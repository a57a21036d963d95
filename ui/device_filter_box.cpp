#include "ui/device_filter_box.h"

#include <QKeyEvent>

#include "res/strings.h"
#include "ui/ui_fonts.h"

CDeviceFilterBox::CDeviceFilterBox(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("deviceFilter"));
  setPlaceholderText(QString::fromStdString(LoadText(IDS_FILTER_CUE)));
  setClearButtonEnabled(true);
  setFont(SongtiFont(100));
  setFixedHeight(kHeight);
  // Typing goes here only when asked for (a click, Ctrl+F), not because the
  // window opened or a view next to it was hidden.
  setFocusPolicy(Qt::ClickFocus);
  // The side panel's colours; the placeholder in a dimmer grey than the text.
  QPalette pal = palette();
  pal.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8A, 0x8A));
  setPalette(pal);
  setStyleSheet(
      "QLineEdit { background: #1C1C1C; color: #E6E6E6; border: 1px solid #3C3C3C; border-radius: "
      "3px;"
      " padding: 0 4px; selection-background-color: #FF7F27; selection-color: white; }"
      "QLineEdit:focus { border-color: #FF7F27; }");
}

void CDeviceFilterBox::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && !text().isEmpty()) {
    clear();
    return;
  }
  QLineEdit::keyPressEvent(e);
}
