// CD tracks from disc images: table of contents, exact samples (against the
// generator and cd-paranoia), the drive list and the failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

#include "CDImages.h"
#include "TestSupport.h"
#include "codec/CDTracks.h"
#include "codec/Decoder.h"

namespace {

using swtest::ImageTrack;

// Every frame of a decoder as interleaved 16-bit values (v * 32768).
std::vector<std::int32_t> ReadAllScaled(sw::AudioDecoder& d) {
    std::vector<std::int32_t> out;
    std::vector<float> l(1000), r(1000);
    float* planar[2] = {l.data(), r.data()};
    // Read returns the number of frames filled, at most 1000; the loop stops on zero or a negative
    // count, and each frame is pushed as left then right, so the result holds two values per
    // frame.
    for (int n; (n = d.Read(planar, 1000)) > 0;)
        for (int i = 0; i < n; ++i) {
            // The float is scaled by 32768 and truncated to an integer, so a decoder that gives s
            // / 32768 for a 16-bit value s yields s again here.
            out.push_back(std::int32_t(l[std::size_t(i)] * 32768.0f));
            out.push_back(std::int32_t(r[std::size_t(i)] * 32768.0f));
        }
    return out;
}

// Runs f and returns the text of an EngineError it throws; any other exception passes through. A
// call that does not throw gives "(no error)", which contains none of the phrases the tests search
// for, so those checks fail.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const sw::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

// Each test gets its own temporary folder with a freshly written test disc, and cue holds the path
// of its cue sheet.
class CDTracks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cue = swtest::WriteTestDisc(dir.path()).toStdString();
        // An empty path means the test disc could not be written, and every test below depends on
        // it.
        ASSERT_FALSE(cue.empty());
    }
    QTemporaryDir dir;
    std::string cue;
};

TEST_F(CDTracks, TableOfContentsOfTheImage) {
    const auto toc = sw::cd::ReadToc(cue);
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->tracks.size(), 3u);
    // Each track must begin where the previous one ended, so start accumulates the expected sector
    // counts.
    int start = 0;
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(toc->tracks[t].number, t + 1);
        EXPECT_TRUE(toc->tracks[t].audio);
        EXPECT_EQ(toc->tracks[t].start, start);
        EXPECT_EQ(toc->tracks[t].sectors, swtest::kTestDiscSectors[t]);
        start += swtest::kTestDiscSectors[t];
    }
    // The lead-out is expected at sector 600.
    EXPECT_EQ(toc->leadOut, 600);
    EXPECT_TRUE(toc->HasAudio());
}

TEST_F(CDTracks, EveryTrackReadsExactly) {
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t + 1);
        auto d = sw::AudioDecoder::Open(sw::cd::TrackPath(cue, t + 1));
        EXPECT_EQ(d->SampleRate(), 44100);
        EXPECT_EQ(d->Channels(), 2);
        // A 2352-byte sector holds 588 stereo frames of two 16-bit values (2352 / 4), so 75
        // sectors are 44100 frames, one second.
        const sw::SampleCount frames = sw::SampleCount(swtest::kTestDiscSectors[t]) * 588;
        EXPECT_EQ(d->LengthEstimate(), frames);
        const auto got = ReadAllScaled(*d);
        // The values are interleaved, so there are twice as many as frames.
        ASSERT_EQ(sw::SampleCount(got.size()), frames * 2);
        // ASSERT_EQ stops at the first wrong value, so a shifted track reports one frame instead
        // of every frame after it.
        for (sw::SampleCount f = 0; f < frames; ++f)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(got[std::size_t(f * 2 + c)], swtest::TestDiscSample(t, f, c)) << "frame " << f << " ch " << c;
    }
}

TEST_F(CDTracks, SameSamplesAsCdParanoia) {
    // Without cd-paranoia installed this test fails rather than being skipped.
    ASSERT_TRUE(swtest::HaveTool("cd-paranoia"));
    const QString wav = dir.filePath("t2.wav");
    QString out;
    // The image is passed to cd-paranoia as the device with -d, and -w writes track 2 as a WAV
    // file; its output is printed if the exit code is not 0.
    ASSERT_EQ(swtest::Run("cd-paranoia", {"-d", QString::fromStdString(cue), "-w", "2", wav}, &out), 0)
        << out.toStdString();
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first 44 bytes are skipped as the WAV header, which assumes no extra chunks come before
    // the sample data.
    const QByteArray b = f.readAll().mid(44);
    auto d = sw::AudioDecoder::Open(cue + "/Track02.cda");
    const auto got = ReadAllScaled(*d);
    // Each 16-bit value takes two bytes of the WAV data.
    ASSERT_EQ(qsizetype(got.size()) * 2, b.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The two bytes are combined little-endian, and each one goes through uint8_t first so
        // that a negative char is not sign-extended into the high byte.
        const auto v = std::int16_t(std::uint16_t(std::uint8_t(b[qsizetype(2 * i)])) |
                                    std::uint16_t(std::uint8_t(b[qsizetype(2 * i + 1)])) << 8);
        ASSERT_EQ(got[i], v) << "value " << i;
    }
}

