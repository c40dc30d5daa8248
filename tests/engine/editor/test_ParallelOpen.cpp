// Long files decoded in segments on several threads give exactly the frames
// of one sequential decode, for every format and for files made to break the
// split; formats that cannot be cut exactly are decoded whole. Opening,
// inserting and mixing keep their progress, cancel and results.
#include <QDir>
#include <QFile>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorTestUtil.h"
#include "TestSupport.h"
#include "editor/ClipWriter.h"
#include "editor/ParallelDecode.h"

using namespace edtest;
using sw::SampleCount;

namespace {

class ParallelOpen : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (const char* tool : {"ffmpeg", "lame", "oggenc"})
            if (!swtest::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        saved = sw::GetParallelDecodeOptions();
    }
    void TearDown() override { sw::SetParallelDecodeOptions(saved); }

    std::string Path(const QString& name) const { return (tmp.path() + "/" + name).toStdString(); }

    // Pink noise (left) and a 330 Hz sine (right), or their sum in mono: a
    // signal that keeps the MP3 bit reservoir busy.
    std::string Master(double seconds, int rate, int channels) {
        const QString name = QString("master-%1-%2-%3.wav").arg(seconds).arg(rate).arg(channels);
        const std::string p = Path(name);
        if (QFile::exists(QString::fromStdString(p))) return p;
        const QString noise = QString("anoisesrc=color=pink:sample_rate=%1:amplitude=0.3:duration=%2:seed=7")
                                  .arg(rate).arg(seconds);
        const QString sine = QString("sine=frequency=330:sample_rate=%1:duration=%2").arg(rate).arg(seconds);
        QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i", noise, "-f", "lavfi", "-i", sine};
        if (channels == 2) args << "-filter_complex" << "[0][1]amerge=inputs=2";
        else args << "-filter_complex" << "[0][1]amix=inputs=2";
        args << "-ac" << QString::number(channels) << "-c:a" << "pcm_s16le" << QString::fromStdString(p);
        EXPECT_EQ(swtest::Run("ffmpeg", args), 0);
        return p;
    }

    // Runs `tool` with `args`, where "IN" and "OUT" stand for the files.
    std::string Encode(const std::string& in, const QString& out, const QString& tool, const QStringList& args) {
        const std::string p = Path(out);
        QStringList a;
        for (const QString& s : args) a << (s == "IN" ? QString::fromStdString(in) : s == "OUT" ? QString::fromStdString(p) : s);
        EXPECT_EQ(swtest::Run(tool, a), 0) << tool.toStdString() << " " << a.join(' ').toStdString();
        return p;
    }

    static sw::AudioClip Decode(const std::string& path, int threads, int rate = 0, int channels = 0,
                                sw::DecodedInfo* info = nullptr) {
        sw::ParallelDecodeOptions o;
        o.enabled = threads > 1;
        o.threads = threads;
        sw::SetParallelDecodeOptions(o);
        return sw::DecodeFile(path, rate, channels, {}, info);
    }

    static Flat FlatOf(const sw::AudioClip& clip) {
        Flat f;
        for (const auto& s : clip.channels) {
            std::vector<float> v(static_cast<std::size_t>(s.Length()));
            s.Read(0, s.Length(), v.data());
            f.push_back(std::move(v));
        }
        return f;
    }

    // Bit for bit: -0.0 and 0.0 differ, NaNs compare.
    static bool SameBits(const Flat& a, const Flat& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t c = 0; c < a.size(); ++c)
            if (a[c].size() != b[c].size() ||
                std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
                return false;
        return true;
    }

