// Crash journal benchmarks.
//
//   sw_recovery_bench journal_cost        cut+paste+undo in a 4-hour document, journal on vs off
//   sw_recovery_bench recovery_time WAV   rebuilding the document after a kill vs opening WAV
//
// Each case prints "BENCH <case> ratio=<ours/peer> target=<t>", wall-clock
// and CPU seconds of both sides, and what the peer is.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../BenchUtil.h"
#include "../EditDocument.h"
#include "editor/TAudioEditor2.h"
#include "storage/BlockStore.h"
#include "storage/DocumentJournal.h"

namespace fs = std::filesystem;

namespace {

int g_runs = 3;

using bench::Median;
using bench::Seconds;

// CPU seconds (user + system) of this process and its threads so far.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the program does after every change: the editor's state to the
// journal writer.
void Journal(sw::TAudioEditor2& ed, sw::JournalWriter* writer) {
    if (!writer) return;
    sw::JournalState s;
    ed.FillJournal(s);
    s.modified = true;
    s.fileName = "bench.wav";
    writer->Post(std::move(s));
}

struct EditTimes {
    double wall = 0, cpu = 0;
};

EditTimes EditCost(sw::TAudioEditor2& ed, sw::JournalWriter* writer) {
    auto& pos = ed.Position();
    std::vector<double> wall;
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < 21; ++i) {
        const sw::SampleCount mid = pos.Length() / 2 + i * 1000;
        wall.push_back(Seconds([&] { bench::CutPasteUndo(ed, mid, [&] { Journal(ed, writer); }); }));
    }
    if (writer) writer->Flush();
    return {Median(wall), (CpuSeconds() - cpu0) / 21.0};
}

void BenchJournalCost() {
    sw::TAudioEditor2 ed;
    bench::MakeEditDocument(ed, 240);
    sw::JournalWriter writer;
    Journal(ed, &writer);   // the first journal makes the opened blocks durable
    writer.Flush();
    // Off and on alternate, so that neither side gets the warmer caches.
    std::vector<double> offWall, onWall, offCpu, onCpu;
    for (int i = 0; i < 5; ++i) {
        const EditTimes a = EditCost(ed, nullptr), b = EditCost(ed, &writer);
        offWall.push_back(a.wall);
        offCpu.push_back(a.cpu);
        onWall.push_back(b.wall);
        onCpu.push_back(b.cpu);
    }
    const EditTimes off{Median(offWall), Median(offCpu)}, on{Median(onWall), Median(onCpu)};
    // One journal written to disk on its own, for the record.
    std::vector<double> durable;
    for (int i = 0; i < 5; ++i)
        durable.push_back(Seconds([&] {
            Journal(ed, &writer);
            writer.Flush();
        }));
    const auto size = fs::file_size(writer.JournalPath());
    std::printf("BENCH journal_cost ratio=%.3f target=1.20 on=%.6fs off=%.6fs cpu_ratio=%.3f cpu_on=%.6fs cpu_off=%.6fs\n",
                off.wall > 0 ? on.wall / off.wall : 0.0, on.wall, off.wall, off.cpu > 0 ? on.cpu / off.cpu : 0.0,
                on.cpu, off.cpu);
    std::printf("      peer: the same cut, paste and undo on the 4-hour document without the journal;"
                " one journal (%ju bytes) to disk with its fsyncs takes %.6fs on the writer thread\n",
                std::uintmax_t(size), Median(durable));
    std::fflush(stdout);
}

// Runs fn in a child process and returns the seconds it reports.
template <class Fn> std::pair<double, double> InChild(Fn fn) {
    int fds[2];
    if (pipe(fds) != 0) return {0, 0};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const double cpu0 = CpuSeconds();
        const double s = fn();
        const double r[2] = {s, CpuSeconds() - cpu0};
        (void)!::write(fds[1], r, sizeof r);
        _exit(0);   // no clean-up: the work folder stays as a killed program leaves it
    }
    ::close(fds[1]);
    double r[2] = {0, 0};
    (void)!::read(fds[0], r, sizeof r);
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {r[0], r[1]};
}