TEST_F(CDTracks, TrackPathsAndShortcuts) {
    std::string drive;
    int number = 0;
    // A track path splits into the image path, which names the drive, and the track number.
    EXPECT_TRUE(sw::cd::SplitTrackPath(cue + "/Track02.cda", drive, number));
    EXPECT_EQ(drive, cue);
    EXPECT_EQ(number, 2);
    // The track number is written with two digits.
    EXPECT_EQ(sw::cd::TrackPath("/dev/sr0", 7), "/dev/sr0/Track07.cda");
    // A vanished image is still a drive by its name (its open fails later).
    EXPECT_TRUE(sw::cd::SplitTrackPath(dir.filePath("gone.cue/Track01.cda").toStdString(), drive, number));
    // Real files in folders are not tracks.
    EXPECT_FALSE(sw::cd::SplitTrackPath(dir.filePath("Track01.cda").toStdString(), drive, number));
    // Only the two-digit "TrackNN.cda" form is accepted, so a one-digit number or another prefix
    // is rejected.
    EXPECT_FALSE(sw::cd::SplitTrackPath(cue + "/Track1.cda", drive, number));
    EXPECT_FALSE(sw::cd::SplitTrackPath(cue + "/Song01.cda", drive, number));

    // A ".cda" file on disk keeps its shortcut message.
    QFile shortcut(dir.filePath("Track01.cda"));
    ASSERT_TRUE(shortcut.open(QIODevice::WriteOnly));
    // A four-byte stub is enough, since only the file's existence and its ".cda" name matter to
    // the open.
    shortcut.write("RIFF");
    shortcut.close();
    // If the open does not throw, Message returns "(no error)", and the search for the phrase
    // fails.
    EXPECT_NE(Message([&] { sw::AudioDecoder::Open(dir.filePath("Track01.cda").toStdString()); })
                  .find("only a shortcut"),
              std::string::npos);
}

TEST_F(CDTracks, FailuresNameTheTrack) {
    struct Case {
        const char* what;
        // The path is built lazily, so the image files written above exist when it is evaluated.
        std::function<std::string()> path;
        const char* expected;
    };
    // Each entry gives the audio flag and the sector count of one track, so this image has a
    // 300-sector data track followed by a 75-sector audio track.
    const std::string data = swtest::WriteCueImage(dir.path(), "data", {{false, 300, 0}, {true, 75, 0}}).toStdString();
    const std::vector<Case> cases = {
        {"no such track", [&] { return cue + "/Track09.cda"; }, "Track 09"},
        {"data track", [&] { return data + "/Track01.cda"; }, "data track"},
        {"missing image", [&] { return dir.filePath("none.cue").toStdString() + "/Track01.cda"; }, "cannot be opened"},
    };
    // Every case must throw an EngineError whose text contains the expected phrase.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string m = Message([&] { sw::AudioDecoder::Open(c.path()); });
        EXPECT_NE(m.find(c.expected), std::string::npos) << m;
    }
    // A BIN cut short inside track 2: the read fails naming the track and
    // where on it (1 s in: the first missing sector).
    {
        QFile bin(dir.filePath("image.bin"));
        // The file keeps 187 + 75 whole sectors of 2352 bytes. With track 2 starting at sector
        // 187, the first missing sector is 75 sectors into it, which is 75 / 75 = 1 s, the
        // "0:01.000" checked below. The QFile is closed again when the block ends.
        ASSERT_TRUE(bin.resize(qint64(187 + 75) * 2352));
    }
    // The open may still succeed, so the error is looked for across opening and reading every
    // frame.
    const std::string cut = Message([&] { ReadAllScaled(*sw::AudioDecoder::Open(cue + "/Track02.cda")); });
    EXPECT_NE(cut.find("Track 02"), std::string::npos) << cut;
    EXPECT_NE(cut.find("0:01.000"), std::string::npos) << cut;
    // The BIN deleted after listing: the open fails instead of giving silence.
    ASSERT_TRUE(QFile::remove(dir.filePath("image.bin")));
    // With the BIN removed, the whole open-and-read must throw, and the message must still name
    // the track.
    const std::string m = Message([&] { ReadAllScaled(*sw::AudioDecoder::Open(cue + "/Track02.cda")); });
    EXPECT_NE(m.find("Track 02"), std::string::npos) << m;
}

