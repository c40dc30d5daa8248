/*
 * Connects the main window's commands to the shortcuts and favourites files. Startup handles the
 * favourites file first and then the shortcuts file. A default file is written only when it is
 * absent and the defaults are not being kept in memory. Startup ends in Reload, which binds the
 * commands' keys before the favourites and passes on the keys taken, then refreshes every tooltip.
 * Both dialogs lead to Reload only when accepted. ApplyFavorite packs its checks into one body,
 * which goes to runCommand when that is set; otherwise it runs here and any std::exception becomes
 * an error message.
 */
#include "ShortcutCommands.h"

#include <QAction>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <exception>

#include "Commands.h"
#include "DialogConventions.h"
#include "DialogService.h"
#include "Document.h"
#include "EffectCommands.h"
#include "EffectTree.h"
#include "FavoriteEffects.h"
#include "FavoriteForm.h"
#include "Favorites.h"
#include "MessageService.h"
#include "SettingsFileCheck.h"
#include "ShortCutForm.h"
#include "ShortcutText.h"
#include "Shortcuts.h"
#include "editor/TAudioEditor2.h"

// The callback captures this, so it is only usable while this object lives.
TShortcutCommands::TShortcutCommands(Context context, QObject* parent) : QObject(parent), c_(std::move(context)) {
    if (c_.favorites) c_.favorites->ApplyFavorite = [this](const TFavorite& f) { ApplyFavorite(f); };
}

void TShortcutCommands::Startup() {
    QString error;
    const TSetAside favorites = SetDamagedFileAside(c_.favoritesPath, QStringLiteral("the default favorites"));
    if (favorites.damaged) sw::ShowError(favorites.message, c_.window);
    // When the set-aside flag reports damage but no rename, the defaults are used in memory. The
    // file on disk is then neither written here nor read by Reload.
    defaultFavoritesInMemory_ = favorites.damaged && !favorites.renamed;
    if (!defaultFavoritesInMemory_ && !QFileInfo::exists(c_.favoritesPath) &&
        !WriteDefaultFavorites(c_.favoritesPath, &error))
        sw::ShowError(error, c_.window);

    // The same steps for the shortcuts. Neither file takes effect until Reload, which binds
    // shortcuts before favourites.
    const TSetAside shortcuts = SetDamagedFileAside(c_.shortcutsPath, QStringLiteral("the built-in shortcuts"));
    if (shortcuts.damaged) sw::ShowError(shortcuts.message, c_.window);
    builtInShortcutsInMemory_ = shortcuts.damaged && !shortcuts.renamed;
    if (!builtInShortcutsInMemory_ && !QFileInfo::exists(c_.shortcutsPath) &&
        !WriteDefaultShortcuts(c_.shortcutsPath, c_.actions, &error))
        sw::ShowError(error, c_.window);
    Reload();
}

void TShortcutCommands::Reload() {
    // With no texts, BindShortcuts leaves each action its current key, since actions beyond the
    // texts keep theirs. A key an earlier action already holds is still dropped.
    const QList<QKeySequence> taken = builtInShortcutsInMemory_ ? BindShortcuts({}, c_.actions)
                                                                : LoadShortcuts(c_.shortcutsPath, c_.actions);
    if (c_.favorites) {
        // The keys the commands bound go along with the favourites, so the commands hold their
        // keys first.
        c_.favorites->SetFavorites(defaultFavoritesInMemory_ ? DefaultFavorites() : ReadFavorites(c_.favoritesPath),
                                   taken);
    }
    UpdateToolTips();
}

// Example: caption "Normalize" with key Ctrl+N gives "Normalize (Ctrl+N)". With no key the caption
// stands alone. Only the first key of the action's shortcut is shown.
QString TShortcutCommands::CommandToolTip(const QAction& action) {
    const QString caption = StripAmpersands(action.text());
    const QString key = ShortcutToText(action.shortcut());
    return key.isEmpty() ? caption : QStringLiteral("%1 (%2)").arg(caption, key);
}

void TShortcutCommands::UpdateToolTips() {
    // Command tooltips are set first because the tree nodes copy them below.
    for (QAction* a : c_.actions) a->setToolTip(CommandToolTip(*a));
    if (!c_.effectTree) return;
    // A node naming a command by object name takes that action's tooltip. If several actions share
    // the name, the last one wins. Nodes without a command keep their tooltip.
    for (QTreeWidgetItemIterator it(c_.effectTree); *it; ++it) {
        const QString command = EffectTreeCommand(*it);
        if (command.isEmpty()) continue;
        for (QAction* a : c_.actions)
            if (a->objectName() == command) (*it)->setToolTip(0, a->toolTip());
    }
}

void TShortcutCommands::ApplyFavorite(const TFavorite& favorite) {
    // The favourite is captured by value, so the body does not depend on the caller's reference.
    auto body = [this, favorite] {
        if (!c_.document->IsOpen() || !c_.editor->IsOpen()) {
            sw::ShowError(QStringLiteral("You must choose a file to apply this effect."), c_.window);
            return;
        }
        // A document that is open but has zero length is refused before the favourite is checked.
        if (c_.editor->Position().Length() <= 0) {
            sw::ShowError(QStringLiteral("Can not apply this effect. The file is empty."), c_.window);
            return;
        }
        // Checked before anything changes: no stop, no selection, no value.
        const TFavoriteCheck check = CheckFavorite(favorite, *c_.vars, c_.effects->RuntimeValues());
        if (!check.ok) {
            sw::ShowError(check.message, c_.window);
            return;
        }
        c_.effects->RunWithValues(FavoriteEffectAction(favorite.Flag), check.values, favorite.ShowDialog);
    };
    // When runCommand is set, its error handling takes the place of the try block below.
    if (runCommand) {
        runCommand(body);
        return;
    }
    try {
        body();
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), c_.window);
    }
}

void TShortcutCommands::ActionKeyboardShortcutsExecute() {
    TFormShortCut form(c_.actions, c_.shortcutsPath, c_.favoritesPath, c_.window);
    if (c_.window) sw::PlaceCentredOver(&form, c_.window);
    // Only an accepted dialog reloads, rebinding the actions and favourites from the files.
    if (sw::ExecDialog(form, c_.window) == QDialog::Accepted) Reload();
}

void TShortcutCommands::ButtonEditFClick() {
    TFavoriteForm form(c_.actions, c_.favoritesPath, c_.shortcutsPath, *c_.vars, c_.effects->RuntimeValues(),
                       c_.window);
    if (c_.window) sw::PlaceCentredOver(&form, c_.window);
    if (sw::ExecDialog(form, c_.window) == QDialog::Accepted) Reload();
}
