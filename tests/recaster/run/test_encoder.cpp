// The encoder layer: real conversions of tiny clips checked with ffprobe,
// the task queue and its events, the option translation table.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

#include "encoder/CodecOptions.h"
#include "encoder/FFEncoder.h"
#include "Profile.h"
#include "formats/Presets.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace rc;

namespace {

// Runs the ffmpeg found on PATH, logging only errors and overwriting outputs. It counts as success
// only if the process finishes within 120 s, exits normally and returns code 0, so a missing
// executable or a timeout counts as failure.
bool Ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The clips are five one-second inputs in a directory that lives as long as the object. They
// differ in size, frame rate, codecs, sample rate and channel count, and they include a sound-only
// WAV and a picture-only AVI. The && chain stops at the first failed run, leaving ok false, and
// every test that uses the clips asserts ok first.
struct Clips {
    QTemporaryDir dir;
    QString av, av2, av3, audio, silentVideo;
    bool ok = false;
    Clips() {
        av = dir.path() + "/clip.mp4";
        av2 = dir.path() + "/clip2.avi";
        av3 = dir.path() + "/clip3.mkv";
        audio = dir.path() + "/tone.wav";
        silentVideo = dir.path() + "/silent.avi";
        ok = Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                     "-c:a", "aac", "-ac", "2", "-shortest", av}) &&
             Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=330:sample_rate=22050:duration=1", "-c:v", "mpeg4", "-c:a", "pcm_s16le",
                     "-ac", "1", av2}) &&
             Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x96:rate=30:duration=1", "-f", "lavfi", "-i",
                     "sine=frequency=550:sample_rate=48000:duration=1", "-c:v", "mpeg4", "-c:a", "libvorbis",
                     "-ac", "2", av3}) &&
             Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-ac", "2", audio}) &&
             Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=200x150:rate=20:duration=1", "-c:v", "mpeg4", silentVideo});
    }
};
// The function-local static builds the clips once, on first use, and every test in the binary then
// shares them.
const Clips& Shared() {
    static Clips c;
    return c;
}

// Facts records only the first video stream and the first audio stream that ffprobe lists. Fields
// stay 0 or empty when a stream or value is absent.
struct Facts {
    QString format, vcodec, acodec;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    double fps = 0, duration = 0;
    long long vbitrate = 0, abitrate = 0;
    QString vtag;
    // With countFrames: the frames each stream decodes to and where it starts.
    int vframes = 0, aframes = 0;
    double vstart = 0, astart = 0;
};

// ffprobe's JSON gives sample_rate, bit_rate, duration, start_time and nb_read_frames as strings,
// hence toString() before each conversion. A missing value converts to 0.
Facts ProbeFile(const QString& path, bool countFrames = false) {
    QProcess p;
    QStringList args{"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path};
    // -count_frames makes ffprobe decode every stream to fill nb_read_frames, which is slower, so
    // it is used only when asked.
    if (countFrames) args.prepend("-count_frames");
    p.start("ffprobe", args);
    p.waitForFinished(60000);
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Facts f;
    f.format = root["format"].toObject()["format_name"].toString();
    f.duration = root["format"].toObject()["duration"].toString().toDouble();
    for (const auto& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"] == "video" && f.vcodec.isEmpty()) {
            f.vcodec = s["codec_name"].toString();
            f.width = s["width"].toInt();
            f.height = s["height"].toInt();
            const QStringList r = s["avg_frame_rate"].toString().split('/');
            // avg_frame_rate is "num/den". For example "30000/1001" gives 29.97, while "0/0"
            // leaves fps at 0.
            if (r.size() == 2 && r[1].toDouble() > 0) f.fps = r[0].toDouble() / r[1].toDouble();
            f.vbitrate = s["bit_rate"].toString().toLongLong();
            f.vtag = s["codec_tag_string"].toString();
            f.vframes = s["nb_read_frames"].toString().toInt();
            f.vstart = s["start_time"].toString().toDouble();
        } else if (s["codec_type"] == "audio" && f.acodec.isEmpty()) {
            f.acodec = s["codec_name"].toString();
            f.sampleRate = s["sample_rate"].toString().toInt();
            f.channels = s["channels"].toInt();
            f.abitrate = s["bit_rate"].toString().toLongLong();
            f.aframes = s["nb_read_frames"].toString().toInt();
            f.astart = s["start_time"].toString().toDouble();
        }
    }
    return f;
}

