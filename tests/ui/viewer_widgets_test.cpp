// The viewer's widgets on the offscreen platform: the tile grid's layout,
// selection and drags, tile statuses drawn from sink events, the
// picture-in-picture window, the dialogs and the main window's layout
// commands. Devices are absent here; tests/e2e opens real ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "app/startup.h"
#include "platform/qt/qt_video.h"
#include "ui/core/button_words.h"
#include "ui/core/tile_buttons.h"
#include "ui/device_list_view.h"
#include "ui/dialogs.h"
#include "ui/video_list_pane.h"
#include "ui/video_wnd.h"
#include "ui/zorvix_dlg.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own config and data directories under the temp directory, named
// by process id and test name so that concurrent runs do not share files, and starts each test
// with a default AppState.
class ViewerWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The keyring is off so the login dialog keeps the password in the config file, which the
    // login test then checks for mode 0600.
    setenv("ZORVIX_KEYRING", "off", 1);
    InstallQtVideo();
    dir_ = fs::temp_directory_path() /
           ("zorvix-ui-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything a crashed run with the same pid and test name left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    InitConfigDir("Zorvix", dir_.string());
    SetDataDirOverride((dir_ / "data").string());
    // App() is shared global state, so resetting it keeps idle limits and user names from carrying
    // over between tests.
    App() = AppState{};
  }
  void TearDown() override {
    // The override is cleared before the directory is deleted, so nothing set up later still
    // points at the removed path.
    SetDataDirOverride("");
    fs::remove_all(dir_);
  }
  // Reads the whole config file; when the file is missing, nothing is inserted and the result is
  // an empty string.
  std::string ConfigText() {
    std::ifstream f(ConfigPath());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// Posted events can post further events, so the loop runs three times to deliver such chains
// before a test checks state.
void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Counts the pixels whose colour passes match; tests compare the count with a threshold, so any
// text drawn in the colour passes, whatever its glyph shapes.
int CountPixels(const QImage& img, const std::function<bool(QColor)>& match) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (match(img.pixelColor(x, y))) ++n;
  return n;
}

// Builds the event with both local and global positions and delivers it with sendEvent, so the
// widget's handler has already run when this returns.
void SendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(ViewerWidgets, PaneLaysOutTwoByTwoIn801x601) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(2, 2);
  pane.show();
  // One-pixel gaps sit at x = 0, 400 and 800 and at y = 0, 300 and 600, so 801 = 3 + 2 * 399 and
  // 601 = 3 + 2 * 299, and the second column starts at 401.
  const QRect expect[] = {
      {1, 1, 399, 299}, {401, 1, 399, 299}, {1, 301, 399, 299}, {401, 301, 399, 299}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pane.Tile(i)->geometry(), expect[i]) << i;
    EXPECT_TRUE(pane.Tile(i)->isVisible());
  }
  // Tiles beyond the layout's count still exist, up to index 8, but are hidden.
  for (int i = 4; i < 9; ++i) EXPECT_FALSE(pane.Tile(i)->isVisible());
  // The selected tile's frame is drawn in the gap around it.
  const QImage img = pane.grab().toImage();
  // Tile 0 is selected by default, so the gap columns at x = 0 and 400 beside it take the
  // selection colour, while (400, 450), between tiles 2 and 3, keeps the gap colour.
  EXPECT_EQ(img.pixelColor(0, 100), CVideoListPane::kSelectedColor);
  EXPECT_EQ(img.pixelColor(400, 100), CVideoListPane::kSelectedColor);
  EXPECT_EQ(img.pixelColor(400, 450), CVideoListPane::kGapColor);
}

// SelectTile emits tileSelected once; shrinking to 1 x 1 leaves index 3 out of range, so the
// selection falls back to 0 and the signal fires a second time.
TEST_F(ViewerWidgets, SelectingTileThreeThenOneByOneSelectsTileZero) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(2, 2);
  QSignalSpy selected(&pane, &CVideoListPane::tileSelected);
  pane.SelectTile(3);
  ASSERT_EQ(pane.selected(), 3);
  pane.SetLayout(1, 1);
  EXPECT_EQ(pane.selected(), 0);
  EXPECT_EQ(selected.count(), 2);
  // A single tile fills the pane minus the one-pixel border: 801 - 2 = 799 and 601 - 2 = 599.
  EXPECT_EQ(pane.Tile(0)->geometry(), QRect(1, 1, 799, 599));
}

