// Bookmarks and regions on the real main window: proposals, indexes after
// deletes, positions after edits, renames reaching the view's markers,
// sorting, emptied lists on another document, and region export.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "../core/PrivateMainForm.h"
#include "Document.h"
#include "GlobalVars.h"
#include "MainForm.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "TestSupport.h"
#include "codec/TAudioFile2.h"
#include "editor/TAudioEditor2.h"
#include "markers/MarkerCommands.h"
#include "markers/MarkerForms.h"

using sw::MessageAnswer;
using sw::SampleCount;

namespace {

// Types `name` into the name entry and clicks OK.
sw::ScriptedDialogService::Handler EnterName(const QString& name) {
    // Fills the name field and clicks OK, so the dialog closes through its own button handling.
    return [name](QDialog& d) {
        d.findChild<QLineEdit*>("EditName")->setText(name);
        d.findChild<QPushButton*>("ButtonOK")->click();
        return -1;
    };
}

// Builds the real main window with private options rooted in a temporary home folder, then writes
// and opens a 3 s stereo 44100 Hz tone. The services are declared before the window, so the window
// is destroyed first while they are still installed.
class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        main = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        song = home.filePath("song.wav");
        ASSERT_TRUE(swtest::MakeTone(song, 3.0, 44100, 2, {"-c:a", "pcm_s16le"}));
        ASSERT_TRUE(main->Document().OpenDocument(song));
    }
    void TearDown() override {
        EXPECT_FALSE(dialogs.scriptFailed()) << dialogs.failures().join("\n").toStdString();
        EXPECT_FALSE(messages.scriptFailed()) << messages.failures().join("\n").toStdString();
    }

    sw::TAudioEditor2& Editor() { return main->Editor(); }
    TMarkerCommands& M() { return main->Markers(); }
    // Every time in these tests is given in milliseconds and converted through the editor's own
    // position object, so comparisons use the same rounding as the code under test.
    SampleCount Samples(double ms) { return Editor().Position().MsToSamples(ms); }

    // A bookmark is placed at the cursor, so the selection is cleared first.
    void BookmarkAt(double ms, const QString& name) {
        auto& p = Editor().Position();
        p.SetHasSelection(false);
        p.SetCurrentPosition(Samples(ms));
        dialogs.ThenDialog(EnterName(name));
        M().SetBookmark();
    }
    // A region takes the current selection, from fromMs to toMs.
    void RegionAt(double fromMs, double toMs, const QString& name) {
        auto& p = Editor().Position();
        p.SetHasSelection(true);
        p.SetSelStart(Samples(fromMs));
        p.SetSelEnd(Samples(toMs));
        dialogs.ThenDialog(EnterName(name));
        M().AddRegion();
    }
    // Reads the marker stored behind a displayed row, so after a sort the row number follows the
    // sorted order.
    TBookmark Bookmark(int row) { return TBookmarkForm::ItemOf(M().BookmarkForm()->Row(row))->Get(); }
    TRegion Region(int row) { return TRegionForm::ItemOf(M().RegionForm()->Row(row))->Get(); }
    // Needs at least one row, since the first one is dereferenced. The current item is set with
    // NoUpdate so the selection built just above stays as it is.
    void SelectRows(TMarkerListForm* list, std::initializer_list<int> rows) {
        list->ListView->clearSelection();
        for (int r : rows) list->Row(r)->setSelected(true);
        list->ListView->setCurrentItem(list->Row(*rows.begin()), 0, QItemSelectionModel::NoUpdate);
    }
    // Runs a main window command the way the ribbon does.
    void Command(const char* name) {
        QAction* a = main->Action(name);
        ASSERT_TRUE(a);
        // Command states are refreshed first, so the enabled check reflects the current document
        // and selection.
        main->UpdateCommandStates();
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }

    QTemporaryDir home;
    sw::ScriptedDialogService dialogs;
    sw::ScriptedMessageService messages;
    sw::ScopedDialogService scopedDialogs{dialogs};
    sw::ScopedMessageService scopedMessages{messages};
    std::unique_ptr<TMainForm> main;
    QString song;
};

}  // namespace

