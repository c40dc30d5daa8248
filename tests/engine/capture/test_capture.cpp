// The recorder on a private sound server (pipe sources deliver exactly what
// the test writes), the silence detector and the recording file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/mount.h>

#include <cmath>

#include "CaptureSupport.h"
#include "PulseServer.h"
#include "capture/SilenceGate.h"
#include "capture/TAudioRecord2.h"
#include "codec/RecordingWave.h"
#include "codec/TAudioFile2.h"

using namespace swtest;

namespace {

// Sound tests fail, not skip, without a server.
class RecorderTest : public ::testing::Test {
protected:
    // Each recorder test fails at once when the private sound server cannot be started.
    void SetUp() override { ASSERT_TRUE(EnsurePrivatePulseServer()) << "pulseaudio could not be started"; }

    // Selects the device whose server name is `id`; false when missing.
    static bool SelectById(sw::TAudioRecord2& r, const QString& id) {
        // Devices are numbered from 1; each one is selected in turn and its server id compared.
        const int n = r.DeviceCount();
        for (int i = 1; i <= n; ++i) {
            // When no id matches, the last device stays selected and false is returned.
            r.SelectDevice(i);
            if (QString::fromStdString(r.DeviceId()) == id) return true;
        }
        return false;
    }

    // Selects the source `id` and sets the format.
    static bool Prepare(sw::TAudioRecord2& r, const QString& id, int rate, int channels) {
        if (!SelectById(r, id)) return false;
        r.SetFormat(rate, channels);
        // Blocks are 200 ms long, so a take delivers its audio in 200 ms pieces.
        r.BlockSize(r.BlockSizeForMs(200));
        return true;
    }

    // Collects every delivered block.
    static void Collect(sw::TAudioRecord2& r, std::vector<std::int16_t>& into) {
        // The handler runs once for each delivered block and appends it; r and into are captured
        // by reference and must outlive the take.
        r.OnEndArrayRecord = [&r, &into] {
            const auto b = r.GetBlock16();
            into.insert(into.end(), b.begin(), b.end());
        };
    }
    // Records `feed` written into `pipe` (at full speed) and returns what
    // came back.
    static std::vector<std::int16_t> RecordFeed(sw::TAudioRecord2& r, PipeSource& pipe,
                                                const std::vector<std::int16_t>& feed) {
        std::vector<std::int16_t> got;
        Collect(r, got);
        r.StartRecord();
        EXPECT_EQ(r.LastError(), 0) << r.LastErrorText();
        pipe.Feed(feed, 0);
        pipe.Wait();
        // Less than a block stays pending until StopRecord.
        WaitFor([&] { return got.size() + std::size_t(r.BlockSizeForMs(200)) > feed.size(); }, 20000);
        r.StopRecord();
        return got;
    }
};

}  // namespace

