// Gains, fades, envelopes, the stereo mixer and inversion: kernels without
// memory beyond the position in the stream.
#include <algorithm>
#include <cmath>

#include "Effects.h"

namespace sw::fx {

namespace {

// NaN and infinities become the fallback; every other value passes through unchanged.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

class GainKernel final : public Kernel {
public:
    explicit GainKernel(double g) : g_(g) {}
    void Start(const StreamInfo& info) override { info_ = info; }
    void Process(float* const* ch, SampleCount n) override {
        for (int c = 0; c < info_.channels; ++c) {
            if (!info_.Enabled(c)) continue;
            float* p = ch[c];
            // Multiplied in double and rounded back to float; disabled channels keep their
            // samples.
            for (SampleCount i = 0; i < n; ++i) p[i] = float(double(p[i]) * g_);
        }
    }
private:
    double g_;
    StreamInfo info_;
};

// Gain at frame i of N follows a piecewise linear curve through K points
// spread evenly from the first frame to the last.
class CurveKernel final : public Kernel {
public:
    explicit CurveKernel(std::vector<double> points) : k_(std::move(points)) {
        // An empty point list becomes a single point of 1, so the gain stays at unity.
        if (k_.empty()) k_.push_back(1.0);
    }
    void Start(const StreamInfo& info) override {
        info_ = info;
        // Resetting the position makes a restarted kernel begin its curve at frame 0 again.
        pos_ = 0;
    }
    void Process(float* const* ch, SampleCount n) override {
        const SampleCount total = info_.totalFrames;
        const double span = double(k_.size() - 1);
        for (SampleCount i = 0; i < n; ++i) {
            const SampleCount at = pos_ + i;
            double g;
            // A single point, or a stream of at most 1 frame, uses the first point throughout,
            // which also keeps total - 1 from being 0.
            if (k_.size() == 1 || total <= 1) {
                g = k_[0];
            } else {
                // With points {1, 0.5, 0} over 5 frames, span is 2; frame 3 gives x = 1.5, j = 1,
                // t = 0.5, g = 0.25. On the last frame x = 2, j is held at 1 and t = 1, giving the
                // final point.
                const double x = double(at) * span / double(total - 1);
                const std::size_t j = std::min<std::size_t>(std::size_t(x), k_.size() - 2);
                const double t = x - double(j);
                g = k_[j] + (k_[j + 1] - k_[j]) * t;
            }
            for (int c = 0; c < info_.channels; ++c)
                if (info_.Enabled(c)) ch[c][i] = float(double(ch[c][i]) * g);
        }
        // The position carries across calls, so the gain depends on the frame's place in the
        // stream rather than on how the blocks are cut.
        pos_ += n;
    }
private:
    std::vector<double> k_;
    StreamInfo info_;
    SampleCount pos_ = 0;
};

class MixStereoKernel final : public Kernel {
public:
    MixStereoKernel(double ll, double lr, double rl, double rr)
        : ll_(ll / 100), lr_(lr / 100), rl_(rl / 100), rr_(rr / 100) {}
    void Start(const StreamInfo& info) override { info_ = info; }
    void Process(float* const* ch, SampleCount n) override {
        if (info_.channels < 1) return;
        float* l = ch[0];
        // In mono, r points at the same samples as l, so R equals L and only the left result is
        // written.
        float* r = info_.channels > 1 ? ch[1] : ch[0];
        const bool wl = info_.Enabled(0), wr = info_.channels > 1 && info_.Enabled(1);
        for (SampleCount i = 0; i < n; ++i) {
            // Both inputs are read before either side is written, so the new right channel is
            // mixed from the original left.
            const double L = l[i], R = r[i];
            const double nl = ll_ * L + lr_ * R, nr = rl_ * L + rr_ * R;
            if (info_.channels == 1) {
                if (wl) l[i] = float(nl);
                continue;
            }
            if (wl) l[i] = float(nl);
            if (wr) r[i] = float(nr);
        }
    }
private:
    double ll_, lr_, rl_, rr_;
    StreamInfo info_;
};

}  // namespace

std::unique_ptr<Kernel> MakeAmplify(double gainPercent) {
    // The percent is clamped to 0..999 and turned into a factor; 150 gives 1.5.
    return MakeGain(std::clamp(Finite(gainPercent, 100), 0.0, 999.0) / 100.0);
}

std::unique_ptr<Kernel> MakeGain(double factor) { return std::make_unique<GainKernel>(Finite(factor, 1)); }

double NormalizeFactor(double peakPercent, double peak) {
    const double target = std::clamp(Finite(peakPercent, 100), 0.0, 500.0) / 100.0;
    // A peak that is not positive or not finite leaves the level alone. Otherwise target 100 %
    // with a peak of 0.5 gives a factor of 2.
    if (!(peak > 0) || !std::isfinite(peak)) return 1.0;
    return target / peak;
}

std::unique_ptr<Kernel> MakeFade(double initialPercent, double finalPercent) {
    const double a = std::clamp(Finite(initialPercent, 100), 0.0, 100.0) / 100.0;
    const double b = std::clamp(Finite(finalPercent, 100), 0.0, 100.0) / 100.0;
    return std::make_unique<CurveKernel>(std::vector<double>{a, b});
}

std::unique_ptr<Kernel> MakeEnvelope(const std::vector<float>& factors) {
    std::vector<double> k;
    k.reserve(factors.size());
    // Negative factors become 0 and non-finite ones 1.
    for (float f : factors) k.push_back(std::max(0.0, Finite(f, 1)));
    return std::make_unique<CurveKernel>(std::move(k));
}

std::unique_ptr<Kernel> MakeMixStereo(double ll, double lr, double rl, double rr) {
    auto pct = [](double v) { return std::clamp(Finite(v, 0), 0.0, 100.0); };
    return std::make_unique<MixStereoKernel>(pct(ll), pct(lr), pct(rl), pct(rr));
}

std::unique_ptr<Kernel> MakeInvert() { return MakeGain(-1.0); }

}  // namespace sw::fx
