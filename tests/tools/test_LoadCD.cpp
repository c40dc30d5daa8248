// Load CD: the command, TLoadCDForm and TMatchForm on disc images, with the
// disc database played by a loopback CDDB server (tests/support/cddb_server.py).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>

#include "CDImages.h"
#include "DiscSpeechFixture.h"
#include "LoadCDForm.h"
#include "MainForm.h"
#include "../core/PrivateMainForm.h"
#include "TestSupport.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each message text is compared whole against what the scripted message service records, so these
// strings must match the command's wording character for character, spacing included.
const QString kNoDrives =
    "No CD-ROM drivres have been detected. If you do have a CD-ROM drive installed but see this message please "
    "read the Help topic relating to Loading CD Tracks.";
const QString kNoDisc =
    "No Audio Disc have been detected. If you do have an Audio-CD inserted but see this message please read the "
    "Help topic relating to Loading CD Tracks.";
const QString kUnreachable =
    "The operation failed when trying to access the freeDB Internet server. Please try again later.";
const QString kReadFailed = "Reading CDDB information failed.";

// Pumps the Qt event loop in slices of at most 10 ms until `done` holds or `limitMs` passes, then
// returns a fresh `done()` so the caller learns whether the condition was met rather than whether
// time ran out.
bool SpinUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Keeps the event loop running for a fixed time with no exit condition, so that timers and socket
// answers arriving in that window are delivered.
void SpinFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The freedb disc id, written here from the protocol's description.
quint32 DiscId(const QList<int>& offsets, int seconds) {
    // Sums the decimal digits of each track's start in whole seconds. For the fixture's offsets
    // {150, 337, 487} the seconds are 2, 4 and 6, so n = 12.
    int n = 0;
    for (int o : offsets)
        for (int s = o / 75; s > 0; s /= 10) n += s % 10;
    // Playing time is the disc length minus the first track's start: with 10 s and offset 150 (2
    // s) this gives 8.
    const int t = seconds - offsets.first() / 75;
    // Packs the digit sum modulo 0xff into the top byte, the playing time into the middle bits and
    // the track count into the low byte: 12<<24 | 8<<8 | 3 gives 0x0c000803 for the fixture.
    return quint32((n % 0xff) << 24 | t << 8 | int(offsets.size()));
}

// The test disc's table for the database: offsets LSN+150, length 10 s.
const QList<int> kOffsets = {150, 337, 487};
const int kSeconds = 10;
// Renders the id as eight lowercase hex digits, the form the query and read lines in the server
// log are compared against.
QString FixtureId() { return QString::asprintf("%08x", DiscId(kOffsets, kSeconds)); }

// Returns column 0 of each top-level row in order. Those texts are the titles the dialog shows,
// generated or taken from the database.
QStringList Rows(QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
    return rows;
}