TEST(SilenceGate, KeepsSoundWithItsAttackAndReleaseTails) {
    constexpr int rate = 44100, ch = 2;
    // Two seconds of a 1 kHz stereo tone at -6 dBFS, and three seconds of stereo silence.
    const auto tone = Sine16(2, rate, ch, 1000, -6);
    const auto zeros = std::vector<std::int16_t>(std::size_t(3 * rate * ch), 0);
    struct Case {
        const char* name;
        std::vector<std::int16_t> input;
        double expectSeconds;   // < 0: not checked here
        double tolerance;
    };
    // Case 1 is 7 s of input; 4.3 s out is the 4 s of tone plus 0.3 s of the gap. The -50 dBFS
    // tone stays below the -45 thresholds, and it and the 50 ms burst both give no output.
    const std::vector<Case> cases = {
        {"tone, zeros, tone", Concat({tone, zeros, tone}), 4.3, 0.02},
        {"-50 dBFS tone", Sine16(3, rate, ch, 1000, -50), 0.0, 0.0},
        {"50 ms burst", Concat({zeros, Sine16(0.05, rate, ch, 1000, -6), zeros}), 0.0, 0.0},
        {"tone only", tone, 2.0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sw::SilenceGate gate;
        gate.Configure(rate, ch, 100, -45, 300, -45);
        std::vector<std::int16_t> out;
        // Odd piece sizes: windows span the pieces.
        for (std::size_t at = 0; at < c.input.size(); at += 2 * 1237) {
            const std::size_t n = std::min<std::size_t>(2 * 1237, c.input.size() - at);
            // Process takes a count of frames, so the sample count is divided by the channel
            // count.
            gate.Process(c.input.data() + at, std::int64_t(n / ch), out);
        }
        // Flush releases whatever the gate is still holding.
        gate.Flush(out);
        const double seconds = double(out.size()) / ch / rate;
        EXPECT_NEAR(seconds, c.expectSeconds, c.tolerance + 1e-9);
        // No quiet run longer than the release time survives.
        const int window = rate / 100;
        int quietRun = 0, longest = 0;
        // Only whole windows are scanned; a shorter tail at the end is skipped.
        for (std::size_t w = 0; w + std::size_t(window * ch) <= out.size(); w += std::size_t(window * ch)) {
            const bool quiet = sw::SilenceGate::WindowLevelDb(out.data() + w, window, ch) < -45;
            quietRun = quiet ? quietRun + 1 : 0;
            longest = std::max(longest, quietRun);
        }
        // longest * 10 is the longest quiet run in ms; 310 allows the 300 release plus one window.
        EXPECT_LE(longest * 10, 310);
    }
}

TEST(SilenceGate, OnsetsAreKept) {
    // The tone starts in the middle of a window: its first sample is written.
    constexpr int rate = 48000;
    std::vector<std::int16_t> in(std::size_t(rate), 0);
    const auto tone = Sine16(1, rate, 1, 440, -6);
    // 12345 zeros put the marker sample 345 frames into a 480-frame window (10 ms at 48 kHz).
    std::vector<std::int16_t> x(in.begin(), in.begin() + 12345);
    x.push_back(20000);
    x.insert(x.end(), tone.begin(), tone.end());
    sw::SilenceGate gate;
    gate.Configure(rate, 1, 100, -45, 300, -45);
    std::vector<std::int16_t> out;
    gate.Process(x.data(), std::int64_t(x.size()), out);
    gate.Flush(out);
    ASSERT_FALSE(out.empty());
    // Everything from the marker on must equal the input from the same point, so the onset is not
    // cut.
    const auto first = std::find(out.begin(), out.end(), std::int16_t(20000));
    ASSERT_NE(first, out.end());
    EXPECT_TRUE(std::equal(first, out.end(), x.begin() + 12345));
}

TEST(RecordingWave, SizeLimitAndWrittenFramesStayValid) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Recording.wav");
    sw::TAudioFile2 file;
    // 8 kHz mono with 16-bit samples.
    file.SetWaveFormat(8000, 1, 16);
    file.OpenWrite(path.toStdString(), 1);
    EXPECT_EQ(file.SampleRate(), 8000);
    EXPECT_EQ(file.Channels(), 1);
    // Written in place: the file exists at once, with a valid header.
    std::vector<std::int16_t> got;
    // The header is valid before any data has been written.
    EXPECT_TRUE(ReadWav16(path, got));
    // 0.25 times 32768 is 8192, the first sample expected back.
    file.WriteArray(std::vector<float>(800, 0.25f));
    file.Close();
    ASSERT_TRUE(ReadWav16(path, got));
    ASSERT_EQ(got.size(), 800u);
    EXPECT_EQ(got[0], 8192);

    sw::RecordingWaveWriter w(dir.filePath("limit.wav").toStdString(), 8000, 2);
    // 1001 bytes at 4 bytes per stereo 16-bit frame leaves room for 250 whole frames, that is 500
    // samples.
    w.SetDataLimit(1001);   // 250 whole frames
    const auto data = Noise16(300, 2, 1);
    // 300 frames go past the limit, so the write throws after the frames that fit.
    EXPECT_THROW(w.WriteInterleaved(data.data(), 300), sw::FileLimitError);
    w.Finish();
    ASSERT_TRUE(ReadWav16(dir.filePath("limit.wav"), got));
    // The finished file holds exactly the first 500 samples, with no partial frame.
    EXPECT_EQ(got, std::vector<std::int16_t>(data.begin(), data.begin() + 500));
}

TEST(RecordingWave, FullDiskKeepsAValidFileOfAllWritten) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("small");
    QDir().mkpath(mountPoint);
    // Mounting needs privileges, so the test is skipped rather than failed without them.
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (not root)";
    const QString path = mountPoint + "/Recording.wav";
    // A million stereo frames, about 4 MB, which cannot fit in the 256 KB filesystem.
    const auto data = Noise16(1000000, 2, 7);
    sw::SampleCount written = 0;
    bool full = false;
    {
        sw::RecordingWaveWriter w(path.toStdString(), 44100, 2);
        try {
            // 4410 frames is 100 ms at 44.1 kHz.
            for (sw::SampleCount at = 0; at < 1000000; at += 4410) {
                w.WriteInterleaved(data.data() + at * 2, 4410);
            }
        } catch (const sw::DiskFullError&) {
            full = true;
        }
        // Read after the throw, so it counts only the frames that reached the file.
        written = w.FramesWritten();
        w.Finish();
    }
    std::vector<std::int16_t> got;
    const bool valid = ReadWav16(path, got);
    ::umount(mountPoint.toLocal8Bit().constData());
    EXPECT_TRUE(full);
    ASSERT_TRUE(valid);
    EXPECT_GT(written, 0);
    EXPECT_EQ(sw::SampleCount(got.size()), written * 2);
    // The file holds the start of the data in order, with nothing lost before the disk filled.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
}

