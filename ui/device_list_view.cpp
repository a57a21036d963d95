/*
 * Shows the cameras of a DeviceList as one owner-drawn row per device. Each QListWidgetItem
 * carries only its device index in Qt::UserRole, and RowDelegate asks the view's RowFor for
 * everything it draws, so the DeviceList, the tile notes and the thumbnail cache are where a row's
 * content comes from. SetDevices rebuilds the items and reapplies the filter, while SetFilter
 * hides rows instead of removing them. SetTileNotes and RedrawItem repaint only the rows whose
 * content changed. The mouse, key and context-menu overrides turn input into openRequested,
 * dragRequested and menuRequested, each carrying the device index.
 */
#include "ui/device_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "res/strings.h"
#include "ui/core/device_list.h"
#include "ui/core/device_list_item.h"
#include "ui/core/group_tree.h"
#include "ui/core/thumbnail_fetcher.h"
#include "ui/qt_skin_canvas.h"
#include "ui/ui_fonts.h"

namespace {

// The offline mark: a broken link, drawn once.
QPixmap OfflineMark() {
  // A function-local static, so the lambda paints the mark on the first call only; later calls
  // return a copy of the same pixmap.
  static QPixmap mark = [] {
    QPixmap pm(devlist::kOfflineMarkSide, devlist::kOfflineMarkSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 0, 0, 150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(pm.rect());
    QPen pen(QColor(0xE0, 0xE0, 0xE0), 2.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the first arc starts at the top and sweeps 180 degrees
    // counter-clockwise (the left half of one link), the second starts at the bottom (the right
    // half of the other).
    p.drawArc(QRectF(5, 7, 9, 9), 90 * 16, 180 * 16);
    p.drawArc(QRectF(12, 10, 9, 9), -90 * 16, 180 * 16);
    p.drawLine(QPointF(9, 7), QPointF(11.5, 7));
    p.drawLine(QPointF(14.5, 19), QPointF(17, 19));
    // Drawn last so the slash lies over both links.
    p.setPen(QPen(QColor(0xFF, 0x6B, 0x57), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 20), QPointF(19, 6));
    return pm;
  }();
  return mark;
}

// Paints one row from CDeviceListView::Row. The view is the delegate's QObject parent, so view_
// outlives the delegate.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CDeviceListView* view) : QStyledItemDelegate(view), view_(view) {}

  // Every row has the same fixed height, which is what lets the constructor turn on uniform item
  // sizes.
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex&) const override {
    return QSize(o.rect.width(), devlist::kItemHeight);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    // The index SetDevices stored in the item. RowFor returns an empty Row for an index outside
    // the list, so a stale item paints blank text and a grey box. On a row's first paint, RowFor
    // may load its thumbnail from disk.
    const int device = index.data(Qt::UserRole).toInt();
    const CDeviceListView::Row row = view_->RowFor(device);
    const QRect r = o.rect;
    const bool selected = o.state & QStyle::State_Selected;
    // Saved and restored so the pen, font and render hints set here do not carry over to the next
    // row.
    p->save();
    p->fillRect(r, ColorFromColorRef(selected ? devlist::kSelection : devlist::kBackground));
    const devlist::ItemGeometry g = devlist::LayoutItem(FromQRect(r));
    const QRect thumb = ToQRect(g.thumbnail);
    if (!row.thumbnail.isNull()) {
      p->setRenderHint(QPainter::SmoothPixmapTransform);
      p->drawPixmap(thumb, row.thumbnail);
    } else {
      p->fillRect(thumb, QColor(0x33, 0x33, 0x33));
    }
    // An offline camera's thumbnail is dimmed with translucent black, and the mark goes where
    // LayoutItem puts it.
    if (!row.online) {
      p->fillRect(thumb, QColor(0, 0, 0, 90));
      p->drawPixmap(ToQRect(g.offline_mark), OfflineMark());
    }
    p->setFont(SongtiFont(100));
    // On the orange selection the state colours would not read: white there.
    p->setPen(selected ? QColor(Qt::white)
                       : ColorFromColorRef(devlist::TextColor(row.alive, row.online)));
    const QFontMetrics fm(p->font());
    const int w = g.text_right - g.text.x;
    int y = g.text.y;
    const bool noted = !row.note.text.isEmpty();
    // The third line is the tile note when there is one, else the version line. With the note
    // "Frozen", the row reads name, uuid, "Frozen". Each line is elided to the width between
    // text.x and text_right.
    const QString lines[] = {row.name, row.uuid, noted ? row.note.text : row.version};
    for (int i = 0; i < 3; ++i) {
      // The tile's state in its own colour: a frozen camera is not green here.
      if (i == 2 && noted && !selected) p->setPen(ColorFromColorRef(row.note.color));
      p->drawText(QRect(g.text.x, y, w, devlist::kLineStep), Qt::AlignLeft | Qt::AlignTop,
                  fm.elidedText(lines[i], Qt::ElideRight, w));
      y += devlist::kLineStep;
    }
    if (o.state & QStyle::State_HasFocus) {
      // Where the keyboard is: Enter opens this camera.
      p->setPen(QPen(selected ? QColor(Qt::white) : QColor(0xFF, 0x7F, 0x27), 2));
      p->setBrush(Qt::NoBrush);
      // Inset by one pixel so the 2-pixel pen stays inside the row's rectangle.
      p->drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    }
    p->restore();
  }

 private:
  CDeviceListView* view_;
};

}  // namespace

