/*
 * A frame laid over the foot of its parent tile, hidden until shown. Show stores the text and
 * folder and builds the link. Place then sizes and positions the frame, and a single-shot timer
 * hides it after kShownMs; another Show restarts that timer. Activating the link emits
 * openFolderRequested with the stored folder.
 */
#include "ui/tile_note.h"

#include <QHBoxLayout>
#include <QLabel>

#include "base/log.h"
#include "res/strings.h"

namespace {

constexpr int kHeight = 30;
constexpr int kMargin = 8;

}  // namespace

TileNote::TileNote(QWidget* tile) : QFrame(tile) {
  setObjectName(QStringLiteral("tileNote"));
  setFocusPolicy(Qt::NoFocus);
  // Lets the #tileNote rule of the style sheet paint the background and border.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("#tileNote { background: rgba(20, 21, 24, 215); border: 1px solid #4a4a4a; "
                     "border-radius: 4px; }"
                     "QLabel { color: #f0f0f0; background: transparent; }"
                     "QLabel a { color: #ff9a3d; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(14);
  text_ = new QLabel(this);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  link_ = new QLabel(this);
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  link_->setStyleSheet(QStringLiteral("QLabel { color: #ff9a3d; }"));
  // The href is not looked at; any activation sends the folder saved by the last Show.
  connect(link_, &QLabel::linkActivated, this, [this] { emit openFolderRequested(folder_); });
  row->addWidget(text_, 1);
  row->addWidget(link_);
  hide_timer_.setSingleShot(true);
  connect(&hide_timer_, &QTimer::timeout, this, &QWidget::hide);
  hide();
}

void TileNote::Show(const QString& text, const QString& folder) {
  LogPrint(LOG_MILESTONE, stdout, "TileNote::Show", "%s\n", text.toUtf8().constData());
  folder_ = folder;
  full_text_ = text;
  text_->setToolTip(text);
  const QString open = QString::fromStdString(LoadText(IDS_OPEN_FOLDER));
  // The translated label is HTML-escaped so it cannot break the rich-text link; with no folder the
  // link is emptied and hidden.
  link_->setText(folder.isEmpty()
                     ? QString()
                     : QStringLiteral("<a href=\"open\" style=\"color:#ff9a3d\">%1</a>")
                           .arg(open.toHtmlEscaped()));
  link_->setVisible(!folder.isEmpty());
  link_->setAccessibleName(open);
  setAccessibleName(text);
  Place();
  show();
  raise();
  hide_timer_.start(kShownMs);
}

void TileNote::Place() {
  QWidget* tile = parentWidget();
  if (!tile) return;
  // As wide as the text needs, at most the tile; a text that does not fit
  // loses the middle of the file name, never its ends (the whole text is
  // the tooltip).
  const QFontMetrics fm(text_->font());
  // Place runs before show(), while the link is not yet visible, so a non-empty folder also counts
  // its width.
  const int link = link_->isVisible() || !folder_.isEmpty() ? link_->sizeHint().width() + 14 : 0;
  const int room = std::max(60, tile->width() - 2 * kMargin - 20 - link);
  text_->setText(fm.elidedText(full_text_, Qt::ElideMiddle, room));
  // For a 400-pixel tile with no folder, room is 364. Text 200 pixels wide then gives min(384,
  // max(224, 160)) = 224, placed at x = (400 - 224) / 2 = 88, kHeight + kMargin above the bottom.
  const int width = std::min(tile->width() - 2 * kMargin,
                             std::max(fm.horizontalAdvance(text_->text()) + link + 24, 160));
  setGeometry((tile->width() - width) / 2, tile->height() - kHeight - kMargin, width, kHeight);
}
