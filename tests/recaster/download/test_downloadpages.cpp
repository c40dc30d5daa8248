// The download road in the real main window (offscreen, scripted message
// and dialog services): pasting addresses, the quality window, a run over
// the loopback server shown on Step6, the summary and the hand-over to Step1,
// cancelling and closing mid-stream.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "../RcFixture.h"
#include "DownloadFixture.h"
#include "IniFile.h"
#include "RunSettings.h"
#include "download/DownloadPages.h"
#include "download/DownloadRun.h"
#include "input/InputRow.h"
#include "input/NextGrid.h"
#include "input/Step1Panel.h"

using namespace rctest;
using A = sw::MessageAnswer;

namespace {

class DownloadPagesTest : public WithDownloadWorld<MainWindowTest> {
protected:
    // Runs the base setup first, because it creates form_ and world_, which every later step uses.
    // The video site variable is set before Open. The clipboard is cleared so that text left over
    // from an earlier test cannot enable the paste controls before PasteChecksEveryLine checks
    // that they start disabled.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(ok_) << world_->error.toStdString();
        ASSERT_TRUE(downloads_.isValid());
        // The site is the plain loopback server's HTTP base. Addresses built by Watch() on that
        // base are accepted. A vimeo.com address is refused as not a YouTube link.
        qputenv("RC_VIDEO_SITE", Server().Base(false).toLatin1());
        QGuiApplication::clipboard()->clear();
        Open({{"Download", "1"}});
        // With Download set to 1 at Open, Next on the first page leads to the download road's
        // Step5.
        Button("ButtonNext")->click();  // the download road
        ASSERT_EQ(form_->CurrentPage(), rc::PageStep5);
        // The output folder keeps its trailing slash. The saved paths expected later are the
        // folder path followed by "/" and the file name.
        Find<QLineEdit>(form_.get(), "EditURLOutput")->setText(downloads_.path() + "/");
    }
    // Unsets the site variable after the window is torn down, so no later test starts with this
    // server's base.
    void TearDown() override {
        MainWindowTest::TearDown();
        qunsetenv("RC_VIDEO_SITE");
    }
    swtest::LoopbackWebServer& Server() { return *world_->plain; }
    QAbstractButton* Button(const char* name) { return Find<QAbstractButton>(form_.get(), name); }
    QTreeWidget* Addresses() { return Find<QTreeWidget>(form_.get(), "ListViewInputURL"); }
    // Reads column 0 of every top-level row in list order, so a comparison with a QStringList
    // checks both the content and the order of the address list.
    QStringList AddressTexts() {
        QStringList out;
        for (int i = 0; i < Addresses()->topLevelItemCount(); ++i) out << Addresses()->topLevelItem(i)->text(0);
        return out;
    }
    QString Text(const char* label) { return Find<QLabel>(form_.get(), label)->text(); }
    // For example, Watch("a") gives the plain server's base followed by "/watch?v=a".
    QString Watch(const QString& id) { return Server().Base(false) + "/watch?v=" + id; }
    // Gathers every video's routes into one object and hands it to the server in a single
    // SetRoutes call. Publish({}) hands over an empty object, so any watch page asked for is
    // missing.
    void Publish(const std::vector<Video>& videos) {
        QJsonObject routes;
        for (const Video& v : videos) v.AddTo(routes);
        ASSERT_TRUE(Server().SetRoutes(routes));
    }
    // Each clip offers a single itag 18 stream at /s/<id>/18, serving world_->small. The extra
    // options, such as trickle, go to FileRoute. Because only 18 is listed, the saved files in
    // these tests end in .mp4.
    Video Clip(const QString& id, const QString& title, QJsonObject extra = {}) {
        Video v{id, title};
        v.streams = {{18, Server().Base(false) + "/s/" + id + "/18"}};
        v.routes["/s/" + id + "/18"] = FileRoute(world_->small, extra);
        return v;
    }
    // Pastes the addresses and clicks Download.
    void StartDownloads(const QStringList& addresses) {
        // Joined with CRLF, as text copied on Windows would be. The ASSERT then requires each
        // address to land once and in order, so callers must not pass an address that is already
        // listed.
        QGuiApplication::clipboard()->setText(addresses.join("\r\n"));
        Button("ButtonURLPaste")->click();
        ASSERT_EQ(AddressTexts(), addresses);
        // Next on Step5 with listed addresses starts the run, and Step6 must be showing straight
        // after the click.
        Button("ButtonNext")->click();
        ASSERT_EQ(form_->CurrentPage(), rc::PageStep6);
    }
    // The run the download page holds. The cancel test reads CurrentIndex and Running from it.
    rc::TDownloadRun* Run() { return form_->Download()->Run(); }

