/*
 * Shows a GroupTree as a one-column Qt tree, with folders for groups and grey or green cameras for
 * devices. Each row keeps a raw pointer to its GroupItemData, and items_ maps each pointer back to
 * its row. Rebuild recreates every row from the model and keeps the selection and scroll position.
 * A filter only hides rows and opens or closes groups. A left press on a camera records it, enough
 * mouse movement turns it into a drag with a custom cursor, and releasing over a group moves the
 * camera there. Menu commands and drops change the model, then call Save, Rebuild and Select in
 * that order.
 */
#include "ui/group_tree_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "account/device_record.h"
#include "res/strings.h"
#include "ui/core/device_list.h"
#include "ui/core/device_list_item.h"
#include "ui/dialogs.h"
#include "ui/group_tree_icons.h"
#include "ui/qt_skin_canvas.h"
#include "ui/ui_fonts.h"

namespace {

// Loads a resource string by id and converts it for Qt.
QString Text(int id) { return QString::fromStdString(LoadText(id)); }

// Reads the GroupItemData pointer that AddItems stored as a quintptr in Qt::UserRole; an index
// without it yields 0, that is null.
GroupItemData* DataFromIndex(const QModelIndex& index) {
  return reinterpret_cast<GroupItemData*>(index.data(Qt::UserRole).value<quintptr>());
}

// Paints every row itself, so the look does not depend on the platform style.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CGroupTreeView* view) : QStyledItemDelegate(view), view_(view) {}

  // Every row is kRowHeight tall, which matches the setUniformRowHeights promise made in the
  // constructor.
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
    return QSize(o.rect.width(), CGroupTreeView::kRowHeight);
  }

  // Paint order is background (orange when selected), then the drop-target tint on top, then the
  // icon, then the elided label; save/restore keeps pen and font changes out of other rows.
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    const GroupItemData* data = DataFromIndex(index);
    const QRect r = o.rect;
    const QColor orange = ColorFromColorRef(devlist::kSelection);
    p->save();
    p->fillRect(
        r, (o.state & QStyle::State_Selected) ? orange : ColorFromColorRef(devlist::kBackground));
    // Only true during a drag, because drop_target() is null otherwise.
    if (data && data == view_->drop_target()) {
      // Where the dragged camera would go: a lighter orange, framed.
      QColor tint = orange;
      tint.setAlpha(120);
      p->fillRect(r, tint);
      p->setPen(orange);
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
    // Centres the icon vertically: a 16-pixel icon in a 22-pixel row is drawn 3 pixels below the
    // row top.
    p->drawPixmap(r.left() + 2, r.top() + (r.height() - icon.height()) / 2, icon);
    p->setFont(SongtiFont(100));
    p->setPen(Qt::white);
    // The label starts 4 pixels after the icon, which is drawn at left+2, and keeps a 2-pixel
    // right margin; with a 16-pixel icon the text starts at left+22.
    const QRect text = r.adjusted(icon.width() + 6, 0, -2, 0);
    // A long "name(uuid)" is cut with an ellipsis at the right instead of running past the row.
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(),
                                                   Qt::ElideRight, text.width()));
    p->restore();
  }

 private:
  // Not owned; the delegate's Qt parent is this view, so the view outlives it.
  CGroupTreeView* view_;
};

}  // namespace

