// Favourites and shortcuts files as the first start writes them and as the
// main window reads them back.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include "Commands.h"
#include "Favorites.h"
#include "IniFile.h"
#include "ShortcutText.h"
#include "Shortcuts.h"

namespace {

// Returns an empty string when the file cannot be opened. It is used to compare a file's full text
// before and after a call.
QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(DefaultFavorites, FileHoldsTwelveSectionsWithKeysInOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Favorite8pre.dat");
    ASSERT_TRUE(WriteDefaultFavorites(path));
    const sw::IniFile ini(path);
    ASSERT_EQ(ini.ReadSections().size(), 12);
    EXPECT_EQ(ini.ReadSections().first(), "Half Volume");
    EXPECT_EQ(ini.ReadSections().last(), "Cassette Noise Reduce");
    for (const QString& s : ini.ReadSections())
        EXPECT_EQ(ini.ReadSection(s), (QStringList{"ShortCut", "Effect", "Flag", "ShowDialog"})) << s.toStdString();
    EXPECT_EQ(ini.ReadString("Many Echoes", "ShortCut", ""), "Ctrl+3");
    EXPECT_EQ(ini.ReadString("Many Echoes", "Effect", ""), "500,50,70");
    EXPECT_EQ(ini.ReadString("Many Echoes", "Flag", ""), "Echo");
    EXPECT_EQ(ini.ReadString("Many Echoes", "ShowDialog", ""), "0");
    EXPECT_EQ(ini.ReadString("Allien Saying Effect", "Effect", ""), "30,60,60,30,11025,8");

    // An existing file is left alone.
    ASSERT_TRUE(sw::IniFile(path).WriteString("Half Volume", "Effect", "40"));
    const QString before = ReadText(path);
    ASSERT_TRUE(WriteDefaultFavorites(path));
    EXPECT_EQ(ReadText(path), before);
}

TEST(Favorites, ReadingIsLenientAndItemsShowShortcuts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The key names are in mixed case, so keys are read case-insensitively. "Loud" has no
    // ShowDialog and "Quiet" has no ShortCut, which tests the values used when a key is missing.
    f.write("[Loud]\nshortcut=Ctrl+L\nEFFECT=150\nFlag=Amplify\n[Quiet]\nEffect=20\nFlag=Amplify\nShowDialog=1\n");
    f.close();
    const QList<TFavorite> favs = ReadFavorites(path);
    ASSERT_EQ(favs.size(), 2);
    EXPECT_EQ(favs[0].ShortCut, "Ctrl+L");
    EXPECT_EQ(favs[0].Effect, "150");
    EXPECT_FALSE(favs[0].ShowDialog);   // missing reads as false
    EXPECT_TRUE(favs[1].ShortCut.isEmpty());
    EXPECT_TRUE(favs[1].ShowDialog);
    EXPECT_EQ(FavoriteItemText(favs[0]), "Loud (Ctrl+L)");
    EXPECT_EQ(FavoriteItemText(favs[1]), "Quiet");
    EXPECT_EQ(FindFavoriteByShortcut(favs, "Ctrl+L")->Name, "Loud");
    // An empty text finds nothing, even though "Quiet" has an empty shortcut.
    EXPECT_FALSE(FindFavoriteByShortcut(favs, "").has_value());
    // Texts compare by the key they denote.
    EXPECT_EQ(FindFavoriteByShortcut(favs, "ctrl+l")->Name, "Loud");
    // A text that names no key matches nothing, rather than matching other favourites with no key.
    EXPECT_FALSE(FindFavoriteByShortcut(favs, "Ctrl+NoSuchKey").has_value());
}

// Each case lists the input, whether parsing succeeds, and the values expected in order. The
// failing inputs are an empty text, an empty field, a non-number, seven values and a value too
// large for int.
TEST(Favorites, ParseEffectParameters) {
    struct Case { const char* text; bool ok; std::vector<int> values; };
    const Case cases[] = {
        {"50", true, {50}},
        {"500,50,70", true, {500, 50, 70}},
        {"-13,99,55", true, {-13, 99, 55}},
        {"30,60,60,30,11025,8", true, {30, 60, 60, 30, 11025, 8}},
        {"", false, {}},
        {"1,,2", false, {}},
        {"abc", false, {}},
        {"1,2,3,4,5,6,7", false, {}},
        {"99999999999", false, {}},
    };
    for (const Case& c : cases) {
        TEffectParameters p;
        // 7 marks slots the parser has not written. It is never one of the expected values at the
        // positions checked.
        p.fill(7);
        if (c.ok) {
            ASSERT_NO_THROW(ParseEffectParameters(c.text, p)) << c.text;
            for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(p[i], c.values[i]) << c.text;
            // On success, the slots after the parsed values keep their old value.
            for (size_t i = c.values.size(); i < p.size(); ++i) EXPECT_EQ(p[i], 7) << c.text;
        } else {
            EXPECT_THROW(ParseEffectParameters(c.text, p), EffectParameterError) << c.text;
            // On failure nothing is written, not even the values read before the bad field.
            for (int v : p) EXPECT_EQ(v, 7) << c.text;   // untouched
        }
    }
}

TEST(ShortcutText, RoundTripsTheStoredForms) {
    // Each stored form must come back unchanged after converting to a key and back to text.
    for (const char* t : {"Ctrl+Z", "Shift+Ctrl+B", "F9", "Del", "Esc", "Space", "Shift+Home", "Home", "End",
                          "Ctrl+1", "PgUp", "BkSp", "Ins", "Alt+F4", "Shift+Ctrl+Alt+X"})
        EXPECT_EQ(ShortcutToText(TextToShortcut(t)), QString(t)) << t;
    // Lower-case input is normalised, and the modifiers are written in the order Shift, Ctrl, Alt.
    EXPECT_EQ(ShortcutToText(TextToShortcut("ctrl+shift+b")), "Shift+Ctrl+B");
    EXPECT_TRUE(TextToShortcut("").isEmpty());
    EXPECT_TRUE(TextToShortcut("Ctrl+NoSuchKey").isEmpty());
    // The keypad modifier is left out of the text, so keypad 5 and the main 5 are written the same
    // way.
    EXPECT_EQ(ShortcutToText(QKeyCombination(Qt::KeypadModifier, Qt::Key_5)), "5");
}

// The defaults are written one section per action, by position in the action list. The indexes
// below are positions in that list.
TEST(Shortcuts, DefaultFileByPositionAndLoading) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Shortcut8pre.dat");
    QObject owner;
    QList<QAction*> actions = CreateCommandActions(&owner);
    ASSERT_EQ(actions.size(), kCommandCount);
    ASSERT_TRUE(WriteDefaultShortcuts(path, actions));
    const QList<TShortCut_> stored = ReadShortcuts(path);
    ASSERT_EQ(stored.size(), kCommandCount);
    EXPECT_EQ(stored[41].Shortcut, "F9");
    EXPECT_EQ(stored[1].Shortcut, "");
    EXPECT_EQ(stored[83].Shortcut, "Space");
    EXPECT_EQ(stored[71].Shortcut, "Shift+Ctrl+B");

