// The batch converter's engine, driven without its window: each chain
// against the editor doing the same to the whole document, the runs' edge
// cases (unreadable file, full disk, cancel), output names and formats.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>

#include "GlobalVars.h"
#include "TestSupport.h"
#include "batch/BatchChain.h"
#include "batch/BatchCommands.h"
#include "batch/BatchRun.h"
#include "codec/TAudioFile2.h"
#include "editor/TAudioEditor2.h"

using sw::SampleCount;

namespace {

// Channel 0 is a 440 Hz sine at 0.5 and every other channel a 660 Hz sine at 0.25, so left stays
// twice right; quietFirstSecond drops all channels to 0.01 for t < 1 s, and the frame count is
// rate * seconds cut to an integer.
sw::PlanarBuffer Signal(int rate, int channels, double seconds, bool quietFirstSecond) {
    sw::PlanarBuffer b;
    b.sampleRate = rate;
    b.resize(channels, SampleCount(rate * seconds));
    for (int c = 0; c < channels; ++c) {
        const double level = c == 0 ? 0.5 : 0.25, freq = c == 0 ? 440 : 660;
        for (SampleCount i = 0; i < b.frames(); ++i) {
            const double t = double(i) / rate;
            const double amp = quietFirstSecond && t < 1.0 ? 0.01 : level;
            b.channels[std::size_t(c)][std::size_t(i)] = float(amp * std::sin(2 * M_PI * freq * t));
        }
    }
    return b;
}

// Writes 16-bit PCM and interleaves frame by frame, so sample c of frame i lands at i * channels +
// c.
void WriteWav(const QString& path, const sw::PlanarBuffer& b) {
    sw::TAudioFile2 w;
    w.SetWaveFormat(b.sampleRate, b.channelCount(), 16);
    w.SetInputFormat(b.sampleRate, b.channelCount());
    w.OpenWrite(path.toStdString(), 0);
    std::vector<float> inter(std::size_t(b.frames() * b.channelCount()));
    for (SampleCount i = 0; i < b.frames(); ++i)
        for (int c = 0; c < b.channelCount(); ++c)
            inter[std::size_t(i * b.channelCount() + c)] = b.channels[std::size_t(c)][std::size_t(i)];
    w.WriteArray(inter);
    w.Close();
}

// Interleaved samples of a file as our reader decodes it.
std::vector<float> ReadAll(const QString& path, int* channels = nullptr) {
    sw::TAudioFile2 r;
    r.OpenRead(path.toStdString());
    if (channels) *channels = r.Channels();
    std::vector<float> all, block;
    while (!(block = r.ReadArray(65536)).empty()) all.insert(all.end(), block.begin(), block.end());
    return all;
}

// The same commands through the editor on the whole document.
void ApplyInEditor(sw::TAudioEditor2& e, const TBatchCommand& c) {
    auto& t = e.Transform();
    auto& p = e.Position();
    auto v = [&](int i) { return float(c.Value(i)); };
    p.SetHasSelection(false);
    switch (c.Kind) {
    case BatchKind::InsertSilenceAtTheStart: p.SetCurrentPosition(0); t.InsertSilence(c.Value(0)); break;
    case BatchKind::InsertSilenceAtTheEnd: p.SetCurrentPosition(p.Length()); t.InsertSilence(c.Value(0)); break;
    case BatchKind::Amplify: t.Amplify(v(0)); break;
    case BatchKind::Normalize: t.Normalize(v(0), -1); break;
    case BatchKind::HighPass: t.HighPassFilter(v(0), 100.0f); break;
    case BatchKind::Echo: t.Echo(v(0), v(1), v(2)); break;
    case BatchKind::SpeedChange: t.SpeedChange(v(0)); break;
    case BatchKind::PitchChange: t.PitchChange(v(0)); break;
    case BatchKind::Compressor: t.Compressor(v(0), v(1), 100.0f); break;
    case BatchKind::MixStereoChannels: t.MixStereo(v(0), v(1), v(2), v(3)); break;
    case BatchKind::ConvertSampleType: e.Resample(c.ConvertRate(), c.ConvertChannels()); break;
    // FAIL returns from this void function, so a row kind the table does not map ends the
    // comparison.
    default: FAIL() << "not used here";
    }
}

// Mean-square level in dB; the floor of 1e-20 turns silence into -200 dB instead of minus
// infinity, and max(1, size) keeps an empty vector from dividing by zero.
double RmsDb(const std::vector<float>& a) {
    double s = 0;
    for (float x : a) s += double(x) * x;
    return 10 * std::log10(std::max(1e-20, s / std::max<std::size_t>(1, a.size())));
}

struct Fixture {
    const char* name;
    const char* file;
    int rate, channels;
    double seconds;
    // The codec name that ffprobe must report for the output.
    const char* codec;
};

struct ChainCase {
    const char* name;
    std::vector<TBatchCommand> rows;
    // Sum of the silence rows, for example 250 ms + 400 ms = 0.65 s.
    double addedSeconds;   // silence rows
    // The expected length is scaled by 100 / speed, so 150 turns 3 s into 2 s.
    double speed;          // percent
    int rate, channels;    // 0: the input's (for the same-format rule)
};

// Each case pairs its rows with what the output must look like; "convert compressor" expects 22050
// Hz mono whatever the input was.
std::vector<ChainCase> Chains() {
    return {
        {"empty", {}, 0, 100, 0, 0},
        {"silence highpass echo silence",
         {TBatchInsertSilenceAtTheStart(250), TBatchHighPass(200), TBatchEcho(300, 60, 40),
          TBatchInsertSilenceAtTheEnd(400)},
         0.65, 100, 0, 0},
        {"amplify normalize", {TBatchAmplify(300), TBatchNormalize(90)}, 0, 100, 0, 0},
        {"speed pitch", {TBatchSpeedChange(150), TBatchPitchChange(80)}, 0, 150, 0, 0},
        {"mix swap", {TBatchMixStereoChannels(0, 100, 100, 0)}, 0, 100, 0, 0},
        {"convert compressor", {TBatchConvertSampleType(5, 1), TBatchCompressor(-20, 80)}, 0, 100, 22050, 1},
    };
}

// All files of a test live in one temporary folder, removed with the fixture.
class Batch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Runs a whole run and waits for its end, handling its queued calls.
struct RunResult {
    int done = -1, failed = -1;
    bool cancelled = false;
    QList<TBatchFileResult> results;
    QList<int> progress;
};
// Hooks the run's events, starts it and spins this thread's event loop 20 ms at a time, for at
// most 300000 ms, so that calls queued to this thread are handled; Wait then waits for the run's
// own work to end.
RunResult RunAll(TBatchRun& run, const QList<TBatchFileItem>& files, const std::vector<TBatchCommand>& rows,
                 const TBatchOptions& o, const std::function<void(int, int)>& onProgress = {}) {
    RunResult r;
    bool finished = false;
    int current = -1;
    // The started file's index is remembered so that onProgress knows which file each percent
    // belongs to.
    run.events.fileStarted = [&](int i, int, const QString&) { current = i; };
    run.events.fileProgress = [&](int p) {
        r.progress << p;
        if (onProgress) onProgress(current, p);
    };
    run.events.fileDone = [&](int, const TBatchFileResult& res) {
        r.results << res;
        // Each finished file is acknowledged right after its result is stored.
        run.Acknowledge();
    };
    run.events.finished = [&](int d, int f, bool c) {
        r.done = d;
        r.failed = f;
        r.cancelled = c;
        finished = true;
    };
    run.Start(files, rows, o);
    QElapsedTimer t;
    t.start();
    while (!finished && t.elapsed() < 300000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    run.Wait();
    return r;
}

// A file with an audio name that holds no audio.
bool WriteNotAudio(const QString& path) {
    QFile bad(path);
    return bad.open(QIODevice::WriteOnly) && bad.write("this is not audio") > 0;
}

TBatchFileItem Item(const QString& path) {
    const QFileInfo fi(path);
    // The item's folder carries a trailing slash, as WithTrailingSlash makes it.
    return {fi.fileName(), WithTrailingSlash(fi.absolutePath())};
}

}  // namespace

// Three fixtures times six chains gives 18 conversions, each in a folder of its own with a copy of
// the input, so the names base(1).ext never clash between cases.
TEST_F(Batch, ChainsMatchTheEditorOnEveryFixture) {
    const Fixture fixtures[] = {{"stereo wav", "stereo.wav", 44100, 2, 3.0, "pcm_s16le"},
                                {"mono wav", "mono.wav", 22050, 1, 2.0, "pcm_s16le"},
                                {"mp3", "tone.mp3", 48000, 2, 3.0, "mp3"}};
    WriteWav(Path("stereo.wav"), Signal(44100, 2, 3.0, true));
    WriteWav(Path("mono.wav"), Signal(22050, 1, 2.0, false));
    ASSERT_TRUE(swtest::MakeTone(Path("tone.mp3"), 3.0, 48000, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    for (const Fixture& fx : fixtures) {
        for (const ChainCase& ch : Chains()) {
            SCOPED_TRACE(std::string(fx.name) + " / " + ch.name);
            const QString caseDir = Path(QString("%1-%2").arg(fx.name, ch.name).replace(' ', '_'));
            ASSERT_TRUE(QDir().mkpath(caseDir + "/ref"));
            const QString input = caseDir + "/" + fx.file;
            ASSERT_TRUE(QFile::copy(Path(fx.file), input));
            TBatchOptions o;
            OutputNameReservations names;
            // Default options keep the format and folder, so the output lands beside the input as
            // base(1).ext.
            const TBatchFileResult r = TBatchRun::ConvertFile(input, ch.rows, o, names, {}, {});
            ASSERT_TRUE(r.ok) << r.messages.join("\n").toStdString();
            const QString ext = "." + QFileInfo(fx.file).suffix();
            const QString base = QFileInfo(fx.file).completeBaseName();
            EXPECT_EQ(r.output, caseDir + "/" + base + "(1)" + ext);

            // ffprobe: container, codec, rate, channels, duration.
            const swtest::ProbeInfo info = swtest::Probe(r.output);
            ASSERT_TRUE(info.ok);
            EXPECT_EQ(info.codec, fx.codec);
            const int rate = ch.rate ? ch.rate : fx.rate, channels = ch.channels ? ch.channels : fx.channels;
            EXPECT_EQ(info.sampleRate, rate);
            EXPECT_EQ(info.channels, channels);
            // For example, the stereo WAV with the silence chain must last 3 + 0.65 = 3.65 s, and
            // with speed 150 it must last 3 * 100 / 150 = 2 s.
            const double seconds = (fx.seconds + ch.addedSeconds) * 100 / ch.speed;
            EXPECT_NEAR(info.duration, seconds, QString(fx.codec) == "mp3" ? 0.08 : 0.002);

            // The editor: open, the same commands, saved in the same format.
            sw::TAudioEditor2 e;
            // The editor's temporaries go into the case folder, so nothing is written outside the
            // test's own folder.
            e.SetTempDirectory(caseDir.toStdString());
            e.OpenFile(input.toStdString());
            for (const auto& row : ch.rows) ApplyInEditor(e, row);
            // The reference keeps the input's name in ref/, saved with the rate and channels the
            // batch output must have.
            const QString ref = caseDir + "/ref/" + base + ext;
            if (ext == ".wav") {
                e.FileFormat().SetWaveFormat(rate, channels, 16);
                e.SaveFile(ref.toStdString(), false, 1);
            } else {
                e.FileFormat().SetMp3Cbr(rate, 128, channels);
                e.SaveFile(ref.toStdString(), false, 2);
            }
            int ca = 0, cb = 0;
            const std::vector<float> a = ReadAll(r.output, &ca), b = ReadAll(ref, &cb);
            ASSERT_EQ(ca, cb);
            const bool stretched = ch.speed != 100 || std::any_of(ch.rows.begin(), ch.rows.end(), [](const auto& c) {
                                       return c.Kind == BatchKind::PitchChange;
                                   });
            // An unstretched WAV must match the editor to within one 16-bit step, 1 / 32768, plus
            // float slack.
            if (ext == ".wav" && !stretched) {
                ASSERT_EQ(a.size(), b.size());
                float worst = 0;
                for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
                EXPECT_LE(worst, 1.0f / 32768 + 1e-6f);
            } else {
                // Encoded, or stretched (the editor splits long ranges for
                // speed): the difference stays 40 dB under the signal.
                const std::size_t n = std::min(a.size(), b.size());
                // Lengths may differ by 0.2 % plus two MP3 frames of 1152 samples; the counts are
                // interleaved, so the frames are multiplied by the channel count.
                EXPECT_NEAR(double(a.size()), double(b.size()), 0.002 * double(b.size()) + 2 * 1152 * cb);
                std::vector<float> diff(n), ref(b.begin(), b.begin() + std::ptrdiff_t(n));
                for (std::size_t i = 0; i < n; ++i) diff[i] = a[i] - b[i];
                // The streams are compared over the shorter length only, so the padding of an
                // encoded file does not count.
                EXPECT_LE(RmsDb(diff), RmsDb(ref) - 40) << "difference " << RmsDb(diff) << " dB, signal " << RmsDb(ref);
            }
        }
    }
}

// Amplify at 100 must leave every sample as it was read, so the output must equal the input bit
// for bit.
TEST_F(Batch, MonoInputWithRowsKeepsItsLengthAndSpeed) {
    // The chain turns a mono input into two equal channels; the writer is
    // told so and the mono WAV stays mono with the same length.
    WriteWav(Path("m.wav"), Signal(22050, 1, 2.0, false));
    TBatchOptions o;
    OutputNameReservations names;
    const auto r = TBatchRun::ConvertFile(Path("m.wav"), {TBatchAmplify(100)}, o, names, {}, {});
    ASSERT_TRUE(r.ok) << r.messages.join("\n").toStdString();
    const auto info = swtest::Probe(r.output);
    EXPECT_EQ(info.channels, 1);
    EXPECT_NEAR(info.duration, 2.0, 0.001);
    EXPECT_EQ(ReadAll(r.output), ReadAll(Path("m.wav")));
    // As MP3 (convert option) the same holds.
    o.formatUseTheSame = false;
    o.formatIndex = 1;
    // The same reservations are used again, so this output takes the next free name.
    const auto m = TBatchRun::ConvertFile(Path("m.wav"), {TBatchAmplify(100)}, o, names, {}, {});
    ASSERT_TRUE(m.ok) << m.messages.join("\n").toStdString();
    EXPECT_NEAR(swtest::Probe(m.output).duration, 2.0, 0.08);
}

// The peak is taken over both channels of the input, so one gain of 1 / peak scales the file;
// every 997th value is checked to within two 16-bit steps.
TEST_F(Batch, NormalizeIsOneGainForTheFileAndMixStereoGetsThePair) {
    // Loud in the last second only, left twice the right: one gain keeps
    // the quiet start quiet and the balance as it was.
    WriteWav(Path("s.wav"), Signal(44100, 2, 3.0, true));
    TBatchOptions o;
    OutputNameReservations names;
    const auto r = TBatchRun::ConvertFile(Path("s.wav"), {TBatchNormalize(100)}, o, names, {}, {});
    ASSERT_TRUE(r.ok);
    const auto in = ReadAll(Path("s.wav")), out = ReadAll(r.output);
    ASSERT_EQ(in.size(), out.size());
    double peak = 0;
    for (float v : in) peak = std::max(peak, double(std::fabs(v)));
    const double gain = 1.0 / peak;
    for (std::size_t i = 0; i < in.size(); i += 997) EXPECT_NEAR(out[i], in[i] * gain, 2.0 / 32768) << i;

    // The weights 0, 100, 100, 0 swap the channels: left takes right and right takes left.
    const auto swapped = TBatchRun::ConvertFile(Path("s.wav"), {TBatchMixStereoChannels(0, 100, 100, 0)}, o, names, {}, {});
    ASSERT_TRUE(swapped.ok);
    const auto sw = ReadAll(swapped.output);
    // The step of 998 keeps i even, so sw[i] is always a left sample and sw[i + 1] the right one
    // of the same frame.
    for (std::size_t i = 0; i + 1 < in.size(); i += 2 * 499) {
        EXPECT_EQ(sw[i], in[i + 1]);
        EXPECT_EQ(sw[i + 1], in[i]);
    }
}

TEST_F(Batch, OutputNamesAndFormats) {
    for (const char* d : {"A", "B", "C"}) QDir().mkpath(Path(d));
    WriteWav(Path("A/x.wav"), Signal(44100, 2, 0.5, false));
    WriteWav(Path("B/x.wav"), Signal(44100, 2, 0.5, false));
    ASSERT_TRUE(swtest::MakeTone(Path("C/x.mp3"), 0.5, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    TBatchOptions o;
    o.formatUseTheSame = false;
    o.formatIndex = 1;
    o.folderUseTheSame = false;
    // The folder has spaces around it; the outputs still land in C, because the names come out as
    // x(1) to x(3) there.
    o.saveFolder = "  " + Path("C") + "  ";
    OutputNameReservations names;
    QStringList outs;
    // Three inputs named x go to one folder through one set of reservations: C/x.mp3 is already
    // there, so they get x(1), x(2) and x(3) in call order.
    for (const char* in : {"A/x.wav", "B/x.wav", "C/x.mp3"}) {
        const auto r = TBatchRun::ConvertFile(Path(in), {}, o, names, {}, {});
        ASSERT_TRUE(r.ok) << r.messages.join("\n").toStdString();
        outs << QFileInfo(r.output).fileName();
    }
    EXPECT_EQ(outs, (QStringList{"x(1).mp3", "x(2).mp3", "x(3).mp3"}));

    // song.mp3 beside itself: song(1).mp3, then in a second run song(2).mp3.
    ASSERT_TRUE(swtest::MakeTone(Path("song.mp3"), 0.5, 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}));
    TBatchOptions same;
    for (int run = 1; run <= 2; ++run) {
        // Fresh reservations each run: in the second run the name comes from song(1).mp3 already
        // being on disk.
        OutputNameReservations fresh;
        const auto r = TBatchRun::ConvertFile(Path("song.mp3"), {}, same, fresh, {}, {});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(QFileInfo(r.output).fileName(), QString("song(%1).mp3").arg(run));
    }

    // SONG.WAV (upper case) with the same-format option becomes MP3.
    WriteWav(Path("SONG.WAV"), Signal(44100, 2, 0.5, false));
    // The check of the extension ignores case, and since SONG.mp3 does not exist yet it is used
    // without a number.
    const auto up = TBatchRun::ConvertFile(Path("SONG.WAV"), {}, same, names, {}, {});
    ASSERT_TRUE(up.ok);
    EXPECT_EQ(QFileInfo(up.output).fileName(), "SONG.mp3");
    EXPECT_EQ(swtest::Probe(up.output).codec, "mp3");

    // Every name taken: the file fails with a message, nothing is written.
    TBatchOptions full = same;
    // exists reports every name as taken; the first message names x(32767).wav, so numbering ends
    // there.
    full.exists = [](const QString&) { return true; };
    const auto none = TBatchRun::ConvertFile(Path("A/x.wav"), {}, full, names, {}, {});
    EXPECT_FALSE(none.ok);
    ASSERT_EQ(none.messages.size(), 2);
    EXPECT_TRUE(none.messages[0].contains("x(32767).wav")) << none.messages[0].toStdString();
    EXPECT_EQ(QDir(Path("A")).entryList(QDir::Files), QStringList{"x.wav"});

    // WMA profiles by the input's bit rate.
    const std::pair<long long, int> profiles[] = {{10000, 36}, {34000, 23}, {50000, 16}, {66000, 13},
                                                  {98000, 11}, {112000, 10}, {130000, 10}, {130001, 8}};
    // Each pair is a bit rate and the profile it must get; 130000 and 130001 lie on either side of
    // a threshold.
    for (const auto& [bits, profile] : profiles) EXPECT_EQ(TBatchRun::WmaProfileForBitRate(bits), profile) << bits;
    ASSERT_TRUE(swtest::MakeTone(Path("w.wma"), 0.5, 44100, 2, {"-c:a", "wmav2", "-b:a", "112k"}));
    const auto wma = TBatchRun::ConvertFile(Path("w.wma"), {}, same, names, {}, {});
    ASSERT_TRUE(wma.ok) << wma.messages.join("\n").toStdString();
    // With the same-format option a WMA input comes out as wmav2 again.
    EXPECT_EQ(swtest::Probe(wma.output).codec, "wmav2");
}

// The broken file in the middle of the run fails on its own; the files before and after it are
// still converted.
TEST_F(Batch, RunWithAnUnreadableFileGoesOn) {
    WriteWav(Path("1.wav"), Signal(44100, 2, 0.5, false));
    ASSERT_TRUE(WriteNotAudio(Path("2.wav")));
    WriteWav(Path("3.wav"), Signal(44100, 2, 0.5, false));
    TBatchRun run;
    TBatchOptions o;
    const RunResult r = RunAll(run, {Item(Path("1.wav")), Item(Path("2.wav")), Item(Path("3.wav"))},
                               {TBatchEcho(100, 50, 30)}, o);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.results.size(), 3);
    EXPECT_FALSE(r.results[1].ok);
    ASSERT_EQ(r.results[1].messages.size(), 2);
    // The text is exact, with \r\n line breaks and the path in quotes.
    EXPECT_EQ(r.results[1].messages[0], "An error occurred while transforming file:\r\n\r\nThe file \"" +
                                            Path("2.wav") + "\" is damaged or the format is not supported.");
    EXPECT_EQ(r.results[1].messages[1], QString(TBatchRun::kBatchFailure) + "\"" + Path("2.wav") + "\"");
    EXPECT_TRUE(QFile::exists(Path("1(1).wav")));
    EXPECT_TRUE(QFile::exists(Path("3(1).wav")));
    EXPECT_FALSE(QFile::exists(Path("2(1).wav")));
    // Every progress value reported stays between 0 and 100.
    for (int p : r.progress) {
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
    }
}

// A cancel click (a queued call handled mid-run): what was done stays,
// nothing is left of the file it stopped nor of one converted ahead.
TEST_F(Batch, CancelKeepsWhatWasDoneAndLeavesNothingElse) {
    struct Case {
        const char* name;
        std::vector<double> seconds;   // a.wav, b.wav, ...
        // The run cancels when file reaches percent or more, from inside the progress call.
        int file, percent;             // cancel at this progress of this file
        int done;
        QStringList left;
    };
    // The file cancelled is long, so that it is still converting at its
    // turn, though it started while the one before encoded.
    const Case cases[] = {
        {"during the second file", {2.0, 90.0, 2.0}, 1, 1, 1, {"a.mp3", "a.wav", "b.wav", "c.wav"}},
        {"during the first, the second done ahead", {60.0, 1.0}, 0, 50, 0, {"a.wav", "b.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hidden files are removed too, so any temporary left by the case before cannot spoil this
        // listing.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(Path(f));
        QList<TBatchFileItem> items;
        for (std::size_t i = 0; i < c.seconds.size(); ++i) {
            const QString name = QString("%1.wav").arg(QChar('a' + int(i)));
            WriteWav(Path(name), Signal(44100, 2, c.seconds[i], false));
            items << Item(Path(name));
        }
        TBatchRun run;
        TBatchOptions o;
        o.formatUseTheSame = false;
        o.formatIndex = 1;
        const RunResult r = RunAll(run, items, {TBatchEcho(100, 50, 30)}, o, [&](int file, int percent) {
            if (file == c.file && percent >= c.percent) run.Cancel();
        });
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.done, c.done);
        // The cancelled file counts as the one failure in both cases.
        EXPECT_EQ(r.failed, 1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), c.left);
    }
}

// Files are converted ahead of their turn: names still go in list order, a
// failing file takes no name from the next one, and no temporary is left.
TEST_F(Batch, RunNamesOutputsInListOrderWhileConvertingAhead) {
    for (const char* d : {"A", "B", "C", "D", "out"}) QDir().mkpath(Path(d));
    WriteWav(Path("A/x.wav"), Signal(44100, 2, 4.0, false));
    ASSERT_TRUE(WriteNotAudio(Path("B/x.wav")));
    WriteWav(Path("C/x.wav"), Signal(44100, 2, 1.0, false));
    WriteWav(Path("D/x.wav"), Signal(44100, 2, 2.0, false));
    TBatchOptions o;
    o.formatUseTheSame = false;
    o.formatIndex = 1;
    o.folderUseTheSame = false;
    o.saveFolder = Path("out");
    TBatchRun run;
    const RunResult r =
        RunAll(run, {Item(Path("A/x.wav")), Item(Path("B/x.wav")), Item(Path("C/x.wav")), Item(Path("D/x.wav"))},
               {TBatchEcho(100, 50, 30)}, o);
    EXPECT_EQ(r.done, 3);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.results.size(), 4);
    EXPECT_FALSE(r.results[1].ok);
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"x(1).mp3", "x(2).mp3", "x.mp3"}));
    const std::pair<const char*, double> lengths[] = {{"x.mp3", 4.0}, {"x(1).mp3", 1.0}, {"x(2).mp3", 2.0}};
    for (const auto& [name, seconds] : lengths) EXPECT_NEAR(swtest::Probe(Path("out/") + name).duration, seconds, 0.06) << name;
}

