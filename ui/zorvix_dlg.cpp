/*
 * CZorvixDlg is the frameless main viewer window. It lays out the device list, group tree, filter
 * box, video tile pane, timeline and date picker in the places the skin gives them, and wires
 * their signals to TileActions. Skin buttons come in through OnButtonEvent and OnCommand, keys
 * through the application-wide event filter and OnViewerKey. Work on other threads (device
 * preload, thumbnails, cloud month marks) reports back through queued calls, and those touching
 * the device list are dropped once list_generation_ has moved on. mode_, split_, pad_ and
 * info_slots_ are shared by all handlers. ShutDown is idempotent, and both closeEvent and the
 * destructor run it.
 */
#include "ui/zorvix_dlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/config.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/local_time.h"
#include "base/log.h"
#include "device/tile_status.h"
#include "res/strings.h"
#include "ui/button_accessibility.h"
#include "ui/core/button_words.h"
#include "ui/core/frame_hit.h"
#include "ui/core/group_tree.h"
#include "ui/core/tile_info.h"
#include "ui/core/tile_memory.h"
#include "ui/dark_style.h"
#include "ui/device_filter_box.h"
#include "ui/device_list_view.h"
#include "ui/dialogs.h"
#include "ui/folder_opener.h"
#include "ui/frame_drag.h"
#include "ui/group_tree_view.h"
#include "ui/month_cal_ctrl.h"
#include "ui/password_store.h"
#include "ui/qt_skin_canvas.h"
#include "ui/timeline_wnd.h"
#include "ui/ui_fonts.h"
#include "ui/video_list_pane.h"
#include "ui/video_wnd.h"

using namespace viewer;

namespace {

// Loads a resource string by id as a QString; every user-visible label in this window goes through
// it or WithText.
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Tag for the constructor's log lines.
const char kDlgName[] = "CZorvixDlg::OnCreate";

}  // namespace

// The order below matters: the skin is loaded before CreateChildren because PlaceChild reads the
// skin's static rects, and RefreshDevList needs list_ and tree_ to exist.
CZorvixDlg::CZorvixDlg(CQuarnServer* account,
                       std::function<int(const std::string&, const std::string&)> sign_in,
                       QWidget* parent)
    : CBmpbtnContainer(parent, Qt::Window | Qt::FramelessWindowHint),
      account_(account),
      sign_in_(std::move(sign_in)),
      devices_(account) {
  setWindowTitle(Text(App().title_id));
  setWindowIcon(EditionIcon());
  setMinimumSize(kMinWidth, kMinHeight);
  resize(1280, 800);
  // message_box is a replaceable member; by default it shows a modal box, with the Critical icon
  // when error is true and the Information icon otherwise.
  message_box = [this](bool error, const QString& caption, const QString& text) {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, this);
    FitMessageBox(&box);
    box.exec();
  };

  const std::string desc = DefaultSkinDescPath();
  // A missing or unreadable skin is only logged. Construction goes on, and children whose static
  // rect cannot be read keep their default geometry.
  if (desc.empty() || !LoadDesc(desc)) LogPrint(LOG_ERROR, stderr, kDlgName, "Load UI failed\n");
  LogPrint(LOG_MILESTONE, stdout, kDlgName, "Window created\n");
  CVideoWnd::SetStatusFont(SongtiFont(160));
  InstallDarkStyle();
  InstallButtonAccessibility();
  CreateChildren();

  RefreshDevList();
  LogPrint(LOG_MILESTONE, stdout, kDlgName, "RefreshDevList\n");
  // ClampSplit keeps the stored layout in range. split_ is the side of the grid, so 2 means 2x2,
  // and the split button shows checked for anything above 1x1.
  split_ = tiles::ClampSplit(ReadConfigInt(cfg::kView));
  info_slots_ = ReadConfigInt(cfg::kTileInfo);
  pane_->SetLayout(split_, split_);
  CheckButton(ButtonIndex(kBtnSplit), split_ > 1);
  // The idle timer drives idle_ and the closing of idle devices, and the button timer refreshes
  // buttons, badges and info lines; timerEvent tells them apart by timer id.
  idle_timer_.start(kIdleTimerMs, this);
  button_timer_.start(kButtonTimerMs, this);
  EnableToolTips(true);
  // The filter sees every widget's input, which feeds the idle tracker and the window's keys; the
  // destructor removes it.
  qApp->installEventFilter(this);
  UpdateButtons();
  // Once the window is up: opening blocks until each camera answers.
  QMetaObject::invokeMethod(
      this, [this] { RestoreTiles(); }, Qt::QueuedConnection);
}

// The filter goes first so no event reaches a window that is being torn down; ShutDown does
// nothing if closeEvent already ran it.
CZorvixDlg::~CZorvixDlg() {
  qApp->removeEventFilter(this);
  ShutDown();
}

