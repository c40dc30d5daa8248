// The dialog "Keyboard Shortcuts" on files in a temporary folder: rows,
// conflicts (typed and hand-made), Clear, the question about a favourite's
// key, OK and Cancel and what they write.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "Commands.h"
#include "Favorites.h"
#include "HotKey.h"
#include "IniFile.h"
#include "ScriptedMessageService.h"
#include "ShortCutForm.h"
#include "ShortcutTestSupport.h"
#include "Shortcuts.h"

namespace {

using sw::MessageAnswer;

using sctest::Press;
using sctest::ReadBytes;

// Before every test the default shortcuts and favourites are written into the fixture's folder;
// the scripted messages are checked with ExpectScriptsUsed.
class ShortCutFormTest : public sctest::ScriptedTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteDefaultShortcuts(shortcuts, actions));
        ASSERT_TRUE(WriteDefaultFavorites(favorites));
    }
    // The dialog is shown so that isVisible and the buttons' clicks act as they would for a user.
    std::unique_ptr<TFormShortCut> Open() {
        auto f = std::make_unique<TFormShortCut>(actions, shortcuts, favorites);
        f->show();
        return f;
    }
    // Making a row current loads its key text into the HotKey box.
    static void SelectRow(TFormShortCut& f, int row) {
        f.ShortCutListView->setCurrentItem(f.ShortCutListView->topLevelItem(row));
    }
    QTemporaryDir dir;
    // Initialised after dir because members follow declaration order.
    QString shortcuts = dir.filePath("Shortcut8pre.dat");
    QString favorites = dir.filePath("Favorite8pre.dat");
    QObject owner;
    QList<QAction*> actions = CreateCommandActions(&owner);
};

TEST_F(ShortCutFormTest, RowsColumnsAndTheFirstRowSelected) {
    auto f = Open();
    EXPECT_EQ(f->windowTitle(), "Keyboard Shortcuts");
    ASSERT_EQ(f->ShortCutListView->topLevelItemCount(), kCommandCount);
    EXPECT_EQ(f->ShortCutListView->headerItem()->text(0), "Name");
    EXPECT_EQ(f->ShortCutListView->headerItem()->text(1), "Shortcut");
    EXPECT_EQ(f->ShortCutListView->columnWidth(0), 280);
    EXPECT_EQ(f->ShortCutListView->columnWidth(1), 100);
    EXPECT_EQ(f->ShortCutListView->topLevelItem(16)->text(0), "Import from Video");   // "&" removed
    // The defaults give row 41 the key F9.
    EXPECT_EQ(f->ShortCutListView->topLevelItem(41)->text(1), "F9");
    // On opening, the first row is selected and its key is loaded into the box.
    EXPECT_EQ(f->HotKey->text(), "Ctrl+Z");   // the first row
    EXPECT_TRUE(f->ConflictMemo->toPlainText().isEmpty());
    SelectRow(*f, 71);
    EXPECT_EQ(f->HotKey->text(), "Shift+Ctrl+B");
}

TEST_F(ShortCutFormTest, CutOnCtrlZListsTheConflictAndBlocksOkUntilCleared) {
    const QByteArray before = ReadBytes(shortcuts);
    auto f = Open();
    SelectRow(*f, 2);   // Cut
    // Cut is given Ctrl+Z, which Undo already holds.
    Press(f->HotKey, Qt::Key_Z, Qt::ControlModifier);
    // Each holder of a shared key is listed as "[text]name", in row order.
    EXPECT_EQ(f->ConflictMemo->toPlainText(), "[Ctrl+Z]Undo\n[Ctrl+Z]Cut");
    // The scripted answer closes the information box that OK raises.
    messages.Then(MessageAnswer::Ok);
    f->ButtonOK->click();
    EXPECT_EQ(messages.texts(),
              QStringList{"You must resolve any keyboard shortcut conflicts bofore continuing."});
    EXPECT_EQ(messages.messages().first().message.kind, sw::MessageKind::Information);
    EXPECT_TRUE(f->isVisible());
    // While a conflict stands, OK writes nothing.
    EXPECT_EQ(ReadBytes(shortcuts), before);
    // Clear recomputes the conflicts and unblocks OK.
    f->ClearButton->click();
    EXPECT_TRUE(f->ConflictMemo->toPlainText().isEmpty());
    f->ButtonOK->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // Row 2 is stored as Action3 with an empty key.
    EXPECT_EQ(sw::IniFile(shortcuts).ReadString("Action3", "Shortcut", "?"), "");
    ExpectScriptsUsed();
}

