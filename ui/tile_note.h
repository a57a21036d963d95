// TileNote: a short note at the foot of a tile that says what an action did
// ("Snapshot saved: ...", a recording's start and end), with a link that
// opens the file's folder. It never takes the focus or blocks anything and
// goes by itself after a few seconds; a new note replaces the old one.
// UI thread only.
#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;

class TileNote : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kShownMs = 6000;

  explicit TileNote(QWidget* tile);

  // Shows `text`; with a `folder`, an "Open folder" link beside it.
  void Show(const QString& text, const QString& folder = QString());
  QString text() const { return full_text_; }
  QString folder() const { return folder_; }
  // Places the note at the foot of its tile (after the tile's resize).
  void Place();

 signals:
  void openFolderRequested(const QString& folder);

 private:
  QLabel* text_ = nullptr;
  QLabel* link_ = nullptr;
  QString folder_;
  QString full_text_;
  QTimer hide_timer_;
};