    static std::string FirstDifference(const Flat& a, const Flat& b) {
        if (a.size() != b.size()) return "channels " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        for (std::size_t c = 0; c < a.size(); ++c) {
            if (a[c].size() != b[c].size())
                return "frames " + std::to_string(a[c].size()) + " vs " + std::to_string(b[c].size());
            for (std::size_t i = 0; i < a[c].size(); ++i)
                if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0)
                    return "channel " + std::to_string(c) + " frame " + std::to_string(i);
        }
        return "none";
    }

    // Decodes sequentially and with each thread count; expects the same
    // frames and `parallel` whether the split is taken.
    void ExpectSameAsSequential(const std::string& file, bool parallel, const std::string& what) {
        sw::DecodedInfo seqInfo;
        const Flat seq = FlatOf(Decode(file, 1, 0, 0, &seqInfo));
        ASSERT_FALSE(seq.empty()) << what;
        ASSERT_GT(seq[0].size(), 0u) << what;
        EXPECT_EQ(seqInfo.threads, 1) << what;
        for (int threads : {2, 3}) {
            sw::DecodedInfo info;
            const Flat par = FlatOf(Decode(file, threads, 0, 0, &info));
            EXPECT_TRUE(SameBits(seq, par)) << what << " on " << threads
                                            << " threads differs: " << FirstDifference(seq, par);
            EXPECT_EQ(info.frames, seqInfo.frames) << what;
            EXPECT_EQ(info.threads, parallel ? threads : 1) << what << " on " << threads << " threads";
        }
    }

    sw::ParallelDecodeOptions saved;
    QTemporaryDir tmp;
};

struct FormatCase {
    const char* name;
    bool pcm;        // WAV or raw PCM, split in spans of samples
    int rate;
    int channels;
    const char* tool;
    QStringList args;
    bool parallel;   // whether the format is split
};

}  // namespace