// Runs the tasks to the end of the run; returns the end events.
std::vector<TTerminateInfo> RunAll(TFFEncoder& enc, QStringList* notes = nullptr, int timeoutMs = 240000) {
    std::vector<TTerminateInfo> ends;
    bool done = false;
    // ctx is the context of both connections. Destroying it on return disconnects the lambdas that
    // capture `ends`, `done` and `notes` by reference.
    QObject ctx;
    QObject::connect(&enc, &TFFEncoder::OnTerminate, &ctx, [&](const TTerminateInfo& i) {
        ends.push_back(i);
        if (i.TaskIndex < 0) done = true;
    });
    if (notes) QObject::connect(&enc, &TFFEncoder::OnNote, &ctx, [notes](const QString& t) { *notes << t; });
    EXPECT_TRUE(enc.StartTask(1));
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(done);
    return ends;
}

// In ConvCase, cls, format and preset pick a row through BuildOutputOptions. The remaining fields
// are what ffprobe must find in the output, and zero fields skip their check.
struct ConvCase {
    const char* name;
    int cls, format, preset;
    const char* container;  // part of ffprobe's format name
    const char* vcodec;     // "" none
    const char* acodec;
    int width, height;      // 0: not checked
    double fps;             // 0: not checked
    int rate, channels;
    bool checkBitrates;
    const char* cli = "";  // the command line's options for the same row
};

class ConversionTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTest, OutputHasWhatTheRowAsks) {
    const ConvCase& c = GetParam();
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    auto opts = BuildOutputOptions(c.cls, c.format, c.preset);
    ASSERT_TRUE(opts);
    const QString path = out.path() + "/out" + OutputExtension(c.cls, c.format);
    TFFEncoder enc;
    // Audio-class rows convert the WAV tone and every other row converts the MP4 clip.
    const int task = enc.AddTask(c.cls == ClassAudio ? clips.audio : clips.av, {});
    ASSERT_EQ(task, 0);
    ASSERT_TRUE(enc.SetOutputFile(task, path, *opts)) << enc.LastErrorText().toStdString();
    QStringList notes;
    const auto ends = RunAll(enc, &notes);
    if (qEnvironmentVariableIsSet("RC_SHOW_NOTES")) std::cerr << notes.join("\n").toStdString() << std::endl;
    // One task gives exactly two ends: the task's and then the run's.
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].Finished) << ends[0].ExceptionMsg.toStdString() << "\n" << notes.join("\n").toStdString();
    // Every option of the row is taken or knowingly skipped, never refused.
    for (const QString& n : notes) EXPECT_FALSE(n.contains("rejected")) << n.toStdString();
    const Facts f = ProbeFile(path);
    EXPECT_TRUE(f.format.contains(c.container)) << f.format.toStdString();
    EXPECT_EQ(f.vcodec, c.vcodec);
    EXPECT_EQ(f.acodec, c.acodec);
    if (c.width) {
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
    }
    if (c.fps > 0) {
        EXPECT_NEAR(f.fps, c.fps, 0.02);
    }
    if (c.rate) {
        EXPECT_EQ(f.sampleRate, c.rate);
    }
    if (c.channels) {
        EXPECT_EQ(f.channels, c.channels);
    }
    // The audio rate is checked only when ffprobe reports a bit rate for the stream, within 25% of
    // the asked rate.
    if (c.checkBitrates && opts->AudioBitrate > 0 && f.abitrate > 0) {
        EXPECT_NEAR(double(f.abitrate), opts->AudioBitrate, opts->AudioBitrate * 0.25);
    }
    if (c.checkBitrates && opts->VideoBitrate > 0) {
        // A one-second clip cannot fill every rate, so the command line with
        // the same options is the measure: both files come out alike in size.
        const QString cliPath = out.path() + "/cli" + OutputExtension(c.cls, c.format);
        // cli is split on single spaces into arguments. ffmpeg converts the same MP4 clip with
        // them, and the two file sizes must agree within 30%.
        ASSERT_TRUE(Ffmpeg(QStringList{"-i", clips.av} + QString(c.cli).split(' ') + QStringList{cliPath}));
        const double ours = QFileInfo(path).size(), theirs = QFileInfo(cliPath).size();
        EXPECT_NEAR(ours / theirs, 1.0, 0.3) << ours << " vs " << theirs;
    }
}

