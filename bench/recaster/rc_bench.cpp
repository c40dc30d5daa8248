// Converter benchmark against command-line peers doing the same work.
//
//   rc_bench add FILE...   the add routine (probe plus one thumbnail per file)
//                          vs a shell loop of ffprobe plus
//                          ffmpeg -ss <half> -i F -frames:v 1 on the same files
//                          (the picture only for files with video)
//   rc_bench convert VIDEO AUDIO [RUNS]
//                          conversions through the encoder layer (AVI row 3
//                          and MP4 row 14 of VIDEO, MP3 row 3 of AUDIO) vs the
//                          ffmpeg command line given the same output settings;
//                          the two sides run in turn, medians of RUNS (3)
//
// Prints "BENCH <case> ratio=<ours/peer> target=<t>" plus the peer's command
// line, so anyone can rerun the peer alone.

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "Profile.h"
#include "encoder/CodecOptions.h"
#include "encoder/Transcoder.h"
#include "formats/Presets.h"
#include "input/InputRow.h"
#include "input/MediaProbe.h"
#include "input/Step1Panel.h"
#include "MessageService.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using bench::Clock;
using bench::Median;

// Wraps a string in single quotes for /bin/sh, turning each ' into '\''; for example it's becomes
// 'it'\''s'.
std::string Quote(const QString& s) {
    QString q = s;
    q.replace("'", "'\\''");
    return ("'" + q + "'").toStdString();
}

// Builds the peer shell script from our own probe of each file, then runs the peer script and our
// panel's AddFiles in turn three times and reports the medians.
int BenchAdd(const QStringList& files) {
    QTemporaryDir tmp;
    // The half durations the peer seeks to, from our own probe.
    rc::TMediaDecoder dec;
    // With set -e the script stops at the first command that fails.
    std::string script = "set -e\n";
    for (const QString& f : files) {
        double half = 0;
        bool video = false;
        // A file the decoder cannot open gets only the ffprobe line, since video stays false.
        if (dec.OpenMediaFile(f)) {
            video = dec.VideoStreamNo() >= 0;
            rc::TMediaFileInfo info;
            dec.QueryFileInfo(info);
            // Half of the duration is taken by dividing by 2e6, so 120000000 gives -ss 60.000000;
            // a missing or non-positive duration leaves 0.
            if (info.duration != rc::kNoValue && info.duration > 0) half = info.duration / 2e6;
            dec.CloseMediaFile();
        }
        script += "ffprobe -v error -show_format -show_streams " + Quote(f) + " >/dev/null\n";
        // Audio files get no picture, in the add routine as here.
        if (video)
            script += "ffmpeg -v error -ss " + std::to_string(half) + " -i " + Quote(f) +
                  " -frames:v 1 -f image2 -y " + Quote(tmp.path() + "/thumb.png") + " </dev/null\n";
    }
    // The inner block closes the file before the script is run.
    const std::string scriptPath = (tmp.path() + "/peer.sh").toStdString();
    {
        QFile s(QString::fromStdString(scriptPath));
        if (!s.open(QIODevice::WriteOnly)) return 1;
        s.write(script.c_str());
    }
    // The scripted services stay installed until the function returns, so they cover every
    // AddFiles call below.
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages(messages);
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs(dialogs);
    std::vector<double> ours, peer;
    for (int run = 0; run < 3; ++run) {
        // In each run the peer goes first; a new panel per run keeps rows from earlier runs out of
        // the count.
        peer.push_back(bench::RunPeer("sh " + Quote(QString::fromStdString(scriptPath))));
        rc::TStep1Panel panel;
        panel.resize(556, 430);
        // Only AddFiles is timed; creating and resizing the panel is not.
        const auto t0 = Clock::now();
        panel.AddFiles(files);
        ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        // A mismatch is reported but does not stop the benchmark.
        if (panel.RowCount() != files.size())
            std::fprintf(stderr, "only %d of %d files added\n", panel.RowCount(), int(files.size()));
    }
    const double o = Median(ours), p = Median(peer);
    // Ratio is ours over peer, 0 when the peer time is 0; the printed target is fixed at 0.5.
    std::printf("BENCH add_%d_files ratio=%.3f target=%.2f ours=%.3fs peer=%.3fs\n", int(files.size()),
                p > 0 ? o / p : 0.0, 0.5, o, p);
    std::printf("      peer: for F: ffprobe -v error -show_format -show_streams F; "
                "ffmpeg -v error -ss <half> -i F -frames:v 1 -f image2 -y thumb.png (script %s)\n",
                scriptPath.c_str());
    std::fflush(stdout);
    return 0;
}