    QTemporaryDir downloads_;
};

// Three CRLF lines, the second already listed: the box for it, OK goes on
// with the third, Cancel stops before it; a foreign address gets its box.
TEST_F(DownloadPagesTest, PasteChecksEveryLine) {
    // The clipboard was cleared in SetUp, so the paste action and the paste button both start
    // disabled.
    QAction* paste = form_->Download()->PasteAction();
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(Button("ButtonURLPaste")->isEnabled());
    // A clipboard that holds only an image keeps the button disabled; setting text at the next
    // step enables both controls.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    EXPECT_FALSE(Button("ButtonURLPaste")->isEnabled());
    QGuiApplication::clipboard()->setText(Watch("a"));
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(Button("ButtonURLPaste")->isEnabled());
    Button("ButtonURLPaste")->click();
    EXPECT_EQ(AddressTexts(), QStringList{Watch("a")});

    // Cancel runs first, then Ok. Each round empties the list and pastes "a" alone, so both rounds
    // start from the same single address.
    for (const A answer : {A::Cancel, A::Ok}) {
        SCOPED_TRACE(sw::ToString(answer).toStdString());
        Button("ButtonURLEmpty")->click();
        QGuiApplication::clipboard()->setText(Watch("a"));
        Button("ButtonURLPaste")->click();
        // The clipboard holds b, a, c and a trailing CRLF. The trailing empty line adds no row:
        // the Ok round expects exactly three addresses.
        QGuiApplication::clipboard()->setText(Watch("b") + "\r\n" + Watch("a") + "\r\n" + Watch("c") + "\r\n");
        // The queued answer is used for the duplicate's box, which is then the last message shown.
        messages_.Then(answer);
        paste->trigger();
        const sw::Message shown = messages_.messages().last().message;
        EXPECT_EQ(shown.text, Watch("a") + "\n\nThis video is already in the download list.");
        EXPECT_EQ(shown.kind, sw::MessageKind::Information);
        EXPECT_EQ(shown.buttons, sw::MessageButtons::OkCancel);
        // Ok skips the duplicate and goes on to c. Cancel stops there, yet b, pasted before the
        // duplicate, stays in the list.
        if (answer == A::Ok) {
            EXPECT_EQ(AddressTexts(), (QStringList{Watch("a"), Watch("b"), Watch("c")}));
        } else {
            EXPECT_EQ(AddressTexts(), (QStringList{Watch("a"), Watch("b")}));
        }
    }
    // After the Ok round the list holds a, b, c. The foreign address gets its box and leaves the
    // count at 3.
    QGuiApplication::clipboard()->setText("https://vimeo.com/12345");
    messages_.Then(A::Ok);
    paste->trigger();
    EXPECT_EQ(messages_.texts().last(), "https://vimeo.com/12345\n\nThis is not a YouTube video link.");
    EXPECT_EQ(AddressTexts().size(), 3);

    // Remove selects the address now at the removed place; Empty clears.
    Addresses()->setCurrentItem(Addresses()->topLevelItem(1));
    // Row 1 (b) is current. After the removal, c has moved up into row 1 and becomes the current
    // item.
    EXPECT_TRUE(Button("ButtonURLRemove")->isEnabled());
    Button("ButtonURLRemove")->click();
    EXPECT_EQ(AddressTexts(), (QStringList{Watch("a"), Watch("c")}));
    EXPECT_EQ(Addresses()->currentItem()->text(0), Watch("c"));
    Button("ButtonURLEmpty")->click();
    EXPECT_TRUE(AddressTexts().isEmpty());
    // With the list empty, the Empty button turns itself off.
    EXPECT_FALSE(Button("ButtonURLEmpty")->isEnabled());
}

