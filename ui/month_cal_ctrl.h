// CmyMonthCalCtrl: the date picker of the playback modes. It pops up over
// the bottom right of the tile grid when the date button is pressed, opens
// on the day being played, marks the days of the shown month that hold
// recordings, and hides again after a choice or a click outside it.
// UI thread only.
#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <vector>

class CmyMonthCalCtrl : public QCalendarWidget {
  Q_OBJECT
 public:
  explicit CmyMonthCalCtrl(QWidget* parent);

  // Shows the calendar on `day`, above its siblings, and watches for clicks
  // outside it.
  void Popup(const QDate& day);
  void Dismiss();
  // Days (1..31) of the month `year`-`month` that hold recordings; the marks
  // of other months are kept until they are set again.
  void SetMarkedDays(int year, int month, const std::vector<int>& days);
  bool IsMarked(const QDate& day) const;

 signals:
  // The user chose a day (click or Enter).
  void daySelected(const QDate& day);
  // The calendar now shows this month (after opening or paging).
  void pageShown(int year, int month);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<QDate> marked_;
};