// Configures the view, colours it from the device-list colours, installs the default name prompt,
// and records the user's expand and collapse actions.
CGroupTreeView::CGroupTreeView(QWidget* parent) : QTreeWidget(parent) {
  setItemDelegate(new RowDelegate(this));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setIndentation(16);
  setExpandsOnDoubleClick(false);  // a double click opens cameras
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);  // our own drag, see BeginTreeDrag
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // The same dark background goes into every base and window role, so empty space below the last
  // row matches the rows.
  QPalette pal = palette();
  for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
    pal.setColor(role, ColorFromColorRef(devlist::kBackground));
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    pal.setColor(role, QColor(0xE6, 0xE6, 0xE6));
  pal.setColor(QPalette::Highlight, ColorFromColorRef(devlist::kSelection));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  setPalette(pal);
  // A 4-pixel scroll bar without arrow buttons; a stylesheet is needed here because the palette
  // does not reach the scroll bar.
  setStyleSheet(
      "QTreeWidget { background: #262626; border: none; outline: none; }"
      "QScrollBar:vertical { width: 4px; background: #262626; margin: 0; }"
      "QScrollBar::handle:vertical { background: #4a4a4a; min-height: 24px; border-radius: 2px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
  // Default name prompt; tests assign their own function to get_text.
  get_text = [this](int caption, int prompt, std::string* text) {
    return CGetTextDlg::GetText(this, caption, prompt, text);
  };
  // Stores the user's choice in the data so Rebuild and clearing the filter can reopen the same
  // groups; expansion set by the view itself must not overwrite it.
  auto remember = [this](QTreeWidgetItem* item, bool open) {
    if (rebuilding_ || !filter_.empty()) return;  // only what the user opens or closes
    if (GroupItemData* d = DataOf(item)) d->expanded = open;
  };
  connect(this, &QTreeWidget::itemExpanded, this,
          [remember](QTreeWidgetItem* i) { remember(i, true); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [remember](QTreeWidgetItem* i) { remember(i, false); });
}

// Ends a running drag so the override cursor pushed by BeginTreeDrag is popped before the view
// goes away.
CGroupTreeView::~CGroupTreeView() {
  if (drag_active()) EndTreeDrag();
}

// Drag and press state hold pointers into the old tree, so they are dropped before the model is
// replaced.
void CGroupTreeView::SetTree(GroupTree* tree, const DeviceList* devices) {
  if (drag_active()) TreeDragCancel();
  pressed_ = nullptr;
  tree_ = tree;
  devices_ = devices;
  Rebuild();
}

// Null item gives null; otherwise this is the pointer AddItems put in column 0.
GroupItemData* CGroupTreeView::DataOf(const QTreeWidgetItem* item) const {
  return item ? reinterpret_cast<GroupItemData*>(item->data(0, Qt::UserRole).value<quintptr>())
              : nullptr;
}

// Null for null or for data that has no row since the last Rebuild.
QTreeWidgetItem* CGroupTreeView::ItemOf(const GroupItemData* data) const {
  const auto it = items_.find(data);
  return it == items_.end() ? nullptr : it->second;
}

GroupItemData* CGroupTreeView::DataAt(const QPoint& viewport_point) const {
  // The whole row counts, not only its image and label: a click beside a
  // short name still means that row.
  return DataOf(itemAt(viewport_point));
}

// Empty text when there is no device list or the index is outside it. Example: a camera named
// Garage with uuid X1 is shown as "Garage(X1)".
QString CGroupTreeView::LabelOf(const GroupItemData& data) const {
  if (data.is_group()) return QString::fromStdString(data.name);
  if (!devices_ || data.device < 0 || data.device >= devices_->size()) return QString();
  const DeviceRecord& r = devices_->record(data.device);
  return QStringLiteral("%1(%2)").arg(QString::fromStdString(r.name),
                                      QString::fromStdString(r.uuid));
}

// An unknown or out-of-range device counts as offline, so its icon is grey.
bool CGroupTreeView::IsOnline(int device) const {
  return devices_ && device >= 0 && device < devices_->size() && devices_->record(device).is_online;
}

// The selected data pointer is read before clear(); Select finds it again only if the rebuilt tree
// still has a row for it.
void CGroupTreeView::Rebuild() {
  const GroupItemData* selected = DataOf(currentItem());
  const int scroll = verticalScrollBar()->value();
  // Stays set through clear() and the expansion pass, so the itemExpanded and itemCollapsed
  // signals they fire are not recorded as user choices.
  rebuilding_ = true;
  clear();
  items_.clear();
  // The root itself gets no row; its children become the top-level items.
  if (tree_ && devices_) AddItems(nullptr, *tree_->root());
  // Runs only after every row exists, because it walks items_.
  ApplyExpansionAndFilter();
  rebuilding_ = false;
  Select(selected);
  // Set last, so the old position wins over any scrolling that the selection caused.
  verticalScrollBar()->setValue(scroll);
}

// Depth-first: each child row is created under `parent` (top level when null), registered in
// items_, and then filled with its own children. The online state is fixed when the icon is
// chosen, so a change shows only after the next Rebuild.
void CGroupTreeView::AddItems(QTreeWidgetItem* parent, const GroupItemData& group) {
  for (const auto& child : group.children) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, LabelOf(*child));
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
    item->setData(0, Qt::DecorationRole,
                  child->is_group() ? GroupFolderImage() : CameraImage(IsOnline(child->device)));
    items_[child.get()] = item;
    AddItems(item, *child);
  }
}