void CZorvixDlg::CreateChildren() {
  // Any stored value other than 1 means the list view.
  device_view_ = ReadConfigInt(cfg::kDevView) == 1 ? 1 : 0;
  list_ = new CDeviceListView(this);
  SetControlId(list_, kListId);
  PlaceChild(list_, kListId, device_view_ == 0);
  tree_ = new CGroupTreeView(this);
  SetControlId(tree_, kTreeId);
  // Until the skin proves to have a tree place, the tree lies exactly over the list.
  tree_->setGeometry(list_->geometry());  // unless the skin gives it its own place
  PlaceChild(tree_, kTreeId, device_view_ == 1);
  filter_ = new CDeviceFilterBox(this);
  // Needs list_ and tree_ to exist: it shrinks their skin places and then places the filter above
  // the list's geometry.
  MakeRoomForFilter();
  pane_ = new CVideoListPane(this);
  SetControlId(pane_, kPaneId);
  PlaceChild(pane_, kPaneId);
  // The timeline shares the grid's place unless the skin gives it its own.
  timeline_ = new CTimelineWnd(this);
  timeline_->setWindowTitle(QStringLiteral("Timeline"));
  SetControlId(timeline_, kTimelineId);
  // Placed twice: first over the grid's place, then over its own place if the skin has one. It
  // stays hidden until a playback mode shows it.
  PlaceChild(timeline_, kPaneId, false);
  PlaceChild(timeline_, kTimelineId, false);
  // The window is passed twice, as the shell for messages and as the timeline interface it
  // implements further down.
  actions_ = std::make_unique<TileActions>(*pane_, *this, *this);
  timeline_->play_at = [this](int64_t t) { actions_->PlayAt(t); };
  timeline_->toggle_pause = [this] { actions_->TogglePause(); };
  timeline_->buttons_changed = [this] { UpdateButtons(); };
  record_images_ = std::make_unique<RecordImages>(DataDir());
  // Only in cloud mode with a device in tile 0 is there a record image to show; otherwise the
  // empty string means none.
  timeline_->hover_image = [this](const CloudRecord& r) {
    CVideoWnd* tile = pane_->Tile(0);
    if (mode_ != kModeCloud || !tile || !tile->Device()) return QString();
    return QString::fromStdString(record_images_->Path(RecordOf(tile->Device()).uuid, r));
  };
  CreateDatePicker();

  connect(list_, &CDeviceListView::openRequested, this,
          [this](int device) { OpenDevice(device, -1); });
  connect(list_, &CDeviceListView::menuRequested, this, &CZorvixDlg::ShowListMenu);
  // What a screen reader says for each part of the window.
  tree_->setAccessibleName(Text(IDS_TIP_DEVICE_LIST));
  filter_->setAccessibleName(Text(IDS_FILTER_CUE));
  pane_->setAccessibleName(Text(IDS_TIP_LIVE));
  timeline_->setAccessibleName(Text(IDS_TIMELINE));
  // Every tile gets a name, including those the current layout hides.
  for (int i = 0; i < tiles::kMaxTiles; ++i) pane_->Tile(i)->UpdateAccessibleName();
  // The pane lets the user pick a tile; a drop that ends on no tile (null) opens nothing.
  auto drag_to_tiles = [this](int device) {
    pane_->BeginDrag([this, device](CVideoWnd* tile) {
      if (tile) OpenDevice(device, tile->Index());
    });
  };
  connect(list_, &CDeviceListView::dragRequested, this, drag_to_tiles);
  connect(tree_, &CGroupTreeView::openRequested, this,
          [this](int device) { OpenDevice(device, -1); });
  connect(tree_, &CGroupTreeView::dragToTilesRequested, this, drag_to_tiles);
  connect(tree_, &CGroupTreeView::openGroupRequested, this, [this](const QList<int>& devices) {
    OpenInTiles({devices.begin(), devices.end()});
  });
  // The tree's errors are shown in the error variant of the message box.
  tree_->report_error = [this](const QString& text) { message_box(true, Text(IDS_ERROR), text); };
  // Both views get the same filter, so switching between list and tree keeps it.
  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    list_->SetFilter(text);
    tree_->SetFilter(text);
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    filter_->setFocus(Qt::ShortcutFocusReason);
    filter_->selectAll();
  });
  // Lens buttons depend on the device, so they are only decided for a tile that has one.
  connect(pane_, &CVideoListPane::tileSelected, this, [this](CVideoWnd* tile) {
    UpdateButtons();
    if (tile && tile->Device()) UpdateLensButton(tile->Device());
  });
  for (int i = 0; i < tiles::kMaxTiles; ++i) {
    CVideoWnd* t = pane_->Tile(i);
    // Each connection captures the tile pointer and reads its index when the signal fires.
    connect(t, &CVideoWnd::reopenRequested, this,
            [this, t](int, bool automatic) { actions_->ReopenTile(t->Index(), automatic); });
    // If RestartStream reports no session to restart, the tile is reopened as an automatic reopen.
    connect(t, &CVideoWnd::restartRequested, this, [this, t] {
      // Without a session to restart on, the tile reopens it.
      if (!actions_->RestartStream(t->Index())) actions_->ReopenTile(t->Index(), true);
    });
    connect(t, &CVideoWnd::stateChanged, this, [this, t] { ShowTileStateInList(t); });
    connect(t, &CVideoWnd::openFolderRequested, this, &CZorvixDlg::OpenFolderOrSay);
    connect(t, &CVideoWnd::menuRequested, this, &CZorvixDlg::ShowTileMenu);
    connect(t, &CVideoWnd::exchangeRequested, this, [this, t] {
      pane_->SelectTile(t->Index());
      actions_->ExchangeLenses();
    });
  }
}

// The geometry changes only when the skin has a rect for this id; the visibility is always
// applied.
void CZorvixDlg::PlaceChild(QWidget* child, int id, bool visible) {
  SkinRect r;
  if (GetStaticRect(FindStatic(id), &r, nullptr)) child->setGeometry(ToQRect(r));
  child->setVisible(visible);
}

void CZorvixDlg::MakeRoomForFilter() {
  // Both device views lose room at the top for the filter. For example, with room 30, a list rect
  // from top 50 to bottom 400 becomes 80 to 400. A rect no taller than room is left as it is
  // rather than inverted.
  const int room = CDeviceFilterBox::kHeight + CDeviceFilterBox::kGap;
  for (int id : {kListId, kTreeId}) {
    const int index = FindStatic(id);
    SkinRect r;
    uint32_t flags = 0;
    if (!GetStaticRect(index, &r, &flags) || r.Height() <= room) continue;
    r.top += room;
    SetStaticRect(index, r, flags);
  }
  // Without a place of its own in the skin the tree shares the list's.
  if (FindStatic(kTreeId) < 0) tree_->setGeometry(list_->geometry());
  PlaceFilterBox();
}

// The filter box sits just above the list, at the list's width. The guard lets this run before the
// children exist.
void CZorvixDlg::PlaceFilterBox() {
  if (!filter_ || !list_) return;
  const QRect list = list_->geometry();
  filter_->setGeometry(list.left(), list.top() - CDeviceFilterBox::kHeight - CDeviceFilterBox::kGap,
                       list.width(), CDeviceFilterBox::kHeight);
}

// The tree and the filter are derived from the list's geometry, so they are recomputed after the
// base resize handling.
void CZorvixDlg::resizeEvent(QResizeEvent* e) {
  CBmpbtnContainer::resizeEvent(e);
  if (FindStatic(kTreeId) < 0 && tree_ && list_) tree_->setGeometry(list_->geometry());
  PlaceFilterBox();
}

void CZorvixDlg::CreateDatePicker() {
  calendar_ = new CmyMonthCalCtrl(this);
  SetControlId(calendar_, kDatePickerId);
  // At its smallest size in the bottom right corner of its place, which then
  // shrinks to it so the skin moves it along on resizes.
  const int index = FindStatic(kDatePickerId);
  SkinRect r;
  uint32_t flags = 0;
  if (GetStaticRect(index, &r, &flags)) {
    // Never smaller than 260x180. For example, a place ending at right 1000 and bottom 700 becomes
    // (740, 520) to (1000, 700) for a 260x180 size.
    const QSize size = calendar_->minimumSizeHint().expandedTo(QSize(260, 180));
    const SkinRect shrunk{r.right - size.width(), r.bottom - size.height(), r.right, r.bottom};
    SetStaticRect(index, shrunk, flags);
    calendar_->setGeometry(ToQRect(shrunk));
  }
  // Stays hidden until the date button pops it up; pageShown then asks MarkMonth for the days to
  // mark.
  calendar_->hide();
  connect(calendar_, &CmyMonthCalCtrl::daySelected, this, &CZorvixDlg::OnDaySelected);
  connect(calendar_, &CmyMonthCalCtrl::pageShown, this, &CZorvixDlg::MarkMonth);
}

