// CZorvixDlg: the program's main window. Frameless and skinned (gui.desc
// through CBmpbtnContainer), it holds the thumbnail list (3001) and in the
// same place the group tree (3006), one of them shown ([env] devview), with
// the camera filter above them, the tile grid (3002), the playback timeline
// (3004) and the date picker (3005); it owns the viewing mode and the
// layout, dispatches the skin's buttons, runs the idle timer (5 s) and the
// button refresh (200 ms), handles sign-out and closing, and reopens the
// cameras the live tiles showed at the last exit ([config] tiles). The
// device actions are TileActions; the button states TileButtons (ui/core).
// UI thread only.
#pragma once

#include <QBasicTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ui/bmpbtn_container.h"
#include "ui/core/device_list.h"
#include "ui/core/idle_counter.h"
#include "ui/core/month_marks.h"
#include "ui/core/ptz_pad.h"
#include "ui/core/record_images.h"
#include "ui/core/thumbnail_fetcher.h"
#include "ui/core/tile_actions.h"
#include "ui/core/tile_host.h"

class CDeviceFilterBox;
class CDeviceListView;
class CGroupTreeView;
class GroupTree;
class CmyMonthCalCtrl;
class CTimelineWnd;
class CQuarnServer;
class CVideoListPane;
class CVideoWnd;

class CZorvixDlg : public CBmpbtnContainer, public IViewerShell, public ITimeline {
  Q_OBJECT
 public:
  // Control ids of the skin's placeholders.
  static constexpr int kListId = 3001;
  static constexpr int kTreeId = 3006;
  static constexpr int kPaneId = 3002;
  static constexpr int kTimelineId = 3004;
  static constexpr int kDatePickerId = 3005;
  static constexpr int kIdleTimerMs = 5000;
  static constexpr int kButtonTimerMs = 200;
  // A snapshot's file is looked for this often, this long.
  static constexpr int kSnapshotPollMs = 100;
  static constexpr int kSnapshotWaitMs = 3000;
  // Smallest size the window can be given.
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 600;

  // `account` is signed in and outlives the window; `sign_in` is what the
  // login dialog uses after a sign-out.
  CZorvixDlg(CQuarnServer* account,
             std::function<int(const std::string&, const std::string&)> sign_in,
             QWidget* parent = nullptr);
  ~CZorvixDlg() override;

  // --- operations of other parts ---
  void RefreshDevList();
  void SetMode(int mode);
  void SetSplit(int n);
  void SignOut();
  void OpenDevice(int device_index, int tile_index);
  // The thumbnail list (0) or the group tree (1); a change is kept in [env] devview.
  void SetDeviceView(int view);
  // Opens the first of `devices` that can be opened now in the tiles of the
  // layout, from the first tile on (a group's double click).
  void OpenInTiles(const std::vector<int>& devices);
  // Opens the cameras the live tiles showed at the last exit in their tiles.
  void RestoreTiles();

  // --- IViewerShell ---
  void ShowMessage(int text_id) override;
  void ShowText(const std::string& text) override;
  void ShowConnectError(int code) override;
  void SetWaitCursor(bool on) override;
  void UpdateButtons() override;
  void UpdateLensButton(DeviceNode* device) override;
  void Flush() override;

  // --- ITimeline (the timeline window) ---
  void SetRecords(const std::vector<CloudRecord>* list, int64_t t) override;
  void ClearRecords() override;
  int64_t Cursor() const override;
  AvEventTargetPtr EventTarget() override;

