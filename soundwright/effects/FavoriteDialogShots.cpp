/*
 * Saves pictures of the favorites editor and the shortcuts dialog. Both work on default favorite
 * and shortcut files freshly written into a temporary folder, which is removed when the function
 * returns.
 */
#include "FavoriteDialogShots.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "Commands.h"
#include "DialogConventions.h"
#include "EffectValues.h"
#include "FavoriteForm.h"
#include "Favorites.h"
#include "GlobalVars.h"
#include "HotKey.h"
#include "ShortCutForm.h"
#include "Shortcuts.h"

namespace {

void Save(QWidget& w, QWidget* owner, const QString& file) {
    // Sizes, centres, shows and pumps events so that grab gets a painted widget, then hides it
    // again.
    w.adjustSize();
    if (owner) sw::PlaceCentredOver(&w, owner);
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}

}  // namespace

void RenderFavoriteDialogShots(const QString& outDir, QWidget* owner) {
    QDir().mkpath(outDir);
    // Files of a first run in a folder of their own.
    QTemporaryDir dir;
    if (!dir.isValid()) return;
    QObject actionOwner;
    const QList<QAction*> actions = CreateCommandActions(&actionOwner);
    const QString favorites = dir.filePath("Favorite8pre.dat");
    const QString shortcuts = dir.filePath("Shortcut8pre.dat");
    // No picture is saved when either default file cannot be written, nor above when the temporary
    // folder is invalid.
    if (!WriteDefaultFavorites(favorites) || !WriteDefaultShortcuts(shortcuts, actions)) return;

    // The editor editing "Many Echoes".
    TGlobalVars vars;
    TEffectRuntimeValues runtime;
    TFavoriteForm editor(actions, favorites, shortcuts, vars, runtime, owner);
    const auto items = editor.ListBoxFavorite->findItems("Many Echoes", Qt::MatchExactly);
    if (!items.isEmpty()) {
        editor.ListBoxFavorite->setCurrentItem(items.first());
        // The click handler runs before the edit action, as a user's click would. Without a "Many
        // Echoes" item both are skipped and the editor is saved as it opened.
        editor.ListBoxFavoriteClick();
        editor.EditActionExecute();
    }
    Save(editor, owner, QDir(outDir).filePath("favorites_editor.png"));

    // The shortcuts dialog with Cut on Undo's Ctrl+Z.
    TFormShortCut keys(actions, shortcuts, favorites, owner);
    keys.ShortCutListView->setCurrentItem(keys.ShortCutListView->topLevelItem(2));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    // The key press goes straight to the HotKey widget after the third top-level row has been made
    // current.
    QCoreApplication::sendEvent(keys.HotKey, &press);
    Save(keys, owner, QDir(outDir).filePath("keyboard_shortcuts.png"));
}