void CZorvixDlg::OnDaySelected(const QDate& day) {
  calendar_->Dismiss();
  int64_t midnight = 0;
  // The day's local midnight in seconds. If the conversion fails the pick is ignored, though the
  // calendar is already dismissed. In live mode nothing plays.
  if (!LocalTimeToSeconds(day.year(), day.month(), day.day(), 0, 0, 0, &midnight)) return;
  if (mode_ == kModeCloud)
    actions_->PlayCloudDay(midnight);
  else if (mode_ == kModeSd)
    actions_->PlaySdDay(midnight);
  UpdateButtons();
}

void CZorvixDlg::MarkMonth(int year, int month) {
  CVideoWnd* tile = pane_->Tile(0);
  DeviceNode* device = tile ? tile->Device() : nullptr;
  // Marks exist only in playback modes, whose layout is 1x1, and only with a device in tile 0.
  if (!device || mode_ == kModeLive) return;
  if (mode_ == kModeSd) {
    // The SD card's days come back synchronously.
    calendar_->SetMarkedDays(year, month, actions_->SdMonthDays(device, year, month));
    return;
  }
  // Cloud days arrive on a worker thread. The QPointer drops the result if the calendar has gone,
  // and ShutDown waits for this worker through month_marks_.Wait.
  QPointer<CmyMonthCalCtrl> calendar = calendar_;
  month_marks_.StartCloud(account_, RecordOf(device).id, year, month,
                          [calendar](int y, int m, std::vector<int> days) {
                            // Worker thread: hand the days to the calendar's thread.
                            QMetaObject::invokeMethod(
                                calendar.data(),
                                [calendar, y, m, days = std::move(days)] {
                                  if (calendar) calendar->SetMarkedDays(y, m, days);
                                },
                                Qt::QueuedConnection);
                          });
}

// The generation is read when the call is posted and compared when it runs. After a refresh,
// sign-out or shutdown has bumped it, the call is skipped, so callbacks for an old device list
// never touch a new one. The shared counter is captured by value, so the comparison itself stays
// valid.
void CZorvixDlg::PostForList(std::function<void()> fn) {
  const int generation = list_generation_->load();
  auto gen = list_generation_;
  QMetaObject::invokeMethod(
      this,
      [gen, generation, fn = std::move(fn)] {
        if (gen->load() == generation) fn();
      },
      Qt::QueuedConnection);
}

void CZorvixDlg::RefreshDevList() {
  static const char* kFunc = "CZorvixDlg::RefreshDevList";
  // Thumbnails stop and the generation is bumped before the views let go of the devices, so late
  // redraws for the old list are dropped. The repaint shows the empty list during the blocking
  // Refresh below.
  thumbnails_.Stop();
  ++*list_generation_;
  list_->SetDevices(nullptr, DataDir());
  tree_->SetTree(nullptr, nullptr);
  list_->repaint();
  const auto start = std::chrono::steady_clock::now();
  // Refresh runs on this thread and returns 0 on success; on failure the views stay empty.
  const int rc = devices_.Refresh();
  if (rc == 0) {
    list_->SetDevices(&devices_, DataDir());
    // The groups follow the account: a new one after another sign-in.
    if (!groups_ || groups_->account() != App().user_name) {
      std::error_code ec;
      groups_ = std::make_unique<GroupTree>(ConfigDir(), App().user_name,
                                            std::filesystem::current_path(ec).string());
    }
    std::vector<std::string> uuids;
    for (int i = 0; i < devices_.size(); ++i) uuids.push_back(devices_.record(i).uuid);
    groups_->LoadGroups(uuids);
    tree_->SetTree(groups_.get(), &devices_);
    // Preload reports from its connecting thread; settling the connection and redrawing the row
    // both happen on the UI thread, guarded by the generation.
    devices_.StartPreload([this](int index) {
      // Connecting thread: only a redraw of the row, on the UI thread.
      PostForList([this, index] {
        devices_.SettleConnect(index);
        list_->RedrawItem(index);
      });
    });
  } else {
    LogPrint(LOG_ERROR, stderr, kFunc, "GetDeviceList failed: %d\n", rc);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  LogPrint(LOG_MILESTONE, stdout, kFunc, "GetDeviceList: %d devices. takes %d ms\n",
           devices_.size(), static_cast<int>(ms));

  // The refresh button stays disabled until the thumbnail run reports it finished.
  EnableButton(ButtonIndex(kBtnRefresh), false);
  std::vector<ThumbnailJob> jobs;
  // At kManyDevices or more devices no thumbnails are fetched. Start still runs with the empty job
  // list, and the refresh button comes back only through its finish callback.
  if (devices_.size() < kManyDevices)
    for (int i = 0; i < devices_.size(); ++i)
      jobs.push_back(
          {devices_.record(i).image_path, ThumbnailPath(DataDir(), devices_.record(i).uuid)});
  thumbnails_.Start(
      std::move(jobs),
      [this](int index) { PostForList([this, index] { list_->RedrawItem(index); }); },
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { EnableButton(ButtonIndex(kBtnRefresh), true); }, Qt::QueuedConnection);
      });
}

// Unknown indices are ignored. A tile_index of -1 leaves the choice of tile to TileActions.
void CZorvixDlg::OpenDevice(int device_index, int tile_index) {
  DeviceNode* node = devices_.node(device_index);
  if (!node) return;
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::OpenDevice", "%s, tile %d\n",
           devices_.record(device_index).uuid.c_str(), tile_index);
  actions_->OpenDevice(node, tile_index);
  list_->RedrawItem(device_index);
}

// Offline devices are dropped, and the rest fill the slots from 0 up to the tile count. For
// example, five openable devices in a 2x2 layout fill slots 0 to 3 and the fifth is not opened. A
// single offline message appears only when a non-empty request had nothing openable.
void CZorvixDlg::OpenInTiles(const std::vector<int>& devices) {
  std::vector<int> openable;
  std::copy_if(devices.begin(), devices.end(), std::back_inserter(openable),
               [this](int d) { return CanOpenNow(d); });
  if (openable.empty()) {
    if (!devices.empty()) ShowMessage(IDS_DEVICE_OFFLINE);
    return;
  }
  const int n = std::min(pane_->GetTileCount(), static_cast<int>(openable.size()));
  for (int slot = 0; slot < n; ++slot) OpenDevice(openable[slot], slot);
}

