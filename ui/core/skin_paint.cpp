/*
 * Turns the skin model into drawing calls on a SkinCanvas. The window asks StaticsToPaint and
 * ButtonsToPaint which items meet the area to redraw, then calls PaintStatic and PaintButton for
 * them. Text statics may hand the drawing, or just the text, back to a SkinTextOwner. Control
 * statics draw only the bevel that ReliefPieces computes around the child window's rectangle.
 */
#include "ui/core/skin_paint.h"

#include <algorithm>

#include "platform/profile.h"
#include "ui/core/button_words.h"

namespace skin {

// Each ring d, one to three pixels out, gives a column on each side and a row above and below.
// Raised top-left pieces change by 5(d+1), which is 10, 15 and 20 going outward. Raised
// bottom-right pieces change by -5d, which is -5, -10 and -15; a sunken bevel flips the signs.
// Corner pixels lie in two pieces and get both deltas, each clamped as it is applied.
std::vector<ReliefPiece> ReliefPieces(const SkinRect& r, bool raised) {
  // Raised: lit from the top left; sunken: the other way round.
  auto top_left = [&](int d) { return raised ? 5 * (d + 1) : -5 * (d + 1); };
  auto bottom_right = [&](int d) { return raised ? -5 * d : 5 * d; };
  std::vector<ReliefPiece> pieces;
  for (int d = 3; d >= 1; --d)  // left columns
    pieces.push_back({{r.left - d, r.top - d, r.left - d + 1, r.bottom + d}, top_left(d)});
  for (int d = 1; d <= 3; ++d)  // right columns
    pieces.push_back(
        {{r.right + d - 1, r.top - d + 1, r.right + d, r.bottom + d - 1}, bottom_right(d)});
  for (int d = 3; d >= 1; --d)  // top rows
    pieces.push_back({{r.left - d, r.top - d, r.right + d, r.top - d + 1}, top_left(d)});
  for (int d = 1; d <= 3; ++d)  // bottom rows
    pieces.push_back(
        {{r.left - d + 1, r.bottom + d - 1, r.right + d - 1, r.bottom + d}, bottom_right(d)});
  return pieces;
}

void PaintStatic(const SkinModel& model, const StaticItem& s, SkinCanvas& canvas,
                 SkinTextOwner& owner) {
  const SkinRect& r = s.rect;
  switch (s.kind) {
    case kBrush:
      if (s.bitmap) canvas.FillPattern(*s.bitmap, r);
      break;
    case kBitmap:
      if (!s.bitmap) break;
      if (s.flags & kStretch)
        canvas.Stretch(*s.bitmap, r);
      else
        canvas.Blit(*s.bitmap, r.left, r.top, s.bitmap->width, s.bitmap->height,
                    (s.flags & kTransparent) != 0);
      break;
    case kControl:
      if (s.flags & kRelievoOutter)
        for (const ReliefPiece& p : ReliefPieces(r, (s.flags & kRelievoRaised) != 0))
          canvas.AdjustPixels(p.rect, p.delta);
      break;
    case kText: {
      const TextItem& t = s.text;
      const int id = profile::ParseInt(t.text);
      // An index outside the font list, -1 included, hands the whole drawing to the window, with
      // the text's number as its id.
      if (t.font < 0 || static_cast<size_t>(t.font) >= model.fonts.size()) {
        owner.DrawTextItem(id, r, t.color, t.format);
      } else if (s.flags & kTextCallback) {
        std::string text;
        if (owner.GetTextItem(id, &text))
          canvas.DrawText(model.fonts[t.font], t.color, r, t.format, text);
      } else {
        canvas.DrawText(model.fonts[t.font], t.color, r, t.format, t.text);
      }
      break;
    }
    case kColorBlock:
      // data holds the colour as 0x00BBGGRR; the cast keeps its low 32 bits.
      canvas.FillRect(r, static_cast<uint32_t>(s.data));
      break;
  }
}

// A look outside 0..kLookCount-1 gives null. A missing pressed image gives null, so the area keeps
// what lies beneath. Any other missing look falls back to images[0], which may itself be null.
const SkinBitmap* ButtonImage(const ButtonItem& b, int look) {
  if (look < 0 || look >= vbutton::kLookCount) return nullptr;
  if (b.images[look]) return b.images[look].get();
  if (look == vbutton::kLookPressed) return nullptr;
  return b.images[0].get();
}

void PaintButton(const ButtonItem& b, int look, SkinCanvas& canvas) {
  const SkinBitmap* img = ButtonImage(b, look);
  if (!img) return;
  const SkinRect& r = b.rect;
  // Never read outside the image: a rectangle larger than its picture shows
  // the picture once (the rest keeps what lies beneath).
  const int w = std::min(r.Width(), img->width);
  const int h = std::min(r.Height(), img->height);
  // Transparent leaves white out. Stretch copies the whole image at its own size from the top-left
  // corner; no scaling happens for buttons. Otherwise the copy is cut to the smaller of rectangle
  // and image.
  if (b.anchors & kTransparent)
    canvas.Blit(*img, r.left, r.top, w, h, true);
  else if (b.anchors & kStretch)
    canvas.Blit(*img, r.left, r.top, img->width, img->height, false);
  else
    canvas.Blit(*img, r.left, r.top, w, h, false);
}

// A control with an outer bevel counts its three-pixel ring, the same ring ReliefPieces draws. A
// redraw that touches only the ring therefore still repaints it.
std::vector<int> StaticsToPaint(const SkinModel& model, const SkinRect& clip) {
  std::vector<int> out;
  for (size_t i = 0; i < model.statics.size(); ++i) {
    const StaticItem& s = model.statics[i];
    // A bevel lies outside its control's rectangle.
    const SkinRect area =
        (s.kind == kControl && (s.flags & kRelievoOutter))
            ? SkinRect{s.rect.left - 3, s.rect.top - 3, s.rect.right + 3, s.rect.bottom + 3}
            : s.rect;
    if (area.Intersects(clip)) out.push_back(static_cast<int>(i));
  }
  return out;
}

std::vector<int> ButtonsToPaint(const SkinModel& model, const SkinRect& clip) {
  std::vector<int> out;
  for (size_t i = 0; i < model.buttons.size(); ++i) {
    const ButtonItem& b = model.buttons[i];
    // Hidden buttons are skipped; statics are never filtered by state.
    if (!(b.state & vbutton::kHidden) && b.rect.Intersects(clip))
      out.push_back(static_cast<int>(i));
  }
  return out;
}

}  // namespace skin