// A duplicate typed into the file by hand is found on opening, and each holder is listed with its
// own stored text.
TEST_F(ShortCutFormTest, HandMadeDuplicatesAreListedOnOpening) {
    sw::IniFile(shortcuts).WriteString("Action3", "Shortcut", "ctrl+z");
    auto f = Open();
    EXPECT_EQ(f->ConflictMemo->toPlainText(), "[Ctrl+Z]Undo\n[ctrl+z]Cut");
    messages.Then(MessageAnswer::Ok);
    f->ButtonOK->click();
    // OK is refused for as long as the duplicate stands.
    EXPECT_NE(f->result(), QDialog::Accepted);
    ExpectScriptsUsed();
}

TEST_F(ShortCutFormTest, AFavoritesKeyIsTakenOnlyAfterYes) {
    const QByteArray favBefore = ReadBytes(favorites);
    {
        // No: the row goes back and the hot key box is cleared.
        auto f = Open();
        // Redo is given Ctrl+H, which the default "Half Volume" favourite holds, so a Yes/No
        // question is asked.
        SelectRow(*f, 1);   // Redo
        messages.Then(MessageAnswer::No);
        Press(f->HotKey, Qt::Key_H, Qt::ControlModifier);
        ASSERT_EQ(messages.messages().size(), 1);
        const sw::Message& m = messages.messages().first().message;
        EXPECT_EQ(m.caption, "Overwrite Shortcut key");
        EXPECT_EQ(m.kind, sw::MessageKind::Question);
        EXPECT_EQ(m.text, "The specified shorcut Key is already used by the \"Half Volume\" favorite. Do you want "
                          "to overwrite it");
        // After No the row is empty and the box is cleared.
        EXPECT_EQ(f->RowTexts()[1], "");
        EXPECT_EQ(f->HotKey->text(), "");
        f->ButtonOK->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        // The favourite keeps its key.
        EXPECT_EQ(ReadBytes(favorites), favBefore);
    }
    // Yes: the favourite loses the key when OK writes; "ctrl+h" stored by
    // hand is the same key.
    sw::IniFile(favorites).WriteString("Half Volume", "ShortCut", "ctrl+h");
    auto f = Open();
    SelectRow(*f, 1);
    messages.Then(MessageAnswer::Yes);
    Press(f->HotKey, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(f->RowTexts()[1], "Ctrl+H");
    f->ButtonOK->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // OK writes both files: the favourite's key is emptied and Action2 gets Ctrl+H.
    EXPECT_EQ(sw::IniFile(favorites).ReadString("Half Volume", "ShortCut", "?"), "");
    EXPECT_EQ(sw::IniFile(shortcuts).ReadString("Action2", "Shortcut", "?"), "Ctrl+H");
    ExpectScriptsUsed();
}

TEST_F(ShortCutFormTest, CancelAndAnUnchangedOkLeaveBothFilesByteForByte) {
    // A hand-made file: CRLF, a comment, lower-case keys and key names.
    QByteArray text = "; keys\r\n";
    for (int k = 1; k <= kCommandCount; ++k)
        text += "[action" + QByteArray::number(k) + "]\r\nshortcut=" + (k == 8 ? "ctrl+a" : "") + "\r\n";
    {
        QFile f(shortcuts);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    const QByteArray favBefore = ReadBytes(favorites);
    {
        auto f = Open();
        // The key is shown as stored, not rewritten.
        EXPECT_EQ(f->RowTexts()[7], "ctrl+a");
        SelectRow(*f, 4);
        // A change is made and then cancelled, so nothing may be written.
        Press(f->HotKey, Qt::Key_Y, Qt::ControlModifier);
        f->ButtonCancel->click();
        EXPECT_EQ(f->result(), QDialog::Rejected);
    }
    EXPECT_EQ(ReadBytes(shortcuts), text);
    {
        auto f = Open();
        // OK with no changes must leave both files byte for byte.
        f->ButtonOK->click();
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
    EXPECT_EQ(ReadBytes(shortcuts), text);
    EXPECT_EQ(ReadBytes(favorites), favBefore);
    ExpectScriptsUsed();
}

TEST_F(ShortCutFormTest, AFailedWriteKeepsTheDialogOpen) {
    auto f = Open();
    SelectRow(*f, 4);
    Press(f->HotKey, Qt::Key_Y, Qt::ControlModifier);
    // A folder took the file's place after the dialog read it.
    ASSERT_TRUE(QFile::remove(shortcuts));
    ASSERT_TRUE(QDir().mkdir(shortcuts));
    messages.Then(MessageAnswer::Ok);
    f->ButtonOK->click();
    // The dialog stays open and shows one error that names the file.
    EXPECT_NE(f->result(), QDialog::Accepted);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Shortcut8pre.dat")) << messages.texts().first().toStdString();
    EXPECT_EQ(messages.messages().first().message.kind, sw::MessageKind::Error);
    // The edited key stays in its row, so OK can be tried again.
    EXPECT_EQ(f->RowTexts()[4], "Ctrl+Y");
    ExpectScriptsUsed();
}

}  // namespace
