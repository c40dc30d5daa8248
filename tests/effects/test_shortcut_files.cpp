// The favourites and shortcuts files as the dialogs write them back, the
// damage check with the start-up's setting aside, shortcut texts compared
// by key, the first holder of a key, and the hot key box's recording.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "Commands.h"
#include "Favorites.h"
#include "HotKey.h"
#include "IniFile.h"
#include "ScriptedMessageService.h"
#include "SettingsFileCheck.h"
#include "ShortcutText.h"
#include "ShortcutTestSupport.h"
#include "Shortcuts.h"

namespace {

using sctest::ReadBytes;
using sctest::WriteBytes;

// Builds one TShortCut_ per string, in list order, with the string as its first member, so a row's
// index matches the action at the same index in actions.
QList<TShortCut_> Texts(const QStringList& list) {
    QList<TShortCut_> out;
    for (const QString& s : list) out.append({s});
    return out;
}

// Lines of the two texts that differ (same number of lines assumed).
int DifferentLines(const QByteArray& a, const QByteArray& b) {
    // Splitting on '\n' leaves any '\r' on its line, so CRLF texts are compared with their
    // carriage returns; a text ending in '\n' gives an empty last piece on both sides.
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    // -1 can never equal an expected count, so a line added or dropped fails the check even if no
    // shared line differs.
    if (la.size() != lb.size()) return -1;
    int n = 0;
    // The comparison adds 1 for each differing line and 0 otherwise.
    for (qsizetype i = 0; i < la.size(); ++i) n += la[i] != lb[i];
    return n;
}

// Each test gets a fresh temporary folder and a fresh set of command actions, so no file or
// binding carries over between tests.
class ShortcutFiles : public ::testing::Test {
protected:
    // Every file a test writes lies inside dir and is removed with it.
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QObject owner;
    // Members are initialised in declaration order, so owner exists before CreateCommandActions
    // makes the actions and hands them to it; the actions are deleted with owner.
    QList<QAction*> actions = CreateCommandActions(&owner);
};

// A hand-made shortcuts file and a hand-made favourites file must survive an unchanged write byte
// for byte, and a single edit must change a single line.
TEST_F(ShortcutFiles, AnUnchangedHandMadeFileKeepsItsBytesAndOneChangeTouchesOneLine) {
    // CRLF, a comment, lower-case keys and a key text in lower case.
    QByteArray shortcuts = "; my keys\r\n";
    // One section per command, Action1 to Action{kCommandCount}, each with spaces around '='; only
    // Action1 has a key text, "ctrl+z".
    for (int k = 1; k <= kCommandCount; ++k)
        shortcuts += "[Action" + QByteArray::number(k) + "]\r\nshortcut = " + (k == 1 ? "ctrl+z" : "") + "\r\n";
    const QString sPath = Path("Shortcut8pre.dat");
    WriteBytes(sPath, shortcuts);
    QList<TShortCut_> rows = CommandShortcuts(sPath, actions);
    ASSERT_EQ(rows.size(), kCommandCount);
    EXPECT_EQ(rows[0].Shortcut, "ctrl+z");   // shown as stored
    // Writing the rows unchanged must keep the comment, the CRLF endings, the spacing and the
    // lower-case spellings.
    ASSERT_TRUE(WriteShortcuts(sPath, rows));
    EXPECT_EQ(ReadBytes(sPath), shortcuts);
    // Row 7 belongs to section Action8, so only that section's value changes.
    rows[7].Shortcut = "Alt+S";
    ASSERT_TRUE(WriteShortcuts(sPath, rows));
    EXPECT_EQ(DifferentLines(ReadBytes(sPath), shortcuts), 1);
    // The changed line keeps the file's spelling of the key and its CRLF ending, but loses the
    // spaces around '=' that the unchanged lines keep.
    EXPECT_TRUE(ReadBytes(sPath).contains("shortcut=Alt+S\r\n"));

    // Section names are the favourite names and the key names are in mixed case; "Radio" has no
    // ShowDialog line, and the unchanged write must not add one.
    const QByteArray favorites = "; mine\r\n[Half Volume]\r\nshortcut = ctrl+h\r\neffect=50\r\nflag=Amplify\r\n"
                                 "showdialog=0\r\n[Radio]\r\nShortCut=Ctrl+6\r\nEffect=2000\r\nFlag=High Pass\r\n";
    const QString fPath = Path("Favorite8pre.dat");
    WriteBytes(fPath, favorites);
    QList<TFavorite> list = ReadFavorites(fPath);
    ASSERT_TRUE(WriteFavorites(fPath, list));
    EXPECT_EQ(ReadBytes(fPath), favorites);
    // Index 1 is "Radio"; only its Ctrl+6 line may change.
    list[1].ShortCut = "Ctrl+9";
    ASSERT_TRUE(WriteFavorites(fPath, list));
    EXPECT_EQ(DifferentLines(ReadBytes(fPath), favorites), 1);
}

TEST_F(ShortcutFiles, DeleteReorderAndRenameOfFavoritesAreWritten) {
    const QString path = Path("Favorite8pre.dat");
    // After removeAt(0) and the swap the list runs Fade In, Double Volume, Fade Out, so index 2 is
    // the Fade Out being renamed.
    ASSERT_TRUE(WriteDefaultFavorites(path));
    QList<TFavorite> list = ReadFavorites(path);
    list.removeAt(0);                 // Half Volume gone
    list.swapItemsAt(0, 1);           // Fade In before Double Volume
    list[2].Name = "Fade Away";       // Fade Out renamed
    ASSERT_TRUE(WriteFavorites(path, list));
    const QList<TFavorite> back = ReadFavorites(path);
    // Equality with the edited list shows the deletion, the new order and the new name all reached
    // the file.
    EXPECT_EQ(back, list);
    // A value the file cannot hold fails the whole write; nothing changes.
    const QByteArray before = ReadBytes(path);
    QList<TFavorite> broken = back;
    broken.swapItemsAt(0, 1);
    // A line break cannot be held in one INI value, so this record cannot be written.
    broken[3].Effect = "1\n2";
    QString error;
    // The error text names the file that could not be written.
    EXPECT_FALSE(WriteFavorites(path, broken, &error));
    EXPECT_TRUE(error.contains("Favorite8pre.dat")) << error.toStdString();
    // The swap alone would have been writable, yet the file keeps its earlier bytes: the whole
    // list is checked before anything is written.
    EXPECT_EQ(ReadBytes(path), before);
    // Every section still in the file carries exactly the four keys, in this order.
    const sw::IniFile ini(path);
    for (const QString& s : ini.ReadSections())
        EXPECT_EQ(ini.ReadSection(s), (QStringList{"ShortCut", "Effect", "Flag", "ShowDialog"})) << s.toStdString();
}

// Sections are bound by their position in the file, not by their names, both when loading and when
// the dialog's rows are written back.
TEST_F(ShortcutFiles, AFileMissingASectionIsWrittenByPositionWithTheKeysShown) {
    const QString path = Path("Shortcut8pre.dat");
    // In the defaults Action1 holds Ctrl+Z and Action4 holds Ctrl+C, while Action5 has an empty
    // text.
    ASSERT_TRUE(WriteDefaultShortcuts(path, actions));
    // Action3 deleted by hand: from then on every section binds one command
    // earlier, and the file ends one section short.
    sw::IniFile(path).EraseSection("Action3");
    // LoadShortcuts binds the live actions in the same positional way that CommandShortcuts uses
    // for the rows.
    LoadShortcuts(path, actions);
    QList<TShortCut_> shown = CommandShortcuts(path, actions);
    ASSERT_EQ(shown.size(), kCommandCount);
    EXPECT_EQ(shown[2].Shortcut, "Ctrl+C");            // Cut now holds Copy's key
    // A row beyond the file's last section shows the action's live key, which is empty here.
    EXPECT_EQ(shown[129].Shortcut, "");                // beyond the file: the live key
    EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence());  // Copy: Copy To New's empty text
    // Writing renumbers the sections Action1 to Action{kCommandCount} in row order.
    ASSERT_TRUE(WriteShortcuts(path, shown));
    const sw::IniFile ini(path);
    QStringList expected;
    for (int k = 1; k <= kCommandCount; ++k) expected << QString("Action%1").arg(k);
    // The section list is exactly the numbered run, so the gap is closed and the missing last
    // section is added.
    EXPECT_EQ(ini.ReadSections(), expected);
    // Each command keeps the key it showed.
    for (int k = 0; k < kCommandCount; ++k)
        EXPECT_EQ(ini.ReadString(QString("Action%1").arg(k + 1), "Shortcut", "?"), shown[k].Shortcut) << k;

