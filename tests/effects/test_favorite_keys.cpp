// Keys on the real main window (offscreen, shown and active): favourites on
// their keys, a command rebound in "Keyboard Shortcuts" and a favourite's key
// given in the editor working at once and after a restart, the first holder
// of a key, and damaged files at start-up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "Document.h"
#include "EffectFormTestSupport.h"
#include "FavoriteForm.h"
#include "Favorites.h"
#include "HotKey.h"
#include "IniFile.h"
#include "MainForm.h"
#include "ShortCutForm.h"
#include "../core/PrivateMainForm.h"
#include "ShortcutTestSupport.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"

namespace {

using fxtest::ReadAll;
using fxtest::Samples;
using sw::MessageAnswer;
using sw::SampleCount;

using sctest::ReadBytes;

class FavoriteKeysTest : public sctest::ScriptedTest {
protected:
    void SetUp() override { Start(); }
    // Destroys any earlier window before building a new one on the same home folder, so calling
    // this again inside a test acts as a restart that reads the favourites and shortcuts files
    // back from disk.
    void Start() {
        form.reset();
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        // Both options are switched off so that a key or command changes the document and nothing
        // else.
        form->Vars().OP_PromptNewFile = false;
        form->Vars().OP_PlayAfterEdit = false;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The tests append file names straight onto this folder, for example AppData() +
        // "Shortcut8pre.dat", so the returned text must end with a separator.
        appData = form->ApplicationDataFolder();
    }
    QString AppData() const { return appData; }
    // Builds a 44.1 kHz stereo document of `seconds` seconds. Silence is inserted in milliseconds
    // and then overwritten with a sine whose phase depends on the channel, so the two channels
    // differ. With 1.0 the document has 44100 frames per channel.
    void MakeDocument(double seconds = 1.0) {
        form->Document().SetModified(false);
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
        auto& e = form->Editor();
        e.Transform().InsertSilence(seconds * 1000);
        e.Transform().ApplyInPlace([](int ch, float* s, SampleCount n, SampleCount offset) {
            for (SampleCount i = 0; i < n; ++i) s[i] = float(0.4 * std::sin(0.01 * double(offset + i) + ch));
        });
        // The modified flag is cleared after the fill so that a later Modified() can only come
        // from the command under test.
        form->Document().SetModified(false);
        e.Position().SetHasSelection(false);
        e.Position().SetCurrentPosition(0);
        form->UpdateCommandStates();
        // The untouched samples, which each test compares against after its key or command.
        original = ReadAll(e);
    }
    void Key(int key, Qt::KeyboardModifiers mods) {
        // Refreshes the enabled state of the commands for the current document before the key is
        // sent, so an action that applies to the new document is not still disabled.
        form->UpdateCommandStates();
        // The progress window of the last command may have taken the
        // activation with it when it closed.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key(key), mods);
    }
    // The length check keeps an empty document, where start and end are both 0, from counting as
    // fully selected.
    bool WholeSelected() {
        auto& p = form->Editor().Position();
        return p.SelStart() == 0 && p.SelEnd() == p.Length() && p.Length() > 0;
    }
    QString appData;
    Samples original;
};

TEST_F(FavoriteKeysTest, FavoritesRunOnTheirKeys) {
    auto* list = form->findChild<QListWidget*>("FavoriteListBox");
    // The window starts with twelve default favourites, and the list shows a favourite's key in
    // parentheses only when it has one.
    ASSERT_EQ(list->count(), 12);
    EXPECT_EQ(list->item(0)->text(), "Half Volume (Ctrl+H)");
    EXPECT_EQ(list->item(2)->text(), "Fade In");

    MakeDocument();
    Key(Qt::Key_H, Qt::ControlModifier);
    const Samples halved = ReadAll(form->Editor());
    ASSERT_EQ(halved.size(), original.size());
    for (size_t c = 0; c < halved.size(); ++c)
        for (size_t i = 0; i < halved[c].size(); ++i) ASSERT_EQ(halved[c][i], original[c][i] * 0.5f) << c << " " << i;
    EXPECT_TRUE(form->Document().Modified());

    // Ctrl with the keypad's 1 is "Double Speed".
    MakeDocument(2.0);
    const SampleCount before = form->Editor().Position().Length();
    Key(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    // Two seconds is 88200 frames, so "Double Speed" should leave about 44100; the tolerance
    // allows 2 frames of rounding.
    EXPECT_NEAR(double(form->Editor().Position().Length()), before / 2.0, 2.0);

    // A double click on an item applies it too.
    MakeDocument();
    list->setCurrentRow(1);   // Double Volume
    // The signal is emitted directly with row 1 already current, which stands in for a real double
    // click on that item.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(ReadAll(form->Editor())[0][100], original[0][100] * 2.0f);
    ExpectScriptsUsed();
}

TEST_F(FavoriteKeysTest, ACommandReboundInTheShortcutsDialogWorksAtOnceAndAfterARestart) {
    MakeDocument();
    // The script runs when the command opens its dialog. It picks the eighth row and presses a
    // bare S, and the test expects the hot key box to show it as "Alt+S". It then confirms with
    // OK.
    dialogs.ThenDialog([](QDialog& d) {
        auto& f = static_cast<TFormShortCut&>(d);
        EXPECT_EQ(d.windowTitle(), "Keyboard Shortcuts");
        f.ShortCutListView->setCurrentItem(f.ShortCutListView->topLevelItem(7));   // Select All
        EXPECT_EQ(f.HotKey->text(), "Ctrl+A");
        QTest::keyClick(f.HotKey, Qt::Key_S);
        EXPECT_EQ(f.HotKey->text(), "Alt+S");
        f.ButtonOK->click();
        return -1;
    });
    // The Keyboard Shortcuts command must be enabled even before any rebinding, and triggering it
    // runs the script above.
    QAction* open = form->Action("ActionKeyboardShortcuts");
    ASSERT_TRUE(open->isEnabled());
    open->trigger();

    QAction* selectAll = form->Action("ActionSelectAll");
    EXPECT_EQ(selectAll->shortcut(), QKeySequence("Alt+S"));
    // The rebound action is still the same object in the Select menu, and the ribbon button's
    // tooltip takes the new key text.
    EXPECT_TRUE(form->Menu("PopupMenuSelect")->actions().contains(selectAll));
    auto* button = form->findChild<QToolButton*>("RibbonButtonSelectAll");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Select All (Alt+S)");
    // The eighth command is stored under section Action8, so the new key is written to disk at
    // once, without waiting for a restart.
    EXPECT_EQ(sw::IniFile(AppData() + "Shortcut8pre.dat").ReadString("Action8", "Shortcut", "?"), "Alt+S");

    // The old key no longer selects, and the new one selects the whole document.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(WholeSelected());
    Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(WholeSelected());

    // After the restart the key comes back from the shortcuts file written above.
    Start();
    MakeDocument();
    EXPECT_EQ(form->Action("ActionSelectAll")->shortcut(), QKeySequence("Alt+S"));
    Key(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(WholeSelected());
    ExpectScriptsUsed();
}

TEST_F(FavoriteKeysTest, AKeyGivenInTheEditorFiresAtOnce) {
    MakeDocument();
    dialogs.ThenDialog([](QDialog& d) {
        auto& f = static_cast<TFavoriteForm&>(d);
        const auto items = f.ListBoxFavorite->findItems("Fade In", Qt::MatchExactly);
        f.ListBoxFavorite->setCurrentItem(items.first());
        f.ListBoxFavoriteClick();
        f.ButtonEdit->click();
        QTest::keyClick(f.HotKey, Qt::Key_J, Qt::ControlModifier);
        f.ButtonSave->click();
        f.CloseButton->click();
        return -1;
    });
    form->findChild<QPushButton*>("ButtonEditF")->click();
    auto* list = form->findChild<QListWidget*>("FavoriteListBox");
    EXPECT_EQ(list->item(2)->text(), "Fade In (Ctrl+J)");
    Key(Qt::Key_J, Qt::ControlModifier);
    const Samples faded = ReadAll(form->Editor());
    EXPECT_EQ(faded[0][0], 0.0f);
    EXPECT_FALSE(faded == original);
    EXPECT_TRUE(form->Document().Modified());
    // The effect tree's nodes and the ribbon's buttons carry the keys.
    auto* tree = form->findChild<QTreeWidget*>("TreeViewEffects");
    const auto nodes = tree->findItems("Amplify", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(nodes.isEmpty());
    EXPECT_EQ(nodes.first()->toolTip(0), "Amplify");
    EXPECT_EQ(form->findChild<QToolButton*>("RibbonButtonUndo")->toolTip(), "Undo (Ctrl+Z)");
    ExpectScriptsUsed();
}

TEST_F(FavoriteKeysTest, TheFirstHolderOfAKeyWinsAndKeyTextsCompareByKey) {
    const QString favorites = AppData() + "Favorite8pre.dat";
    // Half Volume already holds Ctrl+H. Storing it in lower case checks that key texts are
    // compared by the key they denote, not letter by letter.
    sw::IniFile(favorites).WriteString("Half Volume", "ShortCut", "ctrl+h");
    // The "Radio" favourite is given Undo's key, so two holders compete for Ctrl+Z.
    sw::IniFile(favorites).WriteString("Radio", "ShortCut", "Ctrl+Z");   // Undo's key
    Start();
    MakeDocument();
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(ReadAll(form->Editor())[0][100], original[0][100] * 0.5f);
    // Ctrl+Z is Undo's, not the favourite's.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(ReadAll(form->Editor()) == original);
    ExpectScriptsUsed();
}

TEST_F(FavoriteKeysTest, DamagedFilesAreSetAsideAndTheDefaultsTakeTheirPlace) {
    const QString favorites = AppData() + "Favorite8pre.dat";
    const QString shortcuts = AppData() + "Shortcut8pre.dat";
    // `says` is the text the start-up message must contain to name what is wrong with the file,
    // and `folder` puts a directory where the file should be.
    struct Fixture { QByteArray bytes; bool folder; const char* says; };
    // The cases are raw non-text bytes, an unclosed section header, two sections whose names
    // differ only in case, and a directory in the file's place. The first literal is given an
    // explicit length because it contains a zero byte.
    const Fixture fixtures[] = {
        {QByteArray("\x00\x01\x02\xfe\xff binary\n", 14), false, "line 1"},
        {"[Half Volume]\nShortCut=Ctrl+H\n[Radio\nShortCut=Ctrl+6\n", false, "line 3 \"[Radio\""},
        {"[Radio]\nFlag=High Pass\n[radio]\nFlag=Echo\n", false, "line 3 \"[radio]\""},
        {{}, true, "is a folder"},
    };
    for (const Fixture& f : fixtures) {
        form.reset();
        // The previous case's damaged copy is removed both as a folder and as a file, because the
        // directory case sets a folder aside while the others set aside files.
        for (const QString& old : QDir(AppData()).entryList({"*.damaged*"})) {
            QDir(AppData() + old).removeRecursively();
            QFile::remove(AppData() + old);
        }
        // The file always exists here, because each start before this point wrote the favourites
        // file, either as the defaults or as the repaired copy.
        ASSERT_TRUE(QFile::remove(favorites));
        if (f.folder) {
            ASSERT_TRUE(QDir().mkpath(favorites + "/inside"));
        } else {
            QFile file(favorites);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.bytes);
        }
        messages.clear();
        messages.Then(MessageAnswer::Ok);
        Start();
        // Each damaged file must raise exactly one message. The message is answered Ok by the
        // script queued above.
        ASSERT_EQ(messages.texts().size(), 1) << f.says;
        const QString text = messages.texts().first();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(favorites))) << text.toStdString();
        EXPECT_TRUE(text.contains(f.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(favorites + ".damaged"))) << text.toStdString();
        // The damaged file is replaced by the defaults, and its exact bytes or its folder contents
        // are kept under the ".damaged" name.
        EXPECT_EQ(ReadFavorites(favorites), DefaultFavorites());
        EXPECT_EQ(form->findChild<QListWidget*>("FavoriteListBox")->count(), 12);
        if (f.folder) EXPECT_TRUE(QFileInfo(favorites + ".damaged/inside").isDir());
        else EXPECT_EQ(ReadBytes(favorites + ".damaged"), f.bytes);
    }
    // The shortcuts file the same way; an empty file is an empty list.
    form.reset();
    QFile::remove(shortcuts);
    {
        QFile file(shortcuts);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The second section header is unclosed, so the shortcuts file is damaged too.
        file.write("[Action1]\nShortcut=Ctrl+Z\n[Action2\n");
    }
    messages.clear();
    messages.Then(MessageAnswer::Ok);
    Start();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Shortcut8pre.dat.damaged"));
    // 130 is the number of commands, so the shortcuts file is rebuilt with one section for each
    // command.
    EXPECT_EQ(sw::IniFile(shortcuts).ReadSections().size(), 130);
    form.reset();
    {
        // Opening with Truncate leaves a zero-byte favourites file. An empty file is read as a
        // valid empty list: there is no message, the list has no items, and nothing is written
        // back to the file.
        QFile file(favorites);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    messages.clear();
    Start();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(form->findChild<QListWidget*>("FavoriteListBox")->count(), 0);
    EXPECT_EQ(QFileInfo(favorites).size(), 0);
    ExpectScriptsUsed();
}

}  // namespace
