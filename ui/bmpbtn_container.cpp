/*
 * Shows a skin description with Qt. LoadDesc fills model_; each resize maps its anchored
 * rectangles onto the window and moves the child controls its placeholders name; each paint draws
 * the statics and then the buttons over them. Button state, hit tests and looks are answered from
 * model_ for the CVToolbar machinery. During a paint, painting_ points at the painter so the
 * skin's text callback can draw through it.
 */
#include "ui/bmpbtn_container.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QVariant>

#include "base/log.h"
#include "res/strings.h"
#include "ui/core/button_words.h"
#include "ui/core/skin_layout.h"
#include "ui/core/skin_loader.h"
#include "ui/core/skin_location.h"

namespace {
// Dynamic property on a child widget that holds the control id a placeholder names.
const char kControlIdProperty[] = "zorvixControlId";
}

CBmpbtnContainer::CBmpbtnContainer(QWidget* parent, Qt::WindowFlags flags)
    : CVToolbar(parent, flags) {
  // The window's own background erase is black; the skin paints over it.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
}

CBmpbtnContainer::~CBmpbtnContainer() = default;

// Each rejected line is logged. Cached pixmaps and the shown looks of the previous skin are reset
// whatever the result, and the window repaints.
bool CBmpbtnContainer::LoadDesc(const std::string& path) {
  const std::string locale =
      SkinLocale(CurrentUiLanguage() == UiLanguage::Chinese, UserLocaleName());
  std::vector<std::string> problems;
  const bool ok = skin::LoadDesc(model_, path, locale, &problems);
  for (const auto& p : problems)
    LogPrint(LOG_ERROR, stderr, "CBmpbtnContainer::LoadDesc", "%s: %s\n", path.c_str(), p.c_str());
  pixmaps_.Clear();
  ResetShownLooks();
  // Already laid out: map the design size onto the present one now; otherwise
  // the first size event does it.
  if (!testAttribute(Qt::WA_PendingResizeEvent) && (isVisible() || testAttribute(Qt::WA_Resized)))
    Relayout(width(), height());
  update();
  return ok;
}

bool CBmpbtnContainer::ValidButton(int index) const {
  return index >= 0 && static_cast<size_t>(index) < model_.buttons.size();
}

// Either out pointer may be null.
bool CBmpbtnContainer::GetButtonRect(int index, SkinRect* rect, uint32_t* anchors) const {
  if (!ValidButton(index)) return false;
  if (rect) *rect = model_.buttons[index].rect;
  if (anchors) *anchors = model_.buttons[index].anchors;
  return true;
}

bool CBmpbtnContainer::GetStaticRect(int index, SkinRect* rect, uint32_t* flags) const {
  if (index < 0 || static_cast<size_t>(index) >= model_.statics.size()) return false;
  if (rect) *rect = model_.statics[index].rect;
  if (flags) *flags = model_.statics[index].flags;
  return true;
}

// A placeholder's child is simply moved. Any other static repaints the union of its old and new
// rectangles, so the old spot is cleared and the new one is drawn.
bool CBmpbtnContainer::SetStaticRect(int index, const SkinRect& rect, uint32_t flags) {
  if (index < 0 || static_cast<size_t>(index) >= model_.statics.size()) return false;
  skin::StaticItem& s = model_.statics[index];
  const SkinRect old = s.rect;
  s.rect = rect;
  s.flags = flags;
  if (s.kind == skin::kControl) {
    if (QWidget* child = FindControl(static_cast<int>(s.data))) child->setGeometry(ToQRect(rect));
  } else {
    update(ToQRect(old.United(rect)));
  }
  return true;
}

// Out of range gives 0, a state with no bits set.
int CBmpbtnContainer::GetButtonState(int index) {
  return ValidButton(index) ? model_.buttons[index].state : 0;
}
int CBmpbtnContainer::GetButtonStyle(int index) {
  return ValidButton(index) ? model_.buttons[index].style : 0;
}
int CBmpbtnContainer::GetButtonCount() { return static_cast<int>(model_.buttons.size()); }
int CBmpbtnContainer::IndexFromId(int id) { return model_.IndexFromId(id); }
int CBmpbtnContainer::IdFromIndex(int index) {
  return ValidButton(index) ? model_.buttons[index].id : -1;
}
bool CBmpbtnContainer::PtInButton(int index, SkinPoint p) { return model_.PtInButton(index, p); }
int CBmpbtnContainer::HitTest(SkinPoint p) { return model_.HitTest(p); }

