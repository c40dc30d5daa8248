#pragma once
// The main window's favourites and keyboard shortcut commands: start-up
// (damaged files set aside, defaults written on a first run, shortcuts and
// favourites loaded), applying a favourite, the dialog "Keyboard Shortcuts",
// the favourites editor, and the reload after either: menus, ribbon buttons,
// Effects tree nodes and favourite items follow the new keys at once.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QTreeWidget;
class QWidget;
class TDocument;
class TEffectCommands;
class TFavoriteCommands;
struct TFavorite;
struct TGlobalVars;
namespace sw { class TAudioEditor2; }

class TShortcutCommands : public QObject {
    Q_OBJECT
public:
    struct Context {
        QWidget* window = nullptr;
        QList<QAction*> actions;            // the commands in their fixed order
        TFavoriteCommands* favorites = nullptr;
        TEffectCommands* effects = nullptr;
        TDocument* document = nullptr;
        sw::TAudioEditor2* editor = nullptr;
        TGlobalVars* vars = nullptr;
        QTreeWidget* effectTree = nullptr;  // node tooltips; may be null
        QString favoritesPath, shortcutsPath;
    };
    explicit TShortcutCommands(Context context, QObject* parent = nullptr);

    // Runs a command body with the window's error handling (the main window
    // sets it; without, errors are shown here).
    std::function<void(const std::function<void()>&)> runCommand;

    // Damaged files are renamed aside with one message each, missing files
    // get their defaults, then Reload.
    void Startup();
    // The commands' keys from the shortcuts file, then the favourites; the
    // first holder of a key keeps it. Tooltips read "caption (key)".
    void Reload();

    // A favourite applied: a document with audio, a known effect and a
    // sound parameter text, else a message and nothing happens.
    void ApplyFavorite(const TFavorite& favorite);
    void ActionKeyboardShortcutsExecute();
    void ButtonEditFClick();

    // The tooltip of a command: its caption, and its key in brackets.
    static QString CommandToolTip(const QAction& action);

private:
    void UpdateToolTips();

    Context c_;
    bool defaultFavoritesInMemory_ = false;
    bool builtInShortcutsInMemory_ = false;
};
