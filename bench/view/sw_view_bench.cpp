// Editor view benchmarks (offscreen).
//
//   sw_view_bench redraw   LONG SHORT   whole-view waveform redraw of a long
//                                       document against a short one
//   sw_view_bench spectral WAV          one full spectral redraw against
//                                       sox WAV -n spectrogram -x 1600 -y 400
//
// Each case prints "BENCH <case> ratio=<ours/peer> target=<t>" and what the
// peer was.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "WaveformView.h"
#include "BenchUtil.h"
#include "editor/TAudioEditor2.h"
#include "storage/BlockStore.h"

namespace fs = std::filesystem;

namespace {

int g_runs = 5;

using bench::Median;
using bench::RunPeer;
using bench::Seconds;

// Median seconds of one whole-view redraw (rendered into a pixmap, as a
// paint event would) of `path` in a view of `w` by `h`.
double RedrawSeconds(const std::string& path, int w, int h, int typeView, int runs) {
    sw::TAudioEditor2 editor;
    editor.OpenFile(path);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A fresh view each time: nothing cached from the run before.
        WaveformView view(editor);
        view.resize(w, h);
        view.SetTypeView(typeView);
        QPixmap target(view.size());
        times.push_back(Seconds([&] { view.render(&target); }));
    }
    return Median(times);
}

void BenchRedraw(const std::string& longFile, const std::string& shortFile) {
    // A redraw takes about a millisecond: many runs keep the medians steady.
    const int runs = std::max(g_runs, 31);
    const double longS = RedrawSeconds(longFile, 1600, 400, 0, runs);
    const double shortS = RedrawSeconds(shortFile, 1600, 400, 0, runs);
    std::printf("BENCH view_redraw ratio=%.3f target=2.00 long=%.4fs short=%.4fs\n", longS / shortS, longS, shortS);
    std::printf("      peer: the same 1600x400 waveform redraw of %s\n", shortFile.c_str());
}

void BenchSpectral(const std::string& wav) {
    // Two lanes of 400 rows like sox's two channel pictures, plus the axes.
    sw::TAudioEditor2 probe;
    probe.OpenFile(wav);
    const int channels = probe.FileInfo().Channels();
    WaveformView sizer(probe);
    sizer.resize(1600, 400);
    const int extraW = 1600 - sizer.WaveArea().width(), extraH = 400 - sizer.WaveArea().height();
    const double ours = RedrawSeconds(wav, 1600 + extraW, 400 * channels + extraH, 1, g_runs);
    const std::string out = (fs::temp_directory_path() / ("sw-bench-spectrogram-" + std::to_string(getpid()) + ".png")).string();
    const std::string cmd = "sox '" + wav + "' -n spectrogram -x 1600 -y 400 -o '" + out + "'";
    // sox takes tens of seconds here: three runs are enough for its median.
    std::vector<double> peer;
    for (int i = 0; i < std::min(g_runs, 3); ++i) peer.push_back(RunPeer(cmd));
    fs::remove(out);
    const double p = Median(peer);
    std::printf("BENCH view_spectral ratio=%.3f target=1.00 ours=%.3fs peer=%.3fs\n", ours / p, ours, p);
    std::printf("      peer: %s\n", cmd.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const char* r = std::getenv("SW_BENCH_RUNS")) g_runs = std::max(1, std::atoi(r));
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string work = (fs::temp_directory_path() / ("sw-view-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(work);
    sw::BlockStore::Instance().SetDirectory(work);
    int rc = 0;
    try {
        if (args.size() == 3 && args[0] == "redraw") BenchRedraw(args[1], args[2]);
        else if (args.size() == 2 && args[0] == "spectral") BenchSpectral(args[1]);
        else {
            std::fprintf(stderr, "usage: sw_view_bench redraw LONG SHORT | spectral WAV\n");
            rc = 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sw_view_bench: %s\n", e.what());
        rc = 1;
    }
    sw::BlockStore::Instance().Shutdown();
    fs::remove_all(work);
    return rc;
}
