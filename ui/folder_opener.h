// Opens a folder in the desktop's file manager (xdg-open) without waiting
// for it. When none can open it (no xdg-open, or it gives up), `on_fail`
// runs on the UI thread, so the caller can show the path instead.
#pragma once

#include <QString>
#include <functional>

class QObject;

// `owner` keeps the helper process; it is dropped with the owner.
void OpenFolder(QObject* owner, const QString& path, std::function<void()> on_fail);