// The next file's measuring passes run while the current one encodes: each
// file still gets its own Normalize gain, also when it was replaced (same
// length, other level) after it was measured ahead.
TEST_F(Batch, RunNormalizesEveryFileByItsOwnPeakAlsoWhenOneChangesMeanwhile) {
    // The signal with every sample scaled by gain; 1.5 goes past full scale and is clipped when
    // written to 16-bit.
    auto scaled = [](double seconds, float gain) {
        sw::PlanarBuffer b = Signal(44100, 2, seconds, false);
        for (auto& ch : b.channels)
            for (float& v : ch) v *= gain;
        return b;
    };
    QDir().mkpath(Path("ref"));
    // a lasts 40 s, so it is still encoding while b is measured ahead.
    WriteWav(Path("a.wav"), scaled(40.0, 0.9f));
    WriteWav(Path("b.wav"), scaled(3.0, 0.2f));
    WriteWav(Path("c.wav"), scaled(2.0, 1.5f));
    WriteWav(Path("ref/a.wav"), scaled(40.0, 0.9f));
    // The files in ref hold what each input is when its turn comes; b's is the replacement at
    // 0.05.
    WriteWav(Path("ref/b.wav"), scaled(3.0, 0.05f));   // what b.wav becomes
    WriteWav(Path("ref/c.wav"), scaled(2.0, 1.5f));
    const std::vector<TBatchCommand> rows = {TBatchEcho(200, 50, 30), TBatchNormalize(100)};
    TBatchOptions o;
    o.formatUseTheSame = false;
    o.formatIndex = 1;
    bool replaced = false;
    TBatchRun run;
    const RunResult r = RunAll(run, {Item(Path("a.wav")), Item(Path("b.wav")), Item(Path("c.wav"))}, rows, o,
                               [&](int file, int percent) {
                                   // a.wav is encoding: b.wav was measured ahead or is being measured.
                                   if (file != 0 || percent < 60 || replaced) return;
                                   replaced = true;
                                   // The new b is written under another name and renamed into
                                   // place, so b.wav is never a half-written file.
                                   WriteWav(Path("b.new.wav"), scaled(3.0, 0.05f));
                                   QFile::remove(Path("b.wav"));
                                   QFile::rename(Path("b.new.wav"), Path("b.wav"));
                               });
    EXPECT_TRUE(replaced);
    EXPECT_EQ(r.done, 3);
    EXPECT_EQ(r.failed, 0);
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        OutputNameReservations names;
        // Each reference is converted on its own with the same rows; the output from the run must
        // match it sample for sample.
        const auto ref = TBatchRun::ConvertFile(Path(QString("ref/%1.wav").arg(name)), rows, o, names, {}, {});
        ASSERT_TRUE(ref.ok);
        const auto got = ReadAll(Path(QString("%1.mp3").arg(name))), want = ReadAll(ref.output);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        double peak = 0;
        for (float v : got) peak = std::max(peak, double(std::fabs(v)));
        // After Normalize at 100 the peak sits near full scale, whatever level the file had.
        EXPECT_NEAR(peak, 1.0, 0.1);
    }
}

