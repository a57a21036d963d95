// zorvix-skin-preview: renders the main window's skinned chrome into a PNG
// without a display, with stand-ins for the device list and the tiles, so a
// skin can be judged and documented (docs/skin-preview.png).
//
//   zorvix-skin-preview [--desc res/gui/gui.desc] --out docs/skin-preview.png
//                       [--size 1280x800] [--lang en|zh] [--mode live|playback]
//                       [--hover ID] [--press ID]
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "res/strings.h"
#include "ui/bmpbtn_container.h"
#include "ui/core/button_words.h"
#include "ui/ui_fonts.h"

namespace {

const QColor kListBack(0x26, 0x26, 0x26);
const QColor kSelection(0xFF, 0x7F, 0x27);

// A few cameras as the thumbnail list shows them.
class ListStandIn : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Four rows 72 pixels tall, placed 76 apart so 4 pixels separate them. The first row gets the
  // selected backing, and offline items get a grey thumbnail and grey text.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), kListBack);
    struct Item {
      const char* name;
      const char* uuid;
      bool online;
    } items[] = {{"Front door", "ZRVX-000123-ABCDE", true},
                 {"Garden", "ZRVX-000124-FGHJK", true},
                 {"Garage", "ZRVX-000125-LMNPQ", false},
                 {"Living room", "ZRVX-000126-RSTUV", true}};
    int y = 0;
    for (int i = 0; i < 4; ++i, y += 76) {
      const QRect row(0, y, width(), 72);
      if (i == 0) p.fillRect(row.adjusted(0, 0, 0, 0), QColor(0x3a, 0x2e, 0x25));
      const QRect thumb(8, y + 8, 96, 56);
      QLinearGradient g(thumb.topLeft(), thumb.bottomRight());
      g.setColorAt(0, items[i].online ? QColor(0x3b, 0x5b, 0x7a) : QColor(0x3a, 0x3a, 0x3a));
      g.setColorAt(1, items[i].online ? QColor(0x22, 0x30, 0x26) : QColor(0x2a, 0x2a, 0x2a));
      p.fillRect(thumb, g);
      p.setFont(SongtiFont(100));
      p.setPen(items[i].online ? QColor(0xee, 0xee, 0xee) : QColor(0x88, 0x88, 0x88));
      p.drawText(114, y + 24, QString::fromUtf8(items[i].name));
      p.setPen(QColor(0x88, 0x8c, 0x94));
      p.drawText(114, y + 44, items[i].uuid);
      p.setPen(items[i].online ? QColor(0x3c, 0xc8, 0x78) : QColor(0x88, 0x88, 0x88));
      p.drawText(114, y + 62, items[i].online ? "online" : "offline");
    }
  }
};

// Tiles in 2 x 2 with one-pixel gaps; the first one selected.
class TilesStandIn : public QWidget {
 public:
  // `split` is tiles per side: 2 gives four tiles, 1 a single tile.
  TilesStandIn(QWidget* parent, int split) : QWidget(parent), split_(split) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
    int y = 1;
    for (int i = 0; i < split_; ++i) {
      // Dividing what is left by the rows still to place spreads the remainder. At height 800, y
      // starts at 1, so the first row gets (800 - 1) / 2 = 399 and the second (800 - 400) / 1 =
      // 400, ending exactly at the bottom edge.
      const int h = (height() - y) / (split_ - i);
      int x = 1;
      for (int j = 0; j < split_; ++j) {
        const int w = (width() - x) / (split_ - j);
        // One pixel comes off width and height to leave the gap before the next tile.
        const QRect tile(x, y, w - 1, h - 1);
        const int n = i * split_ + j;
        // Tiles 0 and 1 get a two-band gradient with a hard step between 0.55 and 0.56. Tile 2
        // shows the connecting text, and the rest stay black.
        if (n < 2) {
          QLinearGradient g(tile.topLeft(), tile.bottomLeft());
          g.setColorAt(0, n == 0 ? QColor(0x5d, 0x86, 0xb0) : QColor(0x9a, 0x7d, 0x5c));
          g.setColorAt(0.55, n == 0 ? QColor(0x8f, 0xa9, 0xbd) : QColor(0x6b, 0x5a, 0x48));
          g.setColorAt(0.56, QColor(0x3b, 0x4a, 0x33));
          g.setColorAt(1, QColor(0x24, 0x2d, 0x20));
          p.fillRect(tile, g);
        } else {
          p.fillRect(tile, Qt::black);
          QFont f = SongtiFont(160);
          p.setFont(f);
          p.setPen(QColor(0xdd, 0xdd, 0xdd));
          if (n == 2)
            p.drawText(tile, Qt::AlignCenter, QString::fromStdString(LoadText(IDS_CONNECTING)));
        }
        if (n == 0) {
          p.setPen(kSelection);
          // Grown one pixel up and left; a one-pixel stroke adds a pixel right and down, so the
          // outline lands in the gaps on all four sides of the tile.
          p.drawRect(tile.adjusted(-1, -1, 0, 0));
        }
        x += w;
      }
      y += h;
    }
  }

 private:
  int split_;
};

