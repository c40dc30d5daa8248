/*
 * Helpers for recording tests: running pactl, feeding a pipe source, making test signals and
 * analysing what comes back. PipeSource loads module-pipe-source on a FIFO inside its temporary
 * folder and writes s16le samples into it. Feed and FeedPattern run the writes on a feeder thread
 * paced by a steady clock. Each one first joins any earlier feeder, and the destructor joins the
 * feeder before unloading the module. The free functions build sine, noise and concatenated
 * buffers, read 16-bit WAV files, and find the strongest spectral peak with a Hann window and a
 * radix-2 FFT.
 */
#include "CaptureSupport.h"

#include <fcntl.h>
#include <csignal>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>

namespace swtest {

bool Pactl(const QStringList& args, QString* out) {
    QProcess p;
    p.start("pactl", args);
    // Waits up to 20 s. On timeout the process is killed and false is returned without touching
    // *out.
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    // *out gets stdout followed by stderr.
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()) + QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

PipeSource::PipeSource(const QString& name, int rate, int channels) : name_(name), rate_(rate), channels_(channels) {
    // A writer whose reader went away gets an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // If the folder or the module load fails, module_ stays -1 and fd_ stays -1. Loaded() is then
    // false and Write does nothing.
    if (!dir_.isValid()) return;
    const QString fifo = dir_.filePath("pipe");
    QString out;
    if (!Pactl({"load-module", "module-pipe-source", "source_name=" + name, "file=" + fifo, "format=s16le",
                QString("rate=%1").arg(rate), QString("channels=%1").arg(channels)},
               &out))
        return;
    // On success, pactl load-module prints the new module's index.
    module_ = out.trimmed().toInt();
    // Under POSIX, opening a FIFO for writing blocks until the reader, here the sound server,
    // opens it.
    fd_ = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
}

PipeSource::~PipeSource() {
    Wait();
    Unload();
}

void PipeSource::Write(const std::vector<std::int16_t>& samples) {
    const char* p = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(std::int16_t);
    while (left > 0 && fd_ >= 0) {
        const ssize_t n = ::write(fd_, p, left);
        // Partial writes advance the pointer and an interrupted write is retried. Any other error
        // or a zero-byte write drops the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= std::size_t(n);
    }
}

void PipeSource::Feed(std::vector<std::int16_t> samples, double speed) {
    Wait();
    feeder_ = std::thread([this, samples = std::move(samples), speed] {
        // The chunk is counted in samples. At 48000 Hz stereo it is 9600 samples, which is 4800
        // frames.
        const std::size_t chunk = std::size_t(rate_ / 10) * std::size_t(channels_);   // 100 ms
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < samples.size(); at += chunk) {
            const std::size_t n = std::min(chunk, samples.size() - at);
            Write(std::vector<std::int16_t>(samples.begin() + long(at), samples.begin() + long(at + n)));
            if (speed > 0) {
                const double due = double(at + n) / channels_ / rate_ / speed;
                // Sleeps until an absolute deadline measured from start, so per-chunk delays do
                // not add up. In the example above, at speed 2 the first chunk is due
                // 9600/2/48000/2 = 0.05 s after start.
                std::this_thread::sleep_until(start + std::chrono::duration<double>(due));
            }
        }
    });
}

void PipeSource::FeedPattern(std::int64_t frames, double speed) {
    Wait();
    feeder_ = std::thread([this, frames, speed] {
        // Here the chunk is counted in frames.
        const std::int64_t chunk = rate_ / 10;   // 100 ms
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::int16_t> buf;
        for (std::int64_t at = 0; at < frames; at += chunk) {
            const std::int64_t n = std::min(chunk, frames - at);
            buf.resize(std::size_t(n * channels_));
            // The pattern index runs on across chunks, so the stream matches one unbroken
            // PatternSample sequence.
            for (std::int64_t i = 0; i < n * channels_; ++i) buf[std::size_t(i)] = PatternSample(at * channels_ + i);
            Write(buf);
            if (speed > 0) {
                const double due = double(at + n) / rate_ / speed;
                std::this_thread::sleep_until(start + std::chrono::duration<double>(due));
            }
        }
    });
}

void PipeSource::Wait() {
    if (feeder_.joinable()) feeder_.join();
}

void PipeSource::Unload() {
    if (fd_ >= 0) ::close(fd_);
    // Both handles are reset to -1, so a later Unload, including the destructor's, does nothing
    // again.
    fd_ = -1;
    if (module_ >= 0) Pactl({"unload-module", QString::number(module_)});
    module_ = -1;
}