    // A renamed section binds by position and is written back under its
    // number; sections after the commands stay.
    QByteArray bytes = ReadBytes(path);
    // Editing the bytes directly gives the second section a name that is not a command number.
    bytes.replace("[Action2]", "[Renamed]");
    // A section after the command sections must survive the next write.
    bytes += "[Extra]\nShortcut=F12\n";
    WriteBytes(path, bytes);
    // The renamed section still feeds row 1 because it is the second section in the file.
    shown = CommandShortcuts(path, actions);
    shown[1].Shortcut = "Ctrl+Y";
    ASSERT_TRUE(WriteShortcuts(path, shown));
    const sw::IniFile again(path);
    // The first kCommandCount sections come back numbered, so "Renamed" is written as Action2.
    EXPECT_EQ(again.ReadSections().mid(0, kCommandCount), expected);
    EXPECT_EQ(again.ReadSections().last(), "Extra");
    EXPECT_EQ(again.ReadString("Action2", "Shortcut", ""), "Ctrl+Y");
    EXPECT_EQ(again.ReadString("Extra", "Shortcut", ""), "F12");
}

// Binding goes in list order and the first holder of a key keeps it; a text whose key name cannot
// be parsed binds nothing.
TEST_F(ShortcutFiles, TheFirstHolderOfAKeyKeepsItAndUnknownNamesBindNothing) {
    // The first three actions get these texts: "ctrl+z" is the same key as "Ctrl+Z", and the third
    // text has an unknown key name.
    QList<TShortCut_> texts = Texts({"Ctrl+Z", "ctrl+z", "Ctrl+NoSuchKey"});
    // BindShortcuts returns every key bound, including keys kept by actions that no text reached.
    const QList<QKeySequence> taken = BindShortcuts(texts, actions);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+Z"));
    // Action 1 loses to action 0, which already holds the same key.
    EXPECT_TRUE(actions[1]->shortcut().isEmpty());
    // The unparsable text leaves action 2 with no key at all.
    EXPECT_TRUE(actions[2]->shortcut().isEmpty());
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence("Ctrl+C"));   // beyond the texts: kept
    // Both kinds of key are reported as taken: one bound from a text and one kept from before.
    EXPECT_TRUE(taken.contains(QKeySequence("Ctrl+Z")));
    EXPECT_TRUE(taken.contains(QKeySequence("Ctrl+C")));

    // Favourites after the commands: a key a command holds, or an earlier
    // favourite, is not bound again; the items still show the stored text.
    QWidget window;
    FavoriteListBox list;
    TFavoriteCommands favs(&window, &list);
    // Favourites are bound after the commands, against taken: Ctrl+Z belongs to a command, and
    // "First" takes Ctrl+Q before "Second" asks for the same key in lower case.
    favs.SetFavorites({{"Undo Too", "Ctrl+Z", "50", "Amplify", false},
                       {"First", "Ctrl+Q", "50", "Amplify", false},
                       {"Second", "ctrl+q", "60", "Amplify", false}},
                      taken);
    const QList<QAction*> fa = favs.FavoriteActions();
    ASSERT_EQ(fa.size(), 3);
    EXPECT_TRUE(fa[0]->shortcut().isEmpty());
    EXPECT_EQ(fa[1]->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(fa[2]->shortcut().isEmpty());
    // The list item shows the name with the stored text, even for a favourite left without a key.
    EXPECT_EQ(list.item(2)->text(), "Second (ctrl+q)");

    // An action runs the record it was made from.
    QString ran;
    // ApplyFavorite receives the record itself, so ran names which favourite ran.
    favs.ApplyFavorite = [&](const TFavorite& f) { ran = f.Name + "/" + f.Effect; };
    // The third action has no key but still runs its own record, "Second".
    favs.RunFavoriteShortcut(fa[2]);
    EXPECT_EQ(ran, "Second/60");
    // A double click runs the favourite in the list's current row, and row 1 is "First".
    list.setCurrentRow(1);
    favs.FavoriteListBoxDblClick();
    EXPECT_EQ(ran, "First/50");

    // Texts are compared as parsed keys, so case and modifier order make no difference.
    EXPECT_TRUE(SameShortcut("ctrl+h", "Ctrl+H"));
    EXPECT_TRUE(SameShortcut("Alt+Ctrl+X", "Ctrl+Alt+X"));
    // Empty or unparsable texts never match, even when identical, so they never count as one key.
    EXPECT_FALSE(SameShortcut("", ""));
    EXPECT_FALSE(SameShortcut("Ctrl+Foo", "Ctrl+Foo"));
}