// A loopback CDDB server with one scenario table.
class CddbServer {
public:
    // Writes the scenario table to a JSON file and launches the Python server on it. It returns
    // false on any step that fails, so callers can ASSERT on the result.
    bool Start(const QJsonObject& table) {
        if (!dir_.isValid()) return false;
        // The table gets an "expect" entry holding the fixture's disc id, frame offsets and
        // length, for the server script to read.
        QJsonObject t = table;
        QJsonObject expect;
        expect["discid"] = FixtureId();
        QJsonArray offsets;
        for (int o : kOffsets) offsets.append(o);
        expect["offsets"] = offsets;
        expect["seconds"] = kSeconds;
        t["expect"] = expect;
        QFile f(dir_.filePath("table.json"));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(QJsonDocument(t).toJson());
        f.close();
        // The script gets the table path and the log path. Every request it receives is appended
        // to the log, which Requests() and Hello() read back.
        process_.start("python3", {swtest::SourceDir() + "/tests/support/cddb_server.py", f.fileName(), LogPath()});
        if (!process_.waitForStarted(10000)) return false;
        // Waits until the script prints its port or exits. Without the exit test, a script that
        // crashed at start-up would hold the wait for the full 20 s.
        if (!SpinUntil([&] { return process_.canReadLine() || process_.state() != QProcess::Running; }, 20000))
            return false;
        // The first stdout line is the port number. A non-number parses as 0 and fails the check
        // below.
        port_ = QString::fromLatin1(process_.readLine()).trimmed().toInt();
        if (port_ <= 0) return false;
        // Points the command at this server through the environment. TearDown unsets the variable
        // after each test.
        qputenv("SW_CDDB_SERVER", QString("127.0.0.1:%1").arg(port_).toLatin1());
        return true;
    }
    // Kills the server and waits for it, so a scenario cannot keep answering into the next test's
    // loop iteration.
    ~CddbServer() {
        process_.kill();
        process_.waitForFinished();
    }
    QString LogPath() const { return dir_.filePath("requests.log"); }
    // Returns the logged requests in arrival order without the greeting line. Tests compare it to
    // exact lists such as {"query …", "read misc …"}. A missing log gives an empty list.
    QStringList Requests() const {
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.removeIf([](const QString& l) { return l.startsWith("hello "); });
        return lines;
    }
    // Returns the log's first line, which the tests expect to be the greeting that carries the
    // program name and the version passed to the commands.
    QString Hello() const {
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n').first();
    }
    int port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// One query match as the server table expects it: category, disc id and "artist / title".
QJsonArray Match(const QString& category, const QString& id, const QString& title) {
    return QJsonArray{category, id, title};
}

// The server's answer for a read: a status code or a keyword such as "html", plus the lines of the
// entry body.
QJsonObject Entry(const QString& answer, const QStringList& lines = {}) {
    return QJsonObject{{"answer", answer}, {"lines", QJsonArray::fromStringList(lines)}};
}

// Builds an xmcd entry for the fixture's three-track table. Each title in `titles` becomes
// TTITLEn, with n starting at 0, and gets an empty EXTTn. Passing fewer titles than tracks leaves
// the later tracks without a title line.
QStringList XmcdLines(const QString& id, const QString& dtitle, const QStringList& titles, int year = 2001) {
    QStringList l = {"# xmcd", "#", "# Track frame offsets:", "#\t150", "#\t337", "#\t487", "#",
                     "# Disc length: 10 seconds", "#", "# Revision: 1", "# Submitted via: test 1.0", "#", "DISCID=" + id, "DTITLE=" + dtitle,
                     QString("DYEAR=%1").arg(year), "DGENRE=Pop"};
    for (int i = 0; i < titles.size(); ++i) l << QString("TTITLE%1=%2").arg(i).arg(titles[i]);
    l << "EXTD=";
    for (int i = 0; i < titles.size(); ++i) l << QString("EXTT%1=").arg(i);
    l << "PLAYORDER=";
    return l;
}

class LoadCD : public DiscSpeechTest {
protected:
    // Each test starts with a fresh cue image written into the fixture's folder, used as the only
    // drive, plus a recent-files entry and a last-open folder that loading a track must leave
    // untouched.
    void SetUp() override {
        DiscSpeechTest::SetUp();
        cue = swtest::WriteTestDisc(dir.path());
        ASSERT_FALSE(cue.isEmpty());
        qputenv("SW_CD_DRIVES", cue.toLocal8Bit());
        vars.LastOpenDir = "/somewhere/";
        recent.Touch("/music/a.wav");
    }
    // Both environment variables are process-wide, so they are cleared here to keep them from
    // leaking into later tests.
    void TearDown() override {
        qunsetenv("SW_CD_DRIVES");
        qunsetenv("SW_CDDB_SERVER");
    }