// With a filter, rows outside VisibleItems are hidden, and groups are open exactly when they are
// in that set. Without a filter, every row is shown and each group takes its stored expanded flag.
void CGroupTreeView::ApplyExpansionAndFilter() {
  if (!tree_ || !devices_) return;
  const bool filtering = !filter_.empty();
  std::unordered_set<const GroupItemData*> shown;
  if (filtering) {
    // An index outside the device list never matches, so such a camera stays hidden while
    // filtering.
    shown = VisibleItems(*tree_->root(), [this](int device) {
      if (device < 0 || device >= devices_->size()) return false;
      const DeviceRecord& r = devices_->record(device);
      return CameraMatches(r.name, r.uuid, filter_);
    });
  }
  // Saved and restored rather than cleared, because Rebuild calls this with the flag already set
  // and expects it to stay set.
  const bool was = rebuilding_;
  rebuilding_ = true;
  for (const auto& [data, item] : items_) {
    item->setHidden(filtering && !shown.count(data));
    if (data->is_group()) item->setExpanded(filtering ? shown.count(data) > 0 : data->expanded);
  }
  rebuilding_ = was;
}

// Whitespace-only text trims to empty and so removes the filter. Rows are only hidden or expanded
// here, never rebuilt.
void CGroupTreeView::SetFilter(const QString& text) {
  filter_ = text.trimmed().toStdString();
  ApplyExpansionAndFilter();
}

// Does nothing for null or for data without a row.
void CGroupTreeView::Select(const GroupItemData* data) {
  if (QTreeWidgetItem* item = ItemOf(data)) setCurrentItem(item);
}

// Stays silent on success or without a tree. On failure the "%s" in the resource text is replaced
// by the save error; without a report_error callback the failure is dropped.
void CGroupTreeView::Save() {
  std::string error;
  if (!tree_ || tree_->SaveGroups(&error)) return;
  if (report_error) {
    const std::string text = LoadText(IDS_GROUPS_NOT_SAVED_FMT);
    report_error(
        QString::fromStdString(text).replace(QStringLiteral("%s"), QString::fromStdString(error)));
  }
}

// --- the group menu -------------------------------------------------------------

std::unique_ptr<QMenu> CGroupTreeView::CreateGroupMenu(GroupItemData* hit) {
  // GroupMenuFor decides both whether the menu appears and which actions are enabled.
  const GroupMenuState state = GroupMenuFor(hit);
  if (!state.shown) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  // Resource entries are enabled by command: add, delete, and any other command uses the rename
  // flag.
  for (const MenuItem& m : LoadMenu(IDR_GROUP_MENU)) {
    // Converts the menu text from UTF-8 using its explicit size.
    QAction* a = menu->addAction(QString::fromUtf8(m.text.data(), static_cast<int>(m.text.size())));
    a->setData(m.command);
    a->setEnabled(m.command == kCmdAddGroup      ? state.add
                  : m.command == kCmdDeleteGroup ? state.remove
                                                 : state.rename);
  }
  menu->addSeparator();
  // "Open" is added outside the resource menu, after a separator, with its own command id.
  QAction* open = menu->addAction(Text(IDS_OPEN_IN_TILES));
  open->setData(static_cast<int>(kCmdOpenGroup));
  open->setEnabled(state.open);
  return menu;
}

