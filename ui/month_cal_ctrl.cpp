/*
 * A month calendar used as a pop-up. Popup shows it and installs an application-wide event filter,
 * and Dismiss removes the filter again. A press outside the calendar or Escape dismisses it.
 * Chosen days are reported through daySelected, and every page shown is reported through
 * pageShown, so the owner can pass that month's days to SetMarkedDays, which draws them bold,
 * underlined and pink.
 */
#include "ui/month_cal_ctrl.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <algorithm>

namespace {

// The text format for a day that SetMarkedDays marks.
QTextCharFormat MarkFormat() {
  QTextCharFormat f;
  f.setFontWeight(QFont::Bold);
  f.setFontUnderline(true);
  f.setForeground(QColor(255, 47, 124));
  return f;
}

}  // namespace

// Created hidden; only Popup shows it.
CmyMonthCalCtrl::CmyMonthCalCtrl(QWidget* parent) : QCalendarWidget(parent) {
  setObjectName(QStringLiteral("DatePicker"));
  setAccessibleName(QStringLiteral("Select Date"));
  setGridVisible(true);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  setAutoFillBackground(true);
  // The window's dark look, the selection in the skin's orange.
  setStyleSheet(QStringLiteral(
      "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: #1c1d20; }"
      "QCalendarWidget QToolButton { color: #e6e6e6; background: transparent; font-weight: bold; }"
      "QCalendarWidget QMenu { background-color: #262626; color: #e6e6e6; }"
      "QCalendarWidget QSpinBox { background-color: #262626; color: #e6e6e6; }"
      "QCalendarWidget QAbstractItemView:enabled { background-color: #262626; color: #e6e6e6;"
      " selection-background-color: #ff7f27; selection-color: #000000; gridline-color: #3a3a3a; }"
      "QCalendarWidget QAbstractItemView:disabled { color: #6a6a6a; }"));
  QTextCharFormat header;
  header.setForeground(QColor(0xb0, 0xb0, 0xb0));
  header.setBackground(QColor(0x1c, 0x1d, 0x20));
  setHeaderTextFormat(header);
  hide();
  // activated: a click on a day or Enter; a page change only browses.
  connect(this, &QCalendarWidget::clicked, this, [this](QDate d) { emit daySelected(d); });
  connect(this, &QCalendarWidget::activated, this, [this](QDate d) { emit daySelected(d); });
  connect(this, &QCalendarWidget::currentPageChanged, this,
          [this](int year, int month) { emit pageShown(year, month); });
}

// An invalid date keeps the current selection. pageShown is emitted even when the page did not
// change, so the owner marks the month now on screen.
void CmyMonthCalCtrl::Popup(const QDate& day) {
  if (day.isValid()) setSelectedDate(day);
  show();
  raise();
  setFocus();
  // Installed on the application object so presses on any widget reach eventFilter.
  qApp->installEventFilter(this);
  emit pageShown(yearShown(), monthShown());
}

void CmyMonthCalCtrl::Dismiss() {
  qApp->removeEventFilter(this);
  hide();
}

// Only marks of the given month are removed, so other months keep theirs. Days that do not exist
// are skipped, so 31 in April marks nothing.
void CmyMonthCalCtrl::SetMarkedDays(int year, int month, const std::vector<int>& days) {
  for (auto it = marked_.begin(); it != marked_.end();) {
    if (it->year() == year && it->month() == month) {
      setDateTextFormat(*it, QTextCharFormat());
      it = marked_.erase(it);
    } else {
      ++it;
    }
  }
  for (int d : days) {
    const QDate date(year, month, d);
    if (!date.isValid()) continue;
    marked_.push_back(date);
    setDateTextFormat(date, MarkFormat());
  }
}

// Linear search over every marked day.
bool CmyMonthCalCtrl::IsMarked(const QDate& day) const {
  return std::find(marked_.begin(), marked_.end(), day) != marked_.end();
}

// Presses outside the calendar and Escape are consumed after dismissing, so they do not reach the
// widget below.
bool CmyMonthCalCtrl::eventFilter(QObject* watched, QEvent* e) {
  // A press outside the calendar only closes it, as a pop-up does.
  if (isVisible() && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    // The event can come from any widget, so its global position is mapped into this widget before
    // testing.
    const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
    if (!rect().contains(local)) {
      Dismiss();
      return true;
    }
  }
  if (isVisible() && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    Dismiss();
    return true;
  }
  return QCalendarWidget::eventFilter(watched, e);
}
