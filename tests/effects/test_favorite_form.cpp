// The favourites editor on files in a temporary folder, with scripted
// message boxes and effect dialogs: opening and enabling, new, edit, save
// with its name and key questions, cancel, delete, order, the effect's
// dialog for the values, and what Close and the close box write.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "Commands.h"
#include "EffectForm.h"
#include "EffectValues.h"
#include "FavoriteForm.h"
#include "Favorites.h"
#include "GlobalVars.h"
#include "HotKey.h"
#include "ImageSlider.h"
#include "IniFile.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "ShortcutTestSupport.h"
#include "Shortcuts.h"

namespace {

using sw::MessageAnswer;

using sctest::Press;
using sctest::ReadBytes;

// Each test starts from the default shortcuts and favourites files written into its own temporary
// folder.
class FavoriteFormTest : public sctest::ScriptedTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteDefaultShortcuts(shortcuts, actions));
        ASSERT_TRUE(WriteDefaultFavorites(favorites));
    }
    // The form is shown, so that the isVisible checks and the close-box tests act on a live
    // window.
    std::unique_ptr<TFavoriteForm> Open() {
        auto f = std::make_unique<TFavoriteForm>(actions, favorites, shortcuts, vars, runtime);
        f->show();
        return f;
    }
    static void Select(TFavoriteForm& f, const QString& name) {
        const auto items = f.ListBoxFavorite->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        f.ListBoxFavorite->setCurrentItem(items.first());
        f.ListBoxFavoriteClick();
    }
    // For a name that is not in the list, findText returns -1, which leaves no effect selected.
    static void Choose(TFavoriteForm& f, const QString& effect) {
        f.FunctionComboBox->setCurrentIndex(f.FunctionComboBox->findText(effect));
        f.FunctionComboBoxChange();
    }
    // The names are read back from the file, not from the form, so they show only what Close has
    // written.
    QStringList Names() const {
        QStringList n;
        for (const TFavorite& f : ReadFavorites(favorites)) n << f.Name;
        return n;
    }
    // Members are built in declaration order. dir must come before the two paths that call its
    // filePath, and owner before the actions parented to it.
    QTemporaryDir dir;
    QString shortcuts = dir.filePath("Shortcut8pre.dat");
    QString favorites = dir.filePath("Favorite8pre.dat");
    QObject owner;
    QList<QAction*> actions = CreateCommandActions(&owner);
    TGlobalVars vars;
    TEffectRuntimeValues runtime;
};