// Default then Cancel keeps the default order; OK stores the rows' order,
// which the settings file keeps under PreferYouTube1..7 and 18.
TEST_F(DownloadPagesTest, QualityWindowOrdersTheSlots) {
    // Unchecked, the configure button is disabled and the label shows the fixed HQ5 default text
    // instead of a preference order.
    auto* check = Find<QCheckBox>(form_.get(), "CheckBoxYouTubeQuality");
    check->setChecked(false);
    EXPECT_FALSE(Button("ButtonYouTubeQualityConfig")->isEnabled());
    EXPECT_EQ(Text("LabelYouTubeQuality"), "[Default Quality - HQ5 - (FLV, 400 x 240, Mono 44KHz MP3)]");
    check->setChecked(true);
    EXPECT_TRUE(Button("ButtonYouTubeQualityConfig")->isEnabled());

    // A reversed order is set first so that the Default button has a visible effect. The dialog is
    // then rejected, and the default order is still stored, so Default takes effect without OK.
    rc::RunSettings().PreferYouTube = {7, 6, 5, 4, 3, 2, 1, 0};
    dialogs_.ThenDialog([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Prefer YouTube high quality");
        d.findChild<QPushButton*>("ButtonDefault")->click();
        return int(QDialog::Rejected);
    });
    Button("ButtonYouTubeQualityConfig")->click();
    EXPECT_EQ(rc::RunSettings().PreferYouTube, rc::kDefaultOrder);
    // The label lists the slots in kDefaultOrder, each under its HQ name.
    EXPECT_EQ(Text("LabelYouTubeQuality"),
              "Prefer: [HQ18] > [HQ35] > [HQ22] > [HQ6] > [HQ13] > [HQ17] > [HQ34] > [HQ37]");

    dialogs_.ThenDialog([](QDialog& d) {
        auto* list = d.findChild<QTreeWidget*>("ListViewYouTubeHQ");
        // Worked trace: Best Available lists slots 7 3 2 1 0 6 4 5. Row 2 holds slot 2 ([HQ35]),
        // and two Up clicks bring it to the top; the third changes nothing. Down on the last row
        // ([HQ17]) changes nothing either. The order becomes 2 7 3 1 0 6 4 5.
        d.findChild<QPushButton*>("ButtonBestAvailable")->click();  // 7 3 2 1 0 6 4 5
        EXPECT_EQ(list->topLevelItem(0)->text(0), "[HQ37]");
        EXPECT_EQ(list->topLevelItem(0)->text(3), "Stereo 44KHz AAC");
        list->setCurrentItem(list->topLevelItem(2));                // [HQ35]
        d.findChild<QPushButton*>("ButtonUp")->click();
        d.findChild<QPushButton*>("ButtonUp")->click();
        d.findChild<QPushButton*>("ButtonUp")->click();             // stays first
        EXPECT_EQ(list->currentItem()->text(0), "[HQ35]");
        list->setCurrentItem(list->topLevelItem(7));                // [HQ17]
        d.findChild<QPushButton*>("ButtonDown")->click();           // stays last
        d.findChild<QPushButton*>("ButtonOK")->click();
        return -1;
    });
    Button("ButtonYouTubeQualityConfig")->click();
    // The expected order is the one traced in the dialog: [HQ35] moved to the front, everything
    // else left as Best Available set it.
    const rc::TPreferenceOrder expected{2, 7, 3, 1, 0, 6, 4, 5};
    EXPECT_EQ(rc::RunSettings().PreferYouTube, expected);
    EXPECT_TRUE(Text("LabelYouTubeQuality").startsWith("Prefer: [HQ35] > [HQ37] > [HQ22]"));
    // The values are read back after the window closes. The first stored entry (2) sits under
    // PreferYouTube1 and the last (5) under PreferYouTube18.
    form_->close();
    const sw::IniFile ini(SettingsPath());
    EXPECT_EQ(ini.ReadInteger("System", "PreferYouTube1", -1), 2);
    EXPECT_EQ(ini.ReadInteger("System", "PreferYouTube18", -1), 5);
}