    // Waits for the dialog's start step (posted on creation).
    static QTreeWidget* Tracks(QDialog& d) {
        // The child is looked up before the events run, so the same pointer is returned whether or
        // not the start step has filled the list yet.
        auto* list = d.findChild<QTreeWidget*>("ListViewTracks");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return list;
    }

    static void Click(QDialog& d, const char* button) {
        auto* b = d.findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }

    // Sets the current item and the selection both, which is the state the Load button's enabling
    // is tested against.
    static void SelectRow(QDialog& d, int row) {
        auto* list = Tracks(d);
        list->setCurrentItem(list->topLevelItem(row));
        list->topLevelItem(row)->setSelected(true);
    }

    // Asks the database and waits for the animation to stop.
    static void Fetch(QDialog& d) {
        // Waits on two conditions: the query must be finished and the caption animation timer must
        // have stopped, so both the results and the button's reset caption are in place. The extra
        // event pass delivers whatever the final answer posted.
        Click(d, "ButtonFreeCDDB");
        auto& form = static_cast<TLoadCDForm&>(d);
        EXPECT_TRUE(SpinUntil([&] { return !form.QueryRunning() && !form.Timer->isActive(); }));
        QCoreApplication::processEvents();
    }

    QString cue;
};

// A ten-track table whose expected id is fixed, checking DiscId apart from the server so that the
// server tests rest on a known-good id.
TEST(CddbDiscId, PublishedTable) {
    EXPECT_EQ(DiscId({150, 15095, 28530, 40556, 60479, 81952, 100762, 112675, 128656, 145954}, 2260), 0x6808d20au);
}

// With the drive list empty, the command must stop at an error message and never open the Load CD
// dialog.
TEST_F(LoadCD, NoDrivesMeansMessageAndNoDialog) {
    qputenv("SW_CD_DRIVES", "");
    commands->LoadCD();
    EXPECT_EQ(messages.texts(), QStringList{kNoDrives});
    EXPECT_EQ(messages.messages().first().message.kind, sw::MessageKind::Error);
    EXPECT_TRUE(dialogs.dialogs().isEmpty());
}

// The main window runs both commands through its actions; speech goes to
// its private temporary folder.
TEST(DiscSpeechWiring, MainWindowActionsRunTheCommands) {
    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService sm(messages);
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService sd(dialogs);
    TMainForm form(PrivateMainFormOptions(home));
    // The empty drive list is set before the command states are updated, so this checks that Load
    // CD stays enabled with no drive present. The variable is unset straight after the trigger.
    qputenv("SW_CD_DRIVES", "");
    form.UpdateCommandStates();
    ASSERT_TRUE(form.Action("ActionLoadCD")->isEnabled());
    form.Action("ActionLoadCD")->trigger();
    qunsetenv("SW_CD_DRIVES");
    EXPECT_EQ(messages.texts(), QStringList{kNoDrives});

    // Prompting is turned off so that no New Sample dialog comes first and the first scripted
    // dialog is the speech form.
    form.Vars().OP_PromptNewFile = false;
    QString speechFile;
    dialogs.ThenDialog([&](QDialog& d) {
        d.findChild<QPlainTextEdit*>("MemoInputString")->setPlainText("Hello.");
        d.findChild<QPushButton*>("ButtonSynthesize")->click();
        SpinUntil([&] { return !d.isVisible(); });
        // The temporary folder is listed inside the handler, after the form has closed but before
        // the command inserts and deletes the file.
        const QStringList made = QDir(form.TemporaryFolder()).entryList({"*.wav"});
        speechFile = made.isEmpty() ? QString() : made.first();
        return -1;
    });
    ASSERT_TRUE(form.Action("ActionTextToSpeech")->isEnabled());
    form.Action("ActionTextToSpeech")->trigger();
    EXPECT_EQ(speechFile, "SynthesizeSpeech.wav");
    EXPECT_TRUE(form.Document().IsOpen());
    EXPECT_TRUE(form.Document().Modified());
    EXPECT_GT(form.Editor().Position().Length(), 0);
    // The speech file has to be gone from both the private temporary folder and the home folder
    // once it has been inserted.
    EXPECT_FALSE(QFileInfo::exists(QDir(form.TemporaryFolder()).filePath("SynthesizeSpeech.wav")));
    EXPECT_FALSE(QFileInfo::exists(QDir(home.path()).filePath("SynthesizeSpeech.wav")));
    // Clears the modified flag so that destroying the form raises no save question.
    form.Document().SetModified(false);
}

// The scripted handler works the real dialog. Returning -1 lets the click on Load decide the
// result instead of a forced result code.
TEST_F(LoadCD, ListsAndLoadsTrackTwoExactly) {
    dialogs.ThenDialog([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Load Audio CD Track(s)");
        auto* drives = d.findChild<QComboBox*>("ComboBoxCDROM");
        EXPECT_EQ(drives->count(), 1);
        EXPECT_EQ(drives->itemText(0), "CD-ROM 1");
        auto* list = Tracks(d);
        EXPECT_EQ(Rows(list), (QStringList{"Track - 01", "Track - 02", "Track - 03"}));
        EXPECT_FALSE(d.findChild<QPushButton*>("ButtonLoad")->isEnabled());
        EXPECT_FALSE(d.findChild<QLabel*>("LabelConnect")->isVisible());
        EXPECT_EQ(d.findChild<QPushButton*>("ButtonFreeCDDB")->text(), "freecddb");
        SelectRow(d, 1);
        EXPECT_TRUE(d.findChild<QPushButton*>("ButtonLoad")->isEnabled());
        Click(d, "ButtonLoad");
        return -1;
    });
    commands->LoadCD();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
    ASSERT_TRUE(doc->IsOpen());
    EXPECT_EQ(doc->FileName(), "Track - 02");
    EXPECT_FALSE(doc->Modified());
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_EQ(editor.FileInfo().SampleRate(), 44100);
    EXPECT_EQ(editor.FileInfo().Channels(), 2);
    // Track two runs from offset 337 to 487, which is 150 sectors. At 588 frames per sector (44100
    // / 75) that gives 88200 frames.
    ASSERT_EQ(editor.Position().Length(), 150 * 588);
    const edtest::Flat samples = edtest::Read(editor);
    for (int c = 0; c < 2; ++c)
        for (std::size_t f = 0; f < samples[c].size(); ++f)
            ASSERT_EQ(std::int32_t(samples[c][f] * 32768.0f), swtest::TestDiscSample(1, std::int64_t(f), c)) << f;
    // Loading a track must leave the recent-files list and the last-open folder as they were.
    EXPECT_EQ(recent.list, QStringList{"/music/a.wav"});
    EXPECT_EQ(vars.LastOpenDir, "/somewhere/");
}

TEST_F(LoadCD, ModifiedDocumentAndCancelAtTheQuestionStays) {
    // A modified document makes the command ask before replacing it. Cancelling that question has
    // to leave name, flag and format unchanged, with that question as the only message.
    ASSERT_TRUE(doc->CreateDocument("Untitled", 22050, 1));
    doc->SetModified(true);
    dialogs.ThenDialog([&](QDialog& d) {
        Tracks(d);
        SelectRow(d, 0);
        Click(d, "ButtonLoad");
        return -1;
    });
    messages.Then(sw::MessageAnswer::Cancel);
    commands->LoadCD();
    EXPECT_EQ(doc->FileName(), "Untitled");
    EXPECT_TRUE(doc->Modified());
    EXPECT_EQ(editor.FileInfo().SampleRate(), 22050);
    EXPECT_EQ(messages.messages().size(), 1);
}

TEST_F(LoadCD, DataAndMixedDiscs) {
    struct Case {
        const char* name;
        QList<swtest::ImageTrack> tracks;
        QStringList rows;
        QStringList messages;
    };
    // The first field of each ImageTrack marks an audio track. Only audio tracks are listed, and
    // they keep their disc numbers: the mixed disc shows 02 and 03. A data-only disc gives the
    // no-disc message instead.
    const QList<Case> cases = {
        {"data", {{false, 300, 0}}, {}, {kNoDisc}},
        {"mixed", {{false, 300, 0}, {true, 150, 1}, {true, 100, 0}}, {"Track - 02", "Track - 03"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Each case writes its own cue image and replaces the drive list before the command runs.
        qputenv("SW_CD_DRIVES", swtest::WriteCueImage(dir.path(), c.name, c.tracks).toLocal8Bit());
        QStringList rows;
        dialogs.ThenDialog([&](QDialog& d) {
            rows = Rows(Tracks(d));
            EXPECT_TRUE(d.isVisible());
            return int(QDialog::Rejected);
        });
        commands->LoadCD();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_FALSE(doc->IsOpen());
    }
}

// The dialog keeps checking the drive while it is open. Renaming the cue away empties the list and
// shows one message, and restoring it refills the list without a second message.
TEST_F(LoadCD, ImageRemovedAndRestoredWhileOpen) {
    dialogs.ThenDialog([&](QDialog& d) {
        auto* list = Tracks(d);
        EXPECT_EQ(list->topLevelItemCount(), 3);
        EXPECT_TRUE(QFile::rename(cue, cue + ".away"));
        EXPECT_TRUE(SpinUntil([&] { return !messages.texts().isEmpty(); }));
        // Two more checks of the drive: still one message.
        SpinFor(2500);
        EXPECT_EQ(messages.texts(), QStringList{kNoDisc});
        EXPECT_EQ(list->topLevelItemCount(), 0);
        EXPECT_TRUE(QFile::rename(cue + ".away", cue));
        EXPECT_TRUE(SpinUntil([&] { return list->topLevelItemCount() == 3; }));
        EXPECT_EQ(messages.texts().size(), 1);
        return int(QDialog::Rejected);
    });
    commands->LoadCD();
}

TEST_F(LoadCD, VanishedTrackShowsTheOpenError) {
    // A one-second tone is opened first so the test can show that a failed track load leaves the
    // open document in place.
    const QString tone = dir.filePath("tone.wav");
    ASSERT_TRUE(swtest::MakeTone(tone, 1.0, 44100, 2));
    ASSERT_TRUE(doc->OpenDocument(tone));
    const sw::SampleCount length = editor.Position().Length();
    dialogs.ThenDialog([&](QDialog& d) {
        Tracks(d);
        SelectRow(d, 1);
        // Deleting the image data after the list is built makes the open fail at Load time. The
        // error names the track.
        EXPECT_TRUE(QFile::remove(dir.filePath("image.bin")));
        Click(d, "ButtonLoad");
        return -1;
    });
    commands->LoadCD();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("Track 02")) << messages.texts().first().toStdString();
    EXPECT_EQ(doc->FileName(), tone);
    EXPECT_EQ(editor.Position().Length(), length);
}

// Save File on a track document always asks; the title becomes a file name.
TEST_F(LoadCD, SavingATrackAsksForAFileName) {
    // A title that holds a '/' has the slash replaced with '-' in the proposed file name, and the
    // ".wav" extension is added.
    for (const auto& [title, proposed] : {std::pair{"Mr. Jones", "Mr. Jones.wav"}, std::pair{"AC/DC", "AC-DC.wav"}}) {
        SCOPED_TRACE(title);
        doc->SetModified(false);
        ASSERT_TRUE(doc->OpenTrack(cue + "/Track01.cda", title, nullptr));
        EXPECT_EQ(doc->FileName(), title);
        const QString target = dir.filePath(QString(proposed));
        dialogs.ThenFile(target);
        // The save goes through a file dialog and a format dialog, and both are scripted in order.
        dialogs.ThenAccept();   // the WAV format dialog
        EXPECT_TRUE(doc->SaveFile());
        ASSERT_FALSE(dialogs.fileRequests().isEmpty());
        EXPECT_EQ(dialogs.fileRequests().last().fileName, proposed);
        EXPECT_EQ(doc->FileName(), target);
        // After the save, the document is an ordinary file and no longer counts as from the disc.
        EXPECT_FALSE(doc->FromDisc());
        EXPECT_TRUE(QFileInfo::exists(target));
        // Track one spans 337 − 150 = 187 sectors, so 187 × 588 / 44100 ≈ 2.493 s.
        EXPECT_NEAR(swtest::Probe(target).duration, 187 * 588 / 44100.0, 1e-3);
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
}

// ---- The disc database ------------------------------------------------------

TEST_F(LoadCD, OneMatchFillsTitlesAndTags) {
    CddbServer server;
    const QString id = FixtureId();
    // One match with status 200 needs no choice. The command reads "misc <id>" straight away, and
    // the DTITLE "artist / album" supplies the artist and album tags.
    ASSERT_TRUE(server.Start(QJsonObject{
        {"query", QJsonObject{{"answer", "200"}, {"matches", QJsonArray{Match("misc", id, "Björk / Homogenic")}}}},
        {"reads", QJsonObject{{"misc " + id, Entry("210", XmcdLines(id, "Björk / Homogenic",
                                                                    {"Hunter", "Jóga", "Unravel"}, 1997))}}}}));
    dialogs.ThenDialog([&](QDialog& d) {
        Tracks(d);
        Fetch(d);
        EXPECT_EQ(Rows(Tracks(d)), (QStringList{"Hunter", "Jóga", "Unravel"}));
        SelectRow(d, 1);
        Click(d, "ButtonLoad");
        return -1;
    });
    commands->LoadCD();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(doc->FileName(), "Jóga");
    EXPECT_EQ(QString::fromStdString(editor.FileInfo().Title()), "Jóga");
    EXPECT_EQ(QString::fromStdString(editor.FileInfo().Artist()), "Björk");
    EXPECT_EQ(QString::fromStdString(editor.FileInfo().Album()), "Homogenic");
    EXPECT_EQ(editor.FileInfo().Year(), 1997);
    // The query line carries the id, the track count, each frame offset and the length in seconds.
    // The read uses the match's category and id.
    EXPECT_EQ(server.Requests(), (QStringList{"query " + id + " 3 150 337 487 10", "read misc " + id}));
    EXPECT_TRUE(server.Hello().startsWith("hello ")) << server.Hello().toStdString();
    EXPECT_TRUE(server.Hello().contains(" soundwright 7.1")) << server.Hello().toStdString();
}

TEST_F(LoadCD, SeveralMatchesOfferTheChoice) {
    const QString id = FixtureId();
    // Both 210 and 211 answers with several matches have to open the chooser. Only the jazz entry
    // is in the read table, so reading any other match would fail.
    for (const QString answer : {"210", "211"}) {
        SCOPED_TRACE(answer.toStdString());
        CddbServer server;
        ASSERT_TRUE(server.Start(QJsonObject{
            {"query", QJsonObject{{"answer", answer},
                                  {"matches", QJsonArray{Match("rock", id, "A / One"), Match("jazz", "0c000804", "B / Two"),
                                                         Match("folk", id, "C / Three")}}}},
            {"reads", QJsonObject{{"jazz 0c000804", Entry("210", XmcdLines("0c000804", "B / Two", {"x", "y", "z"}))}}}}));
        QStringList matchRows;
        int selected = -1;
        // Handlers run in queue order, so the match chooser's handler is queued second and runs
        // while Fetch in the first is still waiting.
        dialogs.ThenDialog([&](QDialog& d) {
            Tracks(d);
            Fetch(d);
            EXPECT_EQ(Rows(Tracks(d)), (QStringList{"x", "y", "z"}));
            return int(QDialog::Rejected);
        });
        dialogs.ThenDialog([&](QDialog& m) {
            EXPECT_EQ(m.windowTitle(), "Multiple matches found");
            auto* list = m.findChild<QListWidget*>("LstMatches");
            for (int i = 0; i < list->count(); ++i) matchRows << list->item(i)->text();
            selected = list->currentRow();
            EXPECT_EQ(m.findChild<QPushButton*>("ButtonCancel")->text(), "&I don't like any of them");
            // Row 0 is preselected on opening. Choosing row 1 makes the read use that match's own
            // category and id.
            list->setCurrentRow(1);
            m.findChild<QPushButton*>("ButtonOK")->click();
            return -1;
        });
        commands->LoadCD();
        EXPECT_EQ(matchRows, (QStringList{"A / One - rock", "B / Two - jazz", "C / Three - folk"}));
        EXPECT_EQ(selected, 0);
        EXPECT_EQ(server.Requests(), (QStringList{"query " + id + " 3 150 337 487 10", "read jazz 0c000804"}));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
    }
}

TEST_F(LoadCD, NoneOfTheMatchesKeepsTheTitles) {
    const QString id = FixtureId();
    CddbServer server;
    ASSERT_TRUE(server.Start(QJsonObject{
        {"query", QJsonObject{{"answer", "211"},
                              {"matches", QJsonArray{Match("rock", id, "A / One"), Match("jazz", id, "B / Two")}}}}}));
    dialogs.ThenDialog([&](QDialog& d) {
        Tracks(d);
        Fetch(d);
        EXPECT_EQ(Rows(Tracks(d)), (QStringList{"Track - 01", "Track - 02", "Track - 03"}));
        EXPECT_FALSE(d.findChild<QLabel*>("LabelConnect")->isVisible());
        EXPECT_EQ(d.findChild<QPushButton*>("ButtonFreeCDDB")->text(), "freecddb");
        return int(QDialog::Rejected);
    });
    // Cancelling the chooser sends no read. The generated titles, button caption and label stay as
    // they were, and no message appears.
    dialogs.ThenDialog([](QDialog& m) {
        m.findChild<QPushButton*>("ButtonCancel")->click();
        return -1;
    });
    commands->LoadCD();
    EXPECT_EQ(server.Requests(), QStringList{"query " + id + " 3 150 337 487 10"});
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(LoadCD, DatabaseFailures) {
    const QString id = FixtureId();
    const QJsonArray one{Match("misc", id, "X / Y")};
    struct Case {
        const char* what;
        QJsonObject table;   // empty: nothing listens on the port
        QStringList rows;
        QStringList messages;
    };
    const QStringList generated = {"Track - 01", "Track - 02", "Track - 03"};
    // Status 202 (no match) leaves the titles and shows nothing. Bad statuses, HTML in place of
    // protocol text, or an entry without titles give the read-failed message. A short entry fills
    // only the titles it has.
    const QList<Case> cases = {
        {"202", QJsonObject{{"query", QJsonObject{{"answer", "202"}}}}, generated, {}},
        {"read 401",
         QJsonObject{{"query", QJsonObject{{"answer", "200"}, {"matches", one}}},
                     {"reads", QJsonObject{{"misc " + id, Entry("401")}}}},
         generated, {kReadFailed}},
        {"html query", QJsonObject{{"query", QJsonObject{{"answer", "html"}}}}, generated, {kReadFailed}},
        {"http 500", QJsonObject{{"query", QJsonObject{{"answer", "http500"}}}}, generated, {kReadFailed}},
        {"html read",
         QJsonObject{{"query", QJsonObject{{"answer", "200"}, {"matches", one}}},
                     {"reads", QJsonObject{{"misc " + id, Entry("html")}}}},
         generated, {kReadFailed}},
        {"no titles",
         QJsonObject{{"query", QJsonObject{{"answer", "200"}, {"matches", one}}},
                     {"reads", QJsonObject{{"misc " + id, Entry("210", {"# xmcd", "DISCID=" + id, "DYEAR=1990"})}}}},
         generated, {kReadFailed}},
        {"fewer titles",
         QJsonObject{{"query", QJsonObject{{"answer", "200"}, {"matches", one}}},
                     {"reads", QJsonObject{{"misc " + id, Entry("210", XmcdLines(id, "X / Y", {"First", "Second"}))}}}},
         {"First", "Second", "Track - 03"}, {}},
        {"closed port", QJsonObject{}, generated, {kUnreachable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        CddbServer server;
        // Each loop iteration builds a new server. For the closed-port case it is never started,
        // and the environment is pointed at a port with no listener.
        if (c.table.isEmpty()) {
            // Nothing listens on port 1 of the loopback address.
            qputenv("SW_CDDB_SERVER", "127.0.0.1:1");
        } else {
            ASSERT_TRUE(server.Start(c.table));
        }
        QStringList rows;
        dialogs.ThenDialog([&](QDialog& d) {
            Tracks(d);
            Fetch(d);
            rows = Rows(Tracks(d));
            EXPECT_FALSE(d.findChild<QLabel*>("LabelConnect")->isVisible());
            EXPECT_EQ(d.findChild<QPushButton*>("ButtonFreeCDDB")->text(), "freecddb");
            return int(QDialog::Rejected);
        });
        commands->LoadCD();
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(messages.texts(), c.messages);
        EXPECT_FALSE(doc->IsOpen());
    }
}

TEST_F(LoadCD, SlowAnswerAnimatesAndCancelDropsIt) {
    const QString id = FixtureId();
    CddbServer server;
    // The server holds back its query answer for two seconds, leaving time to record the animation
    // and then close the dialog before the answer comes.
    ASSERT_TRUE(server.Start(QJsonObject{
        {"query", QJsonObject{{"answer", "200"}, {"delay", 2}, {"matches", QJsonArray{Match("misc", id, "X / Y")}}}},
        {"reads", QJsonObject{{"misc " + id, Entry("210", XmcdLines(id, "X / Y", {"a", "b", "c"}))}}}}));
    QStringList captions;
    QString label;
    bool closedBeforeAnswer = false;
    dialogs.ThenDialog([&](QDialog& d) {
        Tracks(d);
        auto* button = d.findChild<QPushButton*>("ButtonFreeCDDB");
        auto* connect = d.findChild<QLabel*>("LabelConnect");
        button->click();
        label = connect->text();
        EXPECT_TRUE(connect->isVisible());
        // Collect the captions the animation shows until it has gone round once.
        SpinUntil([&] {
            // A caption is recorded only when it differs from the last one. Six changes cover the
            // plain caption and one full turn of the spinner.
            if (captions.isEmpty() || captions.last() != button->text()) captions << button->text();
            return captions.size() >= 6;
        });
        Click(d, "ButtonCancel");
        // True only if the dialog is closed and the server has logged just the query, which shows
        // that Cancel did not wait for the answer.
        closedBeforeAnswer = !d.isVisible() && server.Requests().size() == 1;
        return -1;
    });
    commands->LoadCD();
    EXPECT_TRUE(closedBeforeAnswer);
    EXPECT_EQ(captions, (QStringList{"freecddb", "- freecddb -", "\\ freecddb \\", "| freecddb |", "/ freecddb /",
                                     "- freecddb -"}));
    EXPECT_EQ(label, "Connected to freedb server, please wait ... \n\rStatus: querying the disc database ...");
    // The late answer arrives at a dialog that is gone.
    SpinFor(2500);
    EXPECT_EQ(server.Requests(), QStringList{"query " + id + " 3 150 337 487 10"});
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
