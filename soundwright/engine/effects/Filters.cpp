// The filter dialogs' biquads and the twelve-band graphic equalizer.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "Biquad.h"
#include "Effects.h"

namespace sw::fx {

namespace {

using biquad::Coeffs;
using biquad::Shape;

double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

int UsableRate(int rate) { return rate > 0 ? rate : 44100; }

// Frequencies a section can be designed at: 1 Hz up to just below Nyquist.
double ClampFrequency(double hz, int rate) {
    const double hi = 0.49 * rate;
    return std::clamp(hz, std::min(1.0, hi), hi);
}

double Omega(double hz, int rate) { return 2 * std::numbers::pi * hz / rate; }

// A cascade of sections run over the enabled channels, the state of every
// section and channel kept from block to block.
class CascadeKernel : public Kernel {
public:
    void Process(float* const* ch, SampleCount n) override {
        const std::size_t ns = sections_.size();
        if (ns == 0) return;
        for (int c = 0; c < info_.channels; ++c) {
            if (!info_.Enabled(c)) continue;
            biquad::State* st = &state_[std::size_t(c) * ns];
            const Coeffs* co = sections_.data();
            float* p = ch[c];
            if (ns == 1) {
                const Coeffs k = co[0];
                biquad::State s = st[0];
                for (SampleCount i = 0; i < n; ++i) p[i] = float(biquad::Step(k, s, double(p[i])));
                st[0] = s;
                continue;
            }
            for (SampleCount i = 0; i < n; ++i) {
                double x = p[i];
                for (std::size_t k = 0; k < ns; ++k) x = biquad::Step(co[k], st[k], x);
                p[i] = float(x);
            }
        }
    }

protected:
    // Sets the sections for a stream; called from Start.
    void Begin(const StreamInfo& info, std::vector<Coeffs> sections) {
        info_ = info;
        sections_ = std::move(sections);
        state_.assign(std::size_t(std::max(info.channels, 0)) * sections_.size(), biquad::State{});
    }

private:
    StreamInfo info_;
    std::vector<Coeffs> sections_;
    std::vector<biquad::State> state_;  // channel-major: [channel][section]
};

// Q of the low-pass, high-pass and shelves: 0.5 .. 1 (0.707 at 50 %).
double ShelfQ(double steepness) { return 0.5 * std::pow(2.0, steepness / 100); }
// Q of the notch, band-pass and peak: 0.5 .. 32 (4 at 50 %).
double NarrowQ(double steepness) { return 0.5 * std::pow(64.0, steepness / 100); }

class FilterKernel final : public CascadeKernel {
public:
    FilterKernel(Shape shape, double hz, double steepness, double gainDb)
        : shape_(shape),
          hz_(Finite(hz, 10000)),
          steep_(std::clamp(Finite(steepness, 50), 0.0, 100.0)),
          gain_(std::clamp(Finite(gainDb, 0), -90.0, 90.0)) {}

    void Start(const StreamInfo& info) override {
        const int rate = UsableRate(info.sampleRate);
        const double w0 = Omega(ClampFrequency(hz_, rate), rate);
        const bool narrow = shape_ == Shape::BandPass || shape_ == Shape::Notch || shape_ == Shape::Peak;
        const double q = narrow ? NarrowQ(steep_) : ShelfQ(steep_);
        Begin(info, {biquad::Design(shape_, w0, q, gain_)});
    }

private:
    Shape shape_;
    double hz_, steep_, gain_;
};

// ---- Equalizer ---------------------------------------------------------

constexpr double kEqMaxBandDb = 18;       // the dialog's range
constexpr double kEqMaxSectionDb = 60;    // what a section may be pushed to
constexpr double kEqBandLimit = 0.48;     // bands at or above this x rate are left out

struct EqBand {
    double hz;
    double targetDb;
};

// Designs the peaking sections for bands sorted by frequency. Each band's
// bandwidth spans the distance to its neighbours; as neighbouring sections
// overlap, the section gains are solved so that the cascade meets every
// band's level at its centre.
class EqualizerDesign {
public:
    EqualizerDesign(const std::vector<EqBand>& bands, int rate) : n_(bands.size()) {
        for (const EqBand& b : bands) {
            w_.push_back(Omega(b.hz, rate));
            t_.push_back(b.targetDb);
        }
        for (std::size_t i = 0; i < n_; ++i) {
            double oct = 0;
            int sides = 0;
            if (i > 0) { oct += std::log2(bands[i].hz / bands[i - 1].hz); ++sides; }
            if (i + 1 < n_) { oct += std::log2(bands[i + 1].hz / bands[i].hz); ++sides; }
            const double bw = sides ? std::clamp(oct / sides, 1.0 / 12, 3.0) : 1.0;
            // The cookbook's bandwidth relation, which keeps the width in
            // octaves also where the bilinear transform squeezes the
            // spectrum towards Nyquist.
            const double w = w_[i];
            const double q = 1 / (2 * std::sinh(std::numbers::ln2 / 2 * bw * w / std::sin(w)));
            q_.push_back(std::clamp(q, 0.2, 50.0));
        }
    }