    // Sections bind by position, whatever their names; a shorter file leaves
    // the later commands as they are.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only two sections are present and their names are ignored. The first sets action 0, the
    // second clears action 1, and action 41 keeps the F9 it already had.
    f.write("[Whatever]\nShortcut=Ctrl+Y\n[Action99]\nShortcut=\n");
    f.close();
    LoadShortcuts(path, actions);
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+Y"));
    EXPECT_TRUE(actions[1]->shortcut().isEmpty());
    EXPECT_EQ(actions[41]->shortcut(), QKeySequence("F9"));
}

TEST(CommandTable, FixedOrderAndRules) {
    const QList<TCommandInfo>& t = CommandTable();
    ASSERT_EQ(t.size(), 130);
    QSet<QString> names;
    for (int i = 0; i < t.size(); ++i) {
        // Command numbers are 1-based and consecutive. The set must grow at every step, which
        // proves the names are unique.
        EXPECT_EQ(t[i].number, i + 1);
        names.insert(t[i].name);
        EXPECT_EQ(names.size(), i + 1) << t[i].name;
        // The lookup by name must return the table's own row, not a copy.
        EXPECT_EQ(FindCommand(t[i].name), &t[i]);
    }
    const QList<QPair<int, QString>> captions = {{1, "Undo"}, {20, "Save File As..."}, {49, "Fast Forword"},
                                                 {84, "..."}, {108, "Windows Mixer"}, {125, "1. Change audio source in Windows Vista/7"},
                                                 {130, "6. Bookmarks and Regions"}};
    // Captions are compared with their menu ampersands removed, and the texts are checked as the
    // table holds them.
    for (const auto& [n, caption] : captions) EXPECT_EQ(StripAmpersands(t[n - 1].caption), caption) << n;

    struct Row { TCommandRule rule; TCommandState state; bool enabled; };
    // Each state adds one flag to a simpler one. Audio and sel build on open, and sel also has
    // audio set.
    TCommandState none, open, audio, sel, withExt, undo;
    open.open = true;
    audio = open; audio.audio = true;
    sel = audio; sel.sel = true;
    withExt = open; withExt.hasExtension = true;
    undo = open; undo.canUndo = true;
    // Each rule is checked once in a state that lacks its flag, where it must be off, and most
    // also in a state with it, where it must be on. Clip is off when only open and audio are set.
    const Row rows[] = {
        {TCommandRule::Always, none, true},      {TCommandRule::Open, none, false},
        {TCommandRule::Open, open, true},        {TCommandRule::OpenWithExt, open, false},
        {TCommandRule::OpenWithExt, withExt, true}, {TCommandRule::Audio, open, false},
        {TCommandRule::Audio, audio, true},      {TCommandRule::Sel, audio, false},
        {TCommandRule::Sel, sel, true},          {TCommandRule::CanUndo, open, false},
        {TCommandRule::CanUndo, undo, true},     {TCommandRule::Clip, audio, false},
    };
    for (const Row& r : rows) EXPECT_EQ(CommandEnabled(r.rule, r.state), r.enabled) << int(r.rule);
}

}  // namespace
