// CDeviceListView: the thumbnail list of the cameras (id 3001), owner-drawn:
// per camera its thumbnail (with the offline mark), name, uuid and version
// line, in the colours of its state; "No Item" when the list is empty. A
// double click opens the camera; dragging it starts a drag onto the tiles.
// The filter hides the rows of cameras that do not match it.
// What each row shows comes from the DeviceList; the row geometry and the
// colours from ui/core/device_list_item.h. UI thread only.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <map>
#include <string>

class DeviceList;

class CDeviceListView : public QListWidget {
  Q_OBJECT
 public:
  explicit CDeviceListView(QWidget* parent = nullptr);

  // Rebuilds the rows from `devices` (null or empty: "No Item").
  void SetDevices(const DeviceList* devices, const std::string& data_dir);
  // Redraws one row (its thumbnail file or its session changed).
  void RedrawItem(int index);
  int DeviceIndexAt(const QPoint& p) const;  // -1 when no row is there
  // Shows only the cameras whose name or uuid holds `text` ("": all).
  void SetFilter(const QString& text);
  // What the tiles say about their cameras: by device index, the text and
  // its colour (0x00BBGGRR). A row with a state shows it instead of its
  // version line. Rows not named show none.
  struct TileNote {
    QString text;
    uint32_t color = 0;
    bool operator==(const TileNote&) const = default;
  };
  void SetTileNotes(const std::map<int, TileNote>& notes);

  // What a row draws (for the delegate).
  struct Row {
    QString name, uuid, version;
    bool online = false;
    bool alive = false;
    QPixmap thumbnail;  // null: none yet
    TileNote note;      // empty text: none
  };
  Row RowFor(int index);

 signals:
  void openRequested(int device_index);
  void dragRequested(int device_index);
  // A right click (or the menu key) on a camera's row.
  void menuRequested(int device_index, const QPoint& global);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void ApplyFilter();
  void RepaintRow(int index);  // keeps the thumbnail

  const DeviceList* devices_ = nullptr;
  std::string data_dir_;
  std::map<int, QPixmap> thumbnails_;  // by device index; loaded once per redraw
  std::string filter_;
  std::map<int, TileNote> notes_;
  QPoint press_point_;
  int press_index_ = -1;
};