TEST_F(ParallelOpen, EveryFormatGivesTheSequentialFramesOrIsDecodedWhole) {
    // Just above the threshold, so the split is taken where the format allows.
    auto secondsFor = [](bool pcm) {
        return (pcm ? sw::kParallelPcmMinSeconds : sw::kParallelDecodeMinSeconds) + 1.5;
    };
    const std::vector<FormatCase> cases = {
        {"cbr.mp3", false, 44100, 2, "lame", {"--quiet", "-b", "128", "IN", "OUT"}, true},
        {"cbr-notag.mp3", false, 48000, 1, "lame", {"--quiet", "-b", "64", "-t", "IN", "OUT"}, true},
        {"vbr-xing.mp3", false, 44100, 2, "lame", {"--quiet", "-V", "2", "IN", "OUT"}, true},
        {"vbr-xing-mono.mp3", false, 48000, 1, "lame", {"--quiet", "-V", "6", "IN", "OUT"}, true},
        {"vbr-noxing.mp3", false, 48000, 2, "lame", {"--quiet", "-V", "4", "-t", "IN", "OUT"}, true},
        {"vbr-noxing-mono.mp3", false, 44100, 1, "lame", {"--quiet", "-V", "7", "-t", "IN", "OUT"}, true},
        {"stereo.ogg", false, 44100, 2, "oggenc", {"-Q", "-q", "4", "-o", "OUT", "IN"}, true},
        {"mono.ogg", false, 48000, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "libvorbis", "-q:a", "2", "OUT"}, true},
        {"stereo.flac", false, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "flac", "OUT"}, true},
        {"mono24.flac", false, 48000, 1, "ffmpeg",
         {"-v", "error", "-y", "-i", "IN", "-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24", "OUT"}, true},
        {"stereo.m4a", false, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "aac", "-b:a", "128k", "OUT"}, false},
        {"mono.m4a", false, 48000, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "aac", "-b:a", "64k", "OUT"}, false},
        {"stereo.wma", false, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "wmav2", "-b:a", "128k", "OUT"}, false},
        {"mono.wma", false, 48000, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "wmav2", "-b:a", "64k", "OUT"}, false},
        {"s16.wav", true, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_s16le", "OUT"}, true},
        {"s16-mono.wav", true, 48000, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_s16le", "OUT"}, true},
        {"s24.wav", true, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_s24le", "OUT"}, true},
        {"s24-mono.wav", true, 48000, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_s24le", "OUT"}, true},
        {"f32.wav", true, 48000, 2, "ffmpeg",
         {"-v", "error", "-y", "-i", "IN", "-af", "aformat=sample_fmts=flt,volume=0.83", "-c:a", "pcm_f32le", "OUT"}, true},
        {"f32-mono.wav", true, 44100, 1, "ffmpeg",
         {"-v", "error", "-y", "-i", "IN", "-af", "aformat=sample_fmts=flt,volume=0.83", "-c:a", "pcm_f32le", "OUT"}, true},
        {"s32.wav", true, 44100, 2, "ffmpeg",
         {"-v", "error", "-y", "-i", "IN", "-af", "aformat=sample_fmts=flt,volume=0.83", "-c:a", "pcm_s32le", "OUT"}, true},
        {"f64.wav", true, 48000, 2, "ffmpeg",
         {"-v", "error", "-y", "-i", "IN", "-af", "aformat=sample_fmts=flt,volume=0.83", "-c:a", "pcm_f64le", "OUT"}, true},
        {"u8.wav", true, 44100, 1, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_u8", "OUT"}, true},
        {"headerless.raw", true, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-f", "s16le", "OUT"}, true},
        {"stereo.aiff", false, 44100, 2, "ffmpeg", {"-v", "error", "-y", "-i", "IN", "-c:a", "pcm_s16be", "OUT"}, true},
    };
    for (const auto& c : cases) {
        const std::string file = Encode(Master(secondsFor(c.pcm), c.rate, c.channels), c.name, c.tool, c.args);
        ExpectSameAsSequential(file, c.parallel, c.name);
    }
}

TEST_F(ParallelOpen, FilesBelowTheThresholdAreDecodedWhole) {
    const std::string mp3 = Encode(Master(sw::kParallelDecodeMinSeconds - 1.5, 44100, 2), "short.mp3", "lame",
                                   {"--quiet", "-b", "128", "IN", "OUT"});
    const std::string wav = Master(sw::kParallelPcmMinSeconds - 1.5, 44100, 2);
    for (const std::string& file : {wav, mp3}) {
        sw::DecodedInfo info;
        Decode(file, 2, 0, 0, &info);
        EXPECT_EQ(info.threads, 1) << file;
    }
}

TEST_F(ParallelOpen, TwentyMinutesAtALowRate) {
    const std::string wav = Master(20 * 60, 8000, 1);
    ExpectSameAsSequential(wav, true, "20 min wav");
    // 8 kHz MP3 (MPEG 2.5) has frames of a few dozen bytes: the bit
    // reservoir reaches many frames back.
    const std::string mp3 = Encode(wav, "long.mp3", "lame", {"--quiet", "-V", "5", "IN", "OUT"});
    ExpectSameAsSequential(mp3, true, "20 min mp3");
}

// Damage, a tag in the middle of the stream and a change of sample rate:
// the same frames as the sequential decode, whatever path is taken.
TEST_F(ParallelOpen, FilesMadeToBreakTheSplitGiveTheSequentialFrames) {
    const double seconds = sw::kParallelDecodeMinSeconds + 4;
    const std::string mp3 = Encode(Master(seconds, 44100, 2), "clean.mp3", "lame", {"--quiet", "-V", "3", "IN", "OUT"});
    QFile clean(QString::fromStdString(mp3));
    ASSERT_TRUE(clean.open(QIODevice::ReadOnly));
    const QByteArray bytes = clean.readAll();
    clean.close();
    auto write = [&](const QString& name, const QByteArray& data) {
        const std::string p = Path(name);
        QFile f(QString::fromStdString(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return p;
    };

    // Damage just before, at and after the points where two or three
    // segments meet: a run of zeros over frame headers and data, and noise
    // inside frames.
    const qsizetype n = bytes.size();
    int k = 0;
    for (const qsizetype at : {n / 2 - 700, n / 2 - 20, n / 2 + 300, n / 3 - 400, 2 * n / 3 + 50}) {
        QByteArray zeros = bytes;
        zeros.replace(at, 900, QByteArray(900, '\0'));
        ExpectSameAsSequential(write(QString("zeros%1.mp3").arg(k), zeros), true,
                               "zeros at " + std::to_string(at));
        QByteArray noise = bytes;
        for (qsizetype i = 0; i < 300; ++i) noise[at + i] = char((i * 73 + 11) & 0xFF);
        const std::string p = write(QString("noise%1.mp3").arg(k++), noise);
        // Noise may or may not leave the decoders settled at the join; the
        // frames are those of the sequential decode either way.
        const Flat seq = FlatOf(Decode(p, 1));
        for (int threads : {2, 3})
            EXPECT_TRUE(SameBits(seq, FlatOf(Decode(p, threads))))
                << "noise at " << at << " on " << threads << " threads";
    }

    // Two files back to back, the second with an ID3v2 tag of its own.
    const std::string half = Master(seconds / 2, 44100, 2);
    const std::string a = Encode(half, "a.mp3", "lame", {"--quiet", "-b", "160", "IN", "OUT"});
    const std::string b = Encode(half, "b.mp3", "ffmpeg",
                                 {"-v", "error", "-y", "-i", "IN", "-c:a", "libmp3lame", "-b:a", "160k", "-metadata",
                                  "title=Inside", "-id3v2_version", "3", "OUT"});
    auto readAll = [](const std::string& p) {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const std::string tagged = write("tag-inside.mp3", readAll(a) + readAll(b));
    {
        const Flat seq = FlatOf(Decode(tagged, 1));
        for (int threads : {2, 3})
            EXPECT_TRUE(SameBits(seq, FlatOf(Decode(tagged, threads)))) << "tag inside on " << threads << " threads";
    }

    // 44.1 kHz then 48 kHz: the whole decode resamples the second half, so
    // the split is refused.
    const std::string c = Encode(Master(seconds / 2, 48000, 2), "c.mp3", "lame", {"--quiet", "-b", "160", "IN", "OUT"});
    ExpectSameAsSequential(write("rate-change.mp3", readAll(a) + readAll(c)), false, "rate change");
}

// OpenFile, InsertFile and MixFile: the document equals the one made with
// the split switched off, progress runs once from 0 to 100.
TEST_F(ParallelOpen, EditorOpenInsertAndMixMatchTheSequentialPath) {
    const double seconds = sw::kParallelDecodeMinSeconds + 2;
    const std::string mp3 = Encode(Master(seconds, 44100, 2), "doc.mp3", "lame", {"--quiet", "-b", "128", "IN", "OUT"});
    const std::string wav = Master(sw::kParallelPcmMinSeconds + 2, 44100, 2);
    std::vector<int> percents;
    auto run = [&](int threads, const std::function<void(sw::TAudioEditor2&)>& work) {
        sw::ParallelDecodeOptions o;
        o.enabled = threads > 1;
        o.threads = threads;
        sw::SetParallelDecodeOptions(o);
        sw::TAudioEditor2 e;
        e.SetTempDirectory(WorkDir().toStdString());
        percents.clear();
        e.OnBlockOperation = [&](int p) { percents.push_back(p); };
        work(e);
        EXPECT_EQ(sw::LastDecodeThreads(), threads);
        return std::make_pair(Read(e), e.FileInfo().SampleRate());
    };
    struct Step {
        const char* name;
        std::function<void(sw::TAudioEditor2&)> work;
    };
    const std::vector<Step> steps = {
        {"open mp3", [&](sw::TAudioEditor2& e) { e.OpenFile(mp3); }},
        {"open wav", [&](sw::TAudioEditor2& e) { e.OpenFile(wav); }},
        {"insert into stereo", [&](sw::TAudioEditor2& e) {
             e.CreateNew(44100, 2);
             e.InsertFile(mp3);
             Cursor(e, 1000);
             e.InsertFile(wav);
         }},
        {"insert into mono", [&](sw::TAudioEditor2& e) {
             e.CreateNew(44100, 1);
             e.InsertFile(mp3);
         }},
        {"mix", [&](sw::TAudioEditor2& e) {
             e.OpenFile(wav);
             Select(e, 5000, 5000 + 44100 * 10);
             e.MixFile(mp3, 60, 40);
         }},
    };
    for (const auto& s : steps) {
        const auto seq = run(1, s.work);
        const auto par = run(2, s.work);
        EXPECT_EQ(seq.second, par.second) << s.name;
        EXPECT_TRUE(SameBits(seq.first, par.first)) << s.name << ": " << FirstDifference(seq.first, par.first);
        // Each operation's progress: 0, rising, 100.
        ASSERT_FALSE(percents.empty()) << s.name;
        EXPECT_EQ(percents.front(), 0) << s.name;
        EXPECT_EQ(percents.back(), 100) << s.name;
        for (std::size_t i = 1; i < percents.size(); ++i)
            if (!(percents[i - 1] == 100 && percents[i] == 0)) {
                EXPECT_LE(percents[i - 1], percents[i]) << s.name << " at " << i;
            }
    }

    // Another rate than the document's: the whole decode converts it.
    const auto seq = run(1, [&](sw::TAudioEditor2& e) {
        e.CreateNew(48000, 2);
        e.InsertFile(mp3);
    });
    sw::SetParallelDecodeOptions({true, 2, -1});
    sw::TAudioEditor2 e;
    e.CreateNew(48000, 2);
    e.InsertFile(mp3);
    EXPECT_EQ(sw::LastDecodeThreads(), 1);
    EXPECT_TRUE(SameBits(seq.first, Read(e)));
}

// A handler that gives up during a split open: the error comes through,
// the document stays, no worker is left running and their blocks are freed.
TEST_F(ParallelOpen, CancellingAndFailuresLeaveNothingBehind) {
    const std::string wav = Master(sw::kParallelPcmMinSeconds + 10, 44100, 2);
    sw::SetParallelDecodeOptions({true, 3, -1});
    ed.CreateNew(44100, 1);
    const std::string folder = sw::BlockStore::Instance().PrivateFolder();
    auto storeBytes = [&] {
        std::uintmax_t total = 0;
        namespace fs = std::filesystem;
        const std::string f = sw::BlockStore::Instance().PrivateFolder();
        if (f.empty() || !fs::exists(f)) return total;
        for (const auto& e : fs::directory_iterator(f))
            if (e.is_regular_file() && e.path().filename() != "lock") total += e.file_size();
        return total;
    };
    const auto before = storeBytes();
    int calls = 0;
    ed.OnBlockOperation = [&](int p) {
        ++calls;
        if (p > 0) throw sw::EngineError("stopped");
    };
    EXPECT_THROW(ed.OpenFile(wav), sw::EngineError);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(ed.Position().Length(), 0);
    EXPECT_EQ(ed.FileInfo().Channels(), 1);
    EXPECT_LE(storeBytes(), before);

    // A file whose audio stops short of what its header promises, and one
    // with a chunk after its samples: the samples that are there, as the
    // sequential decode reads them.
    QFile f(QString::fromStdString(wav));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    const QByteArray trailer = QByteArray("LIST") + QByteArray("\x10\0\0\0", 4) + QByteArray(16, 'x');
    const std::vector<std::pair<QString, QByteArray>> variants = {
        {"shortened.wav", whole.left(whole.size() * 9 / 10 + 3)},
        {"trailing.wav", whole + trailer},
    };
    for (const auto& [name, data] : variants) {
        const std::string p = Path(name);
        QFile out(QString::fromStdString(p));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        out.close();
        ExpectSameAsSequential(p, true, name.toStdString());
    }
}