// Each case gives the bytes, the 1-based line of the first damage, and a piece of the reason; a
// null reason means the file is sound.
TEST(SettingsFileCheck, DamageIsFoundByLineAndSoundFilesPass) {
    struct Case { QByteArray bytes; int line; const char* reason; };
    // A UTF-16 LE text with its byte-order mark: every ASCII byte is followed by a zero byte, and
    // it must pass even though the binary case below fails.
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : QByteArray("[A]\r\nk=v\r\n")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    // "[ a ]" repeats "[A]" because section names are compared trimmed and without case; a lone
    // '\r' inside a line is damage, while CRLF is not.
    const Case cases[] = {
        {"", 0, nullptr},
        {"; only a comment\n\n", 0, nullptr},
        {"[A]\nk=v\n[B]\n  k = v  \n", 0, nullptr},
        {utf16, 0, nullptr},
        {"[A]\nk=v\n[Radio\nShortCut=Ctrl+6\n", 3, "without \"]\""},
        {"[A]\nk=v\n[ a ]\n", 3, "repeats"},
        {"[A]\njust words\n", 2, "neither"},
        {"[A]\n=v\n", 2, "neither"},
        {"[]\n", 1, "without a name"},
        {"[A]\nk=v\rw=x\n", 2, "carriage return"},
        {"[A]\r\nk=v\r\n", 0, nullptr},
        {QByteArray("[A]\nk=\0\x01\x02\xff\n", 11), 2, "binary"},
    };
    for (const Case& c : cases) {
        // No value means the file is sound.
        const auto d = FindDamage(c.bytes);
        if (!c.reason) {
            EXPECT_FALSE(d.has_value()) << c.bytes.toStdString();
            continue;
        }
        ASSERT_TRUE(d.has_value()) << c.bytes.toStdString();
        EXPECT_EQ(d->line, c.line) << c.bytes.toStdString();
        // Only a piece of the reason is required, so the wording around it may change.
        EXPECT_TRUE(d->reason.contains(c.reason)) << d->reason.toStdString();
    }
}