CDeviceListView::CDeviceListView(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new RowDelegate(this));
  // Extended selection allows Ctrl and Shift multi-selection. Uniform sizes let the view skip
  // asking each item for its size.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAccessibleName(QString::fromStdString(LoadText(IDS_TIP_DEVICE_LIST)));
  setStyleSheet(
      "QListWidget { background: #262626; border: none; outline: none; }"
      "QScrollBar:vertical { width: 4px; background: #262626; margin: 0; }"
      "QScrollBar::handle:vertical { background: #4a4a4a; min-height: 24px; border-radius: 2px; }"
      "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
      "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
}

void CDeviceListView::SetDevices(const DeviceList* devices, const std::string& data_dir) {
  // The thumbnail cache is keyed by device index, and the new list may put other cameras at the
  // same indices, so both the items and the cache start over.
  clear();
  thumbnails_.clear();
  devices_ = devices;
  data_dir_ = data_dir;
  if (devices_) {
    for (int i = 0; i < devices_->size(); ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(devices_->record(i).uuid), this);
      // Only the index ties a row to its record; the item's text is the uuid.
      item->setData(Qt::UserRole, i);
      item->setSizeHint(QSize(0, devlist::kItemHeight));
    }
  }
  // The stored filter_ is applied again, so a filter typed earlier still holds after a rebuild.
  ApplyFilter();
  viewport()->update();
}

void CDeviceListView::SetFilter(const QString& text) {
  // Trimmed, so leading or trailing spaces do not change the match.
  filter_ = text.trimmed().toStdString();
  ApplyFilter();
}

void CDeviceListView::ApplyFilter() {
  for (int row = 0; row < count(); ++row) {
    const int index = item(row)->data(Qt::UserRole).toInt();
    // A row stays visible when there is no list or its index is past the list's end; otherwise
    // CameraMatches decides by name and uuid.
    const bool match =
        !devices_ || index >= devices_->size() ||
        CameraMatches(devices_->record(index).name, devices_->record(index).uuid, filter_);
    // Hidden, not removed, so every item keeps its device index across filter changes.
    setRowHidden(row, !match);
  }
}

// Works out which indices gained, changed or lost a note. With old {2:A, 5:B} and new {2:A, 7:C},
// changed becomes 7 and then 5, and row 2 is not repainted. notes_ is replaced before the repaints
// are queued, so the paints read the new notes.
void CDeviceListView::SetTileNotes(const std::map<int, TileNote>& notes) {
  std::vector<int> changed;
  for (const auto& [index, note] : notes) {
    auto it = notes_.find(index);
    if (it == notes_.end() || !(it->second == note)) changed.push_back(index);
  }
  for (const auto& [index, note] : notes_)
    if (!notes.count(index)) changed.push_back(index);
  notes_ = notes;
  for (int index : changed) RepaintRow(index);
}

void CDeviceListView::RepaintRow(int index) {
  // A linear scan, because a row is tied to its device index only through UserRole. Only that
  // row's rectangle is queued for repaint.
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem* it = item(row);
    if (it->data(Qt::UserRole).toInt() == index) viewport()->update(visualItemRect(it));
  }
}

void CDeviceListView::RedrawItem(int index) {
  // Dropping the cached pixmap makes the next paint, through RowFor, load the thumbnail file
  // again.
  thumbnails_.erase(index);
  RepaintRow(index);
}