bool CZorvixDlg::CanOpenNow(int device_index) const {
  if (device_index < 0 || device_index >= devices_.size()) return false;
  // As TileActions::OpenDevice decides, so that opening many cameras at
  // once does not bring one "offline" box per camera.
  return devices_.record(device_index).is_online != 0 || mode_ == kModeCloud || App().lan_only ||
         ReadConfigInt(cfg::kDontCheckOnline) != 0;
}

// One entry per slot of the current layout, empty for an empty tile. The config is written only
// when the text differs.
void CZorvixDlg::RememberTiles() {
  std::vector<std::string> uuids;
  for (int slot = 0; slot < pane_->GetTileCount(); ++slot) {
    CVideoWnd* tile = pane_->Tile(slot);
    uuids.push_back(tile && tile->Device() ? RecordOf(tile->Device()).uuid : std::string());
  }
  const std::string text = FormatTileMemory(uuids);
  if (text != ReadConfigString(cfg::kTiles))
    WriteConfigString(cfg::kTiles.section, cfg::kTiles.key, text);
}

// Rebuilds the notes for all tiles from scratch, so the argument is not needed. A tile is skipped
// when it is not dimmed, not idle-closed and below the error statuses, or when its status text is
// empty.
void CZorvixDlg::ShowTileStateInList(CVideoWnd*) {
  std::map<int, CDeviceListView::TileNote> notes;
  for (int slot = 0; slot < tiles::kMaxTiles; ++slot) {
    CVideoWnd* tile = pane_->Tile(slot);
    const int index = tile ? devices_.IndexOf(tile->Device()) : -1;
    if (index < 0) continue;
    const TileState& st = tile->state();
    // Only what needs the user's eye: a tile that is live says nothing here.
    if (!st.dimmed() && st.status() != kTileIdleClosed && st.status() < kTileError) continue;
    const QString text = tile->StatusString();
    if (text.isEmpty()) continue;
    notes[index] = {text, StatusColor(st.status())};
  }
  list_->SetTileNotes(notes);
}

// Queued from the constructor and only meant for live mode. Each remembered slot opens the first
// device with that uuid; empty entries and devices that cannot open now are skipped without a
// message.
void CZorvixDlg::RestoreTiles() {
  if (mode_ != kModeLive || shut_down_) return;
  const std::vector<std::string> uuids = ParseTileMemory(ReadConfigString(cfg::kTiles));
  const int count = std::min(pane_->GetTileCount(), static_cast<int>(uuids.size()));
  for (int slot = 0; slot < count; ++slot) {
    for (int i = 0; i < devices_.size(); ++i) {
      if (uuids[slot].empty() || devices_.record(i).uuid != uuids[slot]) continue;
      if (CanOpenNow(i)) {
        LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::RestoreTiles", "tile %d: %s\n", slot,
                 uuids[slot].c_str());
        OpenDevice(i, slot);
      }
      break;
    }
  }
}

// The view is normalised to 0 or 1. Focus moves to the shown view if the hidden one had it, and
// the choice is saved.
void CZorvixDlg::SetDeviceView(int view) {
  view = view == 1 ? 1 : 0;
  if (view == device_view_) return;
  device_view_ = view;
  QWidget* shown = view == 1 ? static_cast<QWidget*>(tree_) : list_;
  QWidget* hidden = view == 1 ? static_cast<QWidget*>(list_) : tree_;
  const bool had_focus = hidden->hasFocus();
  shown->show();
  hidden->hide();
  if (had_focus) shown->setFocus();
  WriteConfigInt(cfg::kDevView.section, cfg::kDevView.key, view);
}

// Tiles are remembered only while leaving live mode, before they are stopped. Playback always uses
// a single tile, and going back to live restores the split_ grid without reopening anything here.
void CZorvixDlg::SetMode(int m) {
  if (m == mode_) return;
  if (mode_ == kModeLive) RememberTiles();
  actions_->StopTilesOfLayout();
  mode_ = m;
  actions_->set_mode(m);
  const bool playback = m != kModeLive;
  pane_->SetLayout(playback ? 1 : split_, playback ? 1 : split_);
  timeline_->setVisible(playback);
  if (!playback) calendar_->Dismiss();
  ShowButton(ButtonIndex(kBtnPad), !playback);
  for (int id : {kBtnDate, kBtnSpeed0, kBtnSpeed1, kBtnSpeed2})
    ShowButton(ButtonIndex(id), playback);
  // In playback these three are hidden; nothing here shows them again.
  if (playback)
    for (int id : {kBtnPip, kBtnExchange, kBtnEyes}) ShowButton(ButtonIndex(id), false);
  CheckButton(ButtonIndex(kBtnLive), m == kModeLive);
  CheckButton(ButtonIndex(kBtnSd), m == kModeSd);
  CheckButton(ButtonIndex(kBtnCloud), m == kModeCloud);
  UpdateButtons();
}

void CZorvixDlg::SetSplit(int n) {
  // Only a value that ClampSplit leaves unchanged is accepted.
  if (n != tiles::ClampSplit(n)) return;
  // The tiles that the layout no longer shows stop first.
  actions_->StopTilesFrom(n * n);
  pane_->SetLayout(n, n);
  split_ = n;
  // The stream level follows the new grid size.
  actions_->ApplyStreamLevel(n);
  WriteConfigInt(cfg::kView.section, cfg::kView.key, n);
  CheckButton(ButtonIndex(kBtnSplit), n > 1);
  UpdateButtons();
}

// Devices are closed and the views cleared before devices_.Clear, so no view keeps an entry of the
// cleared list. A cancelled login closes the window through a queued call.
void CZorvixDlg::SignOut() {
  actions_->CloseAllDevices();
  thumbnails_.Stop();
  ++*list_generation_;
  list_->SetDevices(nullptr, DataDir());
  tree_->SetTree(nullptr, nullptr);
  groups_.reset();
  devices_.Clear();
  ForgetSavedPassword();
  CLoginDlg dlg(sign_in_, this);
  if (dlg.exec() == QDialog::Accepted) {
    RefreshDevList();
    SkinRect r;
    if (GetStaticRect(4, &r, nullptr)) update(ToQRect(r));
  } else {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

// The flag makes repeated calls harmless. Workers are stopped, and the month-mark worker is waited
// for, before sessions close. The null checks cover a window whose children were never made, and
// tiles are remembered only in live mode.
void CZorvixDlg::ShutDown() {
  if (shut_down_) return;
  shut_down_ = true;
  const auto start = std::chrono::steady_clock::now();
  thumbnails_.Stop();
  month_marks_.Wait();
  if (pane_ && mode_ == kModeLive) RememberTiles();
  if (actions_) actions_->CloseAllDevices();
  ++*list_generation_;
  if (list_) list_->SetDevices(nullptr, DataDir());
  if (tree_) tree_->SetTree(nullptr, nullptr);
  devices_.Clear();
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::OnClose", "sessions closed in %d ms\n",
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count()));
}

