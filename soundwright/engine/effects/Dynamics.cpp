// Level-dependent gain: the compressor and the downward expander (noise
// reduction). Both listen through one stereo-linked RMS detector over the
// enabled channels and apply the same gain to all of them.
#include <algorithm>
#include <cmath>

#include "DspUtil.h"
#include "Effects.h"

namespace sw::fx {

namespace {

// Keeps the detector away from zero (-300 dB): the smoothed mean square never
// turns subnormal in long silence and its logarithm stays finite.
constexpr double kFloor = 1e-30;

class LevelKernel final : public Kernel {
public:
    enum class Mode { Compress, Expand };

    // `exponent` is applied to (meanSquare / thresholdMeanSquare) on the side
    // of the threshold the mode acts on; `mute` forces 0 there instead.
    LevelKernel(Mode mode, double thresholdDb, double exponent, bool mute, double rmsMs)
        : mode_(mode), threshold_(std::pow(10.0, thresholdDb / 10)), exponent_(exponent), mute_(mute), rmsMs_(rmsMs) {}

    void Start(const StreamInfo& info) override {
        channels_ = dsp::EnabledChannels(info);
        const double rate = dsp::UsableRate(info.sampleRate);
        const double tau = rmsMs_ / 1000 * rate;  // time constant in frames
        if (tau > 0) {
            keep_ = std::exp(-1.0 / tau);
            prime_ = std::max<SampleCount>(1, SampleCount(std::llround(tau)));
        } else {
            keep_ = 0;
            prime_ = 0;
        }
        ms_ = kFloor;
    }

    SampleCount PrimeFrames() const override { return prime_; }

    // The detector starts at the mean square of the stream's first frames,
    // so a loud start is not let through while the detector rises.
    void Prime(const float* const* ch, SampleCount frames) override {
        if (frames <= 0 || channels_.empty()) return;
        double sum = 0;
        for (int c : channels_) {
            const float* p = ch[c];
            for (SampleCount i = 0; i < frames; ++i) sum += double(p[i]) * double(p[i]);
        }
        ms_ = sum / (double(frames) * double(channels_.size())) + kFloor;
    }

    void Process(float* const* ch, SampleCount n) override {
        const std::size_t nc = channels_.size();
        if (nc == 0 || n <= 0) return;
        const double keep = keep_, take = 1 - keep_;
        const double invCount = 1.0 / double(nc);
        const double invThreshold = 1.0 / threshold_;
        const double threshold = threshold_;
        const double e = exponent_;
        double ms = ms_;
        if (nc == 2) {
            float* a = ch[channels_[0]];
            float* b = ch[channels_[1]];
            for (SampleCount i = 0; i < n; ++i) {
                const double x = a[i], y = b[i];
                ms = keep * ms + take * ((x * x + y * y) * invCount + kFloor);
                const double g = Gain(ms, threshold, invThreshold, e);
                if (g != 1.0) {
                    a[i] = float(x * g);
                    b[i] = float(y * g);
                }
            }
        } else {
            for (SampleCount i = 0; i < n; ++i) {
                double sum = 0;
                for (int c : channels_) {
                    const double x = ch[c][i];
                    sum += x * x;
                }
                ms = keep * ms + take * (sum * invCount + kFloor);
                const double g = Gain(ms, threshold, invThreshold, e);
                if (g != 1.0)
                    for (int c : channels_) ch[c][i] = float(double(ch[c][i]) * g);
            }
        }
        ms_ = ms;
    }

private:
    double Gain(double ms, double threshold, double invThreshold, double e) const {
        if (mode_ == Mode::Compress) {
            if (ms <= threshold || e == 0) return 1.0;
            return dsp::Exp2(e * dsp::Log2(ms * invThreshold));
        }
        if (ms >= threshold) return 1.0;
        if (mute_) return 0.0;
        return dsp::Exp2(e * dsp::Log2(ms * invThreshold));
    }

    Mode mode_;
    double threshold_;  // mean square at the threshold
    double exponent_;
    bool mute_;
    double rmsMs_;

    std::vector<int> channels_;
    double keep_ = 0;
    SampleCount prime_ = 0;
    double ms_ = kFloor;
};

}  // namespace

// Above T the level L becomes T + (L - T)(1 - r): the gain is
// (ms / msT)^(-r/2) in mean-square terms.
std::unique_ptr<Kernel> MakeCompressor(double thresholdDb, double ratePercent, double rmsMs) {
    const double t = dsp::Arg(thresholdDb, -40, 0, -10);
    const double r = dsp::Arg(ratePercent, 0, 100, 50) / 100;
    const double ms = dsp::Arg(rmsMs, 0, 1000, 100);
    return std::make_unique<LevelKernel>(LevelKernel::Mode::Compress, t, -r / 2, false, ms);
}

// Below T the shortfall T - L grows to (T - L) / (1 - r): the gain is
// (ms / msT)^(r / (2 (1 - r))); r = 1 mutes.
std::unique_ptr<Kernel> MakeNoiseReduction(double thresholdDb, double ratePercent, double rmsMs) {
    const double t = dsp::Arg(thresholdDb, -96, 10, -13);
    const double r = dsp::Arg(ratePercent, 1, 100, 99) / 100;
    const double ms = dsp::Arg(rmsMs, 0, 1000, 55);
    const bool mute = r >= 1;
    const double e = mute ? 0 : r / (2 * (1 - r));
    return std::make_unique<LevelKernel>(LevelKernel::Mode::Expand, t, e, mute, ms);
}

}  // namespace sw::fx
