// The block store: files in the work folder, their lifetime, the private
// subfolder and its lock, failures of the disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/BlockStore.h"

using namespace sw;
namespace fs = std::filesystem;

namespace {

// Tests the process-wide block store. Each test points it at its own temporary work folder in
// SetUp and shuts it down in TearDown. A test writes sample arrays through Write and checks two
// things: what the returned blocks read back, and what appears on disk. The helpers make seeded
// samples that a test can regenerate later to compare against, read a whole block, and count store
// files or store-prefixed folders. Some tests fork or start a second copy of this executable to
// act as another running program, or as a program that ends.
std::vector<float> RandomSamples(unsigned seed, std::size_t n) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(rng);
    return v;
}

// Sizes the vector to the block's frame count before Read fills it, so the read writes into
// storage that is owned here; a zero-frame block gives an empty vector.
std::vector<float> ReadBlock(const Block& b) {
    std::vector<float> out(std::size_t(b.Frames()));
    b.Read(0, b.Frames(), out.data());
    return out;
}

// Store files (everything but the lock) in a private folder.
int StoreFileCount(const std::string& folder) {
    int n = 0;
    // With the error_code overload a missing or unreadable folder ends the loop at once, so the
    // count is 0 instead of an exception, for example once Shutdown has removed the folder.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename() != "lock") ++n;
    return n;
}

// Lists the entries of dir whose names begin with the store's folder prefix. Unlike
// StoreFileCount, this throws if dir cannot be read.
std::vector<std::string> OurFolders(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(BlockStore::kFolderPrefix, 0) == 0) out.push_back(e.path().string());
    return out;
}

// Shares the one store from Instance(), so each test must leave it in the state SetUp expects:
// directory set, limit reset, shut down.
class BlockStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp stops the test before any write if the temporary folder could not be
        // made.
        ASSERT_TRUE(dir_.isValid());
        store().SetDirectory(path());
    }
    void TearDown() override {
        // Puts the file limit back to 0 before Shutdown so that a limit one test sets does not
        // carry into the next test.
        store().SetStoreFileLimit(0);
        store().Shutdown();
    }
    static BlockStore& store() { return BlockStore::Instance(); }
    std::string path() const { return dir_.path().toStdString(); }

    // QTemporaryDir deletes its folder when the fixture is destroyed, which happens after TearDown
    // has already shut the store down.
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(BlockStoreTest, WritesAndReadsBackWithSummaries) {
    // Sizes run from one frame up to a full block; each size seeds its own samples so no two cases
    // write the same data.
    for (SampleCount frames : {SampleCount(1), SampleCount(255), SampleCount(1000), SampleCount(kBlockFrames)}) {
        SCOPED_TRACE(frames);
        const auto v = RandomSamples(unsigned(frames), std::size_t(frames));
        const BlockPtr b = store().Write(v.data(), frames);
        ASSERT_EQ(b->Frames(), frames);
        EXPECT_FALSE(b->IsSilence());
        EXPECT_EQ(ReadBlock(*b), v);

        // A part from the middle.
        if (frames > 10) {
            std::vector<float> part(5);
            // Reads five frames from the middle, for example frames 500 to 504 when frames is
            // 1000, and compares them with the same span of the input.
            b->Read(frames / 2, 5, part.data());
            EXPECT_TRUE(std::equal(part.begin(), part.end(), v.begin() + frames / 2));
        }

        const auto& sum = b->Summary();
        // One summary entry for each started group of kSummaryFrames, by rounding the division up:
        // kSummaryFrames + 1 frames give 2 entries, the second covering a single frame.
        ASSERT_EQ(SampleCount(sum.size()), (frames + kSummaryFrames - 1) / kSummaryFrames);
        for (std::size_t i = 0; i < sum.size(); ++i) {
            const auto first = v.begin() + SampleCount(i) * kSummaryFrames;
            // The last group is clipped at frames, so a partial final group is compared only with
            // real samples.
            const auto last = v.begin() + std::min<SampleCount>(frames, SampleCount(i + 1) * kSummaryFrames);
            EXPECT_EQ(sum[i].min, *std::min_element(first, last)) << i;
            EXPECT_EQ(sum[i].max, *std::max_element(first, last)) << i;
        }
        EXPECT_EQ(b->Overall().min, *std::min_element(v.begin(), v.end()));
        EXPECT_EQ(b->Overall().max, *std::max_element(v.begin(), v.end()));
    }
    // A non-silent write has made the private folder directly inside the work folder, with a lock
    // file in it.
    const auto folder = store().PrivateFolder();
    EXPECT_EQ(fs::path(folder).parent_path(), fs::path(path()));
    EXPECT_TRUE(fs::exists(fs::path(folder) / "lock"));
}