// Camera rows are refused; a null `hit` means empty space, where only adding applies. `changed`
// names the row to select after the rebuild.
void CGroupTreeView::RunGroupCommand(int command, GroupItemData* hit) {
  if (!tree_ || (hit && !hit->is_group())) return;
  GroupItemData* changed = nullptr;
  switch (command) {
    case kCmdAddGroup: {
      std::string name;
      // A cancelled prompt or a missing prompt function changes nothing and saves nothing.
      if (!get_text || !get_text(IDS_ADD_GROUP, IDS_GROUP_NAME_PROMPT, &name)) return;
      changed = tree_->AddGroup(hit, name);
      break;
    }
    case kCmdDeleteGroup:
      if (!hit) return;
      // The parent is read before DeleteGroup; the root has no row, so deleting a top-level group
      // selects nothing.
      changed = hit->parent != tree_->root() ? hit->parent : nullptr;
      tree_->DeleteGroup(hit);
      break;
    case kCmdRenameGroup: {
      if (!hit) return;
      // The prompt starts with the current name.
      std::string name = hit->name;
      if (!get_text || !get_text(IDS_CHANGE_GROUP_NAME, IDS_GROUP_NAME_PROMPT, &name)) return;
      tree_->RenameGroup(hit, name);
      changed = hit;
      break;
    }
    // Opening changes nothing, so it returns before Save and Rebuild.
    case kCmdOpenGroup: {
      if (!hit) return;
      QList<int> devices;
      for (int d : tree_->DevicesIn(hit)) devices.append(d);
      emit openGroupRequested(devices);
      return;
    }
    default:
      return;
  }
  Save();
  Rebuild();
  Select(changed);
}

// No menu during a drag. A keyboard request uses the current row and shows the menu at the centre
// of that row; a mouse request uses the row under the pointer.
void CGroupTreeView::contextMenuEvent(QContextMenuEvent* e) {
  if (drag_active()) return;
  GroupItemData* hit =
      e->reason() == QContextMenuEvent::Keyboard ? DataOf(currentItem()) : DataAt(e->pos());
  std::unique_ptr<QMenu> menu = CreateGroupMenu(hit);
  if (!menu) return;
  const QPoint at = e->reason() == QContextMenuEvent::Keyboard && currentItem()
                        ? viewport()->mapToGlobal(visualItemRect(currentItem()).center())
                        : e->globalPos();
  // exec() blocks until the menu closes and returns null when it is dismissed, in which case
  // nothing runs.
  QAction* chosen = menu->exec(at);
  if (chosen) RunGroupCommand(chosen->data().toInt(), hit);
}

// --- mouse: double click and the drag ------------------------------------------------

void CGroupTreeView::mouseDoubleClickEvent(QMouseEvent* e) {
  // Clearing pressed_ keeps the second click of a double click from starting a drag. The base
  // class is not called, so the double click expands nothing.
  pressed_ = nullptr;
  if (e->button() != Qt::LeftButton || !tree_) return;
  GroupItemData* hit = DataAt(e->position().toPoint());
  if (!hit) return;
  if (hit->is_device()) {
    emit openRequested(hit->device);
    return;
  }
  QList<int> devices;
  for (int d : tree_->DevicesIn(hit)) devices.append(d);
  emit openGroupRequested(devices);
}

// While dragging, presses do not reach the base class, and a right press cancels the drag.
// Otherwise the base class updates the selection first, then a left press on a camera is kept as a
// possible drag start.
void CGroupTreeView::mousePressEvent(QMouseEvent* e) {
  if (drag_active()) {
    if (e->button() == Qt::RightButton) TreeDragCancel();
    return;
  }
  QTreeWidget::mousePressEvent(e);
  pressed_ = nullptr;
  if (e->button() != Qt::LeftButton) return;
  GroupItemData* hit = DataAt(e->position().toPoint());
  if (hit && hit->is_device()) {
    pressed_ = hit;
    press_point_ = e->position().toPoint();
  }
}

// During a drag every move only updates the target. A pressed camera becomes a drag once the
// Manhattan distance reaches the platform threshold: a press at (10,5) and a move to (14,9) give a
// distance of 8.
void CGroupTreeView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (drag_active()) {
    TreeDragMoveTo(p);
    return;
  }
  if (pressed_ && (e->buttons() & Qt::LeftButton) &&
      (p - press_point_).manhattanLength() >= QApplication::startDragDistance()) {
    BeginTreeDrag(pressed_);
    pressed_ = nullptr;
    // Evaluates the current point at once, so the target, or leaving the tree, is handled on the
    // same move.
    TreeDragMoveTo(p);
    return;
  }
  if (pressed_) return;  // no rubber band or selection drag over a pressed camera
  QTreeWidget::mouseMoveEvent(e);
}