TEST_F(ViewerWidgets, TileDragStartsAtFivePixelsDownAndSwapsOnDrop) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(2, 2);
  pane.show();
  Settle();
  CVideoWnd* first = pane.Tile(0);
  CVideoWnd* last = pane.Tile(3);
  SendMouse(first, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(pane.selected(), 0);
  SendMouse(first, QEvent::MouseMove, {104, 100}, Qt::NoButton, Qt::LeftButton);
  EXPECT_FALSE(pane.drag_active());  // four to the right: no drag
  SendMouse(first, QEvent::MouseMove, {100, 105}, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(pane.drag_active());  // five down: a drag
  // DragMoveTo takes global coordinates; pane point (600, 450) lies in tile 3's cell, x 401 to 799
  // and y 301 to 599.
  pane.DragMoveTo(pane.mapToGlobal(QPoint(600, 450)));
  EXPECT_EQ(pane.drop_tile(), last);
  EXPECT_TRUE(last->drop_highlight());
  // Dropping on tile 3 swaps the two tile objects: each takes the other's slot, index and
  // geometry, and the highlight is cleared.
  pane.DragRelease();
  EXPECT_FALSE(pane.drag_active());
  EXPECT_EQ(pane.Tile(0), last);
  EXPECT_EQ(pane.Tile(3), first);
  EXPECT_EQ(first->Index(), 3);
  EXPECT_EQ(first->geometry(), QRect(401, 301, 399, 299));
  EXPECT_EQ(pane.selected(), 3);  // the selection moved with its tile
  EXPECT_FALSE(last->drop_highlight());
}

TEST_F(ViewerWidgets, DropOutsideOrCancelLeavesTilesAlone) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(2, 2);
  pane.show();
  CVideoWnd* first = pane.Tile(0);
  int drops = 0;
  // BeginDrag starts a drag without a press, with a drop callback; the counter shows whether
  // either drag reached a drop.
  pane.BeginDrag([&](CVideoWnd*) { ++drops; });
  pane.DragMoveTo(pane.mapToGlobal(QPoint(600, 450)));
  // x = 900 is past the 801-pixel width, so the drop target is cleared and the release that
  // follows drops nothing.
  pane.DragMoveTo(pane.mapToGlobal(QPoint(900, 450)));  // outside the pane
  EXPECT_EQ(pane.drop_tile(), nullptr);
  pane.DragRelease();
  pane.BeginDrag([&](CVideoWnd*) { ++drops; });
  pane.DragMoveTo(pane.mapToGlobal(QPoint(600, 450)));
  // A right-button press during a drag cancels it, so no drop runs and tile 0 stays in place.
  SendMouse(&pane, QEvent::MouseButtonPress, {600, 450}, Qt::RightButton, Qt::RightButton);
  EXPECT_FALSE(pane.drag_active());
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(pane.Tile(0), first);
}