// Sessions are closed before the window is accepted as closed.
void CZorvixDlg::closeEvent(QCloseEvent* e) {
  ShutDown();
  e->accept();
}

// --- buttons ---------------------------------------------------------------

void CZorvixDlg::OnButtonEvent(int index, int event) {
  // The pan/tilt pad acts on press and release rather than on clicks. A press picks a direction
  // from the cursor's place inside the pad rect, and a release stops the movement; either way the
  // pad is redrawn. Every other button goes to the base handling.
  const int id = IdFromIndex(index);
  if (id == kBtnPad) {
    if (event == vbutton::kEventPressed) {
      SkinRect pad;
      GetButtonRect(index, &pad, nullptr);
      pad_ = PadDirectionAt(CursorPos(), pad);
      actions_->PtzMove(PtzCommandFor(pad_));
    } else if (event == vbutton::kEventReleased) {
      pad_ = PadDirection::kNone;
      actions_->PtzMove(0);
    }
    InvalidateButton(index);
    return;
  }
  CBmpbtnContainer::OnButtonEvent(index, event);
}

void CZorvixDlg::DrawButton(QPainter& dc, int index, int look) {
  // While a direction is held, the pad is drawn with the pad-pictures button in the look for that
  // direction.
  if (IdFromIndex(index) == kBtnPad && pad_ != PadDirection::kNone) {
    DrawSkinButton(dc, ButtonIndex(kBtnPadPictures), PadLookFor(pad_));
    return;
  }
  DrawSkinButton(dc, index, look);
}

std::string CZorvixDlg::GetButtonTip(int index) {
  return ButtonTip(CurrentUiLanguage(), IdFromIndex(index));
}

// id and format are not used: the one text item is always the signed-in user name, left-aligned.
void CZorvixDlg::DrawTextItem(QPainter& dc, int id, const QRect& rect, uint32_t format) {
  dc.setFont(SongtiFont(100));
  dc.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(App().user_name));
}

// check_index is only needed by the split button.
void CZorvixDlg::OnCommand(int id) {
  const int check_index = ButtonIndex(id);
  switch (id) {
    case kBtnConfigDir:
      OpenFolderOrSay(QString::fromStdString(ConfigDir()));
      break;
    case kBtnDataDir:
      OpenFolderOrSay(QString::fromStdString(DataDir()));
      break;
    case kBtnRefresh:
      actions_->CloseAllDevices();
      RefreshDevList();
      break;
    // Outside live mode the layout stays 1x1, and the button's check mark is set back to match
    // split_.
    case kBtnSplit:
      // One button for the three layouts: 1x1, 2x2, 3x3 in turn.
      if (mode_ == kModeLive)
        SetSplit(tiles::NextSplit(split_));
      else
        CheckButton(check_index, split_ > 1);
      break;
    case kCmdSplit1:
      SetSplit(1);
      break;
    case kCmdSplit2:
      SetSplit(2);
      break;
    case kBtnClose:
      close();
      break;
    case kBtnMaximize:
      isMaximized() ? showNormal() : showMaximized();
      break;
    case kBtnMinimize:
      showMinimized();
      break;
    case kBtnSignOut:
    case kCmdSignOut:
      SignOut();
      break;
    case kBtnLive:
      SetMode(kModeLive);
      break;
    case kBtnSd:
      SetMode(kModeSd);
      break;
    case kBtnCloud:
      SetMode(kModeCloud);
      break;
    case kBtnSettings:
      ShowSettingsMenu();
      break;
    // Opens at the timeline cursor's day, or today when the cursor is 0.
    case kBtnDate: {
      const int64_t shown = timeline_->cursor();
      calendar_->Popup(shown ? QDateTime::fromSecsSinceEpoch(shown).date() : QDate::currentDate());
      break;
    }
    case kCmdAbout:
      CAboutDlg(this).exec();
      break;
    case kCmdListView:
      SetDeviceView(0);
      break;
    case kCmdTreeView:
      SetDeviceView(1);
      break;
    case kCmdIdleTime:
      CSetIdleDlg(this).exec();
      break;
    case kBtnAudio:
      actions_->ToggleSound();
      break;
    case kBtnSnapshot:
      TakeSnapshot();
      break;
    case kBtnRecord:
      ToggleRecord();
      break;
    case kBtnCloseVideo:
      actions_->CloseSelected();
      break;
    case kBtnSpeed0:
      actions_->SetSpeed(0);
      break;
    case kBtnSpeed1:
      actions_->SetSpeed(1);
      break;
    case kBtnSpeed2:
      actions_->SetSpeed(2);
      break;
    case kBtnPip:
      actions_->TogglePip();
      break;
    case kBtnExchange:
      actions_->ExchangeLenses();
      break;
    case kBtnTalk:
      SayTalkResult(actions_->ToggleTalk());
      break;
    case kBtnEyes:
      actions_->SwitchEyes();
      break;
    default:
      break;
  }
  // Relies on the tile action ids lying in one range from kBtnAudio to kBtnEyes; after any of them
  // the tile buttons are decided again at once.
  if (id >= kBtnAudio && id <= kBtnEyes) UpdateButtons();
}