TEST_F(Markers, ProposalsNameEntryAndNoDocument) {
    QString proposed;
    // The handler checks the proposed name and the dialog texts, tries a blank name and then "
    // first ".
    dialogs.ThenDialog([&](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("EditName")->text();
        EXPECT_EQ(d.windowTitle(), "Enter Bookmark Name");
        EXPECT_EQ(d.findChild<QLabel*>("LabelEnterName")->text(), "Enter Bookmark Name");
        // An empty (blank) name is refused, the field cleared; then a name.
        messages.Then(MessageAnswer::Ok);
        d.findChild<QLineEdit*>("EditName")->setText("   ");
        d.findChild<QPushButton*>("ButtonOK")->click();
        // Whitespace-only counts as empty: the dialog shows a message, stays open with result 0,
        // and clears the field.
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(d.findChild<QLineEdit*>("EditName")->text().isEmpty());
        d.findChild<QLineEdit*>("EditName")->setText(" first ");
        d.findChild<QPushButton*>("ButtonOK")->click();
        return -1;
    });
    Editor().Position().SetHasSelection(false);
    Editor().Position().SetCurrentPosition(0);
    M().SetBookmark();
    // The proposal is the file name, @, and the cursor time as h:mm:ss.mmm.
    EXPECT_EQ(proposed, "song.wav@0:00:00.000");
    ASSERT_EQ(messages.texts(), QStringList{"You must enter a name. Please try again."});
    ASSERT_EQ(M().BookmarkForm()->RowCount(), 1);
    // Surrounding spaces are trimmed from the entered name.
    EXPECT_EQ(Bookmark(0).Name, "first");
    EXPECT_TRUE(M().BookmarkForm()->isVisible());

    dialogs.ThenDialog([&](QDialog& d) {
        proposed = d.findChild<QLineEdit*>("EditName")->text();
        // Returning 0 cancels the dialog, so no region is added.
        return 0;
    });
    auto& p = Editor().Position();
    p.SetHasSelection(true);
    p.SetSelStart(Samples(1000));
    p.SetSelEnd(Samples(2500));
    M().AddRegion();
    // For a selection the proposal is start-end, here 1000 ms to 2500 ms.
    EXPECT_EQ(proposed, "song.wav@0:00:01.000-0:00:02.500");
    EXPECT_EQ(M().RegionForm()->RowCount(), 0);
    EXPECT_TRUE(M().RegionForm()->isVisible()) << "the list opens also after Cancel";

    // Without a document both commands are disabled and a direct call
    // changes nothing (no dialog is scripted: one would fail the test).
    messages.Then(MessageAnswer::No);
    main->Document().CloseFile();
    main->UpdateCommandStates();
    EXPECT_FALSE(main->Action("ActionSetBookmark")->isEnabled());
    EXPECT_FALSE(main->Action("ActionAddRegion")->isEnabled());
    M().SetBookmark();
    M().AddRegion();
    // No rows appear after closing, and the direct calls added none.
    EXPECT_EQ(M().BookmarkForm()->RowCount(), 0);
}

TEST_F(Markers, DeletingRenumbersBothListsAndRowsKeepTheirMarkers) {
    BookmarkAt(500, "one");
    BookmarkAt(1000, "two");
    RegionAt(1500, 2000, "three");
    // Marker indexes are 1-based and shared by both lists in creation order: one=1, two=2 and the
    // region three=3.
    EXPECT_EQ(Bookmark(0).MarkerIndex, 1);
    EXPECT_EQ(Bookmark(1).MarkerIndex, 2);
    EXPECT_EQ(Region(0).MarkerIndex, 3);
    SelectRows(M().BookmarkForm(), {0});
    messages.Then(MessageAnswer::Yes);
    M().DeleteBookmarks();
    EXPECT_EQ(messages.texts().last(), "Delete the selected bookmark(s)?");
    ASSERT_EQ(M().BookmarkForm()->RowCount(), 1);
    // Deleting "one" shifts every later index down by one, in both lists and in the editor, which
    // now holds 2 markers.
    EXPECT_EQ(Bookmark(0).MarkerIndex, 1);
    EXPECT_EQ(Region(0).MarkerIndex, 2);
    EXPECT_EQ(Editor().Markers().MarkerCount(), 2);

    SelectRows(M().BookmarkForm(), {0});
    // Going to a bookmark moves the cursor to it and drops any selection.
    M().GotoBookmark();
    EXPECT_EQ(Editor().Position().CurrentPosition(), Samples(1000));
    EXPECT_FALSE(Editor().Position().HasSelection());
    SelectRows(M().RegionForm(), {0});
    // Selecting a region sets the editor's selection to its exact start and end samples.
    M().SelectRegion();
    EXPECT_TRUE(Editor().Position().HasSelection());
    EXPECT_EQ(Editor().Position().SelStart(), Samples(1500));
    EXPECT_EQ(Editor().Position().SelEnd(), Samples(2000));

    // No on the question deletes nothing.
    messages.Then(MessageAnswer::No);
    M().DeleteRegions();
    EXPECT_EQ(M().RegionForm()->RowCount(), 1);
}