TEST(SettingsFileCheck, ADamagedFileIsRenamedToTheNextFreeName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Favorite8pre.dat");
    WriteBytes(path, "[Radio\n");
    // ".damaged" is already taken, so the next free name is ".damaged2" and the older file stays
    // as it was.
    WriteBytes(path + ".damaged", "older");
    const TSetAside r = SetDamagedFileAside(path, "the default favorites");
    EXPECT_TRUE(r.damaged);
    EXPECT_TRUE(r.renamed);
    EXPECT_EQ(r.newPath, path + ".damaged2");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(ReadBytes(path + ".damaged2"), "[Radio\n");
    EXPECT_EQ(ReadBytes(path + ".damaged"), "older");
    EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(path))) << r.message.toStdString();
    // The message quotes the damaged line's number and its text.
    EXPECT_TRUE(r.message.contains("line 1 \"[Radio\"")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(path + ".damaged2"))) << r.message.toStdString();

    // A folder in the file's place goes aside the same way.
    const QString other = dir.filePath("Shortcut8pre.dat");
    // A folder with contents sits where the file belongs; ".damaged" is still free for that name.
    ASSERT_TRUE(QDir().mkpath(other + "/inner"));
    const TSetAside d = SetDamagedFileAside(other, "the built-in shortcuts");
    EXPECT_TRUE(d.renamed);
    EXPECT_TRUE(QFileInfo(other + ".damaged").isDir());
    EXPECT_TRUE(d.message.contains("is a folder")) << d.message.toStdString();

    // When the rename fails, the message says the defaults hold for this run.
    QTemporaryDir locked;
    const QString inLocked = locked.filePath("Favorite8pre.dat");
    WriteBytes(inLocked, "[Radio\n");
    // With write permission removed, nothing in the folder can be renamed, but the file can still
    // be read.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const TSetAside f = SetDamagedFileAside(inLocked, "the default favorites");
    // Permissions are restored at once so QTemporaryDir can delete the folder.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // This is checked only when the rename really failed, since a process that ignores permissions
    // can rename anyway.
    if (QFileInfo(inLocked).exists() && !f.renamed) {
        EXPECT_TRUE(f.damaged);
        EXPECT_TRUE(f.message.contains("until the program ends")) << f.message.toStdString();
    }

    // Sound or missing files are left alone.
    EXPECT_FALSE(SetDamagedFileAside(dir.filePath("missing.dat"), "x").damaged);
    // An empty file is sound, as in the first damage case, and stays where it is.
    WriteBytes(path, "");
    EXPECT_FALSE(SetDamagedFileAside(path, "x").damaged);
    EXPECT_TRUE(QFile::exists(path));
}

