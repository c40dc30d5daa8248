#pragma once
// Review pictures of the favourites editor ("favorites_editor.png", editing
// "Many Echoes") and the shortcuts dialog ("keyboard_shortcuts.png", with Cut
// on Undo's Ctrl+Z), made on first-run files in a temporary folder.
#include <QString>

class QWidget;

void RenderFavoriteDialogShots(const QString& outDir, QWidget* owner = nullptr);