// A command of 0 marks a separator. The two view entries form an exclusive group checked by
// device_view_, and the chosen item's command goes through OnCommand.
void CZorvixDlg::ShowSettingsMenu() {
  QMenu menu(this);
  auto* views = new QActionGroup(&menu);
  for (const MenuItem& item : LoadMenu(IDR_SETTINGS_MENU)) {
    if (item.command == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* a =
        menu.addAction(QString::fromUtf8(item.text.data(), static_cast<int>(item.text.size())));
    a->setData(item.command);
    if (item.command == kCmdListView || item.command == kCmdTreeView) {
      a->setCheckable(true);
      a->setChecked((item.command == kCmdTreeView) == (device_view_ == 1));
      views->addAction(a);
    }
  }
  QAction* chosen = menu.exec(QCursor::pos());
  if (chosen) OnCommand(chosen->data().toInt());
}

// Changes for ids the skin has no button for (index below 0) are skipped.
void CZorvixDlg::Apply(const std::vector<ButtonChange>& changes) {
  for (const ButtonChange& c : changes) {
    const int index = ButtonIndex(c.id);
    if (index < 0) continue;
    switch (c.op) {
      case ButtonChange::kEnable:
        EnableButton(index, c.on);
        break;
      case ButtonChange::kShow:
        ShowButton(index, c.on);
        break;
      case ButtonChange::kCheck:
        CheckButton(index, c.on);
        break;
    }
  }
}

void CZorvixDlg::UpdateButtons() {
  if (!actions_) return;
  Apply(DecideTileButtons(actions_->ButtonInputs()));
}

// Lens buttons are decided only in live mode; LensButtonState fills the four outputs.
void CZorvixDlg::UpdateLensButton(DeviceNode* device) {
  if (mode_ != kModeLive) return;
  int lens_count, stages;
  bool read;
  float third;
  actions_->LensButtonState(device, &lens_count, &stages, &read, &third);
  Apply(DecideLensButton(lens_count, stages, read, third));
}

// --- keyboard, menus, information -------------------------------------------

bool CZorvixDlg::OnViewerKey(QObject* watched, QKeyEvent* e) {
  // Returning true consumes the key. Nothing is taken while a modal dialog or popup is active, or
  // after shutdown.
  if (shut_down_ || QApplication::activeModalWidget() || QApplication::activePopupWidget())
    return false;
  QWidget* focus = QApplication::focusWidget();
  // Each key once: where it is delivered first (the focus widget, or the
  // window when nothing in it has the focus).
  auto* target = qobject_cast<QWidget*>(watched);
  // The filter sees a key once per object on its delivery path, so only the first recipient acts:
  // the focus widget, or the window itself when nothing has focus.
  if (!target || (focus && target != focus)) return false;
  if (!focus && target != target->window() && target != target->window()->focusWidget())
    return false;
  // Keys of this window and of a tile shown full screen; typing in the
  // filter box is typing.
  CVideoWnd* full = nullptr;
  for (int i = 0; i < tiles::kMaxTiles; ++i)
    if (pane_->Tile(i)->IsFullScreen()) full = pane_->Tile(i);
  // Only this window and a full-screen tile are served; a line edit keeps its typing.
  if (target->window() != this && target->window() != full) return false;
  if (qobject_cast<QLineEdit*>(target)) return false;

  const bool press = e->type() == QEvent::KeyPress;
  const bool repeat = e->isAutoRepeat();
  const bool on_tiles = qobject_cast<CVideoWnd*>(target) || target == this;
  // Keys with Ctrl, Alt or Meta pass through, so shortcuts such as Find still fire.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const int key = e->key();
  CVideoWnd* tile = pane_->GetSelectedTile();

  // Keys 1 to 9 select slots 0 to 8. A press beyond the tile count is eaten without effect, a
  // release passes through, and in full screen the key passes through.
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    const int slot = key - Qt::Key_1;
    if (!press || full || slot >= pane_->GetTileCount()) return press && !full;
    pane_->SelectTile(slot);
    pane_->Tile(slot)->setFocus(Qt::ShortcutFocusReason);
    return true;
  }
  // Arrows pan and tilt only over the tiles or the window. Repeats are eaten so the move is not
  // resent, a press without pan/tilt or outside live mode is eaten without moving, and a release
  // stops only a move in progress.
  if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
    // The lists and the timeline move with the arrows themselves.
    if (!on_tiles) return false;
    if (repeat) return true;
    if (press) {
      if (!actions_->ButtonInputs().pan_tilt || mode_ != kModeLive) return true;
      pad_ = key == Qt::Key_Left    ? PadDirection::kLeft
             : key == Qt::Key_Right ? PadDirection::kRight
             : key == Qt::Key_Up    ? PadDirection::kUp
                                    : PadDirection::kDown;
      actions_->PtzMove(PtzCommandFor(pad_));
    } else if (pad_ != PadDirection::kNone) {
      pad_ = PadDirection::kNone;
      actions_->PtzMove(0);
    }
    InvalidateButton(ButtonIndex(kBtnPad));
    return true;
  }
  // Push to talk: talk starts on the press and ends on the release.
  if (key == Qt::Key_T) {
    if (repeat) return true;
    if (press)
      SayTalkResult(actions_->BeginTalk());
    else
      actions_->EndTalk();
    return true;
  }
  // The remaining keys act on the press only; their repeats are eaten.
  if (!press) return false;
  switch (key) {
    case Qt::Key_S:
      if (!repeat) OnCommand(kBtnSnapshot);
      return true;
    case Qt::Key_R:
      if (!repeat) OnCommand(kBtnRecord);
      return true;
    case Qt::Key_M:
      if (!repeat) OnCommand(kBtnAudio);
      return true;
    case Qt::Key_I:
      if (!repeat && tile) ToggleInfo(tile->Index());
      return true;
    case Qt::Key_L:
      // Layout cycling only applies in live mode.
      if (!repeat && mode_ == kModeLive) SetSplit(tiles::NextSplit(split_));
      return true;
    case Qt::Key_F:
    case Qt::Key_F11:
      if (repeat) return true;
      // F and F11 toggle full screen; Escape is taken only while a tile is full screen.
      if (full)
        full->LeaveFullScreen();
      else if (tile && tile->Device())
        tile->EnterFullScreen();
      return true;
    case Qt::Key_Escape:
      if (!full) return false;
      full->LeaveFullScreen();
      return true;
    default:
      return false;
  }
}

// Flips this slot's flag in info_slots_, saves it and redraws the info lines.
void CZorvixDlg::ToggleInfo(int slot) {
  info_slots_ = WithInfoInSlot(info_slots_, slot, !InfoShownInSlot(info_slots_, slot));
  WriteConfigInt(cfg::kTileInfo.section, cfg::kTileInfo.key, info_slots_);
  UpdateTileInfo();
}

// Tiles without a device, hidden slots and slots with info off get an empty list, which clears
// their lines. All tiles share one now.
void CZorvixDlg::UpdateTileInfo() {
  const int64_t now = MonotonicMs();
  for (int slot = 0; slot < tiles::kMaxTiles; ++slot) {
    CVideoWnd* tile = pane_->Tile(slot);
    std::vector<std::pair<QString, QString>> shown;
    if (tile->Device() && slot < pane_->GetTileCount() && InfoShownInSlot(info_slots_, slot)) {
      TileInfoInputs in = actions_->InfoInputs(tile);
      in.now_ms = now;
      for (const TileInfoLine& line : TileInfoLines(CurrentUiLanguage(), in))
        shown.emplace_back(QString::fromStdString(line.label), QString::fromStdString(line.value));
    }
    tile->SetInfoLines(shown);
  }
}

