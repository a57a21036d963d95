// CVideoWnd: one video tile, the window the first lens of a camera is drawn
// into, with its status text, the reconnect countdown, the watch over a live
// stream's pictures (a stalled tile dims its last picture and says for how
// long; the tile asks for a restart or a reopen by itself), full screen and
// dragging onto other tiles. CPipWnd: the tile's picture-in-picture window
// (second lens) in its lower left corner, framed in red.
//
// Both are VideoWidgets, so the render sink draws into them directly. The
// decisions (statuses, countdown, sink events, PiP geometry, drag threshold)
// are TileState and ui/core/tile_layout.h; these widgets carry them out.
// UI thread only.
#pragma once

#include <QBasicTimer>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/video_widget.h"
#include "ui/core/tile_host.h"
#include "ui/core/tile_status.h"

class CVideoListPane;
class DeviceNode;
class StreamMeter;
class TileNote;
class QLabel;

class CPipWnd : public VideoWidget {
  Q_OBJECT
 public:
  explicit CPipWnd(QWidget* parent);
  // The lens view of the second lens: inside the red frame.
  LensView View() const;

 signals:
  // A double click asks for the lenses to be exchanged.
  void exchangeRequested();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class CVideoWnd : public VideoWidget, public ITile {
  Q_OBJECT
 public:
  static constexpr int kCountdownTimerId = 3100;
  // How often the watch looks at the age of the newest picture.
  static constexpr int kWatchTickMs = 250;

  CVideoWnd(CVideoListPane* pane, int index);
  ~CVideoWnd() override;

  // --- ITile ---
  int Index() const override { return index_; }
  DeviceNode* Device() const override { return device_; }
  void AttachDevice(DeviceNode* device) override;
  void ResetTile(bool clear_device) override;
  void SetStatus(int status) override;
  void ShowResult(int code) override;
  int GetRenderTarget(LensView views[2]) override;
  void ShowPip(bool show) override;
  AvEventTargetPtr NotifyTarget() override;
  std::shared_ptr<StreamMeter> Meter() override { return meter_; }
  void WatchStream(bool on) override;
  void RetryLater(int code) override;

  void set_index(int index) {
    index_ = index;
    UpdateAccessibleName();
  }
  void SetDropHighlight(bool on) { drop_highlight_ = on; }
  bool drop_highlight() const { return drop_highlight_; }
  bool IsFullScreen() const { return full_screen_; }
  void EnterFullScreen();
  void LeaveFullScreen();

  const TileState& state() const { return state_; }
  CPipWnd* pip() const { return pip_; }
  // The text drawn over the picture now ("" for none).
  QString StatusString() const;

  // A short note at the foot of the tile (what an action did), with a link
  // to `folder` when given.
  void ShowNote(const QString& text, const QString& folder = QString());
  TileNote* note() const { return note_; }
  // The stream's information in the tile's corner, one (label, value) per
  // line (the first without a label); none hides it.
  void SetInfoLines(const std::vector<std::pair<QString, QString>>& lines);
  bool InfoShown() const;
  QString InfoText() const;  // as shown (rich text), "" when hidden
  // "Tile N: camera" for screen readers, with the status as description.
  void UpdateAccessibleName();
  // The red "REC mm:ss" badge: seconds recorded so far, -1 for none.
  void SetRecordingSeconds(int seconds);
  int recording_seconds() const { return recording_sec_; }
  // The badge's text ("" while not recording).
  QString RecordingBadge() const;

  // The large font of the status texts (set by the main window).
  static void SetStatusFont(const QFont& font);

 signals:
  // Double click on a closed session (`automatic` false), or the tile's own
  // reopen: the countdown ran out, or a restart brought no picture.
  void reopenRequested(int index, bool automatic);
  // The live stream gave no picture for too long: stop and start it on its
  // session.
  void restartRequested(int index);
  // What the tile says about its camera changed (status, dimming).
  void stateChanged(int index);
  // The note's link asks for a folder to be opened.
  void openFolderRequested(const QString& folder);
  // A right click (or the menu key) asks for the tile's menu at `global`.
  void menuRequested(int index, const QPoint& global);
  void exchangeRequested();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void OnAvEvent(int code, qintptr value);
  void Apply(const TileEffects& fx);
  void PlacePip();
  void PaintRecordingBadge();

  CVideoListPane* const pane_;
  int index_;
  DeviceNode* device_ = nullptr;
  TileState state_;
  QBasicTimer countdown_timer_;
  QBasicTimer watch_timer_;
  std::shared_ptr<StreamMeter> meter_;
  bool drop_highlight_ = false;
  bool full_screen_ = false;
  QPointer<QWidget> saved_parent_;
  QRect saved_rect_;
  QPoint press_point_;
  bool drag_armed_ = false;
  CPipWnd* pip_ = nullptr;
  TileNote* note_ = nullptr;
  QLabel* info_ = nullptr;
  int recording_sec_ = -1;
  AvEventTargetPtr notify_;
};
