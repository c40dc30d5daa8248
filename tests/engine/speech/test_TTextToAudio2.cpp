// The speech engine over espeak-ng, checked against espeak-ng's own command
// line tool and ffprobe.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "speech/TTextToAudio2.h"

namespace {

const char kFox[] = "The quick brown fox jumps over the lazy dog.";

// The interleaved 16-bit samples of a WAV file this engine wrote.
struct Wav {
    int rate = 0, channels = 0;
    std::vector<std::int16_t> samples;
    // Samples are interleaved, so frames are samples divided by channels; zero channels means an
    // unread file and gives 0.
    qint64 frames() const { return channels ? qint64(samples.size()) / channels : 0; }
};

Wav ReadWav(const QString& path) {
    Wav w;
    QFile f(path);
    // A file that cannot be opened, or one shorter than a header or not starting with RIFF, gives
    // channels 0 and no samples.
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray b = f.readAll();
    if (b.size() < 44 || !b.startsWith("RIFF")) return w;
    // Builds an unsigned little-endian value from `bytes` bytes at offset `at`.
    auto u = [&](int at, int bytes) {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i) v |= quint32(quint8(b[at + i])) << (8 * i);
        return v;
    };
    // Fields are read at the fixed offsets of the 44-byte canonical header: channels at 22, rate
    // at 24 and the data size at 40.
    w.channels = int(u(22, 2));
    w.rate = int(u(24, 4));
    // The declared data size is capped at what the file holds, then halved for 16-bit samples;
    // 1000 declared bytes in a 544-byte file give 250 samples.
    const int n = int(qMin<quint32>(u(40, 4), quint32(b.size() - 44))) / 2;
    w.samples.resize(std::size_t(n));
    std::memcpy(w.samples.data(), b.constData() + 44, std::size_t(n) * 2);
    return w;
}

// Runs one conversion to its end event; records the progress values.
struct Conversion {
    std::vector<int> progress;
    bool ended = false;
    std::string error;
    int progressAtEnd = -1;

    // The callbacks capture this object, so it must outlive the conversion; events arrive through
    // the Qt event loop, which is pumped for up to 120 s. Returns whether the end event came.
    bool Run(sw::TTextToAudio2& tts, const std::string& text, const QString& path) {
        tts.OnConvertBlock = [this](int p) { progress.push_back(p); };
        tts.OnEndConvert = [this](const std::string& e) {
            ended = true;
            error = e;
            // The last progress value seen before the end, which the fox test expects to be 100.
            progressAtEnd = progress.empty() ? -1 : progress.back();
        };
        tts.ConvertToFile(text, path.toStdString(), 16);
        QElapsedTimer t;
        t.start();
        while (!ended && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended;
    }
};

class Speech : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // With no voices every test stops here and prints the engine's status text.
        ASSERT_GT(tts.VoiceCount(), 0) << sw::TTextToAudio2::EngineStatus();
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Removed with the fixture, so each test starts from an empty folder.
    QTemporaryDir dir;
    sw::TTextToAudio2 tts;
};

TEST_F(Speech, VoicesAreEspeakNgsOwn) {
    QString out;
    ASSERT_EQ(swtest::Run("espeak-ng", {"--voices"}, &out), 0);
    QSet<QString> expected;
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    // Row 0 of the listing is a header; the name is in the fourth column of each other row.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(' ');
        ASSERT_GE(cols.size(), 5) << lines[i].toStdString();
        expected.insert(QString(cols[3]).replace('_', ' '));
    }
    QSet<QString> names;
    for (int i = 0; i < tts.VoiceCount(); ++i) {
        tts.SelectVoiceIndex(i);
        // espeak-ng lists blanks as "_" (and a few names have "_" of their own).
        names.insert(QString::fromStdString(tts.VoiceName()).replace('_', ' '));
    }
    // Names only one side has (both empty when the lists agree).
    EXPECT_EQ(QStringList(QSet<QString>(names).subtract(expected).values()).join(", ").toStdString(), "");
    EXPECT_EQ(QStringList(QSet<QString>(expected).subtract(names).values()).join(", ").toStdString(), "");
    // Comparing counts also catches duplicate names, which the sets would hide.
    EXPECT_EQ(tts.VoiceCount(), lines.size() - 1);

    tts.SelectVoiceIndex(0);
    const QString locale = QLocale::system().name();
    // Voice 0 is checked only under the C or POSIX locale.
    if (locale == "C" || locale == "POSIX") {
        EXPECT_EQ(tts.VoiceName(), "English (Great Britain)");
    }

    tts.SelectVoiceName("German");
    EXPECT_EQ(tts.VoiceName(), "German");
}

