// The program's own fonts. The interface asks for "宋体" (SimSun); where that
// face is missing, Qt substitutes the first installed CJK face of our list,
// so Chinese texts never fall back to boxes.
#pragma once

#include <QFont>

// Installs the substitutions (once per process; later calls do nothing).
void InstallFontSubstitutions();

// "宋体" at a size in tenths of a point (90 = 9 points).
QFont SongtiFont(int tenths);

// Pixel height of a font given in tenths of a point on a screen with
// `dpi_y` pixels per logical inch, rounded like MulDiv.
int PointTenthsToPixels(int tenths, int dpi_y);
