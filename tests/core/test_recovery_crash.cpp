// Crash recovery with the real program: it runs offscreen as a child, edits
// through its own commands (the test script hook), is killed with SIGKILL,
// and the next start offers the unsaved document. Message boxes are answered
// and printed through the test answer hook.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "Identity.h"
#include "TestHooks.h"
#include "TestSupport.h"
#include "editor/TAudioEditor2.h"
#include "storage/BlockStore.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit PCM WAV of two tones (one per channel), written directly.
void WriteWav(const QString& path, int rate, int channels, double seconds) {
    // frames = seconds × rate, for example 600 s × 8000 Hz = 4,800,000. With 2 channels of 2 bytes
    // each, the data chunk is 19,200,000 bytes, and the RIFF size counts the 36 header bytes after
    // it plus the data.
    const qint64 frames = qint64(seconds * rate);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These write a value's in-memory bytes, which give WAV's little-endian layout on a
    // little-endian host.
    const auto u32 = [&](quint32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](quint16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const quint32 data = quint32(frames * channels * 2);
    f.write("RIFF");
    u32(36 + data);
    f.write("WAVEfmt ");
    // The fmt chunk is 16 bytes long. It holds format 1 (PCM), the channel count, the rate, the
    // byte rate (rate × channels × 2), the block alignment (channels × 2) and 16 bits per sample.
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * 2));
    u16(quint16(channels * 2));
    u16(16);
    f.write("data");
    u32(data);
    std::vector<qint16> buf;
    // Frames are written 65536 at a time, so a two-hour file never needs the whole signal in
    // memory.
    const qint64 chunk = 1 << 16;
    for (qint64 pos = 0; pos < frames; pos += chunk) {
        const qint64 n = std::min(chunk, frames - pos);
        buf.assign(std::size_t(n * channels), 0);
        for (qint64 i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buf[std::size_t(i * channels + c)] =
                    qint16(12000 * std::sin(double(pos + i) * (0.01 + 0.013 * c)));
        f.write(reinterpret_cast<const char*>(buf.data()), qint64(buf.size() * 2));
    }
}

// One run of the program.
class ProgramRun {
public:
    ProgramRun(const QString& home, const QString& work, const QStringList& args, const QString& answers,
        const QString& script, const QMap<QString, QString>& extra = {}) {
        // The child runs without a display, and its HOME and XDG folders lie under the test's
        // temporary home, so its settings and cache are its own. SW_TEST_ANSWERS and
        // SW_TEST_SCRIPT carry the answer list and the command script. `extra` is applied last, so
        // it can override any of them.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("HOME", home);
        e.insert("XDG_CONFIG_HOME", home + "/config");
        e.insert("XDG_CACHE_HOME", home + "/cache");
        e.insert("SW_TEST_ANSWERS", answers);
        e.insert("SW_TEST_SCRIPT", script);
        for (auto it = extra.begin(); it != extra.end(); ++it) e.insert(it.key(), it.value());
        // The work folder comes from the settings, as the Options dialog sets it.
        const QString settings = home + "/config/" + DefaultDisplayName() + "/system.dat";
        QDir().mkpath(QFileInfo(settings).path());
        QFile ini(settings);
        // The settings are written only when the file is absent, so later runs with the same home
        // keep whatever the earlier runs left in it.
        if (!ini.exists() && ini.open(QIODevice::WriteOnly))
            ini.write(("[SYSTEM]\nOP_UseDefFolder=0\nOP_WorkingFolder=" + work + "\nShowStartDialog=0\n").toUtf8());
        p_.setProcessEnvironment(e);
        // Merging stdout and stderr means the markers this class searches for are found on either
        // stream.
        p_.setProcessChannelMode(QProcess::MergedChannels);
        p_.start(swtest::BinaryDir() + "/bin/soundwright/soundwright", args);
        started_ = p_.waitForStarted(20000);
    }
    // A program still running when the test ends is killed, so a failed wait leaves no process
    // behind.
    ~ProgramRun() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(10000);
        }
    }
    bool Started() const { return started_; }
    // Waits until the output holds `text`; false when the program ended or
    // the time ran out first.
    bool WaitFor(const QString& text, int ms = 120000) {
        QElapsedTimer t;
        t.start();
        while (!Output().contains(text)) {
            // Once the program has ended or the time is up, the last read output is checked one
            // more time.
            if (p_.state() == QProcess::NotRunning || t.elapsed() > ms) return Output().contains(text);
            p_.waitForReadyRead(200);
        }
        return true;
    }
    void Kill() {
        p_.kill();   // SIGKILL
        p_.waitForFinished(20000);
        // The output left after the kill is drained into out_, so later Dump and Lines calls see
        // all of it.
        Output();
    }
    bool WaitExit(int ms = 120000) {
        const bool done = p_.waitForFinished(ms);
        Output();
        return done;
    }
    // A kill, or the program's own crash, gives CrashExit rather than a normal exit.
    bool Crashed() const { return p_.exitStatus() == QProcess::CrashExit; }
    const QString& Output() {
        // readAll consumes the process buffer, so out_ keeps the whole history. Every reader goes
        // through here.
        out_ += QString::fromUtf8(p_.readAll());
        return out_;
    }
    QStringList Lines(const QString& prefix) {
        QStringList l;
        for (const QString& line : Output().split('\n'))
            if (line.startsWith(prefix)) l << line.mid(prefix.size());
        return l;
    }
    // The values of the n-th "dump" (0-based): "name", "modified", "frames",
    // "channel 0" ... and "work folder".
    std::map<QString, QString> Dump(int n) {
        std::map<QString, QString> d;
        int seen = -1;
        for (const QString& line : Output().split('\n')) {
            if (line.startsWith("work folder: ")) ++seen;
            if (seen != n) continue;
            const int colon = line.indexOf(": ");
            if (colon > 0) d[line.left(colon)] = line.mid(colon + 2);
            if (line == "done: dump") break;
        }
        return d;
    }