TEST_F(Markers, DeletingRowsOfASortedListDeletesTheirOwnMarkers) {
    const QStringList names = {"b", "D", "a", "c", "E"};
    // Bookmarks at 200, 400, 600, 800 and 1000 ms, named b, D, a, c, E.
    for (int i = 0; i < names.size(); ++i) BookmarkAt(200.0 * (i + 1), names[i]);
    TBookmarkForm* list = M().BookmarkForm();
    list->SortByColumn(0);
    // The first click sorts ascending ignoring case (a b c D E); the second reverses it.
    list->SortByColumn(0);   // descending: E D c b a
    ASSERT_EQ(Bookmark(0).Name, "E");
    SelectRows(list, {0, 2, 4});   // E, c, a
    messages.Then(MessageAnswer::Yes);
    // Rows 0, 2 and 4 of the sorted view are E, c and a. The markers removed must be those rows'
    // own markers, not the ones at the same positions in creation order.
    M().DeleteBookmarks();
    ASSERT_EQ(list->RowCount(), 2);
    QStringList left;
    for (int i = 1; i <= Editor().Markers().MarkerCount(); ++i)
        left << QString::fromStdString(Editor().Markers().MarkerAt(i).name);
    // The editor keeps b (200 ms) and D (400 ms) in index order.
    EXPECT_EQ(left, (QStringList{"b", "D"}));
    for (int row = 0; row < 2; ++row) {
        const TBookmark b = Bookmark(row);
        // After renumbering, each row's index still points at the editor marker with its name.
        EXPECT_EQ(QString::fromStdString(Editor().Markers().MarkerAt(b.MarkerIndex).name), b.Name);
    }
}

TEST_F(Markers, SortingAsATable) {
    struct Case {
        QStringList clicks;   // names of rows after each click on column 0
    };
    TBookmarkForm* list = M().BookmarkForm();
    // Rows are added directly with zero positions and indexes, so only the name column differs.
    for (const char* n : {"beta", "", "Alpha", "gamma", "ALPHA2"}) list->AddRow(TBookmark{n, "0:00:00.000", 0, 0});
    auto names = [&] {
        QStringList s;
        for (int i = 0; i < list->RowCount(); ++i) s << list->Row(i)->text(0);
        return s;
    };
    list->SortByColumn(0);
    // Ascending order ignores case, and the empty name goes last.
    EXPECT_EQ(names(), (QStringList{"Alpha", "ALPHA2", "beta", "gamma", ""}));
    list->SortByColumn(0);
    // A second click on the same column reverses the order completely, so the empty name comes
    // first.
    EXPECT_EQ(names(), (QStringList{"", "gamma", "beta", "ALPHA2", "Alpha"}));
    list->SortByColumn(0);
    EXPECT_EQ(names(), (QStringList{"Alpha", "ALPHA2", "beta", "gamma", ""}));
    // Another column starts ascending.
    list->SortByColumn(1);
    // A new column starts ascending, whatever the last direction was.
    EXPECT_TRUE(list->SortAscending());
    EXPECT_LT(CompareListTexts("a", "B"), 0);
    EXPECT_EQ(CompareListTexts("abc", "ABC"), 0);
    // A positive result puts the empty text after "z".
    EXPECT_GT(CompareListTexts("", "z"), 0);
}