TEST_F(BlockStoreTest, RejectsBadSizesAndReadsOutsideABlock) {
    // The vector holds kBlockFrames + 1 values, so the oversize write points at valid memory and
    // any throw must come from the size check.
    std::vector<float> v(kBlockFrames + 1, 0.5f);
    for (SampleCount bad : {SampleCount(-1), SampleCount(kBlockFrames + 1)})
        EXPECT_THROW(store().Write(v.data(), bad), EngineError) << bad;
    // A count of zero is accepted and gives an empty block instead of an error.
    EXPECT_EQ(store().Write(v.data(), 0)->Frames(), 0);

    const BlockPtr b = store().Write(v.data(), 100);
    float out[200];
    struct Range { SampleCount off, count; };
    // The cases are a negative offset, 90 + 11 = 101 past a length of 100, offset 101 with nothing
    // to read, and a negative count.
    for (const Range r : {Range{-1, 5}, Range{90, 11}, Range{101, 0}, Range{0, -1}})
        EXPECT_THROW(b->Read(r.off, r.count, out), EngineError) << r.off << "," << r.count;
    // An offset equal to the length with count 0 is allowed: the end position itself is valid,
    // unlike 101 above.
    EXPECT_NO_THROW(b->Read(100, 0, out));
}

TEST_F(BlockStoreTest, ZerosAreStoredAsSilenceWithoutAFile) {
    const std::vector<float> zeros(5000, 0.0f);
    const BlockPtr b = store().Write(zeros.data(), 5000);
    EXPECT_TRUE(b->IsSilence());
    EXPECT_EQ(b->Frames(), 5000);
    EXPECT_EQ(ReadBlock(*b), zeros);
    // An empty PrivateFolder shows that writing silence did not create the folder.
    EXPECT_EQ(store().PrivateFolder(), "");

    // Negative zero is a sample value of its own and is kept.
    std::vector<float> negZero(10, 0.0f);
    // -0.0f == 0.0f, so an equality check cannot tell the two apart; the test checks IsSilence and
    // the sign bit of the value read back.
    negZero[3] = -0.0f;
    const BlockPtr n = store().Write(negZero.data(), 10);
    EXPECT_FALSE(n->IsSilence());
    EXPECT_TRUE(std::signbit(ReadBlock(*n)[3]));
}

TEST_F(BlockStoreTest, PacksBlocksIntoFilesAndDeletesAFileWithItsLastBlock) {
    // Four blocks of 256 KiB (each with its record head and summaries of
    // about 2 KiB) go into one store file of 1 MiB and a little more.
    store().SetStoreFileLimit((std::int64_t(1) << 20) + (std::int64_t(16) << 10));
    std::vector<BlockPtr> blocks;
    // With four blocks per file, ten blocks fill files of 4, 4 and 2, which is why three files are
    // expected.
    for (int i = 0; i < 10; ++i) {
        const auto v = RandomSamples(unsigned(100 + i), kBlockFrames);
        blocks.push_back(store().Write(v.data(), kBlockFrames));
    }
    const std::string folder = store().PrivateFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(StoreFileCount(folder), 3);

    // Blocks 0 to 2 die, but block 3 still lives in the first file.
    for (int i = 0; i < 3; ++i) blocks[std::size_t(i)].reset();
    EXPECT_EQ(StoreFileCount(folder), 3) << "a file went while one of its blocks lives";
    // Block 3 was the first file's last live block, so that file goes and two remain.
    blocks[3].reset();
    EXPECT_EQ(StoreFileCount(folder), 2);

    // The rest still read their own samples.
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(ReadBlock(*blocks[std::size_t(i)]), RandomSamples(unsigned(100 + i), kBlockFrames)) << i;

    // Dropping the other six empties both remaining files; the count ignores the lock, so 0 is
    // expected.
    blocks.clear();
    EXPECT_EQ(StoreFileCount(folder), 0);
    // The folder itself stays for the next blocks.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "lock"));
    const auto v = RandomSamples(1, 10);
    // A new block after all files went opens one new file in the same folder.
    const BlockPtr again = store().Write(v.data(), 10);
    EXPECT_EQ(ReadBlock(*again), v);
    EXPECT_EQ(StoreFileCount(folder), 1);
}

