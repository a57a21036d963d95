// CTimelineWnd: the playback timeline under the video tiles. The decisions
// live in TimelineModel (ui/core/timeline.h); this widget renders the model's
// day strips into pixmaps once per record list or zoom, copies the visible
// pieces of them on every paint, draws the centre marker and the cursor
// label, and runs the fling and settle timers. UI thread only.
#pragma once

#include <QBasicTimer>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "account/cloud_record.h"
#include "media/sink/av_event_target.h"
#include "ui/core/timeline.h"

class CTimelineWnd : public QWidget {
 public:
  explicit CTimelineWnd(QWidget* parent = nullptr);

  // The day's recordings (sorted by start; not owned, must outlive the next
  // call) and the wanted time. Repaints; calls play_at(cursor) when the list
  // has entries.
  void SetRecords(const std::vector<CloudRecord>* list, int64_t t);
  void ClearRecords();
  int64_t cursor() const { return model_.cursor(); }
  bool HasRecords() const { return model_.HasRecords(); }

  // Where a playback render sink posts its timeline events (kMsgRunOnUi:
  // codes 9 and 10 carry the position in seconds, 11 says the buttons changed).
  AvEventTargetPtr EventTarget();

  std::function<void(int64_t)> play_at;   // start or move playback to a time
  std::function<void()> toggle_pause;     // Space
  std::function<void()> buttons_changed;  // sink event 11
  // A local image file for a recording's tooltip, empty while there is none.
  std::function<QString(const CloudRecord&)> hover_image;

  const TimelineModel& model() const { return model_; }

  // Renders every strip into its pixmap at the widget's height. Painting does
  // it when the strips changed; public so the benchmark can time it alone.
  void RenderStrips();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void Apply(const timeline::Effects& fx);
  void ShowHoverTip(const QPoint& local, const QPoint& global);
  QRect LabelRect() const;
  QString CursorText() const;

  TimelineModel model_;
  std::vector<QPixmap> strips_;
  bool strips_stale_ = true;
  int rendered_height_ = 0;
  QBasicTimer fling_timer_;
  QBasicTimer settle_timer_;
  AvEventTargetPtr event_target_;
};