// Only rows with checkBitrates that ask a video rate use cli. Zero width, fps, rate or channels
// leave that fact unchecked, as in Rm0.
const ConvCase kConversions[] = {
    {"Wav0", 2, 0, 0, "wav", "", "pcm_s16le", 0, 0, 0, 11025, 1, false},
    {"Wav4", 2, 0, 4, "wav", "", "pcm_s16le", 0, 0, 0, 44000, 2, false},
    {"Mp3Preset3", 2, 1, 3, "mp3", "", "mp3", 0, 0, 0, 48000, 2, true},
    {"Wma0", 2, 2, 0, "asf", "", "wmav2", 0, 0, 0, 48000, 2, true},
    {"Ogg0", 2, 3, 0, "ogg", "", "vorbis", 0, 0, 0, 11025, 2, false},
    {"Aac1SnapsRate", 2, 4, 1, "aac", "", "aac", 0, 0, 0, 22050, 1, false},
    {"M4a1SnapsRate", 2, 5, 1, "mp4", "", "aac", 0, 0, 0, 44100, 2, false},
    {"Flac5", 2, 6, 5, "flac", "", "flac", 0, 0, 0, 44100, 2, false},
    {"Mp2Row0", 2, 7, 0, "mp3", "", "mp2", 0, 0, 0, 22050, 1, true},
    {"Avi3", 0, 0, 3, "avi", "mpeg4", "mp3", 160, 120, 25, 44100, 2, true,
     "-c:v mpeg4 -vtag XVID -b:v 1500k -c:a libmp3lame -ac 2 -ar 44100 -b:a 192k"},
    {"Avi21Mjpeg", 0, 0, 21, "avi", "mjpeg", "pcm_s16le", 640, 480, 0, 44100, 2, false},
    {"Mp4Row14", 0, 1, 14, "mp4", "mpeg4", "aac", 160, 120, 25, 48000, 2, false},
    {"Mp4Row5Psp", 0, 1, 5, "mp4", "h264", "aac", 848, 480, 29.97, 48000, 2, false},
    {"Flv2", 0, 2, 2, "flv", "flv1", "mp3", 352, 288, 15, 22050, 2, false},
    {"Swf4", 0, 3, 4, "swf", "flv1", "mp3", 176, 144, 15, 11025, 1, false},
    {"Mpeg1", 0, 4, 1, "mpeg", "mpeg2video", "mp2", 1280, 720, 29.97, 48000, 2, false},
    {"Mpeg3DvdPal", 0, 4, 3, "mpeg", "mpeg2video", "mp2", 720, 576, 25, 48000, 2, false},
    {"Mpeg10SvcdNtsc", 0, 4, 10, "mpeg", "mpeg2video", "mp2", 480, 480, 29.97, 44100, 2, false},
    {"Mpeg13VcdPal", 0, 4, 13, "mpeg", "mpeg1video", "mp2", 352, 288, 25, 44100, 2, false},
    {"Rm0", 0, 5, 0, "rm", "rv20", "ac3", 160, 120, 0, 0, 0, false},
    {"Wmv3", 0, 6, 3, "asf", "wmv2", "wmav2", 320, 240, 25, 44100, 2, false},
    {"Mov1", 0, 7, 1, "mov", "h264", "aac", 848, 480, 25, 48000, 2, false},
    {"Mov8Svq1", 0, 7, 8, "mov", "svq1", "mp3", 160, 120, 0, 44100, 2, false},
    {"Gp3Row0Amr", 0, 8, 0, "3gp", "h263", "amr_nb", 176, 144, 12, 8000, 1, false},
    {"Gp3Row1", 0, 8, 1, "3gp", "mpeg4", "aac", 176, 144, 15, 32000, 1, false},
    {"IPod9", 1, 0, 9, "mp4", "h264", "aac", 320, 240, 15, 44100, 2, false},
    {"IPhone0", 1, 1, 0, "mp4", "h264", "aac", 640, 480, 30, 48000, 2, false},
    {"AppleTV2", 1, 2, 2, "mp4", "h264", "aac", 480, 360, 24, 44100, 2, false},
    {"Psp1", 1, 3, 1, "mp4", "h264", "aac", 368, 208, 24, 44100, 2, false},
    {"BlackBerry2", 1, 4, 2, "mp4", "h264", "aac", 320, 240, 15, 44100, 2, true,
     "-c:v libx264 -s 320x240 -r 15 -b:v 500k -coder 1 -bf 3 -refs 3 -c:a aac -ac 2 -ar 44100 -b:a 128k"},
    {"MobilePhone3", 1, 5, 3, "mp4", "mpeg4", "aac", 128, 96, 10, 22050, 2, true,
     "-c:v mpeg4 -s 128x96 -r 10 -b:v 119k -c:a aac -ac 2 -ar 22050 -b:a 64k"},
    {"IPad2", 1, 6, 2, "mp4", "h264", "aac", 320, 240, 15, 44100, 2, false},
};

