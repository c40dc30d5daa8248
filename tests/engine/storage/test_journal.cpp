// The crash journal: what it names, how a document comes back from it alone,
// how long it keeps blocks on disk, and what a damaged one leaves behind.
// A "crashed run" is a forked child that writes its journal and ends
// without any clean-up.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/DocumentJournal.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

// Tests the crash journal. A JournalState posted to a JournalWriter is written into the store's
// private folder. FindLeftJournals scans a work folder for journals that ended runs left behind,
// and RebuildFromJournal turns one back into a document while taking its folder over. CrashedRun
// stands in for a crashed run: it forks a child that uses the work folder and journals a state,
// then ends it with _exit and passes the child's private folder back through a pipe. The test's
// own store uses a separate "own" folder, and samples come from seeds, so the expected document
// can be rebuilt and compared exactly.
std::vector<float> Noise(unsigned seed, std::size_t n, bool sixteenBit) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<float> v(n);
    // Dividing by 32768 gives exact 16-bit values; dividing by 32768.5 gives values that are not,
    // so both ways of storing samples get used.
    for (auto& x : v) x = sixteenBit ? float(d(rng)) / 32768.0f : float(d(rng)) / 32768.5f;
    return v;
}

Sequence Build(const std::vector<float>& v) {
    SequenceBuilder b;
    b.Append(v.data(), SampleCount(v.size()));
    return b.Finish();
}

// A document after some editing: two channels (16-bit exact and float),
// cut, pasted, with silence inserted; markers, tags and a selection.
JournalState EditedDocument() {
    // Five full blocks plus 1234 frames, so the last block is partial.
    const SampleCount n = 5 * SampleCount(kBlockFrames) + 1234;
    Sequence a = Build(Noise(1, std::size_t(n), true));
    Sequence b = Build(Noise(2, std::size_t(n), false));
    // 30001 frames from 70000 are cut out and pasted back at 200001, then 999 silent frames go in
    // at 5. Each channel gets the same edits, so the slices cut through blocks and one of them is
    // silence.
    const Sequence clipA = a.Slice(70000, 30001), clipB = b.Slice(70000, 30001);
    a = a.Erase(70000, 30001).Insert(200001, clipA).Insert(5, Sequence::Silence(999));
    b = b.Erase(70000, 30001).Insert(200001, clipB).Insert(5, Sequence::Silence(999));
    JournalState s;
    s.open = true;
    s.modified = true;
    s.fileName = "/music/Morning tone.wav";
    s.changedAt = 1765000000123;
    s.undoPosition = 3;
    s.sampleRate = 22050;
    s.channels = {a, b};
    s.selStart = 1000;
    s.selEnd = 2000;
    s.cursor = 1500;
    s.hasSelection = true;
    // The first marker fills in extra fields; the second leaves them at their defaults, so both
    // forms must survive the journal.
    s.markers = {{10, 0, "Intro", "Bookmark", 1, 2, 3, 4, 5}, {300, 50, "Chorus", "Region"}};
    s.tags = {"Title", "Artist", "Album", "Comment", 7, 2024};
    return s;
}

std::vector<float> ReadAll(const Sequence& s) {
    std::vector<float> v(std::size_t(s.Length()));
    s.Read(0, s.Length(), v.data());
    return v;
}