TEST_F(CDTracks, DataAndMixedImages) {
    // An image that has only a data track reports no audio.
    const std::string data = swtest::WriteCueImage(dir.path(), "data", {{false, 300, 0}}).toStdString();
    const auto dataToc = sw::cd::ReadToc(data);
    ASSERT_TRUE(dataToc);
    EXPECT_FALSE(dataToc->HasAudio());

    const std::string mixed =
        swtest::WriteCueImage(dir.path(), "mixed", {{false, 300, 0}, {true, 150, 1}, {true, 100, 0}}).toStdString();
    const auto toc = sw::cd::ReadToc(mixed);
    ASSERT_TRUE(toc);
    ASSERT_EQ(toc->tracks.size(), 3u);
    EXPECT_FALSE(toc->tracks[0].audio);
    EXPECT_TRUE(toc->tracks[1].audio);
    EXPECT_EQ(toc->tracks[1].sectors, 150);
    // Track 2 decodes even though the track before it holds data rather than audio.
    auto d = sw::AudioDecoder::Open(mixed + "/Track02.cda");
    const auto got = ReadAllScaled(*d);
    // 150 sectors × 588 frames × 2 channels = 176400 values.
    ASSERT_EQ(got.size(), std::size_t(150 * 588 * 2));
    // Index 201 is frame 100, channel 1 (100 × 2 + 1). It must match the generator's samples for
    // track index 1, whatever comes before it on the image.
    EXPECT_EQ(got[201], swtest::TestDiscSample(1, 100, 1));
}

TEST_F(CDTracks, SignatureFollowsTheImageFile) {
    // The signature is non-empty for an existing image and gives the same value when taken twice.
    const std::string first = sw::cd::DiscSignature(cue);
    EXPECT_NE(first, "");
    EXPECT_EQ(sw::cd::DiscSignature(cue), first);
    const QString saved = dir.filePath("saved.cue");
    // While the cue file is renamed away, the signature is empty and no table of contents can be
    // read. Moving it back restores the first signature.
    ASSERT_TRUE(QFile::rename(QString::fromStdString(cue), saved));
    EXPECT_EQ(sw::cd::DiscSignature(cue), "");
    EXPECT_FALSE(sw::cd::ReadToc(cue));
    ASSERT_TRUE(QFile::rename(saved, QString::fromStdString(cue)));
    EXPECT_EQ(sw::cd::DiscSignature(cue), first);
    // Rewritten in place: another disc.
    QThread::msleep(20);
    swtest::WriteTestDisc(dir.path());
    // The same generator writes the disc again, yet the signature must differ from the first one.
    EXPECT_NE(sw::cd::DiscSignature(cue), first);
}

TEST(CDDrives, EnvironmentReplacesTheSystemList) {
    // The variable's value and whether it was set are both saved, so the test can restore it at
    // the end.
    const QByteArray saved = qgetenv("SW_CD_DRIVES");
    const bool had = qEnvironmentVariableIsSet("SW_CD_DRIVES");
    // The list is split on ':'. The empty entry between "::" is dropped, and the others keep their
    // order.
    qputenv("SW_CD_DRIVES", "/tmp/a.cue:/dev/sr0::/tmp/b.nrg");
    EXPECT_EQ(sw::cd::Drives(), (std::vector<std::string>{"/tmp/a.cue", "/dev/sr0", "/tmp/b.nrg"}));
    // A variable that is set but empty gives no drives at all instead of the system list.
    qputenv("SW_CD_DRIVES", "");
    EXPECT_TRUE(sw::cd::Drives().empty());
    qunsetenv("SW_CD_DRIVES");
    // The system's drives: each once, links resolved.
    const auto drives = sw::cd::Drives();
    for (std::size_t i = 0; i < drives.size(); ++i) {
        // Every entry must equal its canonical path, so links are resolved (Qt's canonicalFilePath
        // is empty for a file that does not exist). The inner loop checks that no entry appears
        // twice.
        EXPECT_EQ(QFileInfo(QString::fromStdString(drives[i])).canonicalFilePath().toStdString(), drives[i]);
        for (std::size_t j = i + 1; j < drives.size(); ++j) EXPECT_NE(drives[i], drives[j]);
    }
    // The variable was already unset above, so it is restored only if it existed before the test.
    if (had) qputenv("SW_CD_DRIVES", saved);
}

}  // namespace