private:
    QProcess p_;
    QString out_;
    bool started_ = false;
};

// The same edits in this process, for comparison: per channel the hash the
// program's dump prints.
struct Edits {
    // pasteAt < 0 means there is no paste, and amplify 0 means there is no effect.
    qint64 selA = 0, selB = 0, pasteAt = -1;
    float amplify = 0;
};
// The edits are replayed in this process. Each channel is read in 65536-frame pieces, and every
// piece's hash is seeded with the previous one, starting from the hash of no samples. The result
// is formatted as 16 zero-padded hex digits, to match the program's printed values.
std::map<QString, QString> ExpectedDump(const QString& wav, const Edits& e) {
    sw::TAudioEditor2 ed;
    ed.OpenFile(wav.toStdString());
    auto& pos = ed.Position();
    pos.SetHasSelection(true);
    pos.SetSelStart(e.selA);
    pos.SetSelEnd(e.selB);
    ed.Cut();
    if (e.pasteAt >= 0) {
        // Clearing the selection makes the paste insert at pasteAt instead of replacing a range.
        pos.SetHasSelection(false);
        pos.SetCurrentPosition(e.pasteAt);
        ed.Paste();
    }
    if (e.amplify > 0) ed.Transform().Amplify(e.amplify);
    std::map<QString, QString> d;
    d["frames"] = QString::number(pos.Length());
    std::vector<float> buf(1 << 16);
    for (int c = 0; c < ed.FileInfo().Channels(); ++c) {
        quint64 h = SampleHash(nullptr, 0);
        for (qint64 p = 0; p < pos.Length();) {
            const qint64 n = ed.ReadChannel(c, p, qint64(buf.size()), buf.data());
            h = SampleHash(buf.data(), n, h);
            p += n;
        }
        d[QString("channel %1").arg(c)] = QString("%1").arg(h, 16, 16, QChar('0'));
    }
    return d;
}

// Only "frames" and "channel N" are compared, so name, modified and work folder may differ. A
// missing key ends this helper only.
void ExpectSameAudio(const std::map<QString, QString>& got, const std::map<QString, QString>& want) {
    for (const auto& [key, value] : want)
        if (key == "frames" || key.startsWith("channel")) {
            ASSERT_TRUE(got.count(key)) << key.toStdString();
            EXPECT_EQ(got.at(key), value) << key.toStdString();
        }
}

std::set<std::string> BlockFolders(const QString& work) {
    std::set<std::string> out;
    std::error_code ec;
    // The error_code makes a missing work folder give an empty set instead of throwing.
    for (const auto& e : fs::directory_iterator(work.toStdString(), ec))
        if (e.path().filename().string().rfind(sw::BlockStore::kFolderPrefix, 0) == 0) out.insert(e.path().string());
    return out;
}

