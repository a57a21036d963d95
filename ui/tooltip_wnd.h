// CToolTipWnd: the small popup that shows a button's tooltip text.
#pragma once

#include <QFont>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class CToolTipWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHideTimerId = 1001;

  explicit CToolTipWnd(QWidget* owner);

  // Shows `text` at `at` (screen coordinates), or at the cursor when absent,
  // kept inside the screen. A non-zero timeout hides the tip after that many
  // milliseconds. Never takes the focus.
  void ShowTip(const QString& text, std::optional<QPoint> at, int timeout_ms);
  void HideTip();

  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  QFont font_;
  QTimer hide_timer_;
};
