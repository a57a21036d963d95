// The group tree and the camera filter as widgets on the offscreen platform:
// rows and images, the group menu, dragging into groups and out to the
// tiles, double clicks, filtering, a failed save; and in the main window the
// view switch and the filter's keys. Cameras come from records (no network).
#include "ui/group_tree_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "app/startup.h"
#include "platform/qt/qt_video.h"
#include "ui/core/device_list.h"
#include "ui/core/group_tree.h"
#include "ui/core/tile_buttons.h"
#include "ui/device_filter_box.h"
#include "ui/device_list_view.h"
#include "ui/group_tree_icons.h"
#include "ui/zorvix_dlg.h"

namespace {

namespace fs = std::filesystem;

// is_online is stored as 1 or 0.
DeviceRecord Camera(const char* name, const char* uuid, bool online) {
  DeviceRecord r;
  r.name = name;
  r.uuid = uuid;
  r.is_online = online ? 1 : 0;
  return r;
}

class GroupWidgets : public ::testing::Test {
 protected:
  // Each test starts from its own folder used as the configuration folder, a reset App() state,
  // three cameras of which Barn is offline, and a tree for the demo account in that folder.
  void SetUp() override {
    setenv("ZORVIX_KEYRING", "off", 1);
    InstallQtVideo();
    dir_ = fs::temp_directory_path() /
           ("zorvix-groupui-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    InitConfigDir("Zorvix", dir_.string());
    App() = AppState{};
    // The order here gives the device indices the signal checks rely on: Front Door 0, Garden 1,
    // Barn 2.
    devices_.Adopt({Camera("Front Door", "ZVX1", true), Camera("Garden", "ZVX2", true),
                    Camera("Barn", "ZVX4", false)});
    tree_ = std::make_unique<GroupTree>(dir_.string(), "demo@zorvix.test");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The view over a file's groups, shown and laid out.
  void Show(CGroupTreeView& view, const std::string& file) {
    // The file is written before LoadGroups so each test sees only its own groups; processEvents
    // lets layout and painting finish so row rectangles and grabs are valid.
    std::ofstream(dir_ / "demo@zorvix.test-group.txt", std::ios::binary) << file;
    tree_->LoadGroups({"ZVX1", "ZVX2", "ZVX4"});
    view.SetTree(tree_.get(), &devices_);
    view.resize(264, 300);
    view.show();
    QApplication::processEvents();
  }
  // Rows are matched by their shown text, "name(uuid)" for a camera and the bare name for a group.
  // MatchRecursive reaches nested rows, and a missing row gives nullptr.
  QTreeWidgetItem* Row(CGroupTreeView& view, const QString& label) {
    const auto found = view.findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
  }
  QPoint CentreOf(CGroupTreeView& view, const QString& label) {
    return view.visualItemRect(Row(view, label)).center();
  }
  std::string GroupFile() {
    std::ifstream f(dir_ / "demo@zorvix.test-group.txt", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  fs::path dir_;
  DeviceList devices_{nullptr};
  std::unique_ptr<GroupTree> tree_;
};

// Comparing images checks the pixels, so two separately built pixmaps of the same picture count as
// equal.
bool SamePixels(const QVariant& icon, const QPixmap& want) {
  return icon.value<QPixmap>().toImage() == want.toImage();
}

}  // namespace

// Front Door and Garden, absent from the file, sit at the top; Barn is under Home. The group
// starts expanded, and online and offline cameras get different images.
TEST_F(GroupWidgets, RowsShowGroupsAndCamerasInTheDarkLook) {
  CGroupTreeView view;
  Show(view, "+Home\n\tZVX4\n");
  QTreeWidgetItem* front = Row(view, "Front Door(ZVX1)");
  QTreeWidgetItem* barn = Row(view, "Barn(ZVX4)");
  QTreeWidgetItem* home = Row(view, "Home");
  ASSERT_TRUE(front && barn && home);
  EXPECT_EQ(view.indexOfTopLevelItem(front), 0);
  EXPECT_EQ(barn->parent(), home);
  EXPECT_TRUE(home->isExpanded());
  EXPECT_TRUE(SamePixels(front->data(0, Qt::DecorationRole), CameraImage(true)));
  EXPECT_TRUE(SamePixels(barn->data(0, Qt::DecorationRole), CameraImage(false)));
  EXPECT_TRUE(SamePixels(home->data(0, Qt::DecorationRole), GroupFolderImage()));

  // The selected row's fill is checked near its right end, and the background in the empty area
  // below the rows.
  view.setCurrentItem(front);
  const QImage img = view.viewport()->grab().toImage();
  const QRect selected = view.visualItemRect(front);
  EXPECT_EQ(img.pixelColor(selected.right() - 2, selected.center().y()), QColor(0xFF, 0x7F, 0x27));
  EXPECT_EQ(img.pixelColor(10, img.height() - 5), QColor(0x26, 0x26, 0x26));
}

TEST_F(GroupWidgets, RightClickOnEmptySpaceOffersOnlyAddingAGroup) {
  CGroupTreeView view;
  Show(view, "");
  std::vector<int> asked;
  // The stub records the caption and prompt ids and answers "Yard", or "Back Yard" when handed
  // "Yard", which shows that renaming passes in the current name.
  view.get_text = [&](int caption, int prompt, std::string* text) {
    asked = {caption, prompt};
    *text = *text == "Yard" ? "Back Yard" : "Yard";
    return true;
  };
  // Row 280 of a 300-pixel-high view lies below the rows, so no row is hit.
  ASSERT_EQ(view.DataAt(QPoint(50, 280)), nullptr);  // below the rows
  std::unique_ptr<QMenu> menu = view.CreateGroupMenu(nullptr);
  ASSERT_TRUE(menu);
  QStringList enabled;
  for (QAction* a : menu->actions())
    if (a->isEnabled() && !a->isSeparator()) enabled << a->text();
  EXPECT_EQ(enabled, QStringList{"&Add Group..."});
  // A camera row gets no menu at all.
  EXPECT_FALSE(view.CreateGroupMenu(view.DataOf(Row(view, "Garden(ZVX2)"))));

  view.RunGroupCommand(kCmdAddGroup, nullptr);
  EXPECT_EQ(asked, (std::vector<int>{140, 142}));
  ASSERT_TRUE(Row(view, "Yard"));
  EXPECT_EQ(view.topLevelItem(view.topLevelItemCount() - 1)->text(0), "Yard");
  // Adding saves at once, and the new group is written after the three unnamed cameras.
  EXPECT_EQ(GroupFile(), "ZVX1\r\nZVX2\r\nZVX4\r\n+Yard\r\n");

  view.RunGroupCommand(kCmdRenameGroup, view.DataOf(Row(view, "Yard")));
  EXPECT_EQ(asked, (std::vector<int>{141, 142}));
  EXPECT_TRUE(Row(view, "Back Yard"));
  EXPECT_NE(GroupFile().find("+Back Yard\r\n"), std::string::npos);
}

TEST_F(GroupWidgets, DraggingACameraOntoAGroupMovesItThere) {
  CGroupTreeView view;
  Show(view, "+Yard\n");
  GroupItemData* garden = view.DataOf(Row(view, "Garden(ZVX2)"));
  GroupItemData* yard = view.DataOf(Row(view, "Yard"));
  // The drag is driven through the view's own steps; the drop target follows the pointer and is
  // null over a camera.
  view.BeginTreeDrag(garden);
  view.TreeDragMoveTo(CentreOf(view, "Yard"));
  EXPECT_EQ(view.drop_target(), yard);
  view.TreeDragMoveTo(CentreOf(view, "Front Door(ZVX1)"));
  EXPECT_EQ(view.drop_target(), nullptr);  // a camera takes no camera
  view.TreeDragMoveTo(CentreOf(view, "Yard"));
  view.TreeDragRelease();
  EXPECT_FALSE(view.drag_active());
  EXPECT_EQ(Row(view, "Garden(ZVX2)")->parent(), Row(view, "Yard"));
  EXPECT_EQ(GroupFile(), "ZVX1\r\nZVX4\r\n+Yard\r\n\tZVX2\r\n");

  // Out of the tree the tiles take the camera over.
  QSignalSpy to_tiles(&view, &CGroupTreeView::dragToTilesRequested);
  view.BeginTreeDrag(view.DataOf(Row(view, "Front Door(ZVX1)")));
  // Leaving the viewport to the right ends the tree drag and hands the camera's device index, 0
  // for Front Door, to the tiles by signal.
  view.TreeDragMoveTo(QPoint(view.viewport()->width() + 20, 40));
  EXPECT_FALSE(view.drag_active());
  ASSERT_EQ(to_tiles.count(), 1);
  EXPECT_EQ(to_tiles[0][0].toInt(), 0);
}

TEST_F(GroupWidgets, DoubleClicksOpenACameraOrTheCamerasOfAGroup) {
  CGroupTreeView view;
  // Garden is in Yard twice, directly and inside Shed, yet the group signal lists each device
  // once: 1 then 2.
  Show(view, "+Yard\n\tZVX2\n\t+Shed\n\t\tZVX4\n\t\tZVX2\n");
  QSignalSpy camera(&view, &CGroupTreeView::openRequested);
  QSignalSpy group(&view, &CGroupTreeView::openGroupRequested);
  auto double_click = [&](const QString& label) {
    const QPoint p = CentreOf(view, label);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, p);
  };
  double_click("Front Door(ZVX1)");
  ASSERT_EQ(camera.count(), 1);
  EXPECT_EQ(camera[0][0].toInt(), 0);
  double_click("Yard");
  ASSERT_EQ(group.count(), 1);
  EXPECT_EQ(group[0][0].value<QList<int>>(), (QList<int>{1, 2}));  // each camera once
  EXPECT_TRUE(Row(view, "Yard")->isExpanded());                    // not folded by the click
}

TEST_F(GroupWidgets, TheFilterKeepsMatchingCamerasAndTheirGroups) {
  CGroupTreeView view;
  Show(view, "+Yard\n\t+Shed\n\t\tZVX2\n\tZVX4\n+Spare\n");
  // Folding Yard first lets the test check two things: filtering opens groups on the path to a
  // match, and clearing the filter brings back the user's fold.
  Row(view, "Yard")->setExpanded(false);  // as the user left it
  view.SetFilter("GARD");
  auto visible = [&] {
    QStringList rows;
    for (QTreeWidgetItemIterator it(&view); *it; ++it)
      if (!(*it)->isHidden()) rows << (*it)->text(0);
    return rows;
  };
  EXPECT_EQ(visible(), (QStringList{"Yard", "Shed", "Garden(ZVX2)"}));
  EXPECT_TRUE(Row(view, "Yard")->isExpanded());
  view.SetFilter("zvx4");
  // "zvx4" matches Barn by its uuid, ignoring case; Shed holds no match and is hidden.
  EXPECT_EQ(visible(), (QStringList{"Yard", "Barn(ZVX4)"}));
  view.SetFilter("");
  // With no filter all six rows show: Front Door, Yard, Shed, Garden, Barn and Spare.
  EXPECT_EQ(visible().size(), 6);
  EXPECT_FALSE(Row(view, "Yard")->isExpanded());

  // The flat list uses the same matching: " door" keeps only Front Door, row 0.
  CDeviceListView list;
  list.SetDevices(&devices_, dir_.string());
  list.SetFilter(" door");
  std::vector<bool> hidden;
  for (int row = 0; row < list.count(); ++row) hidden.push_back(list.isRowHidden(row));
  EXPECT_EQ(hidden, (std::vector<bool>{false, true, true}));
}

TEST_F(GroupWidgets, AFailedSaveTellsTheUserAndKeepsTheOldFile) {
  CGroupTreeView view;
  Show(view, "+Yard\n");
  const std::string old_file = GroupFile();
  std::vector<QString> told;
  view.report_error = [&](const QString& text) { told.push_back(text); };
  // The file's name is taken by a folder: the rename over it fails.
  const fs::path file = dir_ / "demo@zorvix.test-group.txt";
  // The old file is set aside as kept.txt, so afterwards dir_ holds just the blocking folder and
  // kept.txt. A count of 2 then shows no temporary file remains.
  fs::rename(file, dir_ / "kept.txt");
  fs::create_directory(file);
  view.RunGroupCommand(kCmdDeleteGroup, view.DataOf(Row(view, "Yard")));
  // The user is told exactly once, and the message names the file.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].startsWith("The groups could not be saved.")) << told[0].toStdString();
  EXPECT_TRUE(told[0].contains("demo@zorvix.test-group.txt"));
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// The first window opens in list view (0). The tree command stores 1 in the configuration, and a
// second window reads that back; the list command then stores 0.
TEST_F(GroupWidgets, MainWindowSwitchesViewsAndRemembersTheChoice) {
  {
    CZorvixDlg dlg(nullptr, nullptr);
    dlg.resize(1280, 800);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.device_view(), 0);
    EXPECT_TRUE(dlg.device_list_view()->isVisible());
    EXPECT_FALSE(dlg.group_tree_view()->isVisible());
    dlg.OnCommand(viewer::kCmdTreeView);
    EXPECT_FALSE(dlg.device_list_view()->isVisible());
    EXPECT_TRUE(dlg.group_tree_view()->isVisible());
    EXPECT_EQ(ReadConfigInt(cfg::kDevView), 1);
    // Both views in one place, the filter box right above it.
    const QRect list = dlg.device_list_view()->geometry();
    EXPECT_EQ(dlg.group_tree_view()->geometry(), list);
    const QRect filter = dlg.filter_box()->geometry();
    EXPECT_EQ(filter.left(), list.left());
    EXPECT_EQ(filter.width(), list.width());
    // The filter box sits kGap pixels above the list and shares its left edge and width.
    EXPECT_EQ(filter.bottom() + 1 + CDeviceFilterBox::kGap, list.top());
  }
  CZorvixDlg again(nullptr, nullptr);
  EXPECT_EQ(again.device_view(), 1);
  again.OnCommand(viewer::kCmdListView);
  EXPECT_EQ(ReadConfigInt(cfg::kDevView), 0);
}

TEST_F(GroupWidgets, CtrlFFocusesTheFilterAndEscapeEmptiesIt) {
  CZorvixDlg dlg(nullptr, nullptr);
  dlg.show();
  dlg.activateWindow();
  // Key clicks reach the window's shortcuts only once it is active, so the test waits for that
  // before sending Ctrl+F.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QTest::keyClick(&dlg, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(dlg.filter_box()->hasFocus());
  QTest::keyClicks(dlg.filter_box(), "gar");
  EXPECT_EQ(dlg.filter_box()->text(), "gar");
  QTest::keyClick(dlg.filter_box(), Qt::Key_Escape);
  EXPECT_EQ(dlg.filter_box()->text(), "");
}