TEST_F(ViewerWidgets, SinkEventsBecomeStatusTextsInTheirColours) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(1, 1);
  pane.show();
  CVideoWnd* tile = pane.Tile(0);
  // SetStatus sets the status directly; the later steps reach the same state through posted sink
  // events.
  tile->SetStatus(kTileWaitingStream);
  EXPECT_EQ(tile->StatusString(), "Waiting for the media stream ...");
  QImage img = tile->grab().toImage();
  EXPECT_GT(
      CountPixels(img, [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; }),
      50);

  // Events sent through PostAvEvent are posted, so each one is handled only after Settle runs the
  // event loop.
  AvEventTargetPtr target = tile->NotifyTarget();
  target->PostAvEvent(kMsgAvEvent, 2, 0);  // the first picture
  Settle();
  EXPECT_EQ(tile->state().status(), kTileFirstPicture);
  EXPECT_EQ(tile->StatusString(), "");

  // An error status is drawn in red: more than 50 strongly red pixels must appear in the grabbed
  // tile.
  target->PostAvEvent(kMsgAvEvent, -10014, 0);
  Settle();
  EXPECT_EQ(tile->StatusString(), "Device reaches the max connections!");
  img = tile->grab().toImage();
  EXPECT_GT(
      CountPixels(img, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }),
      50);

  // A code with no text of its own falls back to a generic message that carries the code in
  // parentheses.
  target->PostAvEvent(kMsgAvEvent, -10099, 0);
  Settle();
  EXPECT_EQ(tile->StatusString(), "ERROR !(-10099)");
  // For this event, the third argument (403) is shown in parentheses after the message.
  target->PostAvEvent(kMsgAvEvent, 24, 403);
  Settle();
  EXPECT_EQ(tile->StatusString(), "Having problem when download from cloud(403)");
  // This status is drawn in yellow (red and green high, blue low); the threshold is only 20
  // pixels.
  target->PostAvEvent(kMsgAvEvent, 13, 0);
  Settle();
  img = tile->grab().toImage();
  EXPECT_GT(
      CountPixels(img, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 60; }),
      20);
}

TEST_F(ViewerWidgets, PipWindowWithRedFrameAndWaitingText) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(1, 1);
  pane.show();
  CVideoWnd* tile = pane.Tile(0);
  AvEventTargetPtr target = tile->NotifyTarget();
  target->PostAvEvent(kMsgAvEvent, 1, 0);  // first picture of the second lens
  Settle();
  CPipWnd* pip = tile->pip();
  ASSERT_TRUE(pip->isVisible());
  // Lower left third, 16:9 inside its frame: height 199, width (189 * 16 / 9) + 10.
  EXPECT_EQ(pip->geometry(), QRect(0, 599 - 199, 346, 199));
  // The tile reports two lens views; the second is the picture-in-picture area inset by the
  // 5-pixel frame, so 5 to 346 - 5 = 341.
  LensView views[2];
  EXPECT_EQ(tile->GetRenderTarget(views), 2);
  EXPECT_EQ(views[1].rect.left, 5);
  EXPECT_EQ(views[1].rect.right, 341);
  const QImage img = pip->grab().toImage();
  // (2, 2) lies in the red frame and (20, 20) in the black picture area; the white pixels are the
  // waiting text.
  EXPECT_EQ(img.pixelColor(2, 2), QColor(255, 0, 0));
  EXPECT_EQ(img.pixelColor(20, 20), QColor(0, 0, 0));
  EXPECT_GT(
      CountPixels(img, [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }),
      20);
  // A session error hides it again.
  target->PostAvEvent(kMsgAvEvent, -10008, 0);
  Settle();
  EXPECT_FALSE(pip->isVisible());
  EXPECT_EQ(tile->StatusString(), "Device is offline");
}