CDeviceListView::Row CDeviceListView::RowFor(int index) {
  Row row;
  if (!devices_ || index < 0 || index >= devices_->size()) return row;
  const DeviceRecord& r = devices_->record(index);
  row.name = QString::fromStdString(r.name);
  row.uuid = QString::fromStdString(r.uuid);
  row.version = QString::fromStdString(devlist::VersionLine(r.current_version));
  row.online = r.is_online != 0;
  row.alive = devices_->IsAlive(index);
  if (auto note = notes_.find(index); note != notes_.end()) row.note = note->second;
  auto it = thumbnails_.find(index);
  // A missing file is cached as a null pixmap too, so it is not checked again on every paint until
  // RedrawItem or SetDevices clears the entry.
  if (it == thumbnails_.end()) {
    QPixmap pm;
    const QString path = QString::fromStdString(ThumbnailPath(data_dir_, r.uuid));
    if (QFileInfo::exists(path)) pm.load(path);  // any format Qt reads
    it = thumbnails_.emplace(index, pm).first;
  }
  row.thumbnail = it->second;
  return row;
}

int CDeviceListView::DeviceIndexAt(const QPoint& p) const {
  QListWidgetItem* it = itemAt(p);
  return it ? it->data(Qt::UserRole).toInt() : -1;
}

void CDeviceListView::paintEvent(QPaintEvent* e) {
  // count() includes rows hidden by the filter, so a filter that hides every row leaves a blank
  // list rather than "No Item".
  if (count() > 0) {
    QListWidget::paintEvent(e);
    return;
  }
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), ColorFromColorRef(devlist::kBackground));
  p.setFont(SongtiFont(100));
  p.setPen(ColorFromColorRef(devlist::kNoItemText));
  const int top = devlist::NoItemTop(viewport()->height());
  p.drawText(QRect(0, top, viewport()->width(), 20), Qt::AlignHCenter | Qt::AlignTop,
             QStringLiteral("No Item"));
}

void CDeviceListView::mousePressEvent(QMouseEvent* e) {
  // The base class handles selection first. press_index_ is the device under the left press, or -1
  // over empty space.
  QListWidget::mousePressEvent(e);
  if (e->button() == Qt::LeftButton) {
    press_point_ = e->position().toPoint();
    press_index_ = DeviceIndexAt(press_point_);
  }
}

void CDeviceListView::mouseMoveEvent(QMouseEvent* e) {
  // Starts a drag once the pointer has moved at least the platform's drag distance, measured as a
  // Manhattan length. With a distance of 10, moving 6 right and 5 down (11) starts one.
  if (press_index_ >= 0 && (e->buttons() & Qt::LeftButton) &&
      (e->position().toPoint() - press_point_).manhattanLength() >=
          QApplication::startDragDistance()) {
    const int index = press_index_;
    // Cleared before emitting, so one press gives at most one dragRequested. The return skips the
    // base class, so the drag does not also extend the selection.
    press_index_ = -1;
    emit dragRequested(index);
    return;
  }
  QListWidget::mouseMoveEvent(e);
}

void CDeviceListView::mouseReleaseEvent(QMouseEvent* e) {
  press_index_ = -1;
  QListWidget::mouseReleaseEvent(e);
}

void CDeviceListView::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A row hidden by the filter can still be the current item, so it is checked before opening.
    // Enter is consumed either way.
    if (QListWidgetItem* it = currentItem(); it && !it->isHidden())
      emit openRequested(it->data(Qt::UserRole).toInt());
    return;
  }
  QListWidget::keyPressEvent(e);
}

void CDeviceListView::contextMenuEvent(QContextMenuEvent* e) {
  // From the keyboard the menu is the current row's, under it.
  QListWidgetItem* it = e->reason() == QContextMenuEvent::Mouse ? itemAt(e->pos()) : currentItem();
  // A right click on empty space, or the menu key with no current row, gives no menu.
  if (!it) return;
  // Makes the row the menu is for the current one.
  setCurrentItem(it);
  const QPoint at = e->reason() == QContextMenuEvent::Mouse
                        ? e->globalPos()
                        : viewport()->mapToGlobal(visualItemRect(it).center());
  emit menuRequested(it->data(Qt::UserRole).toInt(), at);
}

void CDeviceListView::mouseDoubleClickEvent(QMouseEvent* e) {
  // The base class is not called: only a left double click on a row does anything, and it opens
  // that camera.
  press_index_ = -1;
  if (e->button() != Qt::LeftButton) return;
  const int index = DeviceIndexAt(e->position().toPoint());
  if (index >= 0) emit openRequested(index);
}
