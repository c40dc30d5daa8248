// Batch converter benchmarks (bench/batch.sh makes the inputs and runs them).
//   sw_batch_bench mp3 INDIR OUTDIR   every *.wav of INDIR through Echo (500 ms)
//                                     + Normalize 100 % into MP3 CBR 128 kbps by
//                                     the wizard's run class, against the sox +
//                                     lame loop
//   sw_batch_bench memory LONG.wav OUTDIR
//                                     peak resident memory of Echo + Normalize +
//                                     Speed 110 into MP3 over the decoded float size
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>
#include <string>

#include "BenchUtil.h"
#include "GlobalVars.h"
#include "batch/BatchCommands.h"
#include "batch/BatchRun.h"
#include "codec/TAudioFile2.h"

namespace {

// Returns the options with output format and folder both set explicitly rather than taken from
// each source; the three MP3 fields select fixed CBR output, and BenchMp3 and BenchMemory both
// start from these options before setting saveFolder.
TBatchOptions Mp3Cbr128() {
    TBatchOptions o;
    o.formatUseTheSame = false;
    o.formatIndex = 1;
    o.folderUseTheSame = false;
    o.vars.OutputMP3Type = 1;        // specified settings
    o.vars.OutputMP3CBR = true;
    o.vars.OutputMP3CBRBitRate = 8;  // 128 kbps
    o.vars.OutputMP3Mode = 1;        // joint stereo, as lame's default
    return o;
}

// Adds user and system time, whole seconds and microseconds separately; for example 2 s 500000 µs
// user plus 1 s 250000 µs system gives 3 + 750000 / 1e6 = 3.75 s.
double CpuSeconds(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Rows run in list order, so normalizing sees the signal after the echo; BenchMemory appends a
// speed row after these two.
std::vector<TBatchCommand> EchoNormalize() { return {TBatchEcho(500, 40, 40), TBatchNormalize(100)}; }

// Times the wizard's run class over every WAV first and the sox and lame shell loop second,
// reporting both wall time and CPU time for each side.
void BenchMp3(const QString& in, const QString& out) {
    QDir().mkpath(out + "/ours");
    QDir().mkpath(out + "/loop");
    QList<TBatchFileItem> files;
    // Only regular files matching *.wav, in name order; each item keeps the bare file name and the
    // folder with a trailing slash.
    for (const QFileInfo& f : QDir(in).entryInfoList({"*.wav"}, QDir::Files, QDir::Name))
        files << TBatchFileItem{f.fileName(), in + "/"};
    TBatchOptions o = Mp3Cbr128();
    o.saveFolder = out + "/ours";
    int done = 0, failed = 0;
    // RUSAGE_SELF counts every thread of this process, so CPU spent by the run's worker threads is
    // included.
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const double ours = bench::Seconds([&] {
        TBatchRun run;
        QEventLoop loop;
        // Each finished file is acknowledged from inside the handler; a failed file prints its
        // messages joined by spaces.
        run.events.fileDone = [&](int, const TBatchFileResult& r) {
            if (!r.ok) std::fprintf(stderr, "%s\n", qPrintable(r.messages.join(" ")));
            run.Acknowledge();
        };
        // This handler is what ends loop.exec(); Wait is then called inside the timed lambda, so
        // its time counts toward ours.
        run.events.finished = [&](int d, int f, bool) {
            done = d;
            failed = f;
            loop.quit();
        };
        run.Start(files, EchoNormalize(), o);
        loop.exec();
        run.Wait();
    });
    const double oursCpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    // RUSAGE_CHILDREN counts only waited-for descendants; RunPeer waits for the shell and the
    // shell waits for each sox and lame, so the difference covers the whole loop.
    const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
    // Each input goes through sox into the shared t.wav, which lame then encodes as <basename>.mp3
    // in the loop folder; t.wav is removed at the end.
    const std::string loop = "cd '" + out.toStdString() + "/loop' && for f in '" + in.toStdString() +
                             "'/*.wav; do sox \"$f\" t.wav echo 0.8 0.8 500 0.4 norm && lame --quiet -b 128 t.wav "
                             "\"$(basename \"$f\" .wav).mp3\"; done; rm -f t.wav";
    const double peer = bench::RunPeer(loop);
    const double loopCpu = CpuSeconds(RUSAGE_CHILDREN) - childBefore;
    std::printf("BENCH batch_mp3 ratio=%.3f target=0.80 ours=%.2fs loop=%.2fs files=%d failed=%d\n", ours / peer, ours,
                peer, done, failed);
    std::printf("      cpu: ours=%.2fs loop=%.2fs (cpu ratio %.3f; wall figures suffer from other load)\n", oursCpu,
                loopCpu, oursCpu / loopCpu);
}

// Runs in a forked child so ru_maxrss reflects only this conversion, not earlier work in the
// parent; the parent waits but ignores the exit status.
void BenchMemory(const QString& wav, const QString& out) {
    const pid_t pid = fork();
    if (pid == 0) {
        sw::TAudioFile2 r;
        r.OpenRead(wav.toStdString());
        // Float bytes of the whole input: a 10-minute 44.1 kHz stereo file gives 26460000 × 2 × 4
        // = 211680000 bytes, about 201.9 MiB.
        const double decoded = double(r.Length()) * r.Channels() * sizeof(float);
        r.Close();
        QDir().mkpath(out);
        TBatchOptions o = Mp3Cbr128();
        o.saveFolder = out;
        OutputNameReservations names;
        std::vector<TBatchCommand> rows = EchoNormalize();
        rows.push_back(TBatchSpeedChange(110));
        // The conversion is called directly, without TBatchRun's event loop, so the peak covers
        // one file's processing alone.
        const TBatchFileResult res = TBatchRun::ConvertFile(wav, rows, o, names, {}, {});
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        // On Linux ru_maxrss is in kilobytes, hence the factor 1024.
        const double peak = double(ru.ru_maxrss) * 1024.0;
        std::printf("BENCH batch_memory ratio=%.4f target=0.05 peak_rss=%.1fMiB decoded_float=%.1fMiB ok=%d\n",
                    peak / decoded, peak / 1048576.0, decoded / 1048576.0, res.ok ? 1 : 0);
        std::fflush(stdout);
        // _exit skips destructors and stdio flushing, which is why stdout was flushed just before.
        _exit(res.ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

// Exactly three arguments are needed for either mode; anything else prints the usage and returns
// 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "mp3") BenchMp3(argv[2], argv[3]);
    else if (argc == 4 && mode == "memory") BenchMemory(argv[2], argv[3]);
    else {
        std::fprintf(stderr, "usage: sw_batch_bench mp3 INDIR OUTDIR | memory LONG.wav OUTDIR\n");
        return 2;
    }
    return 0;
}
