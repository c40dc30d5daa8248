// Effect benchmarks against sox doing the same work.
//   sw_fx_bench apply HOUR.wav     echo, reverb, compressor, equalizer, reverse
//                                  and fade in over a whole 60-minute document
//                                  vs sox file to file
//   sw_fx_bench speed TENMIN.wav   speed 70 % vs sox tempo 0.7
//   sw_fx_bench preview TEN.wav    preview start of a reverb on 10 s vs sox
//                                  computing the same reverb to nowhere
//   sw_fx_bench memory LONG.wav    peak resident memory growth while echo and
//                                  then speed 70 % run over the whole file
// Ours: the document is open and all selected before timing; the time runs
// from the transform call to its return (undo state committed, blocks in the
// work folder). Medians of three interleaved runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../BenchUtil.h"
#include "editor/TAudioEditor2.h"
#include "effects/TAudioTransform2.h"
#include "playback/TAudioPlayer2.h"
#include "storage/BlockStore.h"

namespace fs = std::filesystem;

namespace {

int g_runs = 3;

void SelectAll(sw::TAudioEditor2& ed) {
    auto& p = ed.Position();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(p.Length());
}

struct ApplyCase {
    const char* name;
    std::function<void(sw::IAudioEditor2Transform&)> ours;
    std::string soxEffect;
    double target = 1.0;
};

// "Classic V": band values / 100 are the gains handed over, value / 10 the dB.
const std::vector<int> kClassicV = {0, 20, -30, -55, -90, -80, -60, -50, -20, 10, 10, 0};
const std::vector<float> kBandCentres = {31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000};

std::vector<float> ClassicVGains() {
    std::vector<float> g;
    for (int v : kClassicV) g.push_back(float(v) / 100.0f);
    return g;
}

std::string SoxClassicV() {
    std::string e;
    char part[80];
    for (std::size_t i = 0; i < kClassicV.size(); ++i) {
        std::snprintf(part, sizeof part, "%sequalizer %g 1o %g", i ? " " : "", double(kBandCentres[i]),
                      kClassicV[i] / 10.0);
        e += part;
    }
    return e;
}

void RunCases(sw::TAudioEditor2& ed, const std::string& wav, const std::string& work,
              const std::vector<ApplyCase>& cases) {
    const std::string out = work + "/sox-out.wav";
    // The input is read once before timing, so both start from a warm cache.
    bench::RunPeer("cat '" + wav + "' > /dev/null");
    for (const ApplyCase& c : cases) {
        const std::string peer = "sox '" + wav + "' -b 16 '" + out + "' " + c.soxEffect;
        std::vector<double> mine, theirs;
        for (int r = 0; r < g_runs; ++r) {
            mine.push_back(bench::Seconds([&] { c.ours(ed.Transform()); }));
            ed.Undo();
            SelectAll(ed);
            theirs.push_back(bench::RunPeer(peer));
            fs::remove(out);
        }
        const double a = bench::Median(mine), b = bench::Median(theirs);
        std::printf("BENCH effect_%s ratio=%.3f target=%.2f ours=%.2fs sox=%.2fs\n", c.name, a / b, c.target, a, b);
        std::printf("      peer: %s\n", peer.c_str());
        std::fflush(stdout);
    }
}

void BenchApply(const std::string& wav, const std::string& work) {
    sw::TAudioEditor2 ed;
    ed.OpenFile(wav);
    SelectAll(ed);
    const std::vector<ApplyCase> cases = {
        {"echo", [](sw::IAudioEditor2Transform& t) { t.Echo(200, 70, 40); }, "echos 1 1 200 0.7"},
        {"reverb", [](sw::IAudioEditor2Transform& t) { t.Reverb(30, 60, 60, 30, 11025, 8); }, "reverb 50 50 100"},
        {"compressor", [](sw::IAudioEditor2Transform& t) { t.Compressor(-10, 50, 100.0f); },
         "compand 0.1,0.1 -90,-90,-10,-10,0,-5"},
        // The input's level lies below -10 dB, where the case above changes
        // nothing: this one works on every sample.
        {"compressor_active", [](sw::IAudioEditor2Transform& t) { t.Compressor(-25, 50, 100.0f); },
         "compand 0.1,0.1 -90,-90,-25,-25,0,-12.5"},
        {"equalizer", [](sw::IAudioEditor2Transform& t) { t.Equalizer(ClassicVGains(), kBandCentres); },
         SoxClassicV()},
        {"reverse", [](sw::IAudioEditor2Transform& t) { t.Reverse(); }, "reverse"},
        {"fade_in", [](sw::IAudioEditor2Transform& t) { t.Fade(0, 100); }, "fade t 3600"},
    };
    RunCases(ed, wav, work, cases);
}

// Speed 70 % of a shorter document: the library does more per sample than
// sox's time-domain splicing.
void BenchSpeed(const std::string& wav, const std::string& work) {
    sw::TAudioEditor2 ed;
    ed.OpenFile(wav);
    SelectAll(ed);
    RunCases(ed, wav, work,
             {{"speed_70", [](sw::IAudioEditor2Transform& t) { t.SpeedChange(70); }, "tempo 0.7", 3.0}});
}

void BenchPreview(const std::string& wav) {
    sw::TAudioEditor2 ed;
    ed.OpenFile(wav);
    auto& p = ed.Position();
    const sw::SampleCount ten = p.MsToSamples(10000);
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(std::min(ten, p.Length()));
    sw::TAudioPlayer2 player;
    sw::TAudioTransform2 transform;
    const std::string peer = "sox '" + wav + "' -n trim 0 10 reverb 50 50 100";
    std::vector<double> mine, theirs;
    bool played = true;
    for (int r = 0; r < g_runs; ++r) {
        // What the Preview button does: open the player, copy the
        // selection, run it through the buffer transform, start playing.
        mine.push_back(bench::Seconds([&] {
            player.SetPlayFormat(ed.FileInfo().SampleRate(), ed.FileInfo().Channels());
            player.OpenDevice();
            sw::PlanarBuffer buf = ed.CopyToArray(p.SelEnd() - p.SelStart()).ToPlanar();
            transform.SetSampleRate(ed.FileInfo().SampleRate());
            transform.Reverb(buf, 30, 60, 60, 30, 11025, 8);
            if (player.DeviceError() != 0 || !player.PlayArray(buf)) played = false;
        }));
        player.ClosePlayer();
        theirs.push_back(bench::RunPeer(peer));
    }
    const double a = bench::Median(mine), b = bench::Median(theirs);
    std::printf("BENCH preview_start ratio=%.3f target=1.00 ours=%.3fs sox=%.3fs%s\n", a / b, a, b,
                played ? "" : " (no sound device: playback not started)");
    std::printf("      peer: %s\n", peer.c_str());
}

long CurrentRssBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BenchMemory(const std::string& wav) {
    const pid_t pid = fork();
    if (pid == 0) {
        sw::TAudioEditor2 ed;
        ed.OpenFile(wav);
        SelectAll(ed);
        const double selection = double(ed.Position().Length()) * ed.FileInfo().Channels() * sizeof(float);
        const long before = CurrentRssBytes();
        // ru_maxrss cannot be reset: growth is measured against the larger
        // of the opening's peak and the resident size now.
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        const double base = std::max(double(before), double(ru.ru_maxrss) * 1024.0);
        ed.Transform().Echo(200, 70, 40);
        SelectAll(ed);
        ed.Transform().SpeedChange(70);
        getrusage(RUSAGE_SELF, &ru);
        const double peak = double(ru.ru_maxrss) * 1024.0;
        const double growth = std::max(0.0, peak - base);
        std::printf("BENCH effect_memory ratio=%.4f target=0.05 growth=%.1fMiB selection_float=%.1fMiB\n",
                    growth / selection, growth / 1048576.0, selection / 1048576.0);
        std::printf("      peak resident memory growth during echo then speed 70 %% over the whole file\n");
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const char* r = std::getenv("SW_BENCH_RUNS")) g_runs = std::max(1, std::atoi(r));
    if (argc != 3) {
        std::fprintf(stderr, "usage: sw_fx_bench apply HOUR.wav | speed TENMIN.wav | preview TEN.wav | memory LONG.wav\n");
        return 2;
    }
    const std::string mode = argv[1], file = argv[2];
    // Work folder and sox's output on the same volume as the inputs.
    const std::string work = (fs::path(file).parent_path() / ("sw-fx-bench-" + std::to_string(getpid()))).string();
    fs::create_directories(work);
    sw::BlockStore::Instance().SetDirectory(work);
    int rc = 0;
    try {
        if (mode == "apply") BenchApply(file, work);
        else if (mode == "preview") BenchPreview(file);
        else if (mode == "speed") BenchSpeed(file, work);
        else if (mode == "memory") BenchMemory(file);
        else { std::fprintf(stderr, "unknown case\n"); rc = 2; }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sw_fx_bench: %s\n", e.what());
        rc = 1;
    }
    sw::BlockStore::Instance().Shutdown();
    fs::remove_all(work);
    return rc;
}