TEST_F(RecorderTest, ListsSourcesWithDefaultAndOneLineForPortlessSources) {
    sw::TAudioRecord2 r;
    ASSERT_GE(r.DeviceCount(), 2);
    QStringList ids;
    // Device indices run from 1 to DeviceCount.
    for (int i = 1; i <= r.DeviceCount(); ++i) {
        r.SelectDevice(i);
        ids << QString::fromStdString(r.DeviceId());
        EXPECT_TRUE(r.DeviceCanRecord());
        EXPECT_FALSE(r.DeviceName().empty());
        // Null sources and monitors have no ports: one line named after them.
        EXPECT_EQ(r.LineCount(), 1);
        r.SelectLine(1);
        EXPECT_EQ(r.LineName(), r.DeviceName());
        EXPECT_TRUE(r.LineSelected());
    }
    EXPECT_TRUE(ids.contains("out.monitor"));
    EXPECT_TRUE(ids.contains("in"));
    QString def;
    // pactl reports the server's default source; DefaultDevice is 1-based, so 1 is subtracted to
    // index ids.
    ASSERT_TRUE(Pactl({"get-default-source"}, &def));
    ASSERT_GE(r.DefaultDevice(), 1);
    EXPECT_EQ(ids[r.DefaultDevice() - 1], def.trimmed());
}

TEST_F(RecorderTest, PipeSamplesComeBackExactlyAcrossStopAndStart) {
    constexpr int rate = 44100, ch = 2;
    PipeSource pipe("exact", rate, ch);
    ASSERT_TRUE(pipe.Loaded());
    sw::TAudioRecord2 r;
    ASSERT_TRUE(Prepare(r, "exact", rate, ch));
    std::vector<std::int16_t> got;
    Collect(r, got);
    // The monitor is started first and the take is then started on top of it.
    ASSERT_TRUE(r.StartMonitor()) << r.LastErrorText();
    r.StartRecord();
    ASSERT_EQ(r.LastError(), 0) << r.LastErrorText();
    // Noise16 counts frames; the 17 extra frames leave a final partial block for StopRecord to
    // deliver.
    const auto a = Noise16(3 * rate + 17, ch, 1);
    pipe.Feed(a, 0);
    pipe.Wait();
    // Less than a block stays pending until StopRecord.
    EXPECT_TRUE(WaitFor([&] { return got.size() + std::size_t(r.BlockSizeForMs(200)) > a.size(); }, 20000));
    r.StopRecord();
    ASSERT_EQ(got.size(), a.size());
    EXPECT_EQ(got, a);
    // Fed while stopped: not delivered.
    pipe.Write(Noise16(rate / 2, ch, 3));
    Spin(300);
    EXPECT_EQ(got.size(), a.size());
    r.StartRecord();
    const auto b = Noise16(2 * rate, ch, 2);
    pipe.Feed(b, 0);
    pipe.Wait();
    EXPECT_TRUE(WaitFor([&] { return got.size() + std::size_t(r.BlockSizeForMs(200)) > a.size() + b.size(); }, 20000));
    r.StopRecord();
    ASSERT_EQ(got.size(), a.size() + b.size());
    // b follows a directly, so nothing from the stopped time got in between.
    EXPECT_TRUE(std::equal(b.begin(), b.end(), got.begin() + long(a.size())));
    EXPECT_EQ(r.OverrunFrames(), 0);
}

TEST_F(RecorderTest, SourceVolumeIsTheLineVolume) {
    constexpr int rate = 48000;
    PipeSource pipe("vol", rate, 1);
    ASSERT_TRUE(pipe.Loaded());
    sw::TAudioRecord2 r;
    ASSERT_TRUE(Prepare(r, "vol", rate, 1));
    r.SelectLine(1);
    ASSERT_TRUE(r.LineHasVolume());
    // 65535 is full volume for the line.
    r.SetLineVolume(65535);
    EXPECT_EQ(r.LineVolume(), 65535);
    auto record = [&] {
        const auto got = RecordFeed(r, pipe, Sine16(1, rate, 1, 1000, -3));
        std::vector<float> f(got.begin(), got.end());
        for (float& x : f) x /= 32768.0f;
        return SpectrumPeak(f, 1, rate).dbfs;
    };
    const double full = record();
    // 32768 is half of full scale, which pactl reports as 50 %.
    r.SetLineVolume(32768);
    QString out;
    ASSERT_TRUE(Pactl({"get-source-volume", "vol"}, &out));
    EXPECT_TRUE(out.contains(" 50%")) << out.toStdString();
    EXPECT_EQ(r.LineVolume(), 32768);
    const double half = record();
    // PulseAudio maps volume cubically, so 50 % is 0.5³ in amplitude, about 18 dB below full.
    EXPECT_NEAR(full - half, 18.0, 0.5);
}