// The command line the ffmpeg tool needs for the same output settings: the
// encoders the libraries resolve the names to, the rates, sizes and limits,
// and the tuning options the encoder layer passes on.
QStringList PeerArgs(const QString& in, const rc::TOutputOptions& o, const QString& out) {
    // Builds the ffmpeg argument list in order: input, target, video settings, audio settings,
    // translated codec options, format, output.
    QStringList a{"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in};
    static const char* const kTargets[] = {"", "vcd", "svcd", "dvd"};
    // A target is added only for types from TargetVCD to TargetDVD; NTSC prefixes "ntsc-", PAL
    // "pal-", any other norm nothing, followed by kTargets[TargetType].
    if (o.TargetType >= rc::TargetVCD && o.TargetType <= rc::TargetDVD)
        a << "-target" << QString(o.TargetNorm == rc::NormNTSC ? "ntsc-" : o.TargetNorm == rc::NormPAL ? "pal-" : "") +
                              kTargets[o.TargetType];
    const QString vcodec = rc::ResolveEncoderName(o.VideoCodec), acodec = rc::ResolveEncoderName(o.AudioCodec);
    // With video disabled, every video setting is left out and only -vn is passed.
    if (o.DisableVideo) {
        a << "-vn";
    } else {
        // Each setting is passed only when present: non-empty strings and positive numbers.
        if (!vcodec.isEmpty()) a << "-c:v" << vcodec;
        if (!o.VideoTag.isEmpty()) a << "-vtag" << o.VideoTag;
        if (o.VideoBitrate > 0) a << "-b:v" << QString::number(o.VideoBitrate);
        if (o.VideoMaxRate > 0) a << "-maxrate" << QString::number(o.VideoMaxRate);
        if (o.VideoMinRate > 0) a << "-minrate" << QString::number(o.VideoMinRate);
        if (o.VideoBufferSize > 0) a << "-bufsize" << QString::number(o.VideoBufferSize);
        if (!o.FrameSize.isEmpty()) a << "-s" << o.FrameSize;
        if (!o.FrameRate.isEmpty()) a << "-r" << o.FrameRate;
        if (!o.AspectRatio.isEmpty()) a << "-aspect" << o.AspectRatio;
    }
    if (!acodec.isEmpty()) a << "-c:a" << acodec;
    if (o.AudioChannels > 0) a << "-ac" << QString::number(o.AudioChannels);
    if (o.AudioSampleRate > 0) a << "-ar" << QString::number(o.AudioSampleRate);
    if (o.AudioBitrate > 0) a << "-b:a" << QString::number(o.AudioBitrate);
    std::vector<rc::TCodecOption> opts;
    // The libx264 default options come only with that preset; the extra option lines are appended
    // after them.
    if (o.VideoPreset == "libx264-default") opts = rc::ParseOptionList(rc::Libx264DefaultOptions(), rc::ScopeVideo);
    const auto extra = rc::ParseOptionLines(o.ExtraOptions);
    opts.insert(opts.end(), extra.begin(), extra.end());
    // Options scoped to video get ":v", those scoped to audio ":a", and others no suffix;
    // video-scoped ones are dropped when video is disabled.
    for (const rc::TCodecOption& opt : rc::TranslateOptions(opts)) {
        const char* suffix = opt.Scope == rc::ScopeVideo ? ":v" : opt.Scope == rc::ScopeAudio ? ":a" : "";
        if (o.DisableVideo && opt.Scope == rc::ScopeVideo) continue;
        a << "-" + opt.Name + suffix << opt.Value;
    }
    // -f is passed only when a format name is set, and the output path is always the last
    // argument.
    if (!o.FormatName.isEmpty()) a << "-f" << o.FormatName;
    a << out;
    return a;
}

// What ffprobe reports of an output's streams, in one line.
QString Summary(const QString& path) {
    // Runs ffprobe with packet counting and waits up to 120 s; if the process does not finish in
    // that time, the result is "no ffprobe".
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_packets", "-print_format", "json", "-show_format", "-show_streams", path});
    if (!p.waitForFinished(120000)) return "no ffprobe";
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QStringList parts;
    for (const auto& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        QString t = s["codec_name"].toString();
        // Video streams report size and frame rate; every other stream is treated as audio and
        // reports rate and channels.
        if (s["codec_type"] == "video")
            t += QStringLiteral(" %1x%2 %3fps").arg(s["width"].toInt()).arg(s["height"].toInt()).arg(s["avg_frame_rate"].toString());
        else
            t += QStringLiteral(" %1Hz %2ch").arg(s["sample_rate"].toString()).arg(s["channels"].toInt());
        // bit_rate is a string in ffprobe's JSON, so "128000" becomes 128 kb/s; a missing value
        // gives 0.
        t += QStringLiteral(" %1kb/s %2pkts").arg(s["bit_rate"].toString().toLongLong() / 1000).arg(s["nb_read_packets"].toString());
        parts << t;
    }
    // The container duration ends the line, with two decimals.
    parts << QStringLiteral("%1s").arg(root["format"].toObject()["duration"].toString().toDouble(), 0, 'f', 2);
    return parts.join(", ");
}

// Class, Format and Preset go unchanged to BuildOutputOptions and OutputExtension.
struct TConvertCase {
    const char* Name;
    int Class, Format, Preset;
    bool FromAudio;  // the audio input instead of the video clip
};

const TConvertCase kConvertCases[] = {
    {"convert_avi3", rc::ClassVideo, 0, 3, false},
    {"convert_mp4_14", rc::ClassVideo, 1, 14, false},
    {"convert_mp3_3", rc::ClassAudio, 1, 3, true},
};

// For each case, builds the output options once, derives the matching ffmpeg command line from
// them, and then runs the peer and our Transcode in turn.
int BenchConvert(const QString& video, const QString& audio, int runs) {
    QTemporaryDir tmp;
    av_log_set_level(AV_LOG_ERROR);  // as quiet as the peer's -v error
    for (const TConvertCase& c : kConvertCases) {
        const QString in = c.FromAudio ? audio : video;
        const std::optional<rc::TOutputOptions> opts = rc::BuildOutputOptions(c.Class, c.Format, c.Preset);
        // Options that cannot be built end the whole benchmark with 1, skipping the remaining
        // cases.
        if (!opts) return 1;
        const QString ext = rc::OutputExtension(c.Class, c.Format);
        // Both outputs use the same extension, so ffprobe compares like with like.
        const QString oursPath = tmp.path() + "/ours" + ext, peerPath = tmp.path() + "/peer" + ext;
        QStringList quoted = PeerArgs(in, *opts, peerPath);
        // Every argument is quoted and then joined with spaces into one line for /bin/sh, which
        // also serves as the printed peer command.
        for (QString& a : quoted) a = QString::fromStdString(Quote(a));
        const std::string peerCommand = quoted.join(' ').toStdString();
        rc::TTranscodeJob job;
        job.Inputs.push_back({in, {}});
        job.Output = *opts;
        job.OutputPath = oursPath;
        // A no-op progress callback, so reporting progress costs nothing.
        job.Progress = [](int64_t, int64_t) {};
        std::vector<double> ours, peer;
        for (int run = 0; run < runs; ++run) {
            peer.push_back(bench::RunPeer(peerCommand));
            QString error;
            const auto t0 = Clock::now();
            // Only the Transcode call is timed; a failure in any run ends the benchmark with 1.
            const bool ok = rc::Transcode(job, &error);
            ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            if (!ok) {
                std::fprintf(stderr, "%s failed: %s\n", c.Name, qPrintable(error));
                return 1;
            }
        }
        const double o = Median(ours), p = Median(peer);
        std::printf("BENCH %s ratio=%.3f target=%.2f ours=%.2fs peer=%.2fs\n", c.Name, p > 0 ? o / p : 0.0, 1.05, o, p);
        std::printf("      peer: %s\n", peerCommand.c_str());
        // Both outputs are summarized from the last run so their streams can be compared by eye.
        std::printf("      output ours: %s\n      output peer: %s\n", qPrintable(Summary(oursPath)),
                    qPrintable(Summary(peerPath)));
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

// add needs at least one file; convert takes an optional run count, where a non-numeric or zero
// value becomes 1 and an absent one 3.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == "add") return BenchAdd(args.mid(1));
    if ((args.size() == 3 || args.size() == 4) && args[0] == "convert")
        return BenchConvert(args[1], args[2], args.size() == 4 ? std::max(1, args[3].toInt()) : 3);
    std::fprintf(stderr, "usage: rc_bench add FILE...\n       rc_bench convert VIDEO AUDIO [RUNS]\n");
    return 2;
}