TEST_F(FavoriteFormTest, OpeningSelectingAndTheEnablingRules) {
    auto f = Open();
    EXPECT_EQ(f->windowTitle(), "Favorites");
    // There are 12 default favourites and 23 effects. Before anything is selected, only New is
    // enabled.
    ASSERT_EQ(f->ListBoxFavorite->count(), 12);
    EXPECT_EQ(f->CurrentIndex(), -1);
    EXPECT_TRUE(f->EditMode().isEmpty());
    EXPECT_EQ(f->FunctionComboBox->count(), 23);
    EXPECT_EQ(f->FunctionComboBox->maxVisibleItems(), 15);
    EXPECT_TRUE(f->ButtonNew->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{f->ButtonEdit, f->ButtonDelete, f->ButtonUp, f->ButtonDown,
                                                      f->NameEdit, f->HotKey, f->FunctionComboBox,
                                                      f->ShowDialogCheckBox, f->ButtonClear, f->ButtonCancel,
                                                      f->ButtonSave, f->EditSettingsButton})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    Select(*f, "Many Echoes");
    // "Many Echoes" sits at index 7 of the default list.
    EXPECT_EQ(f->CurrentIndex(), 7);
    EXPECT_EQ(f->NameEdit->text(), "Many Echoes");
    EXPECT_EQ(f->HotKey->text(), "Ctrl+3");
    EXPECT_EQ(f->FunctionComboBox->currentText(), "Echo");
    EXPECT_EQ(f->ParamerMemo->toPlainText(), "500,50,70");
    EXPECT_FALSE(f->ShowDialogCheckBox->isChecked());
    EXPECT_TRUE(f->ButtonEdit->isEnabled() && f->ButtonDelete->isEnabled() && f->ButtonUp->isEnabled() &&
                f->ButtonDown->isEnabled());
    // The first favourite cannot move up and the last cannot move down.
    Select(*f, "Half Volume");
    EXPECT_FALSE(f->ButtonUp->isEnabled());
    Select(*f, "Cassette Noise Reduce");
    EXPECT_FALSE(f->ButtonDown->isEnabled());

    f->ButtonEdit->click();
    EXPECT_EQ(f->EditMode(), "Edit");
    EXPECT_FALSE(f->ListBoxFavorite->isEnabled());
    EXPECT_FALSE(f->ButtonEdit->isEnabled());
    EXPECT_TRUE(f->NameEdit->isEnabled() && f->ButtonSave->isEnabled() && f->EditSettingsButton->isEnabled());
    // A name of only spaces counts as empty and disables Save. While editing, the name box has the
    // form's Base colour. After Cancel it takes the Button colour and shows the stored name again.
    f->NameEdit->setText("   ");
    EXPECT_FALSE(f->ButtonSave->isEnabled());
    EXPECT_EQ(f->NameEdit->palette().color(QPalette::Base), f->palette().color(QPalette::Base));
    f->ButtonCancel->click();
    EXPECT_TRUE(f->EditMode().isEmpty());
    EXPECT_EQ(f->NameEdit->text(), "Cassette Noise Reduce");   // the stored fields again
    EXPECT_EQ(f->NameEdit->palette().color(QPalette::Base), f->palette().color(QPalette::Button));
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, NewFavoriteWithEffectValuesFromItsDialogAndAKey) {
    // This value is the one expected in the memo when Echo is chosen, which shows that a new
    // favourite's values come from vars.
    vars.DefEchoFeedbackGain = 33;
    auto f = Open();
    f->ButtonNew->click();
    EXPECT_EQ(f->EditMode(), "New");
    EXPECT_EQ(f->NameEdit->text(), "Untitled");
    EXPECT_EQ(f->FunctionComboBox->currentIndex(), -1);
    EXPECT_FALSE(f->EditSettingsButton->isEnabled());
    // Save without an effect.
    messages.Then(MessageAnswer::Ok);
    f->ButtonSave->click();
    EXPECT_EQ(messages.texts().last(), "You must select a function.");
    EXPECT_EQ(f->EditMode(), "New");

    f->NameEdit->setText("  Short Echo  ");
    Choose(*f, "Echo");
    EXPECT_EQ(f->ParamerMemo->toPlainText(),
              QString("%1,%2,33").arg(vars.DefEchoDelayTime).arg(vars.DefEchoMixDepth));
    // The echo's dialog without preview; OK puts its values in the memo and
    // stores nothing.
    const TGlobalVars before = vars;
    dialogs.ThenDialog([](QDialog& d) {
        auto& e = static_cast<TEffectForm&>(d);
        EXPECT_EQ(d.objectName(), "EchoForm");
        EXPECT_FALSE(e.ButtonPreview->isVisible());
        e.Rows()[0].Slider->SetValue(120);
        e.ButtonOK->click();
        return -1;
    });
    f->EditSettingsButton->click();
    EXPECT_EQ(f->ParamerMemo->toPlainText(), QString("120,%1,33").arg(vars.DefEchoMixDepth));
    EXPECT_EQ(vars.DefEchoDelayTime, before.DefEchoDelayTime);
    EXPECT_EQ(vars.PreviewOperationTypes, before.PreviewOperationTypes);

    // Ctrl+J is used by nothing else, so no overwrite question is queued.
    Press(f->HotKey, Qt::Key_J, Qt::ControlModifier);
    f->ShowDialogCheckBox->setChecked(true);
    f->ButtonSave->click();
    EXPECT_TRUE(f->EditMode().isEmpty());
    // The new favourite is appended after the 12 defaults.
    EXPECT_EQ(f->CurrentIndex(), 12);
    EXPECT_EQ(f->ListBoxFavorite->currentItem()->text(), "Short Echo");
    const TFavorite saved = f->FavoriteList().last();
    EXPECT_EQ(saved, (TFavorite{"Short Echo", "Ctrl+J", QString("120,%1,33").arg(vars.DefEchoMixDepth), "Echo", true}));
    // Nothing is written before Close.
    EXPECT_EQ(Names().size(), 12);
    f->CloseButton->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ReadFavorites(favorites).last(), saved);
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, EditSettingsFillsAndClampsRefusesBadNumbersAndEffectsWithoutValues) {
    vars.DefEchoMixDepth = 22;
    vars.DefEchoFeedbackGain = 44;
    auto f = Open();
    // In Edit mode the Edit Settings button fills the dialog from the memo text.
    Select(*f, "Many Echoes");
    f->ButtonEdit->click();
    struct Case { const char* memo; std::vector<int> shown; };
    // Missing values are taken from vars, for example 44 from DefEchoFeedbackGain. 6000 is clamped
    // to 5000 and the fourth value is dropped.
    const Case cases[] = {
        {"500,50", {500, 50, 44}},          // missing from the stored values
        {"6000,50,70,9", {5000, 50, 70}},   // clamped, extra dropped
    };
    for (const Case& c : cases) {
        f->ParamerMemo->setPlainText(c.memo);
        dialogs.ThenDialog([&](QDialog& d) {
            auto& e = static_cast<TEffectForm&>(d);
            for (size_t i = 0; i < 3; ++i) EXPECT_EQ(e.Rows()[i].Slider->Value(), c.shown[i]) << c.memo << i;
            e.ButtonCancel->click();
            return -1;
        });
        f->EditSettingsButton->click();
        // Cancel leaves the memo exactly as typed, even where the dialog showed clamped or filled
        // values.
        EXPECT_EQ(f->ParamerMemo->toPlainText(), c.memo);   // Cancel: unchanged
    }
    // An empty or non-numeric value: the conversion's message, no dialog.
    for (const char* memo : {"5,,6", "5,x,6"}) {
        f->ParamerMemo->setPlainText(memo);
        messages.Then(MessageAnswer::Ok);
        f->EditSettingsButton->click();
        EXPECT_EQ(messages.messages().last().message.kind, sw::MessageKind::Error) << memo;
        EXPECT_EQ(f->ParamerMemo->toPlainText(), memo);
    }
    // Invert takes no values, so choosing it empties the memo and Edit Settings only shows an
    // information box.
    Choose(*f, "Invert");
    EXPECT_EQ(f->ParamerMemo->toPlainText(), "");
    messages.Then(MessageAnswer::Ok);
    f->EditSettingsButton->click();
    EXPECT_EQ(messages.texts().last(), "No options in this command.");
    EXPECT_EQ(messages.messages().last().message.kind, sw::MessageKind::Information);
    // The own effect again brings the own text back.
    Choose(*f, "Echo");
    EXPECT_EQ(f->ParamerMemo->toPlainText(), "500,50,70");
    ExpectScriptsUsed();
}