  // --- for tests and the e2e test's inspection ---
  int mode() const { return mode_; }
  int split() const { return split_; }
  CVideoListPane* pane() const { return pane_; }
  CDeviceListView* device_list_view() const { return list_; }
  CGroupTreeView* group_tree_view() const { return tree_; }
  CDeviceFilterBox* filter_box() const { return filter_; }
  GroupTree* groups() const { return groups_.get(); }
  int device_view() const { return device_view_; }
  CTimelineWnd* timeline() const { return timeline_; }
  CmyMonthCalCtrl* date_picker() const { return calendar_; }
  const DeviceList& devices() const { return devices_; }
  TileActions& actions() { return *actions_; }
  IdleCounter& idle() { return idle_; }
  // Runs the command of a skin button as a click would.
  void OnCommand(int id) override;
  // Message boxes go through this (tests record them instead).
  std::function<void(bool error, const QString& caption, const QString& text)> message_box;

 protected:
  void OnButtonEvent(int index, int event) override;
  void DrawButton(QPainter& dc, int index, int look) override;
  std::string GetButtonTip(int index) override;
  void DrawTextItem(QPainter& dc, int id, const QRect& rect, uint32_t format) override;
  void timerEvent(QTimerEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateChildren();
  void PlaceChild(QWidget* child, int id, bool visible = true);
  void CreateDatePicker();
  // The filter box takes the top of the list's place (and of the tree's).
  void MakeRoomForFilter();
  void PlaceFilterBox();
  // Keeps which cameras the live tiles show, for the next start.
  void RememberTiles();
  // The list rows of the tiles' cameras say what their tiles say.
  void ShowTileStateInList(CVideoWnd* changed);
  // The viewer's keys (digits, arrows, S R M T I L F F11 Escape); true
  // when the key was this window's.
  bool OnViewerKey(QObject* watched, QKeyEvent* e);
  // The information of the tile in `slot` on or off (kept in [config]).
  void ToggleInfo(int slot);
  void UpdateTileInfo();
  void ShowTileMenu(int slot, const QPoint& global);
  void ShowListMenu(int device, const QPoint& global);
  void RefreshThumbnail(int device);
  // The tile actions that tell the user what they did, on the tile.
  void TakeSnapshot();
  void ToggleRecord();
  void SayTalkResult(TalkResult result);
  void UpdateRecordingBadges();
  // The file manager shows `folder`; without one, a box gives its path.
  void OpenFolderOrSay(const QString& folder);
  // False for a camera that opening would refuse now (offline, unless that
  // is not checked or not in the way).
  bool CanOpenNow(int device_index) const;
  // The date picker chose a day, or shows another month.
  void OnDaySelected(const QDate& day);
  void MarkMonth(int year, int month);
  void ShowSettingsMenu();
  void Apply(const std::vector<viewer::ButtonChange>& changes);
  int ButtonIndex(int id) { return IndexFromId(id); }
  void ShutDown();
  // Runs `fn` on the UI thread later, unless the device list changed meanwhile.
  void PostForList(std::function<void()> fn);

  CQuarnServer* const account_;
  std::function<int(const std::string&, const std::string&)> sign_in_;
  DeviceList devices_;
  CDeviceListView* list_ = nullptr;
  CGroupTreeView* tree_ = nullptr;
  CDeviceFilterBox* filter_ = nullptr;
  std::unique_ptr<GroupTree> groups_;  // of the signed-in account; shown by tree_
  int device_view_ = 0;
  CVideoListPane* pane_ = nullptr;
  CTimelineWnd* timeline_ = nullptr;
  CmyMonthCalCtrl* calendar_ = nullptr;
  MonthMarks month_marks_;
  std::unique_ptr<RecordImages> record_images_;  // the timeline's hover pictures
  std::unique_ptr<TileActions> actions_;         // made once the tile grid exists
  ThumbnailFetcher thumbnails_;
  IdleCounter idle_;
  QBasicTimer idle_timer_;
  QBasicTimer button_timer_;
  int mode_ = 0;
  int split_ = 1;
  PadDirection pad_ = PadDirection::kNone;  // while the pan-tilt pad is pressed
  int info_slots_ = 0;                      // the tiles that show their information (bit per slot)
  std::shared_ptr<std::atomic<int>> list_generation_ = std::make_shared<std::atomic<int>>(0);
  bool shut_down_ = false;
};