// While dragging, only a left release drops; other buttons are swallowed and the drag continues.
void CGroupTreeView::mouseReleaseEvent(QMouseEvent* e) {
  pressed_ = nullptr;
  if (drag_active()) {
    if (e->button() == Qt::LeftButton) TreeDragRelease();
    return;
  }
  QTreeWidget::mouseReleaseEvent(e);
}

void CGroupTreeView::keyPressEvent(QKeyEvent* e) {
  if (drag_active() && e->key() == Qt::Key_Escape) {
    TreeDragCancel();
    return;
  }
  QTreeWidget::keyPressEvent(e);
}

// If focus leaves, the release might never arrive here.
void CGroupTreeView::focusOutEvent(QFocusEvent* e) {
  // Another window took the input: the drag cannot finish.
  if (drag_active()) TreeDragCancel();
  QTreeWidget::focusOutEvent(e);
}

// Refuses null, groups, and a second drag. The cursor image is the label's width plus 26, at most
// 320, by 22: a 100-pixel label gives 126×22, with the icon at (3,3) and text from x=22 on a
// semi-transparent dark fill.
void CGroupTreeView::BeginTreeDrag(GroupItemData* camera) {
  if (!camera || !camera->is_device() || drag_active()) return;
  dragged_ = camera;
  drop_target_ = nullptr;
  // The row's image and label follow the pointer, centred on it.
  const QString label = LabelOf(*camera);
  const QFontMetrics fm(SongtiFont(100));
  QPixmap image(qMin(fm.horizontalAdvance(label) + 26, 320), kRowHeight);
  image.fill(QColor(0x26, 0x26, 0x26, 190));
  {
    QPainter p(&image);
    p.drawPixmap(3, (kRowHeight - 16) / 2, CameraImage(IsOnline(camera->device)));
    p.setFont(SongtiFont(100));
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(22, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
  }
  // Pushed once per drag; EndTreeDrag pops it.
  QApplication::setOverrideCursor(QCursor(image));
}

// Repaints only the old and the new target rows; setting the same target again does nothing.
void CGroupTreeView::SetDropTarget(GroupItemData* target) {
  if (target == drop_target_) return;
  auto repaint_row = [this](const GroupItemData* d) {
    if (QTreeWidgetItem* item = ItemOf(d)) viewport()->update(visualItemRect(item));
  };
  repaint_row(drop_target_);
  drop_target_ = target;
  repaint_row(drop_target_);
}

// Leaving the viewport ends the drag first, which pops the cursor, and then hands the device
// index, copied while dragged_ was still set, to the tiles. Inside the tree only group rows become
// targets; camera rows and empty space clear the target.
void CGroupTreeView::TreeDragMoveTo(const QPoint& viewport_point) {
  if (!drag_active()) return;
  if (!viewport()->rect().contains(viewport_point)) {
    // Out of the tree: the camera may still go onto a tile.
    const int device = dragged_->device;
    EndTreeDrag();
    emit dragToTilesRequested(device);
    return;
  }
  GroupItemData* hit = DataAt(viewport_point);
  SetDropTarget(hit && hit->is_group() ? hit : nullptr);
}

// Camera and target are copied because EndTreeDrag clears them. With no target nothing moves or
// saves; otherwise the moved camera is reselected in its new place.
void CGroupTreeView::TreeDragRelease() {
  if (!drag_active()) return;
  GroupItemData* camera = dragged_;
  GroupItemData* target = drop_target_;
  EndTreeDrag();
  if (!target || !tree_) return;
  tree_->MoveDeviceItem(camera, target);
  Save();
  Rebuild();
  Select(camera);
}

void CGroupTreeView::TreeDragCancel() {
  if (drag_active()) EndTreeDrag();
}

// Clears and repaints the highlight, then pops the override cursor; it is only reached with a drag
// active, so pushes and pops stay paired.
void CGroupTreeView::EndTreeDrag() {
  SetDropTarget(nullptr);
  dragged_ = nullptr;
  QApplication::restoreOverrideCursor();
}