// Only the state word changes; the caller redraws (ButtonTracker draws the new look right after).
void CBmpbtnContainer::SetButtonStateBits(int index, int bits) {
  if (ValidButton(index)) model_.buttons[index].state |= bits;
}
void CBmpbtnContainer::ClearButtonStateBits(int index, int bits) {
  if (ValidButton(index)) model_.buttons[index].state &= ~bits;
}
void CBmpbtnContainer::InvalidateButton(int index) {
  if (ValidButton(index)) update(ToQRect(model_.buttons[index].rect));
}

int CBmpbtnContainer::FindStatic(int64_t value) { return model_.FindStatic(value); }
int64_t CBmpbtnContainer::GetStaticData(int index) {
  if (index < 0 || static_cast<size_t>(index) >= model_.statics.size()) return -1;
  return model_.statics[index].data;
}

// A pressed look without an image draws nothing: the button keeps showing
// the picture it showed before.
void CBmpbtnContainer::ShowButtonLook(int index, int look) {
  if (!ValidButton(index)) return;
  if (!skin::ButtonImage(model_.buttons[index], look)) return;
  CVToolbar::ShowButtonLook(index, look);
}

void CBmpbtnContainer::DrawButton(QPainter& dc, int index, int look) {
  DrawSkinButton(dc, index, look);
}

void CBmpbtnContainer::DrawSkinButton(QPainter& dc, int index, int look) {
  if (!ValidButton(index)) return;
  QtSkinCanvas canvas(dc, pixmaps_, logicalDpiY());
  skin::PaintButton(model_.buttons[index], look, canvas);
}

// Called back while statics are painted; outside a paint event painting_ is null and nothing is
// drawn. The pen takes the text's colour for the public overload, and save/restore keeps it from
// reaching the next item.
void CBmpbtnContainer::DrawTextItem(int id, const SkinRect& r, uint32_t color, uint32_t format) {
  if (!painting_) return;
  painting_->save();
  painting_->setPen(ColorFromColorRef(color));
  DrawTextItem(*painting_, id, ToQRect(r), format);
  painting_->restore();
}

void CBmpbtnContainer::SetControlId(QWidget* child, int id) {
  child->setProperty(kControlIdProperty, id);
}

int CBmpbtnContainer::ControlId(const QWidget* child) {
  const QVariant v = child->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : -1;
}

// Searches direct children only, skipping top-level windows, and returns the first whose id
// matches.
QWidget* CBmpbtnContainer::FindControl(int id) const {
  for (QObject* o : children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow() && ControlId(w) == id) return w;
  }
  return nullptr;
}

// For each static index that skin::ApplyAnchors returns, the child its data names takes the
// static's new rectangle.
void CBmpbtnContainer::Relayout(int cx, int cy) {
  for (int i : skin::ApplyAnchors(model_, cx, cy))
    if (QWidget* child = FindControl(static_cast<int>(model_.statics[i].data)))
      child->setGeometry(ToQRect(model_.statics[i].rect));
}

// Children are placed before the base class handles the resize.
void CBmpbtnContainer::resizeEvent(QResizeEvent* e) {
  Relayout(e->size().width(), e->size().height());
  CVToolbar::resizeEvent(e);
}

// Statics come first, then buttons, so buttons lie over backgrounds; a negative shown look means
// the button is not drawn. painting_ is cleared at the end so later DrawTextItem calls do nothing.
void CBmpbtnContainer::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  painting_ = &p;
  QtSkinCanvas canvas(p, pixmaps_, logicalDpiY());
  const SkinRect clip = FromQRect(e->rect());
  for (int i : skin::StaticsToPaint(model_, clip))
    skin::PaintStatic(model_, model_.statics[i], canvas, *this);
  for (int i : skin::ButtonsToPaint(model_, clip)) {
    const int look = ShownLook(i);
    if (look >= 0) DrawButton(p, i, look);
  }
  painting_ = nullptr;
}

// Candidates are built from ZORVIX_SKIN_DIR, the application folder and the source folder; the
// first readable one is logged and returned.
std::string DefaultSkinDescPath() {
  const QByteArray env = qgetenv("ZORVIX_SKIN_DIR");
  const std::string path = FirstReadable(SkinDescCandidates(
      env.toStdString(), QCoreApplication::applicationDirPath().toStdString(), ZORVIX_SOURCE_DIR));
  LogPrint(LOG_MILESTONE, stdout, "DefaultSkinDescPath", "skin: %s\n", path.c_str());
  return path;
}