// gtest test names may hold only letters, digits and underscores, so each row's name is used as
// its suffix.
INSTANTIATE_TEST_SUITE_P(Rows, ConversionTest, ::testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Three one-second inputs with different sizes, rates and codecs join into one AVI. Its length
// must be near their sum, 3.0 seconds within 0.25.
TEST(EncoderQueue, JoinGivesOneOutputOfSummedDuration) {
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    TFFEncoder enc;
    ASSERT_EQ(enc.AddTask(clips.av, {}), 0);
    ASSERT_TRUE(enc.AddInputFile(0, clips.av2, {}));
    ASSERT_TRUE(enc.AddInputFile(0, clips.av3, {}));
    auto opts = BuildOutputOptions(ClassVideo, 0, 3);
    opts->Join = true;
    const QString path = out.path() + "/Output_Merge.avi";
    ASSERT_TRUE(enc.SetOutputFile(0, path, *opts));
    const auto ends = RunAll(enc);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_TRUE(ends[0].Finished) << ends[0].ExceptionMsg.toStdString();
    const Facts f = ProbeFile(path);
    EXPECT_EQ(f.width, 160);
    EXPECT_NEAR(f.duration, 3.0, 0.25);
}

namespace {

// The mean brightness of a file's first picture, 0 to 255.
double FirstPictureLuma(const QString& path) {
    // Decodes the first frame to raw 8-bit grey on stdout and averages the bytes. It returns -1
    // when nothing was decoded, so a failed decode cannot pass for a black picture.
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    p.waitForFinished(60000);
    const QByteArray y = p.readAllStandardOutput();
    double sum = 0;
    for (const char c : y) sum += uchar(c);
    return y.isEmpty() ? -1 : sum / y.size();
}

// Joined inputs that lack a stream: picture and sound both run through the
// whole output, the gaps filled with the last picture (black before the
// first) and with silence, so what follows stays in step.
struct JoinGapCase {
    const char* name;
    // The inputs are pointers to Clips members, so the table can name clips before Shared() has
    // built them.
    std::vector<QString Clips::*> inputs;
    bool startsBlack;
};

class JoinGapTest : public ::testing::TestWithParam<JoinGapCase> {};

TEST_P(JoinGapTest, PictureAndSoundCoverTheWhole) {
    const JoinGapCase& c = GetParam();
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    TFFEncoder enc;
    double total = 0;
    // total sums the probed input lengths. The first input makes the task and each later one is
    // appended with AddInputFile.
    for (QString Clips::*member : c.inputs) {
        const QString& in = clips.*member;
        total += ProbeFile(in).duration;
        if (enc.TaskCount() == 0) ASSERT_EQ(enc.AddTask(in, {}), 0);
        else ASSERT_TRUE(enc.AddInputFile(0, in, {}));
    }
    // MP4 row 14: MPEG-4 video at 25 fps, AAC at 48 kHz in frames of 1024 samples.
    auto opts = BuildOutputOptions(ClassVideo, 1, 14);
    opts->Join = true;
    const QString path = out.path() + "/joined.mp4";
    ASSERT_TRUE(enc.SetOutputFile(0, path, *opts));
    const auto ends = RunAll(enc);
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_TRUE(ends[0].Finished) << ends[0].ExceptionMsg.toStdString();
    const Facts f = ProbeFile(path, true);
    // The inputs' sound decodes to a little more than their stated lengths.
    EXPECT_NEAR(f.duration, total, 0.1);
    // Frame counts become seconds at 25 pictures a second and 1024 samples per sound frame at 48
    // kHz. For example, 75 pictures make 3.0 s.
    const double picture = f.vframes / 25.0, sound = f.aframes * 1024 / 48000.0;
    EXPECT_NEAR(f.vstart, 0, 0.001);
    EXPECT_NEAR(f.astart, 0, 0.001);
    EXPECT_NEAR(picture, total, 0.1);
    EXPECT_NEAR(sound, total, 0.1);
    // In step to a picture and a sound frame.
    EXPECT_NEAR(picture, sound, 1 / 25.0 + 1024 / 48000.0);
    const double luma = FirstPictureLuma(path);
    // Mean brightness below 20 counts as black. Only a join that opens with a sound-only input
    // should start black.
    EXPECT_EQ(luma >= 0 && luma < 20, c.startsBlack) << luma;
}

// In NoInputHasBoth, the silent video's last picture must carry on through the sound-only part,
// and silence must cover the first part.
const JoinGapCase kJoinGaps[] = {
    {"SoundOnlyBetweenVideos", {&Clips::av, &Clips::audio, &Clips::av}, false},
    {"SilentVideoBetweenVideos", {&Clips::av, &Clips::silentVideo, &Clips::av}, false},
    {"StartsWithSoundOnly", {&Clips::audio, &Clips::av}, true},
    {"EndsWithSoundOnly", {&Clips::av2, &Clips::audio}, false},
    {"NoInputHasBoth", {&Clips::silentVideo, &Clips::audio}, false},
};

INSTANTIATE_TEST_SUITE_P(Inputs, JoinGapTest, ::testing::ValuesIn(kJoinGaps),
                         [](const auto& info) { return std::string(info.param.name); });

// A stream whose picture size changes halfway (two 2-second parts at 25 fps
// one after the other in one file): every picture of both parts comes out,
// scaled to the output's size.
struct SizeChangeCase {
    const char* name;
    bool transportStream;  // with sound; else a raw H.264 stream without times
    const char* firstSize;
    const char* secondSize;
    int aviPreset;
    int width, height;  // the output's
};

class SizeChangeTest : public ::testing::TestWithParam<SizeChangeCase> {};

// Two segments are written and their bytes are concatenated into one file. For the transport
// stream, -output_ts_offset of 2*part makes the second part's times follow the first, and zero mux
// delay and preload start the first at 0. -bf 0 leaves out B-frames.
TEST_P(SizeChangeTest, BothPartsAreKept) {
    const SizeChangeCase& c = GetParam();
    QTemporaryDir dir;
    const QString ext = c.transportStream ? ".ts" : ".h264";
    QByteArray joined;
    int part = 0;
    for (const char* size : {c.firstSize, c.secondSize}) {
        const QString seg = dir.path() + QStringLiteral("/part%1").arg(part) + ext;
        QStringList args{"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=2").arg(size)};
        if (c.transportStream)
            args << "-f" << "lavfi" << "-i" << "sine=sample_rate=44100:duration=2" << "-c:a" << "mp2" << "-muxdelay"
                 << "0" << "-muxpreload" << "0" << "-output_ts_offset" << QString::number(2 * part);
        args << "-c:v" << "libx264" << "-bf" << "0" << "-pix_fmt" << "yuv420p" << seg;
        ASSERT_TRUE(Ffmpeg(args));
        QFile f(seg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        joined += f.readAll();
        ++part;
    }
    const QString input = dir.path() + "/joined" + ext;
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(joined), joined.size());
    }
    TFFEncoder enc;
    ASSERT_EQ(enc.AddTask(input, {}), 0);
    const QString path = dir.path() + "/out.avi";
    ASSERT_TRUE(enc.SetOutputFile(0, path, *BuildOutputOptions(ClassVideo, 0, c.aviPreset)));
    const auto ends = RunAll(enc);
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_TRUE(ends[0].Finished) << ends[0].ExceptionMsg.toStdString();
    const Facts f = ProbeFile(path, true);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    // 100 pictures is 2 parts × 2 seconds × 25 fps, so dropping either part fails here.
    EXPECT_EQ(f.vframes, 100);
    EXPECT_NEAR(f.duration, 4.0, 0.1);
    if (c.transportStream) {
        // MP3 at 44.1 kHz: 1152 samples a frame.
        EXPECT_NEAR(f.aframes * 1152 / 44100.0, 4.0, 0.1);
    }
}