TEST_F(BlockStoreTest, NewFolderTakesNewBlocksOnly) {
    const auto va = RandomSamples(1, 3000), vb = RandomSamples(2, 3000);
    BlockPtr a = store().Write(va.data(), 3000);
    const std::string folderA = store().PrivateFolder();

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const std::string dirB = other.path().toStdString() + "/not/yet/there";
    // Changing the directory does not create anything there yet: PrivateFolder is empty until the
    // next write, and that write must create the missing parents "not/yet/there".
    store().SetDirectory(dirB);
    EXPECT_EQ(store().Directory(), dirB);
    EXPECT_EQ(store().PrivateFolder(), "");
    const BlockPtr b = store().Write(vb.data(), 3000);
    const std::string folderB = store().PrivateFolder();
    EXPECT_EQ(fs::path(folderB).parent_path(), fs::path(dirB));
    EXPECT_EQ(StoreFileCount(folderB), 1);

    // The block written before the switch still reads from the old folder.
    EXPECT_EQ(ReadBlock(*a), va);
    EXPECT_EQ(ReadBlock(*b), vb);
    EXPECT_TRUE(fs::exists(folderA));
    // The old folder goes with its last block.
    a.reset();
    // Unlike the current folder in the packing test, the old folder is removed whole, lock
    // included, once its last block dies.
    EXPECT_FALSE(fs::exists(folderA));
    EXPECT_EQ(ReadBlock(*b), vb);
}

TEST_F(BlockStoreTest, ShutdownRemovesThePrivateFolder) {
    const auto v = RandomSamples(3, 2000);
    const BlockPtr b = store().Write(v.data(), 2000);
    const std::string folder = store().PrivateFolder();
    ASSERT_TRUE(fs::exists(folder));
    // Shutdown removes the folder even though block b is still alive, and OurFolders shows no
    // prefixed folder remains in the work folder.
    store().Shutdown();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(OurFolders(path()).empty());
    // A block alive at that moment keeps its open file.
    EXPECT_EQ(ReadBlock(*b), v);
    // Writing again makes a fresh folder.
    const BlockPtr c = store().Write(v.data(), 2000);
    // The new folder has a different name from the one Shutdown removed.
    EXPECT_NE(store().PrivateFolder(), folder);
    EXPECT_EQ(ReadBlock(*c), v);
}

TEST_F(BlockStoreTest, WorkerThreadsWriteWhileOthersRead) {
    store().SetStoreFileLimit(std::int64_t(4) << 20);   // a few file changes on the way
    const auto early = RandomSamples(999, kBlockFrames);
    const BlockPtr mine = store().Write(early.data(), kBlockFrames);
    // All three threads increment this counter, so it is atomic.
    std::atomic<int> bad{0};
    auto worker = [&](unsigned base) {
        std::vector<BlockPtr> kept;
        for (unsigned i = 0; i < 60; ++i) {
            // % binds before +, so the size is 1000 + (i*997 % kBlockFrames): i = 0 gives 1000 and
            // i = 2 gives 2994.
            const auto v = RandomSamples(base + i, std::size_t(1000 + i * 997 % kBlockFrames));
            BlockPtr b = store().Write(v.data(), SampleCount(v.size()));
            if (ReadBlock(*b) != v) ++bad;
            // Blocks with i divisible by 3 (0, 3, 6, …) are released here, so files die while the
            // other thread writes.
            if (i % 3) kept.push_back(std::move(b));   // some die at once
        }
        // Walks the same i sequence, with k following kept in push order, and regenerates each
        // expected vector from its seed.
        for (unsigned i = 0, k = 0; i < 60; ++i)
            if (i % 3 && ReadBlock(*kept[k++]) != RandomSamples(base + i, std::size_t(1000 + i * 997 % kBlockFrames)))
                ++bad;
    };
    // Seeds base + i for i below 60 give 1000–1059 and 5000–5059, so the two workers never write
    // the same data.
    std::thread t1(worker, 1000u), t2(worker, 5000u);
    // The main thread reads a block written before the workers started, while they create and
    // delete files.
    for (int i = 0; i < 50; ++i)
        if (ReadBlock(*mine) != early) ++bad;
    t1.join();
    t2.join();
    EXPECT_EQ(bad.load(), 0);
}