std::vector<std::int16_t> Sine16(double seconds, int rate, int channels, double freq, double dbfs) {
    const std::int64_t frames = std::int64_t(std::llround(seconds * rate));
    // The peak comes from dBFS: -6 dBFS gives 32767·10^(-0.3), about 16422.
    const double amp = 32767.0 * std::pow(10.0, dbfs / 20.0);
    std::vector<std::int16_t> out(std::size_t(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto v = std::int16_t(std::lround(amp * std::sin(2 * M_PI * freq * double(i) / rate)));
        for (int c = 0; c < channels; ++c) out[std::size_t(i * channels + c)] = v;
    }
    return out;
}

std::vector<std::int16_t> Concat(std::initializer_list<std::vector<std::int16_t>> parts) {
    std::vector<std::int16_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<std::int16_t> Noise16(std::int64_t frames, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    // A fixed seed makes the buffer reproducible. Values stay within ±30000.
    std::uniform_int_distribution<int> d(-30000, 30000);
    std::vector<std::int16_t> out(std::size_t(frames * channels));
    for (auto& s : out) s = std::int16_t(d(rng));
    return out;
}

bool ReadWav16(const QString& path, std::vector<std::int16_t>& samples, int* rate, int* channels) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray b = f.readAll();
    // Only the plain 44-byte layout is accepted, with "fmt " at offset 12 and "data" at 36.
    if (b.size() < 44 || b.mid(0, 4) != "RIFF" || b.mid(8, 8) != "WAVEfmt " || b.mid(36, 4) != "data") return false;
    auto le = [&b](int at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
        return v;
    };
    const std::uint32_t riff = le(4, 4), data = le(40, 4);
    const int ch = int(le(22, 2)), bits = int(le(34, 2));
    // The sizes must agree exactly. For 1 s of stereo at 44100 Hz, data is 176400, the RIFF size
    // 176436 and the file 176444 bytes, and data must hold whole frames.
    if (bits != 16 || ch < 1 || riff != 36 + data || qint64(data) + 44 != b.size() || data % (2 * ch) != 0)
        return false;
    if (rate) *rate = int(le(24, 4));
    if (channels) *channels = ch;
    samples.resize(data / 2);
    if (data > 0) std::memcpy(samples.data(), b.constData() + 44, data);
    return true;
}

PeakBin SpectrumPeak(const std::vector<float>& x, int channels, int rate, int n) {
    PeakBin r;
    const std::int64_t frames = std::int64_t(x.size()) / channels;
    // Too few frames return the default: frequency 0 and -200 dBFS.
    if (frames < n) return r;
    // Centres the window. For example, 10000 frames with n 8192 start at frame 904, and only
    // channel 0 is read.
    const std::int64_t from = (frames - n) / 2;
    auto a = std::vector<std::complex<double>>(std::size_t(n));
    double wsum = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / n);
        wsum += w;
        a[std::size_t(i)] = x[std::size_t((from + i) * channels)] * w;
    }
    // Iterative radix-2 FFT (n is a power of two).
    for (int i = 1, j = 0; i < n; ++i) {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[std::size_t(i)], a[std::size_t(j)]);
    }
    for (int len = 2; len <= n; len <<= 1) {
        const std::complex<double> wl = std::polar(1.0, -2 * M_PI / len);
        for (int i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (int j = 0; j < len / 2; ++j) {
                const auto u = a[std::size_t(i + j)], v = a[std::size_t(i + j + len / 2)] * w;
                a[std::size_t(i + j)] = u + v;
                a[std::size_t(i + j + len / 2)] = u - v;
                w *= wl;
            }
        }
    }
    // The search starts at bin 1, skipping DC, and stops below n/2.
    int best = 1;
    for (int k = 1; k < n / 2; ++k)
        if (std::abs(a[std::size_t(k)]) > std::abs(a[std::size_t(best)])) best = k;
    // The power of the bins around the peak (Parseval) gives the sine's
    // amplitude wherever between two bins it lies.
    double energy = 0, w2 = 0;
    // Sums up to four bins either side of the peak, kept within 1..n/2-1.
    for (int k = std::max(1, best - 4); k <= std::min(n / 2 - 1, best + 4); ++k) energy += std::norm(a[std::size_t(k)]);
    for (int i = 0; i < n; ++i) w2 += std::pow(0.5 - 0.5 * std::cos(2 * M_PI * i / n), 2);
    // By Parseval, a sine of amplitude A puts about n·A²·Σw²/4 into the positive bins, so A =
    // √(4E/(n·Σw²)). A float sine of amplitude 1.0 gives 0 dBFS.
    const double amp = std::sqrt(4.0 * energy / (double(n) * w2));
    (void)wsum;
    // Reports the peak bin's centre, accurate to binWidth. At 48000 Hz with n 8192 a bin is 5.86
    // Hz, so 1000 Hz shows as bin 171, about 1001.95 Hz.
    r.frequency = double(best) * rate / n;
    r.binWidth = double(rate) / n;
    r.dbfs = amp > 0 ? 20 * std::log10(amp) : -200;
    return r;
}

}  // namespace swtest