TEST_F(Speech, UnknownVoiceNamesItAndWritesNothing) {
    tts.SelectVoiceName("English (Great Britain)");
    try {
        tts.SelectVoiceName("Klingon (Qo'noS)");
        FAIL() << "no error";
    } catch (const sw::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("Klingon (Qo'noS)"), std::string::npos) << e.what();
    }
    // A failed selection keeps the voice selected before it.
    EXPECT_EQ(tts.VoiceName(), "English (Great Britain)");
    // VoiceCount itself is one past the last valid index.
    EXPECT_THROW(tts.SelectVoiceIndex(tts.VoiceCount()), sw::EngineError);
    // Neither failure may create a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(Speech, FoxAt96kStereo) {
    tts.SelectVoiceName("English (Great Britain)");
    tts.SetFormat(96000, 2);
    tts.SetRate(0);
    tts.SetVolume(100);
    tts.SetPlainText(true);
    Conversion c;
    ASSERT_TRUE(c.Run(tts, kFox, path("fox.wav")));
    ASSERT_EQ(c.error, "");

    const swtest::ProbeInfo p = swtest::Probe(path("fox.wav"));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec, "pcm_s16le");
    EXPECT_EQ(p.sampleRate, 96000);
    EXPECT_EQ(p.channels, 2);
    EXPECT_GE(p.duration, 1.5);
    EXPECT_LE(p.duration, 6.0);

    const Wav w = ReadWav(path("fox.wav"));
    ASSERT_EQ(w.channels, 2);
    double sum = 0;
    for (qint64 i = 0; i < w.frames(); ++i) {
        // Every stereo frame must have equal left and right samples.
        ASSERT_EQ(w.samples[std::size_t(2 * i)], w.samples[std::size_t(2 * i + 1)]) << "frame " << i;
        const double v = w.samples[std::size_t(2 * i)] / 32768.0;
        sum += v * v;
    }
    // Mean square in dB of full scale; the speech must average above -30 dB.
    const double rmsDb = 10 * std::log10(sum / double(w.frames()));
    EXPECT_GT(rmsDb, -30.0);

    ASSERT_FALSE(c.progress.empty());
    // Progress must never go back.
    for (std::size_t i = 1; i < c.progress.size(); ++i) EXPECT_GE(c.progress[i], c.progress[i - 1]);
    EXPECT_EQ(c.progressAtEnd, 100);
}

TEST_F(Speech, FasterRateGivesShorterSpeech) {
    qint64 previous = -1;
    for (int rate : {-5, 0, 5}) {
        // The format is set again on every pass; each faster rate must give fewer frames than the
        // one before.
        tts.SetFormat(22050, 1);
        tts.SetRate(rate);
        Conversion c;
        const QString file = path(QString("rate%1.wav").arg(rate));
        ASSERT_TRUE(c.Run(tts, kFox, file));
        ASSERT_EQ(c.error, "");
        const qint64 frames = ReadWav(file).frames();
        ASSERT_GT(frames, 0);
        if (previous >= 0) {
            EXPECT_LT(frames, previous) << "rate " << rate;
        }
        previous = frames;
    }
}

TEST_F(Speech, RefusedFormatsAndTargets) {
    // 8-bit and 24-bit output are refused, as are a zero rate and zero channels.
    EXPECT_THROW(tts.ConvertToFile(kFox, path("a.wav").toStdString(), 8), sw::EngineError);
    EXPECT_THROW(tts.ConvertToFile(kFox, path("a.wav").toStdString(), 24), sw::EngineError);
    EXPECT_THROW(tts.SetFormat(0, 2), sw::EngineError);
    EXPECT_THROW(tts.SetFormat(44100, 0), sw::EngineError);
    // A folder where the file should go.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.wav"));
    try {
        // The refusal must name the path that is taken.
        tts.ConvertToFile(kFox, path("taken.wav").toStdString(), 16);
        FAIL() << "no error";
    } catch (const sw::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("taken.wav"), std::string::npos) << e.what();
    }
    // The folder stays, and the earlier refused calls created no file.
    EXPECT_TRUE(QFileInfo(path("taken.wav")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("a.wav")));
}