// A folder counts as in use while any process holds its lock, including a
// second copy of the program; only the others are removed.
TEST_F(BlockStoreTest, RemovesOnlyFoldersWhoseLockNobodyHolds) {
    const auto v = RandomSamples(4, 100);
    const BlockPtr b = store().Write(v.data(), 100);
    const std::string ours = store().PrivateFolder();

    const fs::path dir = path();
    // Builds a folder holding a data file and, if asked, an empty lock file that nobody holds;
    // both QFile objects close when the lambda returns.
    auto makeFolder = [&](const std::string& name, bool withLock) {
        fs::create_directories(dir / name);
        QFile f(QString::fromStdString((dir / name / "blocks-0.dat").string()));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        if (withLock) {
            QFile l(QString::fromStdString((dir / name / "lock").string()));
            EXPECT_TRUE(l.open(QIODevice::WriteOnly));
        }
        return (dir / name).string();
    };
    const std::string prefix = BlockStore::kFolderPrefix;
    // The expected outcomes are: stale (prefix, free lock) and debris (prefix, no lock) are
    // removed; live is kept because the child holds its lock; foreign lacks the prefix; outside is
    // reached only through a prefixed link and must not lose its contents.
    const std::string stale = makeFolder(prefix + "4000001-0", true);
    const std::string debris = makeFolder(prefix + "4000002-0", false);
    const std::string live = makeFolder(prefix + "4000003-0", true);
    const std::string foreign = makeFolder("someone-elses-folder", false);
    const std::string outside = makeFolder("target", true);
    fs::create_directory_symlink(outside, dir / (prefix + "4000004-0"));

    // A second running copy holds the lock of `live`.
    int ready[2], release[2];
    // ready carries the child's result of taking the lock; release keeps the child waiting until
    // the parent closes its write end.
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const std::string lockPath = live + "/lock";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);   // else the read below never sees the end
        ::close(ready[0]);
        const int fd = ::open(lockPath.c_str(), O_RDWR);
        // LOCK_NB makes the child report at once instead of waiting; the lock lasts as long as fd
        // stays open, which is until the child exits.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        // _exit skips the end-of-program clean-up, which the exit test below shows removes the
        // private folder; in the forked copy that would delete this process's folder.
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char ok = 0;
    // Blocks until the child has tried the lock, so the removal below runs only while the lock is
    // held.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    BlockStore::RemoveStaleFolders(path());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(debris));
    EXPECT_TRUE(fs::exists(live + "/blocks-0.dat"));
    EXPECT_TRUE(fs::exists(foreign + "/blocks-0.dat"));
    EXPECT_TRUE(fs::exists(outside + "/blocks-0.dat")) << "followed a link";
    EXPECT_TRUE(fs::exists(ours + "/lock"));
    EXPECT_EQ(ReadBlock(*b), v);

    // Once the other copy ends, its folder is stale.
    close(release[1]);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    BlockStore::RemoveStaleFolders(path());
    EXPECT_FALSE(fs::exists(live));
    EXPECT_TRUE(fs::exists(ours + "/lock"));
}

TEST_F(BlockStoreTest, FirstWriteClearsStaleFoldersOfTheWorkFolder) {
    const fs::path stale = fs::path(path()) / (std::string(BlockStore::kFolderPrefix) + "4000009-3");
    fs::create_directories(stale);
    // The temporary QFile closes at the end of the statement, leaving an empty lock file that no
    // process holds.
    QFile(QString::fromStdString((stale / "lock").string())).open(QIODevice::WriteOnly);
    const auto v = RandomSamples(5, 10);
    const BlockPtr b = store().Write(v.data(), 10);
    EXPECT_FALSE(fs::exists(stale));
    // One prefixed folder remains: the one this write just created.
    EXPECT_EQ(OurFolders(path()).size(), 1u);
}

TEST_F(BlockStoreTest, UnusableWorkFolderFailsWithAClearMessage) {
    const std::string file = path() + "/plain-file";
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The path runs through a regular file, so the store cannot create it and the system reports
    // "Not a directory".
    const std::string bad = file + "/work";
    store().SetDirectory(bad);
    const auto v = RandomSamples(6, 100);
    try {
        store().Write(v.data(), 100);
        // Reached only if Write returned, which makes the test fail.
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write audio data to the work folder \"" + bad + "\": Not a directory");
    }
}

