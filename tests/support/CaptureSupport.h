#pragma once
// Sources for recording tests on the private sound server: a pipe source
// that delivers exactly the 16-bit samples a test writes into it, and
// helpers to run pactl and make test signals.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <vector>

namespace swtest {

// Runs pactl with `args` against PULSE_SERVER; its output into *out.
bool Pactl(const QStringList& args, QString* out = nullptr);

// module-pipe-source named `name` at rate/channels (s16le).
class PipeSource {
public:
    PipeSource(const QString& name, int rate, int channels);
    ~PipeSource();
    PipeSource(const PipeSource&) = delete;
    PipeSource& operator=(const PipeSource&) = delete;

    bool Loaded() const { return module_ >= 0; }
    const QString& Name() const { return name_; }
    // Writes the samples (blocking).
    void Write(const std::vector<std::int16_t>& samples);
    // Writes on a thread of its own, `speed` times faster than real time
    // (0: as fast as the pipe takes them). Wait() joins it.
    void Feed(std::vector<std::int16_t> samples, double speed);
    void Wait();
    // Feeds `frames` frames of PatternSample values (made as they go, so
    // hours cost no memory) on the feeding thread.
    void FeedPattern(std::int64_t frames, double speed);
    // Unloads the module (the source disappears).
    void Unload();

private:
    QTemporaryDir dir_;
    QString name_;
    int rate_, channels_;
    int module_ = -1;
    int fd_ = -1;
    std::thread feeder_;
};

// The n-th sample of FeedPattern: a sequence that shows a lost, doubled or
// moved sample.
inline std::int16_t PatternSample(std::int64_t n) { return std::int16_t((n * 7919 + n / 65536) % 65536 - 32768); }

// Interleaved 16-bit sine of `seconds` at `dbfs` (peak) and `freq` Hz.
std::vector<std::int16_t> Sine16(double seconds, int rate, int channels, double freq, double dbfs);
// The pieces one after the other.
std::vector<std::int16_t> Concat(std::initializer_list<std::vector<std::int16_t>> parts);
// Interleaved 16-bit pseudo-random samples (every value distinct enough to
// show a lost or doubled frame).
std::vector<std::int16_t> Noise16(std::int64_t frames, int channels, unsigned seed);
// The 16-bit samples of a PCM WAV file (header read, sizes checked): false
// when the file is not a valid 16-bit WAV.
bool ReadWav16(const QString& path, std::vector<std::int16_t>& samples, int* rate = nullptr,
               int* channels = nullptr);

// Level in dBFS and frequency of the strongest bin of a Hann-windowed
// spectrum of channel 0 of interleaved floats (n-point, from the middle).
struct PeakBin { double frequency = 0; double dbfs = -200; double binWidth = 0; };
PeakBin SpectrumPeak(const std::vector<float>& interleaved, int channels, int rate, int n = 8192);

}  // namespace swtest
