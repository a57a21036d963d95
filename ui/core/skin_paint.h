// What a skinned window paints, decided here and carried out by a
// SkinCanvas (QPainter in the window, a recorder in tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/geometry.h"
#include "ui/core/skin_desc.h"

namespace skin {

// Drawing operations. Colours are 0x00BBGGRR.
class SkinCanvas {
 public:
  virtual ~SkinCanvas() = default;
  // Fills `r` with the bitmap repeated from r's top-left corner.
  virtual void FillPattern(const SkinBitmap& bmp, const SkinRect& r) = 0;
  // Copies the top-left w x h part of the bitmap to (x, y); with
  // `white_transparent` white pixels are left out.
  virtual void Blit(const SkinBitmap& bmp, int x, int y, int w, int h, bool white_transparent) = 0;
  // Scales the whole bitmap into `r`.
  virtual void Stretch(const SkinBitmap& bmp, const SkinRect& r) = 0;
  virtual void FillRect(const SkinRect& r, uint32_t color) = 0;
  // Adds `delta` to every colour channel of the pixels of `r`, clamped to 0..255.
  virtual void AdjustPixels(const SkinRect& r, int delta) = 0;
  virtual void DrawText(const FontItem& font, uint32_t color, const SkinRect& r, uint32_t format,
                        const std::string& text) = 0;
};

// The window's part in painting texts (CBmpbtnContainer's DrawTextItem and GetTextItem).
class SkinTextOwner {
 public:
  virtual ~SkinTextOwner() = default;
  // A text without a font: the window draws it (text colour already chosen).
  virtual void DrawTextItem(int id, const SkinRect& r, uint32_t color, uint32_t format) = 0;
  // A TextCallback text: false when the window has none.
  virtual bool GetTextItem(int id, std::string* text) = 0;
};

// One ring piece of a control's bevel: the pixels of `rect` change by `delta`.
struct ReliefPiece {
  SkinRect rect;
  int delta;
};

// The three-pixel bevel outside `r`, in drawing order (sunken unless raised).
std::vector<ReliefPiece> ReliefPieces(const SkinRect& r, bool raised);

// Draws static `s`.
void PaintStatic(const SkinModel& model, const StaticItem& s, SkinCanvas& canvas,
                 SkinTextOwner& owner);

// Draws button `b` in `look` (0 to 3). A missing image falls back to the
// normal one for looks 0, 2 and 3; a missing pressed image draws nothing.
void PaintButton(const ButtonItem& b, int look, SkinCanvas& canvas);

// The image a button in `look` shows, null when it draws nothing.
const SkinBitmap* ButtonImage(const ButtonItem& b, int look);

// Indexes of the statics and of the visible buttons whose rectangles meet
// `clip`, in file order (statics are painted first, then buttons).
std::vector<int> StaticsToPaint(const SkinModel& model, const SkinRect& clip);
std::vector<int> ButtonsToPaint(const SkinModel& model, const SkinRect& clip);

}  // namespace skin