// File names and sizes are recorded so a test can show that a folder's contents did not change.
std::map<std::string, std::uintmax_t> FilesWithSizes(const std::string& folder) {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = e.file_size();
    return out;
}

class RecoveryCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        home_ = dir_.path() + "/home";
        work_ = dir_.path() + "/work";
        QDir().mkpath(home_);
        QDir().mkpath(work_);
        // This process's own block store uses dir/own, so the editors of ExpectedDump never add
        // folders to work_ that BlockFolders would count.
        sw::BlockStore::Instance().SetDirectory((dir_.path() + "/own").toStdString());
    }
    void TearDown() override { sw::BlockStore::Instance().Shutdown(); }

    // Starts the program; the test fails when it does not start.
    std::unique_ptr<ProgramRun> Start(const QStringList& args, const QString& answers, const QString& script,
                               const QMap<QString, QString>& extra = {}) {
        auto r = std::make_unique<ProgramRun>(home_, work_, args, answers, script, extra);
        EXPECT_TRUE(r->Started()) << "soundwright did not start";
        return r;
    }
    // Edits a file, waits for the journal, prints the state and is killed.
    std::map<QString, QString> EditAndKill(const QString& wav, const QString& edits) {
        // After the edits, "journal" makes sure the journal is written, and "dump" prints the
        // state. The state is read once "done: dump" appears, and then the program gets SIGKILL.
        auto r = Start({wav}, "", edits + ";journal;dump");
        EXPECT_TRUE(r->WaitFor("done: dump")) << r->Output().toStdString();
        const auto d = r->Dump(0);
        r->Kill();
        return d;
    }

    QTemporaryDir dir_;
    QString home_, work_;
};

}  // namespace

TEST_F(RecoveryCrashTest, KilledDocumentComesBackExactlyModifiedUnderItsNameAndSaves) {
    const QString wav = dir_.path() + "/Ten minutes.wav";
    WriteWav(wav, 8000, 2, 600);
    // 100000..300000 (200000 frames) is cut and pasted at frame 2000000, then the whole file is
    // amplified by 150.
    const auto before = EditAndKill(wav, "select 100000 300000;cut;cursor 2000000;paste;effect ActionAmplify 150");
    // The program must have taken the work folder from the settings written by ProgramRun.
    EXPECT_EQ(QDir::cleanPath(before.at("work folder")).toStdString(), work_.toStdString());
    EXPECT_EQ(before.at("modified"), "1");
    ExpectSameAudio(before, ExpectedDump(wav, {100000, 300000, 2000000, 150.0f}));

    // With no file argument, "yes" answers the one recovery question. The dumps show the state
    // before and after the save.
    auto r = Start({}, "yes", "dump;save;dump;quit");
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    const QStringList messages = r->Lines("message: ");
    ASSERT_EQ(messages.size(), 1) << r->Output().toStdString();
    EXPECT_TRUE(messages[0].contains("\"" + wav + "\"")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("can be recovered")) << messages[0].toStdString();
    const auto recovered = r->Dump(0);
    EXPECT_EQ(recovered.at("name"), wav);
    EXPECT_EQ(recovered.at("modified"), "1");
    ExpectSameAudio(recovered, before);
    EXPECT_EQ(r->Lines("saved: "), QStringList{"1"});
    EXPECT_EQ(r->Dump(1).at("modified"), "0");

    // The file holds the recovered document now (in the format the WAV
    // settings choose): 150 % louder than the tone it was.
    sw::TAudioEditor2 ed;
    ed.OpenFile(wav.toStdString());
    // The cut frames were pasted back, so the length stays at 4,800,000 frames, which is 600 s at
    // 8000 Hz.
    EXPECT_NEAR(double(ed.Position().Length()) / ed.FileInfo().SampleRate(), 600.0, 0.01);
    EXPECT_GT(ed.Peak(0, 0, ed.Position().Length()).max, 0.5f);
    // Block folders remain neither from the crash nor from this run.
    EXPECT_TRUE(BlockFolders(work_).empty()) << "a normal end leaves no folder";
}