    std::vector<Coeffs> Solve() {
        std::vector<double> g = t_;
        std::vector<double> best = g;
        double bestErr = MaxError(g);
        for (int it = 0; it < 60 && bestErr > 0.01; ++it) {
            const std::vector<double> err = Errors(g);
            const std::vector<double> step = NewtonStep(g, err);
            // Take the full step when it helps, shorter ones otherwise.
            bool improved = false;
            for (double scale = 1; scale > 1.0 / 64; scale /= 2) {
                std::vector<double> trial(n_);
                for (std::size_t j = 0; j < n_; ++j)
                    trial[j] = std::clamp(g[j] + scale * step[j], -kEqMaxSectionDb, kEqMaxSectionDb);
                const double e = MaxError(trial);
                if (e < bestErr) {
                    g = trial;
                    best = trial;
                    bestErr = e;
                    improved = true;
                    break;
                }
            }
            if (!improved) break;
        }
        std::vector<Coeffs> out;
        for (std::size_t j = 0; j < n_; ++j)
            if (best[j] != 0) out.push_back(Section(j, best[j]));
        return out;
    }

private:
    Coeffs Section(std::size_t j, double gainDb) const {
        return biquad::Design(Shape::Peak, w_[j], q_[j], gainDb);
    }
    // Response in dB of band j's section (at gain g) at the centre of band i.
    double Response(std::size_t j, double g, std::size_t i) const {
        if (g == 0) return 0;
        return biquad::MagnitudeDb(Section(j, g), w_[i]);
    }
    std::vector<double> Errors(const std::vector<double>& g) const {
        std::vector<double> e(n_);
        for (std::size_t i = 0; i < n_; ++i) {
            double total = 0;
            for (std::size_t j = 0; j < n_; ++j) total += Response(j, g[j], i);
            e[i] = t_[i] - total;
        }
        return e;
    }
    double MaxError(const std::vector<double>& g) const {
        double m = 0;
        for (double e : Errors(g)) m = std::max(m, std::fabs(e));
        return std::isfinite(m) ? m : 1e300;
    }
    // Solves J d = err, J being the interaction matrix: how the response at
    // every centre moves per dB of each section.
    std::vector<double> NewtonStep(const std::vector<double>& g, const std::vector<double>& err) const {
        const double h = 0.01;
        std::vector<std::vector<double>> m(n_, std::vector<double>(n_ + 1));
        for (std::size_t j = 0; j < n_; ++j)
            for (std::size_t i = 0; i < n_; ++i)
                m[i][j] = (Response(j, g[j] + h, i) - Response(j, g[j] - h, i)) / (2 * h);
        for (std::size_t i = 0; i < n_; ++i) m[i][n_] = err[i];
        // Gaussian elimination with partial pivoting; a vanishing pivot
        // leaves its unknown alone.
        std::vector<bool> dead(n_, false);
        for (std::size_t col = 0; col < n_; ++col) {
            std::size_t piv = col;
            for (std::size_t r = col + 1; r < n_; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[piv][col])) piv = r;
            std::swap(m[col], m[piv]);
            if (!(std::fabs(m[col][col]) > 1e-9)) { dead[col] = true; continue; }
            for (std::size_t r = col + 1; r < n_; ++r) {
                const double f = m[r][col] / m[col][col];
                if (f == 0) continue;
                for (std::size_t k = col; k <= n_; ++k) m[r][k] -= f * m[col][k];
            }
        }
        std::vector<double> d(n_, 0.0);
        for (std::size_t col = n_; col-- > 0;) {
            if (dead[col]) continue;
            double s = m[col][n_];
            for (std::size_t k = col + 1; k < n_; ++k) s -= m[col][k] * d[k];
            d[col] = s / m[col][col];
            if (!std::isfinite(d[col])) d[col] = 0;
        }
        return d;
    }