// "Half Volume" is at index 0 and "Double Volume" at index 1. A key that is already used is asked
// about, but it moves only when the edit is saved.
TEST_F(FavoriteFormTest, AKeyOfAnotherFavoriteOrCommandMovesOnlyOnSave) {
    auto f = Open();
    Select(*f, "Double Volume");
    f->ButtonEdit->click();
    // No: the hot key box is cleared.
    messages.Then(MessageAnswer::No);
    // Answering No clears the hot key box.
    Press(f->HotKey, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(messages.messages().last().message.text,
              "The specified shortcut key is already used by the \"Half Volume\" favorite. Do you want to "
              "overwrite it?");
    EXPECT_EQ(messages.messages().last().message.caption, "Overwrite Shortcut key");
    EXPECT_EQ(f->HotKey->ShortcutText(), "");
    // Yes, then Cancel: the other favourite keeps its key.
    messages.Then(MessageAnswer::Yes);
    // Answering Yes followed by Cancel leaves the other favourite's key untouched.
    Press(f->HotKey, Qt::Key_H, Qt::ControlModifier);
    f->ButtonCancel->click();
    EXPECT_EQ(f->FavoriteList()[0].ShortCut, "Ctrl+H");
    // Yes, then Save: it moves.
    f->ButtonEdit->click();
    messages.Then(MessageAnswer::Yes);
    Press(f->HotKey, Qt::Key_H, Qt::ControlModifier);
    // After Yes and Save, the key leaves index 0 and belongs to the edited favourite at index 1.
    f->ButtonSave->click();
    EXPECT_EQ(f->FavoriteList()[0].ShortCut, "");
    EXPECT_EQ(f->FavoriteList()[1].ShortCut, "Ctrl+H");

    // A command's key: Undo's Ctrl+Z, written to the shortcuts file on Close.
    f->ButtonEdit->click();
    messages.Then(MessageAnswer::Yes);
    // Ctrl+Z belongs to the first command, which is section Action1 in the shortcuts file.
    Press(f->HotKey, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(messages.messages().last().message.text,
              "The specified shortcut key is already used by the \"Undo\" command. Do you want to overwrite it?");
    f->ButtonSave->click();
    EXPECT_EQ(f->CommandShortcutList()[0].Shortcut, "");
    // The command loses its key in memory, but the file keeps "Ctrl+Z" until Close.
    EXPECT_EQ(sw::IniFile(shortcuts).ReadString("Action1", "Shortcut", "?"), "Ctrl+Z");
    // The favourite's own key asks nothing while it is edited.
    f->ButtonEdit->click();
    // No answer is queued here. The favourite already holds Ctrl+Z, so pressing it again must ask
    // nothing.
    Press(f->HotKey, Qt::Key_Z, Qt::ControlModifier);
    f->ButtonSave->click();
    f->CloseButton->click();
    // Close writes both files: the command's key is now empty, "Double Volume" has Ctrl+Z and
    // "Half Volume" has none.
    EXPECT_EQ(sw::IniFile(shortcuts).ReadString("Action1", "Shortcut", "?"), "");
    EXPECT_EQ(sw::IniFile(favorites).ReadString("Double Volume", "ShortCut", "?"), "Ctrl+Z");
    EXPECT_EQ(sw::IniFile(favorites).ReadString("Half Volume", "ShortCut", "?"), "");
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, NamesAreComparedAsTheFileComparesThem) {
    auto f = Open();
    // New "Radio" when "Radio" exists: No saves nothing and stays in New.
    f->ButtonNew->click();
    f->NameEdit->setText("Radio");
    Choose(*f, "Amplify");
    messages.Then(MessageAnswer::No);
    f->ButtonSave->click();
    EXPECT_EQ(messages.messages().last().message.text,
              "The specified name is already used. Do you want to overwrite it?");
    // The name question uses this same caption, and the test pins it.
    EXPECT_EQ(messages.messages().last().message.caption, "Overwrite Shortcut key");
    EXPECT_EQ(f->EditMode(), "New");
    EXPECT_EQ(f->FavoriteList().size(), 12);
    // " radio " is the same section: Yes replaces it in place.
    f->NameEdit->setText(" radio ");
    messages.Then(MessageAnswer::Yes);
    f->ButtonSave->click();
    EXPECT_EQ(f->FavoriteList().size(), 12);
    EXPECT_EQ(f->CurrentIndex(), 10);
    EXPECT_EQ(f->FavoriteList()[10].Name, "radio");
    EXPECT_EQ(f->FavoriteList()[10].Flag, "Amplify");

    // Edit asks too; Yes removes the other one.
    Select(*f, "Double Volume");
    // Renaming "Double Volume" to "HALF VOLUME" clashes with "Half Volume" at index 0. Answering
    // Yes removes that one, leaving 11 favourites, and the edited favourite, with its Effect
    // "200", ends up at index 0.
    f->ButtonEdit->click();
    f->NameEdit->setText("HALF VOLUME");
    messages.Then(MessageAnswer::Yes);
    f->ButtonSave->click();
    EXPECT_EQ(f->FavoriteList().size(), 11);
    EXPECT_EQ(f->FavoriteList()[0].Name, "HALF VOLUME");
    EXPECT_EQ(f->FavoriteList()[0].Effect, "200");
    EXPECT_EQ(f->CurrentIndex(), 0);

    // A name the file cannot hold.
    f->ButtonEdit->click();
    // "]" cannot appear in a section name, so Save reports it and stays in Edit mode.
    f->NameEdit->setText("Loud]er");
    messages.Then(MessageAnswer::Ok);
    f->ButtonSave->click();
    EXPECT_TRUE(messages.texts().last().contains("cannot hold \"]\"")) << messages.texts().last().toStdString();
    EXPECT_EQ(f->EditMode(), "Edit");
    f->ButtonCancel->click();
    f->CloseButton->click();
    EXPECT_EQ(Names().size(), 11);
    EXPECT_EQ(Names()[0], "HALF VOLUME");
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, AnUnknownEffectShowsNoneAndCannotBeSaved) {
    // The favourites file is altered before Open, so Radio loads with an effect name that is not
    // in the list.
    sw::IniFile(favorites).WriteString("Radio", "Flag", "Echoo");
    auto f = Open();
    // Double Volume is selected first so that the combo holds an effect. Selecting Radio must then
    // clear it to -1.
    Select(*f, "Double Volume");
    Select(*f, "Radio");
    EXPECT_EQ(f->FunctionComboBox->currentIndex(), -1);
    f->ButtonEdit->click();
    messages.Then(MessageAnswer::Ok);
    f->ButtonSave->click();
    EXPECT_EQ(messages.texts().last(), "You must select a function.");
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, DeleteAndOrderAndWhatClosingWrites) {
    const QByteArray before = ReadBytes(favorites);
    {
        // The close box after a delete (no edit) writes nothing.
        auto f = Open();
        // Deleting asks for confirmation. The selection then moves to the item before the deleted
        // one, here index 1, "Double Volume".
        Select(*f, "Fade In");
        messages.Then(MessageAnswer::Yes);
        f->ButtonDelete->click();
        EXPECT_EQ(messages.messages().last().message.caption, "Confirm Favorite Delete");
        EXPECT_EQ(messages.messages().last().message.text, "Are you sure you want to delete this favorite?");
        EXPECT_EQ(f->CurrentIndex(), 1);
        EXPECT_EQ(f->NameEdit->text(), "Double Volume");
        // The close box rejects the form. Since nothing was edited, the file keeps its bytes.
        f->close();
        EXPECT_EQ(f->result(), QDialog::Rejected);
        EXPECT_EQ(ReadBytes(favorites), before);
    }
    {
        // Close with nothing changed leaves both files as they were.
        const QByteArray keys = ReadBytes(shortcuts);
        auto f = Open();
        f->CloseButton->click();
        EXPECT_EQ(ReadBytes(favorites), before);
        EXPECT_EQ(ReadBytes(shortcuts), keys);
    }
    {
        // Radio starts at index 10 and two moves up bring it to 8, while Half Volume moves down to
        // 1. Fade Out is deleted on the second try, because No keeps it the first time.
        auto f = Open();
        Select(*f, "Radio");
        f->ButtonUp->click();
        EXPECT_EQ(f->CurrentIndex(), 9);
        f->ButtonUp->click();
        Select(*f, "Half Volume");
        f->ButtonDown->click();
        EXPECT_EQ(f->CurrentIndex(), 1);
        Select(*f, "Fade Out");
        messages.Then(MessageAnswer::No);
        f->ButtonDelete->click();
        messages.Then(MessageAnswer::Yes);
        f->ButtonDelete->click();
        f->CloseButton->click();
        EXPECT_EQ(Names(), (QStringList{"Double Volume", "Half Volume", "Fade In", "Normalize Audio Level",
                                        "Double Speed", "Slow Down Speed", "Many Echoes", "Radio",
                                        "Very Large Cavern Effect", "Allien Saying Effect", "Cassette Noise Reduce"}));
    }
    {
        // Deleting every favourite leaves "Untitled" without effect.
        auto f = Open();
        // Each delete needs its own Yes. With the list empty, the fields fall back to "Untitled"
        // with no effect and no values.
        Select(*f, "Double Volume");
        while (f->ListBoxFavorite->count() > 0) {
            messages.Then(MessageAnswer::Yes);
            f->ButtonDelete->click();
        }
        EXPECT_EQ(f->CurrentIndex(), -1);
        EXPECT_EQ(f->NameEdit->text(), "Untitled");
        EXPECT_EQ(f->FunctionComboBox->currentIndex(), -1);
        EXPECT_TRUE(f->ParamerMemo->toPlainText().isEmpty());
        f->CloseButton->click();
        EXPECT_TRUE(Names().isEmpty());
    }
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, CloseWithNothingChangedKeepsHandMadeFilesByteForByte) {
    // The hand-made files use lower-case keys and sections, a comment line and CRLF endings. Their
    // bytes must survive a Close that changes nothing.
    const QByteArray fav = "; mine\r\n[half volume]\r\nshortcut = ctrl+h\r\neffect=50\r\nflag=Amplify\r\n\r\n"
                           "[Radio]\r\nShortCut=Ctrl+6\r\nEffect=2000\r\nFlag=High Pass\r\nShowDialog=0\r\n";
    QByteArray keys = "; keys\r\n";
    // The file has 40 sections, Action1 to Action40. Only Action1 has a key, ctrl+z.
    for (int k = 1; k <= 40; ++k) keys += "[action" + QByteArray::number(k) + "]\r\nshortcut=" + (k == 1 ? "ctrl+z" : "") + "\r\n";
    // Both files are overwritten directly, replacing the defaults written in SetUp.
    for (const auto& [path, bytes] : {std::pair{favorites, fav}, std::pair{shortcuts, keys}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    auto f = Open();
    Select(*f, "half volume");
    // The stored text "ctrl+h" is shown as it is, not rewritten.
    EXPECT_EQ(f->HotKey->text(), "ctrl+h");
    // Edit and Save without a change keep the stored texts as they are.
    f->ButtonEdit->click();
    // Edit followed by Save with no change must still leave the favourites bytes untouched.
    f->ButtonSave->click();
    f->CloseButton->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ReadBytes(favorites), fav);
    // The commands beyond the short file are written with the keys they have.
    const QByteArray written = ReadBytes(shortcuts);
    // The original bytes stay as the prefix, and only the sections missing from the short file are
    // added. With them the file has kCommandCount sections, and Action42 gets F9.
    EXPECT_TRUE(written.startsWith(keys));
    EXPECT_EQ(sw::IniFile(shortcuts).ReadSections().size(), kCommandCount);
    EXPECT_EQ(sw::IniFile(shortcuts).ReadString("Action42", "Shortcut", "?"), "F9");
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, AFailedWriteKeepsTheEditorOpenWithItsChanges) {
    auto f = Open();
    Select(*f, "Radio");
    messages.Then(MessageAnswer::Yes);
    f->ButtonDelete->click();
    // A folder took the favourites file's place after the editor read it.
    ASSERT_TRUE(QFile::remove(favorites));
    ASSERT_TRUE(QDir().mkdir(favorites));
    messages.Then(MessageAnswer::Ok);
    // On failure, an error box naming the file is shown. The form stays open and not accepted, and
    // still holds its 11 favourites.
    f->CloseButton->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_EQ(messages.messages().last().message.kind, sw::MessageKind::Error);
    EXPECT_TRUE(messages.texts().last().contains("Favorite8pre.dat")) << messages.texts().last().toStdString();
    EXPECT_EQ(f->FavoriteList().size(), 11);
    // Once the file can be written again, Close writes what the editor holds.
    ASSERT_TRUE(QDir().rmdir(favorites));
    // The folder is empty, so rmdir frees the path, and the second Close writes and accepts.
    f->CloseButton->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ReadFavorites(favorites).size(), 11);
    ExpectScriptsUsed();
}

TEST_F(FavoriteFormTest, ClosingWhileEditingAsksFirst) {
    struct Case { MessageAnswer answer; bool closes; const char* effect; };
    // Cancel keeps the form open and writes nothing. No closes without saving, so the file keeps
    // 50. Yes saves "51" and then writes it on closing.
    const Case cases[] = {
        {MessageAnswer::Cancel, false, "50"},
        {MessageAnswer::No, true, "50"},
        {MessageAnswer::Yes, true, "51"},
    };
    for (const Case& c : cases) {
        // The defaults are rewritten for each case, so an earlier Yes cannot leak its "51" into
        // the next case.
        ASSERT_TRUE(QFile::remove(favorites));
        ASSERT_TRUE(WriteDefaultFavorites(favorites));
        auto f = Open();
        Select(*f, "Half Volume");
        f->ButtonEdit->click();
        f->ParamerMemo->setPlainText("51");
        messages.Then(c.answer);
        f->close();   // the close box
        EXPECT_EQ(messages.messages().last().message.text,
                  "You are currently editing the \"Half Volume\". Do you want to save your changes before "
                  "continuing?");
        // The question offers Yes, No and Cancel, and the scripted answer picks among them.
        EXPECT_EQ(messages.messages().last().message.buttons, sw::MessageButtons::YesNoCancel);
        EXPECT_EQ(f->isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_EQ(f->result(), QDialog::Accepted);
        }
        EXPECT_EQ(ReadFavorites(favorites)[0].Effect, c.effect);
    }
    ExpectScriptsUsed();
}

}  // namespace
