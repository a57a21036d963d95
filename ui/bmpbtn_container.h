// CBmpbtnContainer: a window whose look comes from a skin description
// (gui.desc): bitmap buttons on the CVToolbar machinery, backgrounds, colour
// blocks, texts, and placeholders for child controls that follow the anchor
// layout. The parsing, layout and paint decisions are in ui/core; this widget
// carries them out with Qt. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ui/core/skin_desc.h"
#include "ui/core/skin_paint.h"
#include "ui/qt_skin_canvas.h"
#include "ui/vtoolbar.h"

class CBmpbtnContainer : public CVToolbar, private skin::SkinTextOwner {
  Q_OBJECT
 public:
  explicit CBmpbtnContainer(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CBmpbtnContainer() override;

  // Reads the description; images are looked up beside it in the folders of
  // the interface's locale. False when the file cannot be read or a line was
  // rejected (every good line is loaded nonetheless; each rejected one is logged).
  bool LoadDesc(const std::string& path);

  bool GetButtonRect(int index, SkinRect* rect, uint32_t* anchors) const;
  bool GetStaticRect(int index, SkinRect* rect, uint32_t* flags) const;
  // Replaces a static's rectangle and flags; a placeholder moves its child.
  bool SetStaticRect(int index, const SkinRect& rect, uint32_t flags);

  // Virtual operations of the window's buttons, from the skin.
  int GetButtonState(int index) override;
  int GetButtonStyle(int index) override;
  int GetButtonCount() override;
  int IndexFromId(int id) override;
  int IdFromIndex(int index) override;
  bool PtInButton(int index, SkinPoint p) override;
  int HitTest(SkinPoint p) override;
  void DrawButton(QPainter& dc, int index, int look) override;
  void SetButtonStateBits(int index, int bits) override;
  void ClearButtonStateBits(int index, int bits) override;
  void InvalidateButton(int index) override;
  // Statics.
  virtual int FindStatic(int64_t value);
  virtual int64_t GetStaticData(int index);
  // A text without a font in the skin: the subclass draws it (the pen has the
  // text's colour). Nothing by default.
  virtual void DrawTextItem(QPainter& dc, int id, const QRect& rect, uint32_t format) {}
  // A TextCallback text: the subclass supplies it. False by default.
  virtual bool GetTextItem(int id, std::string* text) { return false; }

  // Child controls are found by the id a placeholder names.
  static void SetControlId(QWidget* child, int id);
  static int ControlId(const QWidget* child);  // -1 when none
  QWidget* FindControl(int id) const;

  const skin::SkinModel& model() const { return model_; }

 protected:
  void ShowButtonLook(int index, int look) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // Draws the button with the skin's images (what DrawButton does by default).
  void DrawSkinButton(QPainter& dc, int index, int look);

 private:
  void DrawTextItem(int id, const SkinRect& r, uint32_t color, uint32_t format) override;
  bool ValidButton(int index) const;
  void Relayout(int cx, int cy);

  skin::SkinModel model_;
  SkinPixmapCache pixmaps_;
  QPainter* painting_ = nullptr;  // the painter of the paint event under way
};

// The skin description the program uses (see ui/core/skin_location.h); ""
// when there is none.
std::string DefaultSkinDescPath();