// The playback timeline: recordings as bars under a centre marker.
class TimelineStandIn : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.fillRect(QRect(20, 14, width() / 3, 12), QColor(65, 122, 238));
    p.fillRect(QRect(width() / 2 + 30, 14, width() / 5, 12), QColor(255, 47, 124));
    p.setPen(QColor(0xaa, 0xaa, 0xaa));
    // Scale ticks every 60 pixels, under the bars.
    for (int x = 0; x < width(); x += 60) p.drawLine(x, 34, x, 40);
    p.setPen(QColor(255, 255, 0));
    p.drawLine(width() / 2, 2, width() / 2, height() - 2);
  }
};

class PreviewWindow : public CBmpbtnContainer {
 public:
  // Every text item of the skin gets the same fixed line in the small font, whatever its index and
  // format.
  void DrawTextItem(QPainter& dc, int, const QRect& rect, uint32_t) override {
    dc.setFont(SongtiFont(100));
    dc.drawText(rect, Qt::AlignLeft | Qt::AlignTop, "demo@zorvix.example");
  }
  // These take a button id, as --hover and --press give it, and force that button's look.
  void Hover(int id) { ShowButtonLook(IndexFromId(id), vbutton::kLookHover); }
  void Press(int id) { ShowButtonLook(IndexFromId(id), vbutton::kLookPressed); }
};

// Gives the child the control id. When the skin has a static with that id and a rect for it, that
// rect becomes the child's geometry; otherwise the child keeps its default geometry.
void Place(PreviewWindow& w, QWidget* child, int id) {
  CBmpbtnContainer::SetControlId(child, id);
  SkinRect r;
  const int index = w.FindStatic(id);
  if (index >= 0 && w.GetStaticRect(index, &r, nullptr)) child->setGeometry(ToQRect(r));
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen by default so no display is needed; a platform already set by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string desc = DefaultSkinDescPath(), out = "skin-preview.png", mode = "live";
  int width = 1280, height = 800, hover = 0, press = 0;
  // Arguments come in key-value pairs; a trailing key without a value and any unknown key are
  // ignored. --size reads WIDTHxHEIGHT, and a part that fails to parse keeps its default. For
  // --hover and --press, 0 means none.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--desc")
      desc = value;
    else if (key == "--out")
      out = value;
    else if (key == "--size")
      std::sscanf(value.c_str(), "%dx%d", &width, &height);
    else if (key == "--lang")
      SetUiLanguage(value == "zh" ? UiLanguage::Chinese : UiLanguage::English);
    else if (key == "--mode")
      mode = value;
    else if (key == "--hover")
      hover = std::atoi(value.c_str());
    else if (key == "--press")
      press = std::atoi(value.c_str());
  }

  PreviewWindow w;
  // A skin with rejected lines still renders; only a warning is printed.
  if (!w.LoadDesc(desc)) std::fprintf(stderr, "the skin has rejected lines (see above)\n");
  const bool playback = mode == "playback";
  Place(w, new ListStandIn(&w), 3001);
  // Playback shows a single tile and the timeline, while live shows 2 x 2 tiles and hides the
  // timeline.
  Place(w, new TilesStandIn(&w, playback ? 1 : 2), 3002);
  auto* timeline = new TimelineStandIn(&w);
  Place(w, timeline, 3004);
  timeline->setVisible(playback);

  // The state of a window with a camera in the selected tile.
  auto index = [&](int id) { return w.IndexFromId(id); };
  for (int id : {1103, 1104, 1105, 1112, 1106, 1107, 1108, 1109}) w.EnableButton(index(id), true);
  if (playback) {
    w.CheckButton(index(1008), true);
    w.ShowButton(index(1101), false);
    for (int id : {1010, 1107, 1108, 1109}) w.ShowButton(index(id), true);
    w.CheckButton(index(1107), true);
  } else {
    w.EnableButton(index(1101), true);
    w.CheckButton(index(1002), true);
    for (int id : {1110, 1111}) w.ShowButton(index(id), true);
    w.EnableButton(index(1111), true);
    w.CheckButton(index(1110), true);
    w.CheckButton(index(1105), true);
  }
  // Applied after the states above, so the forced look is the last one set on that button.
  if (hover) w.Hover(hover);
  if (press) w.Press(press);

  w.resize(width, height);
  w.show();
  // Lets the shown window lay out and paint its pending updates before grab() renders it.
  QCoreApplication::processEvents();
  // The image format follows the extension of `out`; a failed write exits with 1.
  if (!w.grab().save(QString::fromStdString(out))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%dx%d)\n", out.c_str(), width, height);
  return 0;
}