// Two addresses: Step6 shows each status with size, speed, percentage and
// times during a trickled stream; Step7 counts; the files go to Step1 with
// the duration ffprobe reports.
TEST_F(DownloadPagesTest, DownloadsShowProgressAndHandOverToStep1) {
    // The first clip is trickled, so its stream lasts long enough for the progress cells and the
    // time labels to change. Its title carries HTML entities, which the caption shows decoded.
    Publish({Clip("one", "First &amp; &lt;b&gt;bold", {{"trickle", QJsonArray{6000, 0.1}}}), Clip("two", "Second")});
    StartDownloads({Watch("one"), Watch("two")});
    auto* list = Find<QTreeWidget>(form_.get(), "ListViewURLDownload");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Waiting...");
    // statuses is seeded with the first item's current text. The dataChanged connection is made
    // after the run has started, so an earlier text would otherwise be missed.
    QSet<QString> statuses{list->topLevelItem(0)->text(1)}, sizes, speeds, percents, elapsed, left, captions;
    // Every text the first item's cells and the time labels take.
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int c = from.column(); c <= to.column(); ++c) {
                             // Only row 0 is recorded. Columns 0 to 4 go to captions, statuses,
                             // sizes, speeds and percents in that order.
                             if (from.row() != 0) continue;
                             const QString t = list->topLevelItem(0)->text(c);
                             (c == 0 ? captions : c == 1 ? statuses : c == 2 ? sizes : c == 3 ? speeds : percents) << t;
                         }
                     });
    auto* labelElapsed = Find<QLabel>(form_.get(), "LabelURLElapsedTime");
    auto* labelLeft = Find<QLabel>(form_.get(), "LabelURLTimeLeft");
    // Every poll samples both time labels. The wait ends when the run leaves Step6.
    ASSERT_TRUE(WaitFor([&] {
        elapsed << labelElapsed->text();
        left << labelLeft->text();
        return form_->CurrentPage() != rc::PageStep6;
    }));
    for (const char* s : {"Waiting...", "Getting YouTube URLs, please wait...", "Downloading...", "Finish."})
        EXPECT_TRUE(statuses.contains(s)) << s;
    auto any = [](const QSet<QString>& set, const QString& pattern) {
        const QRegularExpression re(pattern);
        for (const QString& s : set)
            if (re.match(s).hasMatch()) return true;
        return false;
    };
    // Example texts these patterns accept: "0.37MB", "123.45 KB/s", a percentage from 1% to 99%,
    // and "00:00:05" for both elapsed and left.
    EXPECT_TRUE(any(sizes, "^0\\.\\d\\dMB$"));
    EXPECT_TRUE(any(speeds, "^\\d+\\.\\d\\d KB/s$"));
    EXPECT_TRUE(any(percents, "^([1-9]|[1-9]\\d)%$"));
    EXPECT_TRUE(any(elapsed, "^00:00:0[1-9]$"));
    EXPECT_TRUE(any(left, "^00:00:0[1-9]$"));
    EXPECT_TRUE(captions.contains("First & <b>bold"));
    // The current-file label is plain text, so the "<b>" in the decoded title is shown as it
    // stands and is not rendered as markup.
    EXPECT_EQ(Find<QLabel>(form_.get(), "LabelURLCurrentFile")->textFormat(), Qt::PlainText);

    ASSERT_EQ(form_->CurrentPage(), rc::PageStep7);
    EXPECT_EQ(Text("LabelURLTotalFiles"), "2");
    EXPECT_EQ(Text("LabelURLSuccessed"), "2");
    EXPECT_EQ(Text("LabelURLFailed"), "0");
    // After the run, the address list is emptied and the status label is reset to "...".
    EXPECT_TRUE(AddressTexts().isEmpty());
    EXPECT_EQ(Text("LabelURLStatus"), "...");
    // Names come from the decoded title: "First & <b>bold" becomes "First & _b_bold.mp4", with <
    // and > replaced by _. The order follows the addresses.
    const QStringList saved{downloads_.path() + "/First & _b_bold.mp4", downloads_.path() + "/Second.mp4"};
    EXPECT_EQ(form_->Download()->SavedFiles(), saved);
    for (const QString& f : saved) EXPECT_TRUE(SameBytes(f, world_->small)) << f.toStdString();

    Button("ButtonConvertDownloaded")->click();
    EXPECT_EQ(form_->CurrentPage(), rc::PageStep1);
    ASSERT_EQ(form_->Step1()->FullNames(), saved);
    const double duration = swtest::Probe(saved[0]).duration;
    // The grid's real-duration cell holds microseconds, hence the division by 1e6. A 0.01 s
    // tolerance allows for rounding against ffprobe's value.
    const double listed = form_->Step1()->Grid()->Cell(rc::ColRealDuration, 0).toString().toLongLong() / 1e6;
    EXPECT_NEAR(listed, duration, 0.01);
}