TEST_F(Markers, EditsMoveMarkersAndTimeTextsUndoRestores) {
    BookmarkAt(2000, "mark");
    RegionAt(1000, 2500, "range");
    // Cut 500 ms before both.
    auto& p = Editor().Position();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(Samples(500));
    // Cutting the first 500 ms moves the bookmark from 2000 to 1500 ms and the region from
    // 1000-2500 to 500-2000 ms. The time texts and the list cell follow.
    Command("ActionCut");
    EXPECT_EQ(Bookmark(0).Position, Samples(2000) - Samples(500));
    EXPECT_EQ(Bookmark(0).TimeText, "0:00:01.500");
    EXPECT_EQ(Region(0).TimeText, "0:00:00.500-0:00:02.000");
    EXPECT_EQ(M().BookmarkForm()->Row(0)->text(1), "0:00:01.500");
    // Undo puts back the original positions and texts; Redo applies the shift again.
    Command("ActionUndo");
    EXPECT_EQ(Bookmark(0).TimeText, "0:00:02.000");
    EXPECT_EQ(Region(0).TimeText, "0:00:01.000-0:00:02.500");
    Command("ActionRedo");
    EXPECT_EQ(Bookmark(0).TimeText, "0:00:01.500");

    // A renamed marker carries its name into the view, also across undo.
    SelectRows(M().BookmarkForm(), {0});
    dialogs.ThenDialog(EnterName("renamed"));
    M().RenameBookmark();
    EXPECT_EQ(M().BookmarkForm()->Row(0)->text(0), "renamed");
    EXPECT_EQ(Editor().Markers().MarkerAt(1).name, "renamed");
    Command("ActionUndo");
    // The rename reaches editor marker 1, and the Undo run next still leaves it named "renamed".
    EXPECT_EQ(Editor().Markers().MarkerAt(1).name, "renamed");
    SelectRows(M().RegionForm(), {0});
    dialogs.ThenDialog(EnterName("area"));
    M().RenameRegion();
    // The region is editor marker 2, after the bookmark.
    EXPECT_EQ(Editor().Markers().MarkerAt(2).name, "area");
}

TEST_F(Markers, SelectToBookmarkBothWaysAndWithOneBookmark) {
    BookmarkAt(700, "only");
    SelectRows(M().BookmarkForm(), {0});
    int offered = -1;
    dialogs.ThenDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select to Boolmark");
        // Records how many bookmarks the combo offers; returning 1 accepts the dialog.
        offered = d.findChild<QComboBox*>("ComboBoxBookmark")->count();
        return 1;
    });
    Editor().Position().SetHasSelection(false);
    Editor().Position().SetCurrentPosition(0);
    M().SelectToBookmark();
    // With a single bookmark there is nothing to offer, and no selection is made.
    EXPECT_EQ(offered, 0);
    EXPECT_FALSE(Editor().Position().HasSelection());

    BookmarkAt(300, "before");
    BookmarkAt(2000, "after");
    // Row 0 is "only" at 700 ms. Picking "before" (300 ms) selects 300-700, and picking "after"
    // (2000 ms) selects 700-2000, so the lower time always becomes the start.
    for (const auto& [chosen, from, to] : {std::tuple{0, 300, 700}, std::tuple{1, 700, 2000}}) {
        SelectRows(M().BookmarkForm(), {0});
        dialogs.ThenDialog([c = chosen](QDialog& d) {
            auto* box = d.findChild<QComboBox*>("ComboBoxBookmark");
            EXPECT_EQ(box->count(), 2);
            EXPECT_EQ(box->itemText(0), "before");
            box->setCurrentIndex(c);
            return 1;
        });
        M().SelectToBookmark();
        EXPECT_TRUE(Editor().Position().HasSelection());
        EXPECT_EQ(Editor().Position().SelStart(), Samples(from));
        EXPECT_EQ(Editor().Position().SelEnd(), Samples(to));
    }
}

TEST_F(Markers, AnotherDocumentEmptiesBothLists) {
    BookmarkAt(100, "b");
    RegionAt(100, 200, "r");
    const QString other = home.filePath("other.wav");
    ASSERT_TRUE(swtest::MakeTone(other, 1.0, 22050, 1, {"-c:a", "pcm_s16le"}));
    ASSERT_TRUE(main->Document().OpenDocument(other));
    // Opening another file empties both lists.
    EXPECT_EQ(M().BookmarkForm()->RowCount(), 0);
    EXPECT_EQ(M().RegionForm()->RowCount(), 0);
    BookmarkAt(100, "b2");
    ASSERT_TRUE(main->Document().CreateDocument("Untitled", 44100, 2));
    // Creating a new document empties the bookmark list too.
    EXPECT_EQ(M().BookmarkForm()->RowCount(), 0);
}