    std::size_t n_;
    std::vector<double> w_, t_, q_;
};

class EqualizerKernel final : public CascadeKernel {
public:
    EqualizerKernel(const std::vector<float>& gains, const std::vector<float>& freqs) {
        const std::size_t n = std::min(gains.size(), freqs.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double hz = freqs[i];
            if (!std::isfinite(hz) || hz <= 0) continue;
            const double gain = std::clamp(Finite(gains[i], 0), -kEqMaxBandDb / 10, kEqMaxBandDb / 10);
            bands_.push_back({hz, gain * 10});
        }
        std::stable_sort(bands_.begin(), bands_.end(),
                         [](const EqBand& a, const EqBand& b) { return a.hz < b.hz; });
    }

    void Start(const StreamInfo& info) override {
        const int rate = UsableRate(info.sampleRate);
        // Bands the rate can carry; centres closer than a 48th of an
        // octave are one band (the first one's level counts).
        std::vector<EqBand> used;
        for (EqBand b : bands_) {
            if (b.hz >= kEqBandLimit * rate) continue;
            b.hz = std::max(b.hz, std::min(1.0, kEqBandLimit * rate / 2));
            if (!used.empty() && std::log2(b.hz / used.back().hz) < 1.0 / 48) continue;
            used.push_back(b);
        }
        bool flat = true;
        for (const EqBand& b : used) flat = flat && b.targetDb == 0;
        Begin(info, flat ? std::vector<Coeffs>{} : EqualizerDesign(used, rate).Solve());
    }

private:
    std::vector<EqBand> bands_;
};

}  // namespace

std::unique_ptr<Kernel> MakeHighPass(double frequencyHz, double steepness) {
    return std::make_unique<FilterKernel>(Shape::HighPass, frequencyHz, steepness, 0);
}
std::unique_ptr<Kernel> MakeLowPass(double frequencyHz, double steepness) {
    return std::make_unique<FilterKernel>(Shape::LowPass, frequencyHz, steepness, 0);
}
std::unique_ptr<Kernel> MakeBandPass(double frequencyHz, double steepness) {
    return std::make_unique<FilterKernel>(Shape::BandPass, frequencyHz, steepness, 0);
}
std::unique_ptr<Kernel> MakeNotch(double frequencyHz, double steepness) {
    return std::make_unique<FilterKernel>(Shape::Notch, frequencyHz, steepness, 0);
}
std::unique_ptr<Kernel> MakeLowShelf(double frequencyHz, double gainDb, double steepness) {
    return std::make_unique<FilterKernel>(Shape::LowShelf, frequencyHz, steepness, gainDb);
}
std::unique_ptr<Kernel> MakeHighShelf(double frequencyHz, double gainDb, double steepness) {
    return std::make_unique<FilterKernel>(Shape::HighShelf, frequencyHz, steepness, gainDb);
}
std::unique_ptr<Kernel> MakePeakEQ(double gainDb, double frequencyHz, double steepness) {
    return std::make_unique<FilterKernel>(Shape::Peak, frequencyHz, steepness, gainDb);
}
std::unique_ptr<Kernel> MakeEqualizer(const std::vector<float>& gains, const std::vector<float>& frequencies) {
    return std::make_unique<EqualizerKernel>(gains, frequencies);
}

}  // namespace sw::fx
