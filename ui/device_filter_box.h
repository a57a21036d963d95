// CDeviceFilterBox: the line above the camera list and the group tree that
// finds a camera as one types (by name or uuid, see CameraMatches). Escape
// empties it; the main window gives it Ctrl+F. Drawn in the window's dark
// look. UI thread only.
#pragma once

#include <QLineEdit>

class CDeviceFilterBox : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int kHeight = 26;
  static constexpr int kGap = 4;  // between the box and the list below it

  explicit CDeviceFilterBox(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