// The labels follow the mode: cloud status bits in cloud mode, stream flags otherwise. On an empty
// tile every entry is disabled.
void CZorvixDlg::ShowTileMenu(int slot, const QPoint& global) {
  CVideoWnd* tile = pane_->Tile(slot);
  if (!tile) return;
  const bool has = tile->Device() != nullptr;
  const TileButtonInputs in = actions_->ButtonInputs();
  const bool recording = mode_ == kModeCloud ? (in.cloud_status & kCloudRecording) != 0
                                             : (in.stream_flags & STREAM_RECORDING) != 0;
  const bool muted = mode_ == kModeCloud ? (in.cloud_status & kCloudSound) == 0
                                         : (in.stream_flags & STREAM_AUDIBLE) == 0;
  QMenu menu(this);
  // A key name, when given, is shown after a tab as the entry's shortcut text.
  auto add = [&](int text_id, const char* key, bool enabled, std::function<void()> fn) {
    QString label = Text(text_id);
    if (key) label += QStringLiteral("\t") + QString::fromLatin1(key);
    QAction* a = menu.addAction(label);
    a->setEnabled(enabled);
    connect(a, &QAction::triggered, this, std::move(fn));
    return a;
  };
  add(IDS_TIP_SNAPSHOT, "S", has, [this] { OnCommand(kBtnSnapshot); });
  add(recording ? IDS_MENU_STOP_RECORD : IDS_TIP_RECORD, "R", has,
      [this] { OnCommand(kBtnRecord); });
  add(muted ? IDS_MENU_SOUND_ON : IDS_MENU_SOUND_OFF, "M", has, [this] { OnCommand(kBtnAudio); });
  QAction* info = add(IDS_MENU_INFORMATION, "I", has, [this, slot] { ToggleInfo(slot); });
  info->setCheckable(true);
  info->setChecked(InfoShownInSlot(info_slots_, slot));
  add(IDS_MENU_FULL_SCREEN, "F", has, [tile] {
    if (tile->IsFullScreen())
      tile->LeaveFullScreen();
    else
      tile->EnterFullScreen();
  });
  menu.addSeparator();
  add(IDS_TIP_CLOSE_VIDEO, nullptr, has, [this] { OnCommand(kBtnCloseVideo); });
  menu.exec(global);
}

// Offers open, open in each tile of the current layout, copy uuid and refresh thumbnail.
void CZorvixDlg::ShowListMenu(int device, const QPoint& global) {
  if (device < 0 || device >= devices_.size()) return;
  QMenu menu(this);
  connect(menu.addAction(Text(IDS_MENU_OPEN) + QStringLiteral("\tEnter")), &QAction::triggered,
          this, [this, device] { OpenDevice(device, -1); });
  for (int slot = 0; slot < pane_->GetTileCount(); ++slot) {
    // Tiles are numbered from 1 for the user.
    const QString label =
        QString::fromStdString(FormatCount(LoadText(IDS_MENU_OPEN_IN_TILE_FMT), slot + 1));
    connect(menu.addAction(label), &QAction::triggered, this,
            [this, device, slot] { OpenDevice(device, slot); });
  }
  menu.addSeparator();
  const QString uuid = QString::fromStdString(devices_.record(device).uuid);
  connect(menu.addAction(Text(IDS_MENU_COPY_UUID)), &QAction::triggered, this,
          [uuid] { QGuiApplication::clipboard()->setText(uuid); });
  connect(menu.addAction(Text(IDS_MENU_REFRESH_THUMBNAIL)), &QAction::triggered, this,
          [this, device] { RefreshThumbnail(device); });
  menu.exec(global);
}

// Ignored while a thumbnail run is active. The refresh button is disabled for the run just as in
// RefreshDevList.
void CZorvixDlg::RefreshThumbnail(int device) {
  if (device < 0 || device >= devices_.size() || thumbnails_.running()) return;
  const DeviceRecord& r = devices_.record(device);
  EnableButton(ButtonIndex(kBtnRefresh), false);
  thumbnails_.Start(
      {{r.image_path, ThumbnailPath(DataDir(), r.uuid)}},
      [this, device](int) { PostForList([this, device] { list_->RedrawItem(device); }); },
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { EnableButton(ButtonIndex(kBtnRefresh), true); }, Qt::QueuedConnection);
      });
}

// --- feedback ---------------------------------------------------------------

namespace {

// FileName and FolderOf split a path for notes; WithText replaces every %s in a resource string.
QString FileName(const std::string& path) {
  return QString::fromStdString(std::filesystem::path(path).filename().string());
}
QString FolderOf(const std::string& path) {
  return QString::fromStdString(std::filesystem::path(path).parent_path().string());
}
QString WithText(int id, const QString& value) {
  return QString::fromStdString(LoadText(id)).replace(QStringLiteral("%s"), value);
}

}  // namespace

void CZorvixDlg::TakeSnapshot() {
  QPointer<CVideoWnd> tile = pane_->GetSelectedTile();
  if (!tile || !tile->Device()) return;
  const std::string path = actions_->Snapshot();
  if (path.empty()) {
    tile->ShowNote(Text(IDS_SNAPSHOT_FAILED));
    return;
  }
  // The file is written with the tile's next picture: the note waits for
  // it, so that it never names a file that is not there.
  auto waited = std::make_shared<int>(0);
  // Parented to the window, so it is freed with the window. Polling goes on every kSnapshotPollMs
  // until the file exists and is non-empty, or the accumulated wait reaches kSnapshotWaitMs. For
  // example, 100 and 2000 would give up after about 20 ticks.
  auto* poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [tile, path, waited, poll] {
    std::error_code ec;
    const bool there =
        std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) > 0;
    // The wait only grows while the file is missing; the timer is always deleted, even when the
    // tile is gone.
    if (!there && (*waited += kSnapshotPollMs) < kSnapshotWaitMs) return;
    poll->deleteLater();
    if (!tile) return;
    if (there)
      tile->ShowNote(WithText(IDS_NOTE_SNAPSHOT_FMT, FileName(path)), FolderOf(path));
    else
      tile->ShowNote(Text(IDS_SNAPSHOT_FAILED));
  });
  poll->start(kSnapshotPollMs);
}

