#pragma once
// The favourites editor: create, change, delete and reorder favourites,
// choose each one's effect, set its values in the effect's own dialog and
// give it a key no other favourite or command uses. It works on copies of
// Favorite8pre.dat and Shortcut8pre.dat and writes both only through Close
// (or after a confirmed save when it is closed while editing).
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "Favorites.h"
#include "Shortcuts.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class THotKey;
struct TEffectRuntimeValues;
struct TGlobalVars;

class TFavoriteForm : public QDialog {
    Q_OBJECT
public:
    // `actions`: the commands in their fixed order. The stored effect values
    // give the default parameter texts and the dialogs' missing values; the
    // editor never changes them.
    TFavoriteForm(const QList<QAction*>& actions, QString favoritesPath, QString shortcutsPath, TGlobalVars& vars,
                  TEffectRuntimeValues& runtime, QWidget* parent = nullptr);

    QListWidget* ListBoxFavorite = nullptr;
    QPushButton* ButtonNew = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonUp = nullptr;
    QPushButton* ButtonDown = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QGroupBox* GroupBoxProperties = nullptr;
    QLineEdit* NameEdit = nullptr;
    THotKey* HotKey = nullptr;
    QPushButton* ButtonClear = nullptr;
    QTabWidget* PageControlFunction = nullptr;
    QComboBox* FunctionComboBox = nullptr;
    QPlainTextEdit* ParamerMemo = nullptr;
    QPushButton* EditSettingsButton = nullptr;
    QCheckBox* ShowDialogCheckBox = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Handlers.
    void FormShow();
    void ListBoxFavoriteClick();
    void ActionListUpdate();
    void NewActionExecute();
    void EditActionExecute();
    // True when the favourite was saved.
    bool SaveActionExecute();
    void CancelActionExecute();
    void DeleteActionExecute();
    void UpActionExecute();
    void DownActionExecute();
    void EditFunctionActionExecute();
    void FunctionComboBoxChange();
    void HotKeyChange();
    void ButtonClearClick();
    void CloseButtonClick();

    const QString& EditMode() const { return editMode_; }
    int CurrentIndex() const { return current_; }
    const QList<TFavorite>& FavoriteList() const { return favorites_; }
    const QList<TShortCut_>& CommandShortcutList() const { return commands_; }

    // The editor is closed every way (close box, Escape) through here.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Closing while editing: the question and its answers; true when the
    // window may close (having written the files).
    bool FormCloseQuery(bool closeButton);
    // Writes both files; false (message shown) when a write failed.
    bool WriteFiles();
    void ShowFields(int index);
    void ResetFields();
    void RefillList(int select);
    QString ChosenEffect() const;

    QList<QAction*> actions_;
    QString favoritesPath_, shortcutsPath_;
    TGlobalVars& vars_;
    TEffectRuntimeValues& runtime_;
    QList<TFavorite> favorites_;
    QList<TShortCut_> commands_;
    int current_ = -1;
    QString editMode_;
    // Keys the user agreed to take from another favourite or a command while
    // editing; they move over when the edit is saved.
    struct Takeover {
        int favorite = -1;   // index in favorites_, or -1
        int command = -1;    // index in commands_, or -1
        QString key;
    };
    QList<Takeover> takeovers_;
    bool refilling_ = false;   // the list is being rebuilt
};