void BenchRecoveryTime(const std::string& wav, const std::string& work) {
    const std::string left = work + "/left";
    fs::create_directories(left);
    // The killed program: opens, cuts, journals, ends without clean-up.
    InChild([&] {
        sw::BlockStore::Instance().SetDirectory(left);
        sw::TAudioEditor2 ed;
        ed.OpenFile(wav);
        auto& pos = ed.Position();
        pos.SetHasSelection(true);
        pos.SetSelStart(pos.Length() / 3);
        pos.SetSelEnd(pos.Length() / 3 + 48000);
        ed.Cut();
        sw::JournalWriter writer;
        Journal(ed, &writer);
        writer.Flush();
        std::raise(SIGKILL);
        return 0.0;
    });
    std::vector<double> ours, oursCpu, peer, peerCpu;
    sw::SampleCount recovered = 0;
    for (int i = 0; i < g_runs; ++i) {
        const auto [p, pc] = InChild([&] {
            sw::BlockStore::Instance().SetDirectory(work + "/open");
            sw::TAudioEditor2 ed;
            return Seconds([&] { ed.OpenFile(wav); });
        });
        peer.push_back(p);
        peerCpu.push_back(pc);
        // Each run recovers in its own process and leaves the folder as it was.
        int fds[2];
        if (pipe(fds) != 0) return;
        const auto [o, oc] = InChild([&] {
            sw::BlockStore::Instance().SetDirectory(work + "/own");
            // Never destroyed: its blocks must not take the store files with them.
            auto& ed = *new sw::TAudioEditor2;
            sw::SampleCount length = 0;
            const double s = Seconds([&] {
                const auto found = sw::FindLeftJournals(left);
                if (found.size() != 1 || found[0].damaged) return;
                ed.RestoreFromJournal(sw::RebuildFromJournal(found[0].folder));
                length = ed.Position().Length();
            });
            (void)!::write(fds[1], &length, sizeof length);
            return s;
        });
        (void)!::read(fds[0], &recovered, sizeof recovered);
        ::close(fds[0]);
        ::close(fds[1]);
        ours.push_back(o);
        oursCpu.push_back(oc);
    }
    if (recovered <= 0) std::fprintf(stderr, "recovery failed\n");
    const double o = Median(ours), p = Median(peer);
    std::printf("BENCH recovery_time ratio=%.3f target=0.10 ours=%.3fs peer=%.3fs cpu_ratio=%.3f cpu_ours=%.3fs "
                "cpu_peer=%.3fs frames=%lld\n",
                p > 0 ? o / p : 0.0, o, p, Median(peerCpu) > 0 ? Median(oursCpu) / Median(peerCpu) : 0.0,
                Median(oursCpu), Median(peerCpu), static_cast<long long>(recovered));
    std::printf("      peer: opening %s in the editor (TAudioEditor2::OpenFile)\n", wav.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const char* r = std::getenv("SW_BENCH_RUNS")) g_runs = std::max(1, std::atoi(r));
    if (argc < 2) {
        std::fprintf(stderr, "usage: sw_recovery_bench journal_cost | recovery_time WAV\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string work = fs::temp_directory_path() / ("sw-recovery-bench-" + std::to_string(getpid()));
    fs::create_directories(work);
    sw::BlockStore::Instance().SetDirectory(work);
    try {
        if (mode == "journal_cost") BenchJournalCost();
        else if (mode == "recovery_time" && argc == 3) BenchRecoveryTime(argv[2], work);
        else { std::fprintf(stderr, "unknown case\n"); return 2; }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sw_recovery_bench: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    sw::BlockStore::Instance().Shutdown();
    fs::remove_all(work);
    return 0;
}