// RecordedText turns a combination into the stored text, or into an empty text when it is not
// recorded. Shift is written before Ctrl, Backtab becomes Shift+Tab, the keypad flag is dropped,
// and lone modifiers and any Meta combination give nothing.
TEST(HotKey, RecordsCombinationsInTheStoredForm) {
    struct Case { Qt::KeyboardModifiers mods; int key; const char* text; };
    const Case cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_B, "Shift+Ctrl+B"},
        {Qt::ControlModifier, Qt::Key_H, "Ctrl+H"},
        {Qt::NoModifier, Qt::Key_S, "Alt+S"},                 // a bare letter gets Alt
        {Qt::NoModifier, Qt::Key_Return, "Alt+Enter"},
        {Qt::NoModifier, Qt::Key_Tab, "Alt+Tab"},
        {Qt::ShiftModifier, Qt::Key_Backtab, "Shift+Tab"},
        {Qt::NoModifier, Qt::Key_F1, "F1"},
        {Qt::NoModifier, Qt::Key_F9, "F9"},
        {Qt::NoModifier, Qt::Key_F24, "F24"},
        {Qt::NoModifier, Qt::Key_Escape, "Esc"},
        {Qt::NoModifier, Qt::Key_Space, "Space"},
        {Qt::NoModifier, Qt::Key_Home, "Home"},
        {Qt::NoModifier, Qt::Key_End, "End"},
        {Qt::NoModifier, Qt::Key_Delete, "Del"},
        {Qt::NoModifier, Qt::Key_Insert, "Ins"},
        {Qt::NoModifier, Qt::Key_PageUp, "PgUp"},
        {Qt::NoModifier, Qt::Key_PageDown, "PgDn"},
        {Qt::ShiftModifier, Qt::Key_Home, "Shift+Home"},
        {Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_1, "Ctrl+1"},
        {Qt::AltModifier, Qt::Key_O, "Alt+O"},
        {Qt::NoModifier, Qt::Key_Control, ""},
        {Qt::ControlModifier, Qt::Key_Shift, ""},
        {Qt::MetaModifier, Qt::Key_A, ""},
        {Qt::MetaModifier | Qt::ControlModifier, Qt::Key_F1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(THotKey::RecordedText(QKeyCombination(c.mods, Qt::Key(c.key))), QString(c.text)) << c.text;

    // Keys reach the box, are recorded and announced; a lone modifier and a
    // Meta combination change nothing.
    sw::ScriptedMessageService messages;
    // While scoped lives, message calls go to messages, so the beeps can be counted.
    sw::ScopedMessageService scoped(messages);
    THotKey box;
    int changes = 0;
    QObject::connect(&box, &THotKey::Change, [&] { ++changes; });
    // Text set from the program is shown exactly as given, even when unparsable, and Change is not
    // emitted.
    box.SetShortcutText("ctrl+nosuchkey");
    EXPECT_EQ(box.text(), "ctrl+nosuchkey");
    EXPECT_EQ(changes, 0);
    // A lone Ctrl, Meta+A and Alt+O, each sent as a shortcut override followed by a key press.
    for (const auto& [mods, key] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), int(Qt::Key_Control)},
                                    std::pair{Qt::KeyboardModifiers(Qt::MetaModifier), int(Qt::Key_A)},
                                    std::pair{Qt::KeyboardModifiers(Qt::AltModifier), int(Qt::Key_O)}}) {
        // The box must accept the override so that it gets the key press itself rather than a
        // window shortcut taking it.
        QKeyEvent over(QEvent::ShortcutOverride, key, mods);
        QCoreApplication::sendEvent(&box, &over);
        EXPECT_TRUE(over.isAccepted());
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(&box, &press);
    }
    // Only Alt+O is recorded, so Change fires once.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.ShortcutText(), "Alt+O");
    EXPECT_EQ(box.text(), "Alt+O");
    // One beep in all across the three presses.
    EXPECT_EQ(messages.Beeps(), 1);
}

}  // namespace