// The note depends on the outcome. A stop without a path still says recorded, with an empty name
// and no folder to open.
void CZorvixDlg::ToggleRecord() {
  CVideoWnd* tile = pane_->GetSelectedTile();
  if (!tile || !tile->Device()) return;
  const RecordChange change = actions_->ToggleRecord();
  switch (change.kind) {
    case RecordChange::kStarted:
      tile->ShowNote(WithText(IDS_NOTE_RECORDING_FMT, FileName(change.path)),
                     FolderOf(change.path));
      break;
    case RecordChange::kStopped:
      if (change.path.empty())
        tile->ShowNote(WithText(IDS_NOTE_RECORDED_FMT, QString()));
      else
        tile->ShowNote(WithText(IDS_NOTE_RECORDED_FMT, FileName(change.path)),
                       FolderOf(change.path));
      break;
    case RecordChange::kFailed:
      tile->ShowNote(Text(IDS_RECORD_FAILED));
      break;
    case RecordChange::kNone:
      break;
  }
  // Badges are updated at once instead of waiting for the button timer.
  UpdateRecordingBadges();
}

// Only failures produce a note; other results stay silent.
void CZorvixDlg::SayTalkResult(TalkResult result) {
  CVideoWnd* tile = pane_->GetSelectedTile();
  if (!tile) return;
  if (result == TalkResult::kNoMicrophone)
    tile->ShowNote(Text(IDS_NO_MICROPHONE));
  else if (result == TalkResult::kRefused)
    tile->ShowNote(Text(IDS_TALK_FAILED));
}

// Slots the layout hides get -1.
void CZorvixDlg::UpdateRecordingBadges() {
  for (int slot = 0; slot < tiles::kMaxTiles; ++slot) {
    CVideoWnd* tile = pane_->Tile(slot);
    tile->SetRecordingSeconds(slot < pane_->GetTileCount() ? actions_->RecordingSeconds(tile) : -1);
  }
}

// The fallback may run after the window is gone; the QPointer guards it.
void CZorvixDlg::OpenFolderOrSay(const QString& folder) {
  QPointer<CZorvixDlg> self = this;
  OpenFolder(this, folder, [self, folder] {
    if (!self) return;
    LogPrint(LOG_ERROR, stderr, "CZorvixDlg::OpenFolder", "no file manager for %s\n",
             folder.toStdString().c_str());
    self->message_box(false, Text(IDS_INFORMATION), WithText(IDS_NO_FILE_MANAGER_FMT, folder));
  });
}

// --- IViewerShell ------------------------------------------------------------

void CZorvixDlg::ShowMessage(int text_id) {
  message_box(false, Text(IDS_INFORMATION), Text(text_id));
}

void CZorvixDlg::ShowText(const std::string& text) {
  LogPrint(LOG_MILESTONE, stdout, "CZorvixDlg::ShowText", "message: %s\n", text.c_str());
  message_box(false, Text(App().title_id), QString::fromStdString(text));
}

void CZorvixDlg::ShowConnectError(int code) {
  message_box(true, QStringLiteral("ERROR"), QString::fromStdString(ConnectFailureMessage(code)));
}

// Calls must pair up, since Qt stacks override cursors and each restore removes one.
void CZorvixDlg::SetWaitCursor(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// Repaints the visible tiles synchronously rather than scheduling updates.
void CZorvixDlg::Flush() {
  for (int i = 0; i < pane_->GetTileCount(); ++i) pane_->Tile(i)->repaint();
}

// --- ITimeline ------------------------------------------------------------------

void CZorvixDlg::SetRecords(const std::vector<CloudRecord>* list, int64_t t) {
  // The timeline is redrawn once its records change.
  timeline_->SetRecords(list, t);
  timeline_->update();
}

void CZorvixDlg::ClearRecords() { timeline_->ClearRecords(); }

int64_t CZorvixDlg::Cursor() const { return timeline_->cursor(); }

AvEventTargetPtr CZorvixDlg::EventTarget() { return timeline_->EventTarget(); }

// --- timers, input, frame ------------------------------------------------------

void CZorvixDlg::timerEvent(QTimerEvent* e) {
  // When idle_ reports the limit reached, idle devices are closed.
  if (e->timerId() == idle_timer_.timerId()) {
    if (idle_.OnTimer(App().idle_limit_sec)) actions_->CloseIdleDevices();
    return;
  }
  // Periodic refresh of state that changes without an event here.
  if (e->timerId() == button_timer_.timerId()) {
    UpdateButtons();
    UpdateRecordingBadges();
    UpdateTileInfo();
    return;
  }
  CBmpbtnContainer::timerEvent(e);
}

// Any input anywhere in the application counts as activity. Keys then go to OnViewerKey, and a
// consumed key goes no further.
bool CZorvixDlg::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      idle_.OnUserInput();
      break;
    default:
      break;
  }
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
      OnViewerKey(watched, static_cast<QKeyEvent*>(e)))
    return true;
  return CBmpbtnContainer::eventFilter(watched, e);
}

// A left press away from the buttons may start a frame move or resize; a press over a button goes
// to the button tracking.
void CZorvixDlg::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const QPoint p = e->position().toPoint();
    const bool over_button = HitTest({p.x(), p.y()}) >= 0;
    const FrameHit hit = frame::HitTest({p.x(), p.y()}, width(), height(), over_button);
    if (!over_button && BeginFrameDrag(this, hit)) return;
  }
  CBmpbtnContainer::mousePressEvent(e);
}

// Only while no button is held does the cursor follow the frame: resize arrows where the frame
// action is a resize, given the maximised state, and an arrow elsewhere.
void CZorvixDlg::mouseMoveEvent(QMouseEvent* e) {
  if (e->buttons() == Qt::NoButton) {
    const QPoint p = e->position().toPoint();
    const FrameHit hit =
        frame::HitTest({p.x(), p.y()}, width(), height(), HitTest({p.x(), p.y()}) >= 0);
    const bool resizable = frame::ActionFor(hit, isMaximized()) == frame::Action::kResize;
    setCursor(resizable ? FrameCursor(hit) : Qt::ArrowCursor);
  }
  CBmpbtnContainer::mouseMoveEvent(e);
}

// The hit test is done before the button check, which only applies to left double clicks.
void CZorvixDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  const FrameHit hit =
      frame::HitTest({p.x(), p.y()}, width(), height(), HitTest({p.x(), p.y()}) >= 0);
  // A double click on the title band maximises or restores, as title bars do.
  if (e->button() == Qt::LeftButton && hit == FrameHit::kCaption) {
    isMaximized() ? showNormal() : showMaximized();
    return;
  }
  CBmpbtnContainer::mouseDoubleClickEvent(e);
}