TEST_F(RecoveryCrashTest, NoRemovesTheLeftFolderAndTheNextStartAsksNothing) {
    const QString wav = dir_.path() + "/short.wav";
    WriteWav(wav, 8000, 1, 10);
    EditAndKill(wav, "select 1000 2000;cut");
    ASSERT_EQ(BlockFolders(work_).size(), 1u);

    auto r = Start({wav}, "no", "dump;quit");
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    EXPECT_EQ(r->Lines("message: ").size(), 1) << r->Output().toStdString();
    EXPECT_EQ(r->Dump(0).at("modified"), "0");
    // 10 s at 8000 Hz gives 80000 frames, so the 1000-frame cut from the killed run is gone.
    EXPECT_EQ(r->Dump(0).at("frames"), "80000") << "the file given opens as usual";
    EXPECT_TRUE(BlockFolders(work_).empty());

    auto again = Start({wav}, "", "dump;quit");
    ASSERT_TRUE(again->WaitExit());
    // The folder was removed after No, so a start with no answers gets no question.
    EXPECT_TRUE(again->Lines("message: ").isEmpty()) << again->Output().toStdString();
}

TEST_F(RecoveryCrashTest, KillDuringALongEffectGivesTheStateBeforeIt) {
    // Two hours, kept cheap: 2 kHz mono.
    const QString wav = dir_.path() + "/two hours.wav";
    // 7200 s at 2000 Hz is 14,400,000 frames.
    WriteWav(wav, 2000, 1, 7200);
    auto r = Start({wav}, "", "select 1000 500000;cut;journal;dump;hold 30;effect ActionAmplify 150");
    // The kill comes once "holding at" is printed. The state printed before it, the cut alone, is
    // what the journal must give back.
    ASSERT_TRUE(r->WaitFor("holding at")) << r->Output().toStdString();
    const auto before = r->Dump(0);
    r->Kill();

    // Answers are used in order: "yes" is for the recovery question, and "no" is for the question
    // asked after it.
    auto back = Start({}, "yes,no", "dump;quit");
    ASSERT_TRUE(back->WaitExit()) << back->Output().toStdString();
    const auto recovered = back->Dump(0);
    EXPECT_EQ(recovered.at("modified"), "1");
    ExpectSameAudio(recovered, before);
    ExpectSameAudio(recovered, ExpectedDump(wav, {1000, 500000, -1, 0}));
}

TEST_F(RecoveryCrashTest, KillBetweenBlockFilesAndJournalGivesThePreviousJournalState) {
    const QString wav = dir_.path() + "/minute.wav";
    WriteWav(wav, 8000, 2, 60);
    // The second journal that follows new block data (the opening's, then
    // the effect's) is never written.
    auto r = Start({wav}, "", "select 1000 9000;cut;journal;dump;effect ActionAmplify 150;journal;dump",
                   {{"SW_TEST_KILL_BEFORE_JOURNAL", "2"}});
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    EXPECT_TRUE(r->Crashed());
    EXPECT_EQ(r->Output().count("done: dump"), 1) << r->Output().toStdString();
    const auto before = r->Dump(0);

    auto back = Start({}, "yes,no", "dump;quit");
    ASSERT_TRUE(back->WaitExit()) << back->Output().toStdString();
    ExpectSameAudio(back->Dump(0), before);
    // The recovered audio is the cut alone, without the amplification whose block data was written
    // but never journaled.
    ExpectSameAudio(back->Dump(0), ExpectedDump(wav, {1000, 9000, -1, 0}));
}