// Collects file names only; tests use it to compare a folder's contents before and after an
// operation.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Crashed runs use work_. The store in this process uses "own", so its folder never
        // appears in scans of work_.
        work_ = dir_.path().toStdString() + "/work";
        fs::create_directories(work_);
        BlockStore::Instance().SetDirectory(dir_.path().toStdString() + "/own");
    }
    void TearDown() override { BlockStore::Instance().Shutdown(); }

    // Runs `make` in a child whose store uses the work folder, journals the
    // state it returns and ends the child without clean-up. Returns the
    // child's private folder.
    std::string CrashedRun(const std::function<JournalState()>& make) {
        int fds[2];
        // An empty result means the child failed; this covers a failed pipe, a failed fork (the
        // read below then sees end of file at once), and a writer error reported in the child.
        if (pipe(fds) != 0) return {};
        const pid_t pid = fork();
        if (pid == 0) {
            ::close(fds[0]);
            BlockStore::Instance().SetDirectory(work_);
            JournalState s = make();
            JournalWriter writer;
            writer.Post(std::move(s));
            writer.Flush();
            // An empty name is sent back when the writer failed, so the test sees a failure
            // instead of a folder without a journal.
            const std::string folder = writer.LastError().empty() ? BlockStore::Instance().PrivateFolder() : "";
            (void)!::write(fds[1], folder.data(), folder.size());
            // _exit skips the end-of-program clean-up that would remove the folder, which is what
            // makes this a crashed run.
            _exit(0);
        }
        ::close(fds[1]);
        std::string folder;
        char buf[512];
        // Reads until end of file, which comes when the child's write end closes as it exits; the
        // name can therefore be longer than one buffer.
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) folder.append(buf, std::size_t(n));
        ::close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return folder;
    }

    QTemporaryDir dir_;
    std::string work_;
};

}  // namespace

TEST_F(JournalTest, DocumentComesBackExactlyFromTheJournalAndItsBlocks) {
    const std::string folder = CrashedRun(EditedDocument);
    ASSERT_FALSE(folder.empty());
    const JournalState expected = EditedDocument();

    // A single undamaged journal is expected, naming the child's folder along with its file name
    // and change time.
    const auto left = FindLeftJournals(work_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].damaged) << left[0].problem;
    EXPECT_EQ(left[0].folder, folder);
    EXPECT_EQ(left[0].state.fileName, expected.fileName);
    EXPECT_EQ(left[0].state.changedAt, expected.changedAt);

    const JournalState got = RebuildFromJournal(folder);
    EXPECT_TRUE(got.open && got.modified);
    EXPECT_EQ(got.sampleRate, expected.sampleRate);
    EXPECT_EQ(got.undoPosition, expected.undoPosition);
    EXPECT_EQ(got.markers, expected.markers);
    EXPECT_EQ(got.tags, expected.tags);
    EXPECT_EQ(std::tie(got.selStart, got.selEnd, got.cursor, got.hasSelection),
              std::tie(expected.selStart, expected.selEnd, expected.cursor, expected.hasSelection));
    ASSERT_EQ(got.channels.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        const Sequence& g = got.channels[c];
        const Sequence& e = expected.channels[c];
        ASSERT_EQ(g.Length(), e.Length());
        EXPECT_EQ(ReadAll(g), ReadAll(e)) << "channel " << c;
        // The drawing data too, also over ranges that cut through slices.
        for (SampleCount pos : {SampleCount(0), SampleCount(3), SampleCount(69999), SampleCount(200000)}) {
            const MinMax pg = g.Peak(pos, 100000), pe = e.Peak(pos, 100000);
            EXPECT_EQ(pg.min, pe.min);
            EXPECT_EQ(pg.max, pe.max);
        }
    }
    // The folder is this program's now: locked, and new blocks go there.
    EXPECT_TRUE(BlockStore::FolderInUse(folder));
    EXPECT_EQ(BlockStore::Instance().PrivateFolder(), folder);
    // Once this process holds the folder, the scan no longer offers it.
    EXPECT_TRUE(FindLeftJournals(work_).empty());
}

