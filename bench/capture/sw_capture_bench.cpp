// Recording and frequency analysis benchmarks (bench/capture.sh runs them on
// a private sound server with a tone playing into its null sink "out").
//   record_cpu [seconds]            recorder into the recording file against parecord
//   analysis_refresh <minute.wav>   one refresh at 2:59:00 of 3 hours against 1 minute
//   analysis_play_cpu <minute.wav> [seconds]  playback with the window shown against hidden
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "BenchUtil.h"
#include "CaptureCommands.h"
#include "Document.h"
#include "FreAnalysisForm.h"
#include "GlobalVars.h"
#include "Identity.h"
#include "MainForm.h"
#include "PrivateMainForm.h"
#include "TAudioVisualization2.h"
#include "capture/TAudioRecord2.h"
#include "codec/TAudioFile2.h"
#include "editor/TAudioEditor2.h"

namespace {

// Sums user and system time in seconds; RecordCpu uses it for both this process and its waited-for
// parecord child.
double CpuSeconds(int who) {
    struct rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Spins a local event loop for ms milliseconds, so timers and recorder callbacks keep being
// delivered while the benchmark waits.
void RunLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Records the same monitor source both with our recorder, written as 16-bit WAV, and with a forked
// parecord, then compares their CPU time over the same span.
int RecordCpu(int seconds) {
    QTemporaryDir dir;
    sw::TAudioRecord2 r;
    bool found = false;
    // Device indexes run from 1 to DeviceCount inclusive; the loop stops at the first match,
    // leaving that device selected.
    for (int i = 1; i <= r.DeviceCount() && !found; ++i) {
        r.SelectDevice(i);
        found = r.DeviceId() == "out.monitor";
    }
    if (!found) {
        std::fprintf(stderr, "record_cpu: no source \"out.monitor\" (is PULSE_SERVER set?)\n");
        return 1;
    }
    r.SetFormat(48000, 2);
    sw::TAudioFile2 file;
    file.SetWaveFormat(48000, 2, 16);
    file.OpenWrite(dir.filePath("ours.wav").toStdString(), 1);
    // Each delivered block covers 200 ms, and each end-of-block event appends that block to the
    // file.
    r.BlockSize(r.BlockSizeForMs(200));
    r.OnEndArrayRecord = [&] { file.WriteArray16(r.GetBlock16()); };
    long levelEvents = 0;
    r.OnLevels = [&](int, int) { ++levelEvents; };
    const std::string theirs = dir.filePath("parecord.wav").toStdString();
    // parecord runs as a separate process, so its CPU never enters RUSAGE_SELF and is read later
    // through RUSAGE_CHILDREN.
    const pid_t peer = fork();
    if (peer == 0) {
        execlp("parecord", "parecord", "-d", "out.monitor", "--rate=48000", "--channels=2", "--file-format=wav",
               theirs.c_str(), nullptr);
        _exit(127);
    }
    // Our CPU is counted from before the monitor starts until after the file is closed.
    const double before = CpuSeconds(RUSAGE_SELF);
    if (!r.StartMonitor()) {
        std::fprintf(stderr, "record_cpu: %s\n", r.LastErrorText().c_str());
        return 1;
    }
    r.StartRecord();
    RunLoop(seconds * 1000);
    r.StopRecord();
    file.Close();
    const double ours = CpuSeconds(RUSAGE_SELF) - before;
    // SIGINT ends parecord and lets it finish its file; waiting for it is what makes its CPU show
    // up in RUSAGE_CHILDREN.
    kill(peer, SIGINT);
    int status = 0;
    waitpid(peer, &status, 0);
    // parecord is the only child waited for, so the total is its CPU alone, with no before value
    // needed.
    const double peerCpu = CpuSeconds(RUSAGE_CHILDREN);
    // Audio length comes from the frames actually delivered: 2880000 frames / 48000 gives 60 s;
    // the per-hour figure divides by at least 1 s to avoid dividing by zero.
    const double frames = double(r.DeliveredFrames());
    const double audioSeconds = frames / 48000.0;
    std::printf("record_cpu: %d s while a tone plays; ours %.3f s CPU (%.1f s per hour of audio, %.0f s recorded, "
                "%ld level events), parecord %.3f s CPU (%.1f s per hour); ratio %.2f (limit 1.0)\n",
                seconds, ours, ours * 3600 / std::max(1.0, audioSeconds), audioSeconds, levelEvents, peerCpu,
                peerCpu * 3600 / seconds, peerCpu > 0 ? ours / peerCpu : 0.0);
    // A zero parecord CPU prints ratio 0 instead of dividing by zero.
    std::printf("BENCH record_cpu ratio=%.2f target=1.0 peer=\"parecord -d out.monitor --rate=48000 --channels=2 "
                "--file-format=wav\"\n",
                peerCpu > 0 ? ours / peerCpu : 0.0);
    return 0;
}

// 3 hours from a 1-minute document: the minute pasted after itself.
void MakeLong(sw::TAudioEditor2& e, int minutes) {
    auto& p = e.Position();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(p.Length());
    e.Copy();
    p.SetHasSelection(false);
    // The clipboard holds the original minute throughout, so 180 gives 1 + 179 pasted copies, that
    // is 180 minutes.
    for (int i = 1; i < minutes; ++i) {
        p.SetCurrentPosition(p.Length());
        e.Paste();
    }
}

// Measures one analysis refresh, as the median of 40 timed runs, once in a 1-minute document and
// once deep inside a 3-hour one, using the same form and settings for both.
int AnalysisRefresh(const std::string& minute) {
    TGlobalVars vars;
    TFreAnalysisForm form(vars, nullptr);
    form.resize(550, 300);
    form.show();
    form.ComboBoxFFTSize->setCurrentIndex(2);
    form.ComboBoxViewType->setCurrentIndex(3);
    // The combo indexes are set before ApplyChoices, so both documents are measured with the
    // settings the report names.
    form.ApplyChoices();
    auto measure = [&](sw::TAudioEditor2& e, sw::SampleCount at) {
        std::vector<double> times;
        // The image is sized to the visualization and created once, so each run renders the whole
        // view without timing an allocation.
        QImage image(form.AudioVisualization->size(), QImage::Format_RGB32);
        for (int i = 0; i < 40; ++i)
            times.push_back(bench::Seconds([&] {
                form.ShowFrom(e, at);
                form.AudioVisualization->render(&image);
            }));
        return bench::Median(times);
    };
    sw::TAudioEditor2 shortDoc, longDoc;
    shortDoc.OpenFile(minute);
    longDoc.OpenFile(minute);
    MakeLong(longDoc, 180);
    const int rate = longDoc.FileInfo().SampleRate();
    const double a = measure(shortDoc, sw::SampleCount(rate) * 30);
    // 2:59:00 is 10740 s; at 44100 Hz that is 473634000 samples, inside the 180-minute document.
    const double b = measure(longDoc, sw::SampleCount(rate) * (2 * 3600 + 59 * 60));
    std::printf("analysis_refresh: 8192 frames, 4096-point FFT, 550x300 Fire; 1-minute document %.3f ms, "
                "3-hour document at 2:59:00 %.3f ms; ratio %.2f (limit 1.5)\n",
                a * 1e3, b * 1e3, a > 0 ? b / a : 0.0);
    std::printf("BENCH analysis_refresh ratio=%.2f target=1.5\n", a > 0 ? b / a : 0.0);
    return 0;
}

// Plays the document twice, first with the analysis window hidden and then shown, and compares the
// CPU used over the same playback span.
int AnalysisPlayCpu(const std::string& minute, int seconds) {
    QTemporaryDir home;
    // The main window runs against a temporary home folder that is removed when the function
    // returns.
    TMainForm window(PrivateMainFormOptions(home));
    window.show();
    if (!window.Document().OpenDocument(QString::fromStdString(minute))) return 1;
    auto run = [&](bool shown) {
        TFreAnalysisForm& a = *window.Capture().AnalysisForm();
        if (shown) {
            // Only the shown case opens the window through the capture command and applies the
            // same choices as AnalysisRefresh.
            window.Capture().FrequencyAnalysis();
            a.ComboBoxFFTSize->setCurrentIndex(2);
            a.ComboBoxViewType->setCurrentIndex(3);
            a.ApplyChoices();
        } else {
            a.hide();
        }
        window.PlayCommand(3);
        // The first 500 ms of playback are left untimed, so start-up cost stays out of the
        // measurement.
        RunLoop(500);
        const double before = CpuSeconds(RUSAGE_SELF);
        RunLoop(seconds * 1000);
        const double cpu = CpuSeconds(RUSAGE_SELF) - before;
        // Playback is stopped after each run, so the shown run starts again from a fresh play
        // command.
        window.StopTransport();
        return cpu;
    };
    const double hidden = run(false);
    const double shown = run(true);
    std::printf("analysis_play_cpu: %d s of playback; window hidden %.3f s CPU, shown (4096, Fire) %.3f s CPU; "
                "ratio %.2f (limit 2.0)\n",
                seconds, hidden, shown, hidden > 0 ? shown / hidden : 0.0);
    std::printf("BENCH analysis_play_cpu ratio=%.2f target=2.0\n", hidden > 0 ? shown / hidden : 0.0);
    return 0;
}

}  // namespace

// Uses the offscreen platform unless one is already set; the optional seconds argument defaults to
// 60 and is read with atoi.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "record_cpu") return RecordCpu(argc > 2 ? std::atoi(argv[2]) : 60);
    if (what == "analysis_refresh" && argc > 2) return AnalysisRefresh(argv[2]);
    if (what == "analysis_play_cpu" && argc > 2) return AnalysisPlayCpu(argv[2], argc > 3 ? std::atoi(argv[3]) : 60);
    std::fprintf(stderr, "usage: %s record_cpu [s] | analysis_refresh <minute.wav> | analysis_play_cpu <minute.wav> [s]\n",
                 argv[0]);
    return 2;
}