// A write failure mid-way (a full disk) comes with the end event.
TEST_F(Speech, WriteFailureEndsWithTheError) {
    // Writes to /dev/full fail with "No space left on device"; the end event must carry that
    // message and the file name.
    ASSERT_TRUE(QFile::link("/dev/full", path("full.wav")));
    Conversion c;
    ASSERT_TRUE(c.Run(tts, QString("Some words. ").repeated(100).toStdString(), path("full.wav")));
    EXPECT_NE(c.error.find("full.wav"), std::string::npos) << c.error;
    EXPECT_NE(c.error.find("No space left on device"), std::string::npos) << c.error;
    // The link's target must still be there after the failed conversion.
    EXPECT_TRUE(QFileInfo::exists("/dev/full"));
}

TEST_F(Speech, StopAfterFirstProgressLeavesNoFileAndNoEvents) {
    QString text;
    // 1000 words with a full stop after every 12th, long enough that the conversion is still
    // running after its first progress event.
    for (int i = 0; i < 1000; ++i) text += (i % 12 == 11) ? "word. " : "word ";
    tts.SetFormat(44100, 2);
    int blocks = 0, ends = 0;
    tts.OnConvertBlock = [&](int) { ++blocks; };
    tts.OnEndConvert = [&](const std::string&) { ++ends; };
    tts.ConvertToFile(text.toStdString(), path("long.wav").toStdString(), 16);
    QElapsedTimer t;
    t.start();
    while (blocks == 0 && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GT(blocks, 0);
    // Stopping must end the conversion at once, remove the partial file and leave no queued
    // events: the two event pumps that follow must deliver no block and no end.
    tts.StopConvert();
    EXPECT_FALSE(tts.Converting());
    EXPECT_FALSE(QFileInfo::exists(path("long.wav")));
    const int blocksAtStop = blocks;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(blocks, blocksAtStop);
    EXPECT_EQ(ends, 0);

    // The engine is free again for the next conversion.
    Conversion c;
    ASSERT_TRUE(c.Run(tts, "Again.", path("again.wav")));
    EXPECT_EQ(c.error, "");
    EXPECT_GT(ReadWav(path("again.wav")).frames(), 0);
}

TEST_F(Speech, DestroyingTheEngineMidConversionStopsIt) {
    int events = 0;
    {
        // The engine is destroyed while converting; the callbacks write to `events`, which
        // outlives it.
        sw::TTextToAudio2 other;
        other.OnConvertBlock = [&](int) { ++events; };
        other.OnEndConvert = [&](const std::string&) { ++events; };
        other.ConvertToFile(QString("Some words. ").repeated(200).toStdString(),
                            path("gone.wav").toStdString(), 16);
    }
    QCoreApplication::processEvents();
    // No event may arrive after destruction, and the file must not stay.
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(QFileInfo::exists(path("gone.wav")));
}

// espeak-ng starts once per process, so the missing-data case runs in a
// child process of this test program.
TEST(SpeechEngineData, EmptyDataFolderMeansNoVoices) {
    // In the child this branch runs with ESPEAK_DATA_PATH pointing at a folder whose
    // espeak-ng-data is empty: no voices, a non-empty status and a refused conversion.
    if (swtest::InChildProcess()) {
        sw::TTextToAudio2 tts;
        EXPECT_EQ(tts.VoiceCount(), 0);
        EXPECT_NE(sw::TTextToAudio2::EngineStatus(), "");
        EXPECT_THROW(tts.ConvertToFile("x", "/nonexistent/x.wav", 16), sw::EngineError);
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("espeak-ng-data"));
    QString out;
    // The parent runs this same test again in a child with the environment set and fails if the
    // child fails, printing its output.
    EXPECT_TRUE(swtest::RunTestInChild("SpeechEngineData.EmptyDataFolderMeansNoVoices",
                                       {{"ESPEAK_DATA_PATH", dir.path()}}, &out))
        << out.toStdString();
}

// A folder without espeak-ng-data in it is not espeak-ng's: the system's
// data is used.
TEST(SpeechEngineData, PlainEmptyFolderFallsBackToTheSystemData) {
    if (swtest::InChildProcess()) {
        sw::TTextToAudio2 tts;
        EXPECT_GT(tts.VoiceCount(), 0) << sw::TTextToAudio2::EngineStatus();
        return;
    }
    QTemporaryDir dir;
    QString out;
    // Here the folder has no espeak-ng-data inside, so the child must still find voices.
    EXPECT_TRUE(swtest::RunTestInChild("SpeechEngineData.PlainEmptyFolderFallsBackToTheSystemData",
                                       {{"ESPEAK_DATA_PATH", dir.path()}}, &out))
        << out.toStdString();
}

}  // namespace