TEST_F(JournalTest, JournalNamesRunsOfBlocksAndStaysSmall) {
    // 40 blocks written one after the other: one run.
    std::vector<float> v(std::size_t(40) * kBlockFrames);
    // Values (i % 2000 − 1000) / 32768 are exact 16-bit values. Written in one go, the 40 blocks
    // follow one another, so the journal can name them as one run.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = float(int(i % 2000) - 1000) / 32768.0f;
    JournalState s;
    s.open = s.modified = true;
    s.channels = {Build(v)};
    // Encoding and decoding are called directly here; no writer is involved, only a folder to
    // name.
    const std::string folder = BlockStore::Instance().EnsurePrivateFolder();
    const std::string bytes = EncodeJournal(s, folder);
    // A single run entry keeps the journal under 200 bytes for 40 blocks.
    EXPECT_LT(bytes.size(), 200u);
    ParsedJournal j = DecodeJournal(bytes, folder);
    ASSERT_EQ(j.channels.size(), 1u);
    ASSERT_EQ(j.channels[0].size(), 1u);
    EXPECT_EQ(j.channels[0][0].kind, ParsedJournal::Entry::Run);
    EXPECT_EQ(j.channels[0][0].count, 40);
    ASSERT_EQ(j.files.size(), 1u);
    EXPECT_TRUE(fs::exists(j.files[0]));

    // A cut inside one block: a run, the two parts of that block, a run.
    s.channels[0] = s.channels[0].Erase(10 * SampleCount(kBlockFrames) + 100, 50);
    j = DecodeJournal(EncodeJournal(s, folder), folder);
    ASSERT_EQ(j.channels[0].size(), 4u);
    EXPECT_EQ(j.channels[0][1].kind, ParsedJournal::Entry::Part);
    EXPECT_EQ(j.channels[0][3].count, 29);
}

TEST_F(JournalTest, JournalKeepsItsBlocksOnDiskUntilANewerOneNoLongerNamesThem) {
    auto& store = BlockStore::Instance();
    JournalWriter writer;
    std::string storeFile;
    {
        JournalState s;
        s.open = s.modified = true;
        s.channels = {Build(Noise(5, 1000, true))};
        // Keeps the store path of each slice's block in turn; this short sequence yields a single
        // store file.
        s.channels[0].ForEachSlice([&](const Sequence::SliceView& r) { storeFile = r.block->StorePath(); });
        writer.Post(std::move(s));
    }
    writer.Flush();
    ASSERT_EQ(writer.LastError(), "");
    EXPECT_EQ(writer.JournalPath(), store.PrivateFolder() + "/" + kJournalFileName);
    // No block lives in memory any more, but the journal names the file.
    EXPECT_TRUE(fs::exists(storeFile));

    // A default state with no channels no longer names the file, so the next flush lets it be
    // deleted while the journal file stays.
    JournalState closed;   // the document was closed
    writer.Post(closed);
    writer.Flush();
    EXPECT_FALSE(fs::exists(storeFile));
    EXPECT_TRUE(fs::exists(writer.JournalPath()));
}