TEST_F(ViewerWidgets, DoubleClickOnATimedOutTileAsksToReopen) {
  CVideoListPane pane;
  pane.resize(801, 601);
  pane.SetLayout(1, 1);
  pane.show();
  CVideoWnd* tile = pane.Tile(0);
  QSignalSpy reopen(tile, &CVideoWnd::reopenRequested);
  // On a timed-out tile, a double click emits reopenRequested carrying the tile's index, here 0.
  tile->SetStatus(kTileSessionTimeout);
  SendMouse(tile, QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(reopen.count(), 1);
  EXPECT_EQ(reopen.at(0).at(0).toInt(), 0);
  // Without a device a playing tile does not go to full screen.
  tile->SetStatus(kTileNone);
  SendMouse(tile, QEvent::MouseButtonDblClick, {50, 50}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(tile->IsFullScreen());
}

TEST_F(ViewerWidgets, LoginWritesTheLoginSection) {
  // Each row gives the login callback's return code and the Save-password choice, then the
  // expected result: whether the dialog accepts, the start of any error box, and whether user and
  // password reach the config. Row -10013 fails yet still saves both fields, while 20001 saves
  // nothing.
  struct Case {
    int rc;
    bool save;
    bool accepted;
    const char* box;  // start of the message, "" for none
    bool written;
    bool has_password;
  } cases[] = {
      {0, false, true, "", true, false},
      {0, true, true, "", true, true},
      {20001, true, false, "Invalid user name or password !", false, false},
      {-10013, true, false, "Login failed(-10013)", true, true},
  };
  for (const auto& c : cases) {
    // The config is deleted before every row, so a file written by an earlier row cannot satisfy
    // this one.
    fs::remove(ConfigPath());
    CLoginDlg dlg([&](const std::string& u, const std::string& p) {
      EXPECT_EQ(u, "demo@zorvix.test");
      EXPECT_EQ(p, "secret");
      return c.rc;
    });
    QString shown;
    // Replacing show_error keeps a modal box from blocking the test and records the text it would
    // have shown.
    dlg.show_error = [&](const QString& text, const QString&) { shown = text; };
    dlg.account_edit()->setText("demo@zorvix.test");
    dlg.password_edit()->setText("secret");
    dlg.save_check()->setChecked(c.save);
    dlg.OnLogin();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.rc;
    if (*c.box)
      EXPECT_TRUE(shown.startsWith(c.box)) << shown.toStdString();
    else
      EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
    const std::string text = ConfigText();
    EXPECT_EQ(text.find("user=demo@zorvix.test") != std::string::npos, c.written) << text;
    EXPECT_EQ(text.find("password=secret") != std::string::npos, c.has_password) << text;
    if (c.written) {
      struct stat st {};
      ASSERT_EQ(stat(ConfigPath().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);  // no keyring: the password stays private
    }
    if (c.rc == 0) {
      EXPECT_EQ(App().user_name, "demo@zorvix.test");
    }
  }
  // Opening again fills both fields and checks "Save password".
  CLoginDlg again(nullptr);
  EXPECT_EQ(again.account_edit()->text(), "demo@zorvix.test");
  EXPECT_EQ(again.password_edit()->text(), "secret");
  EXPECT_TRUE(again.save_check()->isChecked());
  EXPECT_EQ(again.account_edit()->placeholderText(), "Phone number or e-mail");
}

TEST_F(ViewerWidgets, IdleDialogStoresMinutesAsSeconds) {
  // 300 seconds is shown as "5". OK stays disabled until a different entry is chosen; index 1 is
  // stored as 480 seconds, both in App() and under env/max_idle_time.
  App().idle_limit_sec = 300;
  CSetIdleDlg dlg;
  EXPECT_EQ(dlg.minutes_list()->currentText(), "5");
  EXPECT_FALSE(dlg.ok_button()->isEnabled());
  dlg.minutes_list()->setCurrentIndex(1);
  EXPECT_TRUE(dlg.ok_button()->isEnabled());
  dlg.accept();
  EXPECT_EQ(App().idle_limit_sec, 480);
  EXPECT_EQ(ReadConfigInt("env", "max_idle_time", 0), 480);
}

TEST_F(ViewerWidgets, AboutShowsTitleAndVersion) {
  CAboutDlg dlg;
  EXPECT_TRUE(dlg.text_label()->text().startsWith("Zorvix V"))
      << dlg.text_label()->text().toStdString();
  std::string text = "Garden";
  // The title and prompt are given as string ids, with the edit's starting text as the last
  // argument.
  CGetTextDlg input(IDS_ADD_GROUP, IDS_GROUP_NAME_PROMPT, "Garden");
  EXPECT_EQ(input.windowTitle(), "Add Group");
  EXPECT_EQ(input.edit()->text(), "Garden");
}

TEST_F(ViewerWidgets, EmptyDeviceListSaysNoItem) {
  CDeviceListView list;
  list.resize(264, 400);
  // With no devices, the list draws its placeholder text in a light grey, counted as equal
  // channels above 150.
  list.SetDevices(nullptr, "");
  list.show();
  const QImage img = list.grab().toImage();
  EXPECT_GT(CountPixels(img,
                        [](QColor c) {
                          return c.red() > 150 && c.red() == c.green() && c.green() == c.blue();
                        }),
            10);
}

TEST_F(ViewerWidgets, MainWindowLayoutsModesAndSmallSizes) {
  CZorvixDlg dlg(nullptr, nullptr);
  std::vector<QString> boxes;
  // Any message box the window would show is collected instead; the list must still be empty at
  // the end.
  dlg.message_box = [&](bool, const QString&, const QString& text) { boxes.push_back(text); };
  dlg.resize(1280, 800);
  dlg.show();
  Settle();
  // A fresh config starts at split 1; kCmdSplit2 gives four tiles and stores 2 under cfg::kView.
  EXPECT_EQ(dlg.split(), 1);
  dlg.OnCommand(viewer::kCmdSplit2);
  EXPECT_EQ(dlg.pane()->GetTileCount(), 4);
  EXPECT_EQ(ReadConfigInt(cfg::kView), 2);
  // Playback shows one tile; back to live restores the split.
  dlg.OnCommand(viewer::kBtnSd);
  EXPECT_EQ(dlg.mode(), viewer::kModeSd);
  EXPECT_EQ(dlg.pane()->GetTileCount(), 1);
  dlg.OnCommand(viewer::kBtnLive);
  EXPECT_EQ(dlg.pane()->GetTileCount(), 4);
  // The smallest window keeps every part in place and of a size.
  dlg.resize(800, 600);
  Settle();
  EXPECT_EQ(dlg.width(), 800);
  const QRect pane = dlg.pane()->geometry();
  const QRect list = dlg.device_list_view()->geometry();
  EXPECT_GT(pane.width(), 400);
  EXPECT_GT(pane.height(), 300);
  EXPECT_LE(pane.right(), 800);
  EXPECT_LE(pane.bottom(), 600);
  EXPECT_GT(list.height(), 200);
  // The device list lies wholly to the left of the pane.
  EXPECT_LT(list.right(), pane.left());
  dlg.resize(640, 480);  // refused below the minimum
  EXPECT_GE(dlg.width(), CZorvixDlg::kMinWidth);
  // No device in the selected tile: its buttons are disabled.
  dlg.UpdateButtons();
  EXPECT_FALSE(dlg.GetButtonState(dlg.IndexFromId(viewer::kBtnSnapshot)) & vbutton::kEnabled);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewerWidgets, AScreenReaderFindsEveryControlByName) {
  CZorvixDlg dlg(nullptr, nullptr);
  dlg.message_box = [](bool, const QString&, const QString&) {};
  dlg.resize(1280, 800);
  dlg.show();
  Settle();
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
  ASSERT_NE(window, nullptr);
  QStringList buttons;
  QAccessibleInterface* layout = nullptr;
  // Walks the window's direct accessible children; every button and check box needs a non-empty
  // name and on-screen rectangle.
  for (int i = 0; i < window->childCount(); ++i) {
    QAccessibleInterface* c = window->child(i);
    ASSERT_NE(c, nullptr) << i;
    const QString name = c->text(QAccessible::Name);
    if (c->role() == QAccessible::Button || c->role() == QAccessible::CheckBox) {
      EXPECT_FALSE(name.isEmpty()) << i;
      EXPECT_FALSE(c->rect().isEmpty()) << name.toStdString();
      buttons << name;
      // The layout button is kept so it can be pressed through its accessible action below.
      if (name.startsWith("Layout")) layout = c;
    }
  }
  for (const char* expected : {"Snapshot (S)", "Record (R)", "Sign out", "Close", "Settings",
                               "Layout: 1, 4 or 9 tiles (L)", "Device List"})
    EXPECT_TRUE(buttons.contains(expected))
        << expected << " in " << buttons.join(", ").toStdString();
  // A button is pressed through its action as by a click.
  ASSERT_NE(layout, nullptr);
  // The press goes through the same path as a click and moves the split from 1 to 2.
  layout->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Settle();
  EXPECT_EQ(dlg.split(), 2);
  // The widgets have their names too.
  EXPECT_EQ(dlg.pane()->Tile(0)->accessibleName(), "Tile 1: empty");
  EXPECT_EQ(dlg.device_list_view()->accessibleName(), "Device List");
}