TEST_F(RecorderTest, MeterFollowsThePeaksAlsoWhileNotRecording) {
    constexpr int rate = 44100;
    PipeSource pipe("meter", rate, 2);
    ASSERT_TRUE(pipe.Loaded());
    sw::TAudioRecord2 r;
    ASSERT_TRUE(Prepare(r, "meter", rate, 2));
    int left = -1, right = -1;
    r.OnLevels = [&](int l, int rr) {
        left = l;
        right = rr;
    };
    ASSERT_TRUE(r.StartMonitor());
    // A full-scale square wave that switches every 50 frames.
    std::vector<std::int16_t> sq(std::size_t(rate) * 2);
    for (std::size_t i = 0; i < sq.size(); ++i) sq[i] = (i / 2 / 50) % 2 ? 32767 : -32768;
    struct Case { const char* name; std::vector<std::int16_t> feed; int low, high; };
    // -6.0206 dBFS is half amplitude, so the peak is near 16384 and allowed ±5 %; the square must
    // read at least 32513.
    const Case cases[] = {
        {"-6 dBFS tone", Sine16(1, rate, 2, 1000, -6.0206), 16384 * 95 / 100, 16384 * 105 / 100},
        {"full-scale square", sq, 32513, 32768},
        {"silence", std::vector<std::int16_t>(std::size_t(rate) * 2, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipe.Feed(c.feed, 1.0);
        EXPECT_TRUE(WaitFor([&] { return left >= c.low && left <= c.high && right >= c.low && right <= c.high; }, 5000))
            << left << " " << right;
        // Each feed finishes before the next case, so each level follows the one before it.
        pipe.Wait();
    }
}

TEST_F(RecorderTest, UnloadedSourceStopsTheTakeAfterDeliveringItsBlocks) {
    constexpr int rate = 22050;
    PipeSource pipe("gone", rate, 1);
    ASSERT_TRUE(pipe.Loaded());
    sw::TAudioRecord2 r;
    ASSERT_TRUE(Prepare(r, "gone", rate, 1));
    std::vector<std::int16_t> got;
    Collect(r, got);
    bool lost = false;
    r.OnDeviceLost = [&] { lost = true; };
    r.StartRecord();
    ASSERT_EQ(r.LastError(), 0) << r.LastErrorText();
    const auto a = Noise16(rate * 2 + 100, 1, 5);
    pipe.Write(a);
    WaitFor([&] { return got.size() + std::size_t(r.BlockSizeForMs(200)) > a.size(); }, 20000);
    // The source is removed mid-take, after nearly everything has been delivered.
    pipe.Unload();
    // Losing the source stops the take, and every sample written still arrives, including the
    // partial block.
    ASSERT_TRUE(WaitFor([&] { return lost; }, 10000));
    EXPECT_FALSE(r.Recording());
    ASSERT_EQ(got.size(), a.size());
    EXPECT_EQ(got, a);
}

TEST_F(RecorderTest, StoppedServerStopsTheTake) {
    // The variable is saved so that later tests go back to the shared private server.
    const QByteArray before = qgetenv("PULSE_SERVER");
    auto server = std::make_unique<PulseServer>();
    ASSERT_TRUE(server->Running());
    // The client library connects to this second server, which the test stops.
    qputenv("PULSE_SERVER", server->Address().toLocal8Bit());
    {
        PipeSource pipe("dies", 22050, 1);
        ASSERT_TRUE(pipe.Loaded());
        sw::TAudioRecord2 r;
        ASSERT_TRUE(SelectById(r, "dies"));
        r.SetFormat(22050, 1);
        std::vector<std::int16_t> got;
        Collect(r, got);
        bool lost = false;
        r.OnDeviceLost = [&] { lost = true; };
        r.StartRecord();
        ASSERT_EQ(r.LastError(), 0) << r.LastErrorText();
        const auto a = Noise16(22050, 1, 9);
        pipe.Write(a);
        WaitFor([&] { return got.size() + std::size_t(r.BlockSizeForMs(200)) > a.size(); }, 20000);
        // Destroying the server object stops the server under the running take.
        server.reset();
        EXPECT_TRUE(WaitFor([&] { return lost; }, 10000));
        EXPECT_EQ(got, a);
        // A new start reports the failure instead of hanging.
        r.StartRecord();
        // With the server gone, a new start returns with an error set.
        EXPECT_NE(r.LastError(), 0);
    }
    qputenv("PULSE_SERVER", before);
}