TEST_F(Markers, ExportWritesExactSamplesSafeNamesAndSkipsRegionsCutAway) {
    // The region names hold a parent-folder part, a slash and a colon, to test how names become
    // file names.
    RegionAt(250, 1250, "../x");
    RegionAt(500, 1000, "a/b");
    RegionAt(1000, 2000, "a:b");
    RegionAt(2600, 2900, "tail");
    // Crop to [0, 2.7 s): "tail" is clipped to 2.6 .. 2.7 s.
    auto& p = Editor().Position();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(Samples(2700));
    Command("ActionCrop");
    // Cropping to 2700 ms clips "tail" from 2600-2900 to 2600-2700, leaving 100 ms.
    EXPECT_EQ(Region(3).EndSample - Region(3).StartSample, Samples(100));
    // Cut 2.55 .. 2.7 s: "tail" is gone entirely.
    p.SetHasSelection(true);
    p.SetSelStart(Samples(2550));
    p.SetSelEnd(Samples(2700));
    Command("ActionCut");
    // The cut 2550-2700 ms covers all that is left of "tail", so its length becomes zero.
    EXPECT_EQ(Region(3).EndSample, Region(3).StartSample);

    const QString folder = home.filePath("export");
    QDir().mkpath(folder);
    M().RegionForm()->ListView->selectAll();
    messages.Then(MessageAnswer::Ok);
    // Format 0 writes WAV. The Ok is for the one message naming "tail", which has nothing left to
    // export.
    const QStringList written = M().ExportSelectedRegions(folder, 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("\"tail\"")) << messages.texts()[0].toStdString();
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Slash and colon turn into underscores. "a/b" and "a:b" both map to a_b, so the second one
    // gets (1).
    EXPECT_EQ(files, (QStringList{".._x.wav", "a_b(1).wav", "a_b.wav"}));
    EXPECT_EQ(written.size(), 3);
    EXPECT_TRUE(M().RegionForm()->isEnabled());

    // a_b.wav holds exactly the document's samples of [0.5 s, 1 s).
    sw::TAudioFile2 r;
    r.OpenRead((folder + "/a_b.wav").toStdString());
    ASSERT_EQ(r.Channels(), 2);
    std::vector<float> all, block;
    while (!(block = r.ReadArray(8192)).empty()) all.insert(all.end(), block.begin(), block.end());
    const SampleCount a = Samples(500), n = Samples(1000) - a;
    // n stereo frames give 2n floats, with frame i, channel c at index 2i+c.
    ASSERT_EQ(SampleCount(all.size()), 2 * n);
    std::vector<float> ch(static_cast<std::size_t>(n));
    for (int c = 0; c < 2; ++c) {
        Editor().ReadChannel(c, a, n, ch.data());
        for (SampleCount i = 0; i < n; ++i)
            ASSERT_EQ(std::lround(all[std::size_t(2 * i + c)] * 32768), std::lround(ch[std::size_t(i)] * 32768))
                << "channel " << c << " frame " << i;
    }

    // As MP3 the region keeps its duration within one frame; an older file
    // of the same name is overwritten.
    M().RegionForm()->ListView->clearSelection();
    // Row 2 is "a:b" (1000-2000 ms); its name maps to a_b, as with the WAV.
    M().RegionForm()->Row(2)->setSelected(true);
    QFile old(folder + "/a_b.mp3");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Format 1 writes MP3, and the existing a_b.mp3 is replaced.
    M().ExportSelectedRegions(folder, 1);
    const swtest::ProbeInfo info = swtest::Probe(folder + "/a_b.mp3");
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.codec, "mp3");
    // Decoded by ffmpeg (which drops the encoder's delay and padding).
    const QString pcm = home.filePath("decoded.raw");
    ASSERT_EQ(swtest::Run("ffmpeg", {"-v", "error", "-y", "-i", folder + "/a_b.mp3", "-f", "s16le", "-ac", "1", pcm}), 0);
    // Mono 16-bit output gives the sample count as bytes/2. It must lie within 1152 samples (one
    // MP3 frame) of the 1000 ms region.
    EXPECT_NEAR(double(QFileInfo(pcm).size() / 2), double(Samples(1000)), 1152.0);
    // The old file was overwritten, so no (1) copy was made.
    EXPECT_FALSE(QFile::exists(folder + "/a_b(1).mp3"));
}