TEST_F(JournalTest, UnmodifiedDocumentsAreNotOfferedAndTheirFoldersGo) {
    const std::string folder = CrashedRun([] {
        JournalState s = EditedDocument();
        s.modified = false;
        return s;
    });
    ASSERT_FALSE(folder.empty());
    // A journal whose document is unmodified is not offered, and after the scan its folder no
    // longer exists.
    EXPECT_TRUE(FindLeftJournals(work_).empty());
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(JournalTest, DamagedJournalsAreReportedAndNothingIsDeleted) {
    const std::string crashed = CrashedRun(EditedDocument);
    ASSERT_FALSE(crashed.empty());
    const auto cutFile = [](const std::string& path, std::uintmax_t keep) { fs::resize_file(path, keep); };
    // The crashed run's one store file.
    const auto storeFile = [](const std::string& folder) {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".dat") return e.path().string();
        return std::string();
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> damage;
        const char* problem;   // part of the message
    };
    const Case cases[] = {
        {"truncated journal",
         [&](const std::string& f) { cutFile(f + "/journal", fs::file_size(f + "/journal") - 9); }, "cut short"},
        {"garbage journal",
         [](const std::string& f) {
             std::ofstream(f + "/journal", std::ios::binary | std::ios::trunc) << "garbage: not what we wrote\n";
         },
         "not a journal"},
        {"flipped byte",
         [](const std::string& f) {
             std::fstream io(f + "/journal", std::ios::binary | std::ios::in | std::ios::out);
             // Overwrites one byte inside the journal, which the checksum must catch.
             io.seekp(40);
             io.put('\x7f');
         },
         "checksum"},
        {"missing block file", [&](const std::string& f) { fs::remove(storeFile(f)); }, "is missing"},
        {"short block file", [&](const std::string& f) { cutFile(storeFile(f), 100000); }, "cut short"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each copy gets a prefixed name in the work folder, so it is scanned like any other run's
        // folder. Counting n keeps the names unique.
        const std::string folder = work_ + "/" + BlockStore::kFolderPrefix + "999999-" + std::to_string(n++);
        fs::copy(crashed, folder, fs::copy_options::recursive);
        c.damage(folder);
        const auto before = FilesIn(folder);

        const auto left = FindLeftJournals(work_);
        const auto it = std::find_if(left.begin(), left.end(), [&](const LeftJournal& l) { return l.folder == folder; });
        ASSERT_NE(it, left.end());
        EXPECT_TRUE(it->damaged);
        // Each kind of damage must be named in the message through its own phrase.
        EXPECT_NE(it->problem.find(c.problem), std::string::npos) << it->problem;

        try {
            RebuildFromJournal(folder);
            ADD_FAILURE() << "rebuilt from a damaged journal";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(folder), std::string::npos) << e.what();
        }
        BlockStore::RemoveStaleFolders(work_);
        // The folder's lock is free, yet because the journal is damaged nothing in it may be
        // removed.
        EXPECT_EQ(FilesIn(folder), before);
        EXPECT_FALSE(BlockStore::FolderInUse(folder)) << "a failed recovery kept the folder locked";
        // Removed by hand so that the next case sees only the original and its own copy.
        fs::remove_all(folder);
    }
    // The undamaged original is still offered.
    const auto left = FindLeftJournals(work_);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].damaged);
}

TEST_F(JournalTest, BlocksInAnotherWorkFolderComeBackAndAFailedTakeOverDeletesNothing) {
    // The work folder changed during the run: the journal (in the second
    // folder) names blocks of both.
    const std::string first = dir_.path().toStdString() + "/first";
    const std::string folder = CrashedRun([&] {
        BlockStore::Instance().SetDirectory(first);
        const Sequence a = Build(Noise(11, 70000, true));
        BlockStore::Instance().SetDirectory(work_);
        const Sequence b = Build(Noise(12, 70000, false));
        JournalState s;
        s.open = s.modified = true;
        // b's samples come first, followed by a's, which is the order rebuilt as want below.
        s.channels = {b.Append(a)};
        return s;
    });
    ASSERT_FALSE(folder.empty());
    // The child's first folder is the only entry in first, so the first entry the iterator gives
    // is that folder.
    const auto olds = fs::directory_iterator(first);
    const std::string firstFolder = olds->path().string();
    const auto before = FilesIn(folder), beforeFirst = FilesIn(firstFolder);

    // Another program holds the first folder: the recovery fails after it
    // took the second over, and leaves both as they were.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        // This process plays the other program: it holds the first folder's lock until release is
        // closed.
        const int fd = ::open((firstFolder + "/lock").c_str(), O_RDWR);
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    // The rebuild fails, both folders keep their files, and the second folder is not left locked
    // by the failed takeover.
    EXPECT_THROW(RebuildFromJournal(folder), EngineError);
    EXPECT_EQ(FilesIn(folder), before);
    EXPECT_EQ(FilesIn(firstFolder), beforeFirst);
    EXPECT_FALSE(BlockStore::FolderInUse(folder));
    ::close(release[1]);
    int status = 0;
    waitpid(holder, &status, 0);
    ::close(ready[0]);

    // Once free, both come back.
    const JournalState got = RebuildFromJournal(folder);
    ASSERT_EQ(got.channels.size(), 1u);
    std::vector<float> want = Noise(12, 70000, false), a = Noise(11, 70000, true);
    want.insert(want.end(), a.begin(), a.end());
    EXPECT_EQ(ReadAll(got.channels[0]), want);
}
