// CGroupTreeView: the cameras sorted into the user's groups (id 3006), over
// a GroupTree (ui/core/group_tree.h). Groups show a folder; cameras a grey
// (offline) or green (online) camera and "name(uuid)". A right click opens
// the group menu; a camera dragged onto a group moves into it (the group
// under the cursor is highlighted) and, dragged out of the tree, goes on to
// the tiles; a double click opens a camera, or the first cameras of a group.
// Every change is saved at once. UI thread only.
#pragma once

#include <QList>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "ui/core/group_tree.h"

class DeviceList;
class QMenu;

class CGroupTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 22;

  explicit CGroupTreeView(QWidget* parent = nullptr);
  ~CGroupTreeView() override;

  // Shows `tree` with the cameras of `devices` (null: nothing). Both must
  // outlive the view or be replaced first.
  void SetTree(GroupTree* tree, const DeviceList* devices);
  GroupTree* tree() const { return tree_; }
  // Makes the rows again from the model (after it changed).
  void Rebuild();
  // Shows only the cameras whose name or uuid holds `text`, with the groups
  // holding them open; "" shows everything as the user left it.
  void SetFilter(const QString& text);

  GroupItemData* DataOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(const GroupItemData* data) const;
  // The row under a point of the viewport; null on empty space.
  GroupItemData* DataAt(const QPoint& viewport_point) const;
  // The label of a row: the group's name, or "name(uuid)".
  QString LabelOf(const GroupItemData& data) const;

  // The group menu for a right click on `hit` (null: empty space); null on a
  // camera. Each action's data is its command.
  std::unique_ptr<QMenu> CreateGroupMenu(GroupItemData* hit);
  void RunGroupCommand(int command, GroupItemData* hit);

  // The drag of a camera inside the tree, in viewport points (what the mouse
  // does; tests call them directly).
  void BeginTreeDrag(GroupItemData* camera);
  void TreeDragMoveTo(const QPoint& viewport_point);
  void TreeDragRelease();
  void TreeDragCancel();
  bool drag_active() const { return dragged_ != nullptr; }
  const GroupItemData* drop_target() const { return drop_target_; }

  // Asks for a group name (CGetTextDlg unless a test replaces it): true on OK.
  std::function<bool(int caption_id, int prompt_id, std::string* text)> get_text;
  // Tells the user that the groups could not be saved.
  std::function<void(const QString& text)> report_error;

 signals:
  void openRequested(int device_index);
  void openGroupRequested(QList<int> device_indexes);
  // A camera left the tree in a drag: the tiles take over.
  void dragToTilesRequested(int device_index);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void AddItems(QTreeWidgetItem* parent, const GroupItemData& group);
  bool IsOnline(int device) const;
  void ApplyExpansionAndFilter();
  void Save();
  void EndTreeDrag();
  void SetDropTarget(GroupItemData* target);
  void Select(const GroupItemData* data);

  GroupTree* tree_ = nullptr;
  const DeviceList* devices_ = nullptr;
  std::string filter_;
  std::unordered_map<const GroupItemData*, QTreeWidgetItem*> items_;
  bool rebuilding_ = false;  // expansion changes of our own are not the user's
  // The drag: the pressed camera until the mouse moves far enough, then the
  // dragged one and the group it would go into.
  GroupItemData* pressed_ = nullptr;
  QPoint press_point_;
  GroupItemData* dragged_ = nullptr;
  GroupItemData* drop_target_ = nullptr;
};