TEST_F(BlockStoreTest, FullDiskFailsCleanlyAndKeepsEarlierBlocks) {
    const std::string mnt = path() + "/tiny";
    fs::create_directories(mnt);
    // Mounting needs privileges, so the test is skipped where it cannot mount a small tmpfs.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=600k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string p;
        // MNT_DETACH unmounts even while files on it are still open. The destructor runs on every
        // exit from the test, failed assertions included.
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{mnt};

    store().SetDirectory(mnt);
    std::vector<BlockPtr> written;
    std::string error;
    // Stops at the first error, so written holds only the blocks that fit before the disk filled.
    for (int i = 0; i < 10 && error.empty(); ++i) {
        const auto v = RandomSamples(unsigned(i), kBlockFrames);
        try {
            written.push_back(store().Write(v.data(), kBlockFrames));
        } catch (const EngineError& e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error, "Cannot write audio data to the work folder \"" + mnt + "\": No space left on device");
    ASSERT_FALSE(written.empty());
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(ReadBlock(*written[i]), RandomSamples(unsigned(i), kBlockFrames)) << i;
    // The blocks are released and the store shut down here, while the tmpfs is still mounted;
    // TearDown would run only after Unmount had detached it.
    written.clear();
    store().Shutdown();
}

// A program that ends normally leaves no private folder behind. The test
// runs this executable a second time as that program.
TEST(BlockStoreExit, ProgramEndRemovesThePrivateFolder) {
    // The same test plays two parts: when this variable is set it is the child program, otherwise
    // it starts that child and checks what the child left behind.
    const QByteArray childDir = qgetenv("SW_STORAGE_EXIT_CHILD_DIR");
    if (!childDir.isEmpty()) {
        BlockStore::Instance().SetDirectory(childDir.toStdString());
        const auto v = RandomSamples(7, 100);
        // Being static, this block lives until static destruction at program exit, so the exit
        // clean-up must handle a block that is still alive.
        static BlockPtr keep = BlockStore::Instance().Write(v.data(), 100);   // alive until exit
        ASSERT_FALSE(BlockStore::Instance().PrivateFolder().empty());
        // The parent finds this line in the child's output to confirm that a folder was made in
        // the given directory.
        std::printf("FOLDER=%s\n", BlockStore::Instance().PrivateFolder().c_str());
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("SW_STORAGE_EXIT_CHILD_DIR", dir.path());
    p.setProcessEnvironment(env);
    // Merged channels put the child's gtest output beside the FOLDER line, so a failure message
    // shows both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The filter makes the child run only this test, in its child part.
    p.start(QCoreApplication::applicationFilePath(),
            {"--gtest_filter=BlockStoreExit.ProgramEndRemovesThePrivateFolder"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    ASSERT_EQ(p.exitCode(), 0) << out.toStdString();
    ASSERT_TRUE(out.contains("FOLDER=" + dir.path())) << out.toStdString();
    // After the child exits, no prefixed folder may remain in the directory it used.
    EXPECT_TRUE(OurFolders(dir.path().toStdString()).empty()) << out.toStdString();
}

// Audio decoded from 16-bit files is stored at half size; what comes back
// must still be bit for bit what went in, and anything that is not an exact
// 16-bit value must keep the full float encoding.
TEST_F(BlockStoreTest, SixteenBitValuesAreStoredCompactlyAndReadBackExactly) {
    struct Case { const char* name; std::vector<float> samples; };
    std::vector<float> ramp(5000);
    // (i*13 % 65536 − 32768) / 32768 gives only exact 16-bit values between −1 and 32767/32768;
    // for example, i = 1 gives −32755/32768.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(int(i * 13 % 65536) - 32768) / 32768.0f;
    std::vector<float> withNegZero = ramp;
    withNegZero[17] = -0.0f;
    std::vector<float> withNaN = ramp;
    withNaN[4000] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withFraction = ramp;
    withFraction[3] = 0.3f;
    std::vector<float> withOne = ramp;
    withOne[9] = 1.0f;   // +1.0 is not a 16-bit value (the top is 32767/32768)
    const Case cases[] = {{"exact", ramp}, {"negative zero", withNegZero}, {"nan", withNaN},
                          {"fraction", withFraction}, {"plus one", withOne}};
    for (const Case& c : cases) {
        const BlockPtr b = BlockStore::Instance().Write(c.samples.data(), SampleCount(c.samples.size()));
        const std::vector<float> back = ReadBlock(*b);
        ASSERT_EQ(back.size(), c.samples.size()) << c.name;
        // memcmp compares bits because == would fail on NaN (NaN != NaN) and would pass −0.0 as
        // 0.0.
        EXPECT_EQ(std::memcmp(back.data(), c.samples.data(), back.size() * sizeof(float)), 0) << c.name;
    }
}