// Nothing saved: Step7 counts the failure and the convert button says so.
TEST_F(DownloadPagesTest, NothingSavedSaysSo) {
    // No routes are published, so the "gone" watch page is missing and the single item fails.
    Publish({});
    StartDownloads({Watch("gone")});
    ASSERT_TRUE(WaitFor([&] { return form_->CurrentPage() == rc::PageStep7; }));
    EXPECT_EQ(Text("LabelURLTotalFiles"), "1");
    EXPECT_EQ(Text("LabelURLSuccessed"), "0");
    EXPECT_EQ(Text("LabelURLFailed"), "1");
    // The convert button shows a box instead of moving to Step1. Step7 stays, and the folder stays
    // empty.
    messages_.Then(A::Ok);
    Button("ButtonConvertDownloaded")->click();
    EXPECT_EQ(messages_.texts().last(), "No file downloaded! Please try again.");
    EXPECT_EQ(form_->CurrentPage(), rc::PageStep7);
    EXPECT_TRUE(FolderEntries(downloads_.path()).isEmpty());
    EXPECT_TRUE(form_->Log() != nullptr);
}

// Exit -> Yes during a trickled stream shows Step7 with the counts reached
// and leaves no file; closing the window mid-stream leaves none either.
TEST_F(DownloadPagesTest, CancelAndCloseMidStreamLeaveNoFile) {
    // Only the second clip is trickled, so the run is still inside it when the test cancels.
    const QJsonObject slow{{"trickle", QJsonArray{4000, 0.1}}};
    Publish({Clip("done", "Done"), Clip("slow", "Slow", slow), Clip("later", "Later")});
    StartDownloads({Watch("done"), Watch("slow"), Watch("later")});
    // True once the run is on item 1, and the folder holds, besides Done.mp4, exactly one
    // dot-prefixed (hidden) partial file that already has data.
    auto streaming = [&] {
        QStringList entries = FolderEntries(downloads_.path());
        entries.removeAll("Done.mp4");
        return Run()->CurrentIndex() == 1 && entries.size() == 1 && entries[0].startsWith('.') &&
               QFileInfo(downloads_.path() + "/" + entries[0]).size() > 0;
    };
    ASSERT_TRUE(WaitFor(streaming));
    // No leaves the run going and Step6 showing; only Yes ends it.
    messages_.Then(A::No);
    Button("ButtonExit")->click();
    EXPECT_EQ(messages_.texts().last(), "Do you really want to cancel the downloading?");
    EXPECT_EQ(form_->CurrentPage(), rc::PageStep6);
    messages_.Then(A::Yes);
    Button("ButtonExit")->click();
    EXPECT_EQ(form_->CurrentPage(), rc::PageStep7);
    // Both the cut item and the item that never started count as failed: 3 in total, 1 succeeded,
    // 2 failed.
    EXPECT_EQ(Text("LabelURLTotalFiles"), "3");
    EXPECT_EQ(Text("LabelURLSuccessed"), "1");
    EXPECT_EQ(Text("LabelURLFailed"), "2");
    // The hidden partial file has been removed, so only the finished file remains.
    EXPECT_EQ(FolderEntries(downloads_.path()), QStringList{"Done.mp4"});
    QFile::remove(downloads_.path() + "/Done.mp4");

    // Finish, then a second run closed mid-stream.
    Button("ButtonNext")->click();
    // Two Next clicks lead from Step7 back to Step5. There the output folder is set again before
    // the second run.
    Button("ButtonNext")->click();
    ASSERT_EQ(form_->CurrentPage(), rc::PageStep5);
    Find<QLineEdit>(form_.get(), "EditURLOutput")->setText(downloads_.path() + "/");
    Publish({Clip("slow", "Slow", slow)});
    StartDownloads({Watch("slow")});
    // Waits until the folder's single entry, the partial file, has data; only then is the window
    // closed mid-stream.
    ASSERT_TRUE(WaitFor([&] {
        const QStringList entries = FolderEntries(downloads_.path());
        return entries.size() == 1 && QFileInfo(downloads_.path() + "/" + entries[0]).size() > 0;
    }));
    // Closing the window while the stream runs removes the partial file and stops the run.
    form_->close();
    EXPECT_TRUE(FolderEntries(downloads_.path()).isEmpty());
    EXPECT_FALSE(Run()->Running());
}

}  // namespace