TEST_F(Batch, DiskFullFailsThatFileOnlyAndLeavesNothing) {
    // A 3 MB tmpfs: the first MP3 fits, the second WAV does not.
    const QString mount = Path("small");
    QDir().mkpath(mount);
    // Needs root to mount; the assert message says so when mounting fails.
    ASSERT_EQ(swtest::Run("mount", {"-t", "tmpfs", "-o", "size=3m", "tmpfs", mount}), 0)
        << "cannot mount a tmpfs (needs root)";
    struct Unmount {
        QString m;
        // The destructor unmounts on every exit from the test, including a failed assert.
        ~Unmount() { swtest::Run("umount", {m}); }
    } unmount{mount};
    WriteWav(Path("one.wav"), Signal(44100, 2, 3.0, false));
    // 30 s of 16-bit stereo at 44100 Hz is about 5.3 MB, more than the 3 MB of the mount; 3 s is
    // about 0.5 MB.
    WriteWav(Path("two.wav"), Signal(44100, 2, 30.0, false));   // 5 MB as WAV
    WriteWav(Path("three.wav"), Signal(44100, 2, 3.0, false));
    TBatchRun run;
    TBatchOptions o;
    o.folderUseTheSame = false;
    o.saveFolder = mount;
    o.formatUseTheSame = true;
    const RunResult r = RunAll(run, {Item(Path("one.wav")), Item(Path("two.wav")), Item(Path("three.wav"))},
                               {TBatchAmplify(50)}, o);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(r.failed, 1);
    ASSERT_EQ(r.results.size(), 3);
    EXPECT_FALSE(r.results[1].ok);
    // The mount starts empty, so the outputs keep their own names; nothing of two.wav is left, not
    // even a temporary.
    EXPECT_EQ(QDir(mount).entryList(QDir::Files | QDir::Hidden), (QStringList{"one.wav", "three.wav"}));
}