TEST_F(RecoveryCrashTest, DamagedJournalsGiveAMessageAndNothingIsDeleted) {
    const QString wav = dir_.path() + "/short.wav";
    WriteWav(wav, 8000, 1, 10);
    EditAndKill(wav, "select 1000 2000;cut");
    ASSERT_EQ(BlockFolders(work_).size(), 1u);
    const std::string crashed = *BlockFolders(work_).begin();
    std::string storeFile;
    for (const auto& e : fs::directory_iterator(crashed))
        if (e.path().extension() == ".dat") storeFile = e.path().filename().string();
    ASSERT_FALSE(storeFile.empty());

    const std::string prefix = work_.toStdString() + "/" + sw::BlockStore::kFolderPrefix;
    // Three copies of the crashed folder are given distinct names with the block folder prefix.
    // One gets a journal cut to half its size, one loses its .dat store file, and one gets a
    // journal of 300 filler bytes.
    const std::string truncated = prefix + "999990-0", missing = prefix + "999991-0", garbage = prefix + "999992-0";
    for (const auto& f : {truncated, missing, garbage}) fs::copy(crashed, f, fs::copy_options::recursive);
    fs::remove_all(crashed);
    fs::resize_file(truncated + "/journal", fs::file_size(truncated + "/journal") / 2);
    fs::remove(missing + "/" + storeFile);
    QFile g(QString::fromStdString(garbage + "/journal"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
    g.write(QByteArray(300, '\x5a'));
    g.close();
    std::map<std::string, std::map<std::string, std::uintmax_t>> before;
    // The files and sizes are recorded before the start, to show that answering leaves each
    // damaged folder untouched.
    for (const auto& f : {truncated, missing, garbage}) before[f] = FilesWithSizes(f);

    // Yes keeps a damaged folder; the program then starts as usual.
    auto r = Start({wav}, "yes,yes,yes", "dump;quit");
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    const QStringList messages = r->Lines("message: ");
    ASSERT_EQ(messages.size(), 3) << r->Output().toStdString();
    for (const auto& f : {truncated, missing, garbage}) {
        // The order of the three questions is not assumed: each folder's message is looked up by
        // its path.
        const auto it = std::find_if(messages.begin(), messages.end(),
                                     [&](const QString& m) { return m.contains(QString::fromStdString(f)); });
        ASSERT_NE(it, messages.end()) << f;
        EXPECT_TRUE(it->contains("cannot be recovered")) << it->toStdString();
        EXPECT_EQ(FilesWithSizes(f), before[f]) << f;
    }
    EXPECT_EQ(r->Dump(0).at("name"), wav);
    EXPECT_EQ(r->Dump(0).at("modified"), "0");

    // No deletes one.
    auto r2 = Start({wav}, "no,cancel,cancel", "quit");
    ASSERT_TRUE(r2->WaitExit());
    // "no" on the first question deletes one folder, and the two cancels keep the other two.
    EXPECT_EQ(BlockFolders(work_).size(), 2u) << r2->Output().toStdString();
}

TEST_F(RecoveryCrashTest, TwoKilledRunsAreOfferedOneByOneNewestFirst) {
    const QString a = dir_.path() + "/first.wav", b = dir_.path() + "/second.wav";
    WriteWav(a, 8000, 1, 10);
    WriteWav(b, 8000, 1, 20);
    const auto stateA = EditAndKill(a, "select 1000 2000;cut");
    const auto stateB = EditAndKill(b, "select 5000 9000;cut");
    ASSERT_EQ(BlockFolders(work_).size(), 2u);

    // Cancel on the newest keeps it; Yes on the older one recovers that.
    auto r = Start({}, "cancel,yes,no", "dump;quit");
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    QStringList messages = r->Lines("message: ");
    ASSERT_GE(messages.size(), 2) << r->Output().toStdString();
    EXPECT_TRUE(messages[0].contains("\"" + b + "\"")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].contains("\"" + a + "\"")) << messages[1].toStdString();
    EXPECT_EQ(r->Dump(0).at("name"), a);
    ExpectSameAudio(r->Dump(0), stateA);

    // The one kept is asked about again.
    auto again = Start({}, "yes,no", "dump;quit");
    ASSERT_TRUE(again->WaitExit()) << again->Output().toStdString();
    messages = again->Lines("message: ");
    ASSERT_GE(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("\"" + b + "\"")) << messages[0].toStdString();
    EXPECT_EQ(again->Dump(0).at("name"), b);
    ExpectSameAudio(again->Dump(0), stateB);
    // Both folders are gone: b's was adopted and removed at a normal end.
    EXPECT_TRUE(BlockFolders(work_).empty());
}

TEST_F(RecoveryCrashTest, AnUnmodifiedDocumentIsNotOfferedAndItsFolderGoes) {
    const QString wav = dir_.path() + "/short.wav";
    WriteWav(wav, 8000, 1, 10);
    // Opened, edited and undone back to the file's state, then killed.
    EXPECT_EQ(EditAndKill(wav, "select 1000 2000;cut;undo").at("modified"), "0");
    ASSERT_EQ(BlockFolders(work_).size(), 1u);

    auto r = Start({wav}, "", "dump;quit");
    ASSERT_TRUE(r->WaitExit()) << r->Output().toStdString();
    EXPECT_TRUE(r->Lines("message: ").isEmpty()) << r->Output().toStdString();
    EXPECT_EQ(r->Dump(0).at("modified"), "0");
    // A left folder whose document was unmodified is removed without a question.
    EXPECT_TRUE(BlockFolders(work_).empty());
}
