#pragma once
// The dialog "Keyboard Shortcuts": one row per command with its stored
// shortcut, the hot key box that records a new one for the selected row,
// the conflicts between commands, and a guard against a key a favourite
// uses. OK writes Shortcut8pre.dat and the favourites' shortcuts; the caller
// then reloads both.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "Favorites.h"
#include "Shortcuts.h"

class QAction;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class THotKey;

class TFormShortCut : public QDialog {
    Q_OBJECT
public:
    // `actions`: the commands in their fixed order.
    TFormShortCut(const QList<QAction*>& actions, QString shortcutsPath, QString favoritesPath,
                  QWidget* parent = nullptr);

    QTreeWidget* ShortCutListView = nullptr;
    THotKey* HotKey = nullptr;
    QPushButton* ClearButton = nullptr;
    QPlainTextEdit* ConflictMemo = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Fills the rows from the file (and the commands' own keys beyond it),
    // selects the first row, reads the favourites and lists the conflicts.
    void FormShow();
    void ShortCutListViewSelectItem();
    void HotKeyChange();
    void ClearButtonClick();
    void ButtonOKClick();

    // The rows' shortcut texts in command order.
    QStringList RowTexts() const;
    const QList<TFavorite>& Favorites() const { return favorites_; }

    // The conflict lines of a list of named shortcut texts: for each row and
    // each later row on the same key, "[text]name" of both, each line once.
    static QStringList ConflictLines(const QStringList& names, const QStringList& texts);

private:
    void UpdateConflicts();
    int SelectedRow() const;
    void SetRowText(int row, const QString& text);

    QList<QAction*> actions_;
    QString shortcutsPath_, favoritesPath_;
    QList<TFavorite> favorites_;
    bool favoritesChanged_ = false;
    QString previous_;
};
