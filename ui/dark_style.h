// The window's dark look for everything Qt draws itself: menus, message
// boxes, dialogs, tooltips, input fields and buttons (the skin draws the
// main window's chrome). Installed once for the application.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

void InstallDarkStyle();

// A message box at least as wide as its title, so that no language's title
// is cut off by the window frame; selectable text (paths, codes).
void FitMessageBox(QMessageBox* box);