// The raw stream run checks that the output keeps the first part's 160x120. The transport stream
// run checks for 320x240 from AVI preset 7.
const SizeChangeCase kSizeChanges[] = {
    {"RawH264GrowsKeepingTheFirstSize", false, "160x120", "320x240", 3, 160, 120},
    {"TransportStreamShrinksToTheRowSize", true, "352x288", "176x144", 7, 320, 240},
};

INSTANTIATE_TEST_SUITE_P(Streams, SizeChangeTest, ::testing::ValuesIn(kSizeChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The missing middle input must not stop the queue. The ends come in task order, then -1 for the
// run, and the failed task leaves no output file.
TEST(EncoderQueue, OneEndPerTaskThenTheRunAndFailuresAreReported) {
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    TFFEncoder enc;
    auto opts = *BuildOutputOptions(ClassAudio, 0, 0);
    ASSERT_EQ(enc.AddTask(clips.audio, {}), 0);
    ASSERT_TRUE(enc.SetOutputFile(0, out.path() + "/a.wav", opts));
    ASSERT_EQ(enc.AddTask(out.path() + "/missing.wav", {}), 1);
    ASSERT_TRUE(enc.SetOutputFile(1, out.path() + "/b.wav", opts));
    ASSERT_EQ(enc.AddTask(clips.audio, {}), 2);
    ASSERT_TRUE(enc.SetOutputFile(2, out.path() + "/c.wav", opts));
    const auto ends = RunAll(enc);
    ASSERT_EQ(ends.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ends[i].TaskIndex, i);
    EXPECT_EQ(ends[3].TaskIndex, -1);
    EXPECT_TRUE(ends[0].Finished);
    EXPECT_FALSE(ends[1].Finished);
    EXPECT_TRUE(ends[1].Exception);
    EXPECT_FALSE(ends[1].ExceptionMsg.isEmpty());
    EXPECT_FALSE(QFile::exists(out.path() + "/b.wav"));
    EXPECT_TRUE(ends[2].Finished);
}

// This connection has no context object, so it stays for the encoder's lifetime. Here the encoder
// outlives every use of the captured locals.
TEST(EncoderQueue, OperationsRefusedWhileWorkingAndStopEndsEveryTask) {
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    TFFEncoder enc;
    auto opts = *BuildOutputOptions(ClassVideo, 0, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(enc.AddTask(clips.av, {}), i);
        ASSERT_TRUE(enc.SetOutputFile(i, out.path() + QStringLiteral("/o%1.avi").arg(i), opts));
    }
    bool done = false;
    std::vector<TTerminateInfo> ends;
    QObject::connect(&enc, &TFFEncoder::OnTerminate, [&](const TTerminateInfo& i) {
        ends.push_back(i);
        if (i.TaskIndex < 0) done = true;
    });
    // While the run works, AddTask returns -1 and ClearTasks returns false, each leaving a fixed
    // error text. StopAll still gives an end for all three tasks plus the run.
    ASSERT_TRUE(enc.StartTask(1));
    EXPECT_EQ(enc.AddTask(clips.av, {}), -1);
    EXPECT_EQ(enc.LastErrorText(), "Cannot AddTask while working.");
    EXPECT_FALSE(enc.ClearTasks());
    EXPECT_EQ(enc.LastErrorText(), "Cannot ClearTasks while working.");
    enc.StopAll();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(ends.size(), 4u);
    // A stopped task must not leave a partial file, while a task that finished before the stop may
    // keep its own.
    for (int i = 0; i < 3; ++i)
        if (!ends[i].Finished) {
            EXPECT_FALSE(QFile::exists(out.path() + QStringLiteral("/o%1.avi").arg(i)));
        }
    EXPECT_TRUE(enc.ClearTasks());
    EXPECT_EQ(enc.TaskCount(), 0);
}

// A task holds kMaxTaskInputs inputs counting its first, so one more is refused. AddTask takes a
// path that is never created. SetOutputFile refuses an unknown extension, an unknown codec (the
// error names it) and a task index that does not exist.
TEST(EncoderQueue, InputMaximumAndBadOutput) {
    TFFEncoder enc;
    ASSERT_EQ(enc.AddTask("/x/a.avi", {}), 0);
    for (int i = 1; i < kMaxTaskInputs; ++i) ASSERT_TRUE(enc.AddInputFile(0, "/x/a.avi", {}));
    EXPECT_FALSE(enc.AddInputFile(0, "/x/a.avi", {}));
    EXPECT_EQ(enc.LastErrorText(), QStringLiteral("max input files %1 reached").arg(kMaxTaskInputs));
    TOutputOptions o;
    EXPECT_FALSE(enc.SetOutputFile(0, "/x/out.nosuchext", o));
    o.VideoCodec = "nosuchcodec";
    EXPECT_FALSE(enc.SetOutputFile(0, "/x/out.avi", o));
    EXPECT_TRUE(enc.LastErrorText().contains("nosuchcodec"));
    EXPECT_FALSE(enc.SetOutputFile(3, "/x/out.avi", {}));
    EXPECT_TRUE(enc.RemoveTask(0));
    EXPECT_EQ(enc.TaskCount(), 0);
}

// ResolveEncoderName maps "libfaac" to "aac", keeps names that exist and returns "" for an unknown
// one.
TEST(CodecOptions, EncoderNamesOfOlderReleases) {
    EXPECT_EQ(ResolveEncoderName("libfaac"), "aac");
    EXPECT_EQ(ResolveEncoderName("libmp3lame"), "libmp3lame");
    EXPECT_EQ(ResolveEncoderName("mpeg4"), "mpeg4");
    EXPECT_EQ(ResolveEncoderName("nosuchcodec"), "");
}

// aq becomes two audio-scoped options. flags2 parts split into separate options, and an unknown
// part stays under flags2. The two deblock values merge into one "alpha:beta" entry where the
// first appeared, which is before crf. The "part" prefixes drop from partitions, quotes come off
// rc_eq, and empty or "=" less entries vanish.
TEST(CodecOptions, TranslationTable) {
    struct Case { QStringList in; std::vector<TCodecOption> out; };
    const Case cases[] = {
        {{"aq=4.97"}, {{"flags", "+qscale", ScopeAudio}, {"global_quality", "586", ScopeAudio}}},
        {{"flags2=+mixed_refs+wpred+dct8x8+fastpskip"},
         {{"mixed-refs", "1"}, {"weightb", "1"}, {"8x8dct", "1"}, {"fast-pskip", "1"}}},
        {{"flags2=-fastpskip+fast"}, {{"fast-pskip", "0"}, {"flags2", "+fast"}}},
        {{"directpred=1"}, {{"direct-pred", "1"}}},
        {{"deblockalpha=1", "crf=24", "deblockbeta=-2"}, {{"deblock", "1:-2"}, {"crf", "24"}}},
        {{"partitions=+parti4x4+partp8x8+partb8x8"}, {{"partitions", "i4x4,p8x8,b8x8"}}},
        {{"me_method=umh", "wpredp=2"}, {{"motion-est", "umh"}, {"weightp", "2"}}},
        {{"rc_eq='blurCplx^(1-qComp)'"}, {{"rc_eq", "blurCplx^(1-qComp)"}}},
        {{"compression_level=5", "", "junk"}, {{"compression_level", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.join(";").toStdString());
        EXPECT_EQ(TranslateOptions(ParseOptionList(c.in)), c.out);
    }
    // A trailing CRLF does not add an empty entry.
    EXPECT_EQ(ParseOptionLines("a=1\r\nb=2\r\n").size(), 2u);
}

TEST(Logger, LineFormAndLevels) {
    // A log line is "#" + time + "." + level + ": " + message. Levels 16 and 8 map to error and
    // fatal.
    EXPECT_EQ(FormatLogLine(12, 3, "bad"), "#12.3: bad");
    EXPECT_EQ(TFFLogger::FromAvLevel(16), llError);
    EXPECT_EQ(TFFLogger::FromAvLevel(8), llFatal);
    TFFLogger logger;
    QStringList lines;
    QObject::connect(&logger, &TFFLogger::OnLog, [&](quint64 t, int l, const QString& m) { lines << FormatLogLine(t, l, m); });
    // The warning is filtered out, so only the error reaches OnLog. processEvents runs first so a
    // queued signal is delivered before the count.
    av_log(nullptr, AV_LOG_WARNING, "a warning\n");
    av_log(nullptr, AV_LOG_ERROR, "an error\n");
    QCoreApplication::processEvents();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(".3: an error"));
}

TEST(EncoderQueue, EncoderRefusalsFailTheTaskAndLeaveNoFile) {
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    TFFEncoder enc;
    // Constant 4 Mbps on a 160x120 picture in one slice needs more stuffing
    // than MPEG-2 allows (the option keeps the encoder to one thread).
    auto cbr = *BuildOutputOptions(ClassVideo, 4, 5);
    cbr.ExtraOptions = "threads=1";
    TOutputOptions badRate = *BuildOutputOptions(ClassAudio, 7, 0);
    badRate.AudioBitrate = 448000;  // not an MPEG layer-2 rate
    ASSERT_EQ(enc.AddTask(clips.av, {}), 0);
    ASSERT_TRUE(enc.SetOutputFile(0, out.path() + "/cbr.mpg", cbr));
    ASSERT_EQ(enc.AddTask(clips.audio, {}), 1);
    ASSERT_TRUE(enc.SetOutputFile(1, out.path() + "/rate.mp2", badRate));
    const auto ends = RunAll(enc);
    ASSERT_EQ(ends.size(), 3u);
    // Both refusals must fail their task with a message and leave no file behind.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ends[i].Finished);
        EXPECT_FALSE(ends[i].ExceptionMsg.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(out.path() + "/cbr.mpg"));
    EXPECT_FALSE(QFile::exists(out.path() + "/rate.mp2"));
}

TEST(EncoderQueue, PreviewDeliversPicturesOnlyWhenOn) {
    const Clips& clips = Shared();
    ASSERT_TRUE(clips.ok);
    QTemporaryDir out;
    // A fresh encoder is made for each pass so the two settings cannot affect each other.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        TFFEncoder enc;
        enc.SetPreview(on);
        QList<QImage> pictures;
        QObject::connect(&enc, &TFFEncoder::OnPreview, [&](int, const QImage& img) { pictures << img; });
        ASSERT_EQ(enc.AddTask(clips.av, {}), 0);
        ASSERT_TRUE(enc.SetOutputFile(0, out.path() + "/p.avi", *BuildOutputOptions(ClassVideo, 0, 7)));
        RunAll(enc);
        EXPECT_EQ(pictures.isEmpty(), !on);
        if (!pictures.isEmpty()) {
            // AVI preset 7 scales to 320x240, so the preview shows the output picture, not the
            // 160x120 input.
            EXPECT_EQ(pictures[0].size(), QSize(320, 240));
        }
    }
}
