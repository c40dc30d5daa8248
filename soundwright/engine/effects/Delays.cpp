// Time-based effects: echo, reverb, the modulated delays (chorus, flanger,
// vibrato) and the sweeping phaser. Every kernel keeps its delay lines and
// filter states between Process calls and derives its modulation from the
// frame index, so the result does not depend on how the stream is cut.
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "DspUtil.h"
#include "Effects.h"

namespace sw::fx {

namespace {

using dsp::Arg;

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Echo: dry plus echoes at D, 2D, ... of gains m, m f, m f^2, ...
// The line holds s[n] = x[n] + f s[n - D]; the output adds m s[n - D].

class EchoKernel final : public Kernel {
public:
    EchoKernel(double ms, double mix, double feedback) : ms_(ms), mix_(mix), feedback_(feedback) {}

    void Start(const StreamInfo& info) override {
        const double rate = dsp::UsableRate(info.sampleRate);
        delay_ = std::size_t(std::max<long long>(1, std::llround(ms_ / 1000 * rate)));
        channels_ = dsp::EnabledChannels(info);
        lines_.assign(channels_.size(), {});
        for (auto& l : lines_) l.Reset(delay_);
        pos_ = 0;
    }

    void Process(float* const* ch, SampleCount n) override {
        if (mix_ == 0 || n <= 0) return;  // nothing to add: leave the input exactly as it is
        dsp::NoDenormals guard;
        const double m = mix_, f = feedback_;
        const std::size_t d = delay_;
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            float* p = ch[channels_[k]];
            double* buf = lines_[k].Data();
            const std::size_t mask = lines_[k].Mask();
            std::size_t pos = pos_;
            for (SampleCount i = 0; i < n; ++i, ++pos) {
                const double x = p[i];
                const double r = buf[(pos - d) & mask];
                p[i] = float(x + m * r);
                buf[pos & mask] = x + f * r;
            }
        }
        pos_ += std::size_t(n);
    }

private:
    double ms_, mix_, feedback_;
    std::size_t delay_ = 1;
    std::vector<int> channels_;
    std::vector<dsp::Ring> lines_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Reverb: early reflections (taps spread over the delay time) plus a late
// tail from parallel low-passed feedback combs, diffused by two all-passes.
// out = dry + mix (early + gain late).

constexpr int kCombs = 6;
// Comb lengths relative to the delay time (the spread of the classic
// Schroeder/Moorer room: the longest about a third longer than the shortest).
constexpr std::array<double, kCombs> kCombSpread = {1.0, 1.0645, 1.1443, 1.2151, 1.2742, 1.3360};
// All-pass lengths in frames at 44.1 kHz, and their gain.
constexpr std::array<double, 2> kAllPassFrames = {341, 225};
constexpr double kAllPassGain = 0.5;
// Extra length of the lines of the second channel (decorrelates the sides).
constexpr double kStereoSpreadFrames = 23;
// Irregular placement of the early taps inside their slots.
constexpr std::array<double, 10> kTapJitter = {0.31, -0.22, 0.17, -0.35, 0.26, -0.12, 0.38, -0.29, 0.08, 0.0};
// Level of the input fed into the combs.
constexpr double kCombInput = 1.5 / kCombs;

struct Comb {
    std::vector<double> buf;
    std::size_t idx = 0;
    double lp = 0;
};

struct AllPass {
    std::vector<double> buf;
    std::size_t idx = 0;
};

struct ReverbChannel {
    dsp::Ring hist;  // the input, for the early taps
    std::array<Comb, kCombs> combs;
    std::array<AllPass, 2> allpasses;
};

// Lengths of at least `minimum` frames, each moved up until it shares no
// factor with the ones before, so the combs' resonances do not pile up.
std::array<std::size_t, kCombs> CoprimeLengths(const std::array<double, kCombs>& wanted) {
    std::array<std::size_t, kCombs> out{};
    for (int j = 0; j < kCombs; ++j) {
        std::size_t len = std::max<std::size_t>(2, std::size_t(std::llround(wanted[std::size_t(j)])));
        for (;;) {
            bool ok = true;
            for (int i = 0; i < j && ok; ++i) ok = std::gcd(len, out[std::size_t(i)]) == 1;
            if (ok) break;
            ++len;
        }
        out[std::size_t(j)] = len;
    }
    return out;
}

class ReverbKernel final : public Kernel {
public:
    ReverbKernel(double ms, double mix, double feedback, double gain, double hz, int taps)
        : ms_(ms), mix_(mix), feedback_(feedback), gain_(gain), hz_(hz), taps_(taps) {}

    void Start(const StreamInfo& info) override {
        const int rate = dsp::UsableRate(info.sampleRate);
        const double perMs = rate / 1000.0;
        const double delay = ms_ * perMs;

        // Early reflections: tap k of K sits near k D / K, louder first,
        // their energies summing to one half.
        tapDelay_.clear();
        tapGain_.clear();
        double energy = 0;
        for (int k = 1; k <= taps_; ++k) {
            const double jitter = k < taps_ ? 0.4 * kTapJitter[std::size_t(k - 1)] : 0.0;  // the last one at D
            const double at = (k + jitter) / taps_ * delay;
            tapDelay_.push_back(std::max<std::size_t>(1, std::size_t(std::llround(at))));
            const double g = 1.0 - 0.5 * (k - 1) / taps_;
            tapGain_.push_back(g);
            energy += g * g;
        }
        for (double& g : tapGain_) g *= std::sqrt(0.5 / energy);
        const std::size_t maxTap = *std::max_element(tapDelay_.begin(), tapDelay_.end());

        loopGain_ = 0.98 * feedback_;
        const double hz = std::clamp(hz_, 1.0, dsp::ClampToNyquist(22050, rate));
        damp_ = 1 - std::exp(-2 * kPi * hz / rate);

        channels_ = dsp::EnabledChannels(info);
        state_.assign(channels_.size(), {});
        const double base = std::max(delay, perMs);  // no comb shorter than 1 ms
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            ReverbChannel& s = state_[k];
            const double spread = (channels_[k] % 2) ? kStereoSpreadFrames * rate / 44100 : 0;
            s.hist.Reset(maxTap);
            std::array<double, kCombs> wanted{};
            for (int j = 0; j < kCombs; ++j) wanted[std::size_t(j)] = base * kCombSpread[std::size_t(j)] + spread;
            const auto lens = CoprimeLengths(wanted);
            for (int j = 0; j < kCombs; ++j) s.combs[std::size_t(j)].buf.assign(lens[std::size_t(j)], 0.0);
            for (int j = 0; j < 2; ++j) {
                const double len = kAllPassFrames[std::size_t(j)] * rate / 44100 + spread;
                s.allpasses[std::size_t(j)].buf.assign(std::max<std::size_t>(1, std::size_t(std::llround(len))), 0.0);
            }
        }
        pos_ = 0;
    }

    void Process(float* const* ch, SampleCount n) override {
        if (mix_ == 0 || n <= 0) return;  // dry only: the input stays exactly as it is
        dsp::NoDenormals guard;
        for (std::size_t k = 0; k < channels_.size(); ++k) Run(state_[k], ch[channels_[k]], n);
        pos_ += std::size_t(n);
    }

private:
    void Run(ReverbChannel& s, float* p, SampleCount n) {
        const double mix = mix_, late = mix_ * gain_;
        const double fb = loopGain_, damp = damp_;
        const std::size_t ntaps = tapDelay_.size();
        const std::size_t* tapDelay = tapDelay_.data();
        const double* tapGain = tapGain_.data();
        double* hist = s.hist.Data();
        const std::size_t hmask = s.hist.Mask();

        std::array<double*, kCombs> cb{};
        std::array<std::size_t, kCombs> clen{}, cidx{};
        std::array<double, kCombs> lp{};
        for (int j = 0; j < kCombs; ++j) {
            Comb& c = s.combs[std::size_t(j)];
            cb[std::size_t(j)] = c.buf.data();
            clen[std::size_t(j)] = c.buf.size();
            cidx[std::size_t(j)] = c.idx;
            lp[std::size_t(j)] = c.lp;
        }
        double* a0 = s.allpasses[0].buf.data();
        double* a1 = s.allpasses[1].buf.data();
        const std::size_t alen0 = s.allpasses[0].buf.size(), alen1 = s.allpasses[1].buf.size();
        std::size_t aidx0 = s.allpasses[0].idx, aidx1 = s.allpasses[1].idx;

        std::size_t pos = pos_;
        for (SampleCount i = 0; i < n; ++i, ++pos) {
            const double x = p[i];
            hist[pos & hmask] = x;
            double early = 0;
            for (std::size_t t = 0; t < ntaps; ++t) early += tapGain[t] * hist[(pos - tapDelay[t]) & hmask];

            const double in = x * kCombInput;
            double sum = 0;
            for (std::size_t j = 0; j < kCombs; ++j) {
                const double y = cb[j][cidx[j]];
                lp[j] += damp * (y - lp[j]);
                cb[j][cidx[j]] = in + fb * lp[j];
                if (++cidx[j] == clen[j]) cidx[j] = 0;
                sum += y;
            }

            double d = a0[aidx0];
            double w = sum + kAllPassGain * d;
            double y = d - kAllPassGain * w;
            a0[aidx0] = w;
            if (++aidx0 == alen0) aidx0 = 0;
            d = a1[aidx1];
            w = y + kAllPassGain * d;
            y = d - kAllPassGain * w;
            a1[aidx1] = w;
            if (++aidx1 == alen1) aidx1 = 0;

            p[i] = float(x + mix * early + late * y);
        }

        for (int j = 0; j < kCombs; ++j) {
            s.combs[std::size_t(j)].idx = cidx[std::size_t(j)];
            s.combs[std::size_t(j)].lp = lp[std::size_t(j)];
        }
        s.allpasses[0].idx = aidx0;
        s.allpasses[1].idx = aidx1;
    }

    double ms_, mix_, feedback_, gain_, hz_;
    int taps_;

    std::vector<std::size_t> tapDelay_;
    std::vector<double> tapGain_;
    double loopGain_ = 0, damp_ = 1;
    std::vector<int> channels_;
    std::vector<ReverbChannel> state_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Chorus and flanger: a delay line whose length swings around its base by a
// sine; the second channel's sine runs `phase` behind. The line holds
// s[n] = x[n] + fb s[n - d(n)], the output adds wet s[n - d(n)] (linear
// interpolation between the two nearest frames).

class SweptDelayKernel final : public Kernel {
public:
    struct Params {
        double baseMs, sweep, wet, feedback, sweepHz, phaseRad;
    };
    explicit SweptDelayKernel(const Params& p) : p_(p) {}

    void Start(const StreamInfo& info) override {
        const double rate = dsp::UsableRate(info.sampleRate);
        base_ = p_.baseMs / 1000 * rate;
        swing_ = base_ * p_.sweep;
        maxDelay_ = std::max(1.0, base_ + swing_);
        channels_ = dsp::EnabledChannels(info);
        lines_.assign(channels_.size(), {});
        oscs_.assign(channels_.size(), {});
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            lines_[k].Reset(std::size_t(maxDelay_) + 2);
            oscs_[k].Set(p_.sweepHz / rate, (channels_[k] % 2) ? -p_.phaseRad : 0.0);
        }
        pos_ = 0;
    }

    void Process(float* const* ch, SampleCount n) override {
        if (p_.wet == 0 || n <= 0) return;
        dsp::NoDenormals guard;
        const double wet = p_.wet, fb = p_.feedback;
        const double base = base_, swing = swing_, maxDelay = maxDelay_;
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            float* p = ch[channels_[k]];
            double* buf = lines_[k].Data();
            const std::size_t mask = lines_[k].Mask();
            dsp::SineOsc& osc = oscs_[k];
            std::size_t pos = pos_;
            for (SampleCount i = 0; i < n; ++i, ++pos) {
                const double d = std::clamp(base + swing * osc.Next(), 1.0, maxDelay);
                const std::size_t di = std::size_t(d);
                const double fr = d - double(di);
                const double a = buf[(pos - di) & mask];
                const double b = buf[(pos - di - 1) & mask];
                const double delayed = a + (b - a) * fr;
                const double x = p[i];
                p[i] = float(x + wet * delayed);
                buf[pos & mask] = x + fb * delayed;
            }
        }
        pos_ += std::size_t(n);
    }

private:
    Params p_;
    double base_ = 0, swing_ = 0, maxDelay_ = 1;
    std::vector<int> channels_;
    std::vector<dsp::Ring> lines_;
    std::vector<dsp::SineOsc> oscs_;
    std::size_t pos_ = 0;
};

std::unique_ptr<Kernel> MakeSweptDelay(double maxBaseMs, double delayRatePercent, double depthPercent,
                                       double gainPercent, double sweepDepthPercent, double sweepRatePercent,
                                       double sweepPhaseDeg) {
    SweptDelayKernel::Params p{};
    p.baseMs = Arg(delayRatePercent, 0, 100, 10) / 100 * maxBaseMs;
    p.wet = Arg(depthPercent, 0, 100, 20) / 100;
    p.feedback = Arg(gainPercent, 0, 100, 60) / 100 * 0.9;
    p.sweep = Arg(sweepDepthPercent, 0, 100, 0) / 100;
    p.sweepHz = Arg(sweepRatePercent, 0, 100, 0) * 0.1;
    p.phaseRad = Arg(sweepPhaseDeg, 0, 359, 90) * kPi / 180;
    return std::make_unique<SweptDelayKernel>(p);
}

// ---------------------------------------------------------------------------
// Vibrato: the input read through a delay d(n) = D0 - A sin(2 pi F n / rate),
// so its frequency is scaled by 1 - d'(n) = 1 + A 2 pi F cos(...): A is
// chosen for a swing of +-depth % of a semitone. Four-point (Catmull-Rom)
// interpolation; no dry signal.

// Longest delay swing; below about 0.02 Hz the full pitch swing would need more.
constexpr double kVibratoMaxSwingSeconds = 0.5;

class VibratoKernel final : public Kernel {
public:
    VibratoKernel(double semitones, double hz, double phaseRad) : semitones_(semitones), hz_(hz), phase_(phaseRad) {}

    void Start(const StreamInfo& info) override {
        const double rate = dsp::UsableRate(info.sampleRate);
        const double hz = dsp::ClampToNyquist(hz_, int(rate));
        identity_ = !(hz > 0) || !(semitones_ > 0);
        channels_ = dsp::EnabledChannels(info);
        lines_.clear();
        oscs_.clear();
        if (identity_) return;
        const double up = std::exp2(semitones_ / 12), down = std::exp2(-semitones_ / 12);
        const double ratio = (up - down) / 2;  // mean of the upward and downward swing
        swing_ = std::min(ratio * rate / (2 * kPi * hz), kVibratoMaxSwingSeconds * rate);
        centre_ = swing_ + 2;  // keeps two frames of look-ahead for the interpolation
        lines_.assign(channels_.size(), {});
        oscs_.assign(channels_.size(), {});
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            lines_[k].Reset(std::size_t(centre_ + swing_) + 3);
            oscs_[k].Set(hz / rate, (channels_[k] % 2) ? -phase_ : 0.0);
        }
        pos_ = 0;
    }

    void Process(float* const* ch, SampleCount n) override {
        if (identity_ || n <= 0) return;
        dsp::NoDenormals guard;
        const double centre = centre_, swing = swing_;
        for (std::size_t k = 0; k < channels_.size(); ++k) {
            float* p = ch[channels_[k]];
            double* buf = lines_[k].Data();
            const std::size_t mask = lines_[k].Mask();
            dsp::SineOsc& osc = oscs_[k];
            std::size_t pos = pos_;
            for (SampleCount i = 0; i < n; ++i, ++pos) {
                buf[pos & mask] = p[i];
                const double d = centre - swing * osc.Next();  // >= 2
                const std::size_t di = std::size_t(d);
                const double fr = d - double(di);
                // Reading at pos - d lies between frames pos - di - 1 and pos - di.
                const double t = 1 - fr;
                const std::size_t base = pos - di - 1;
                const double ym1 = buf[(base - 1) & mask], y0 = buf[base & mask];
                const double y1 = buf[(base + 1) & mask], y2 = buf[(base + 2) & mask];
                const double c1 = 0.5 * (y1 - ym1);
                const double c2 = ym1 - 2.5 * y0 + 2 * y1 - 0.5 * y2;
                const double c3 = 0.5 * (y2 - ym1) + 1.5 * (y0 - y1);
                p[i] = float(((c3 * t + c2) * t + c1) * t + y0);
            }
        }
        pos_ += std::size_t(n);
    }

private:
    double semitones_, hz_, phase_;
    bool identity_ = true;
    double swing_ = 0, centre_ = 2;
    std::vector<int> channels_;
    std::vector<dsp::Ring> lines_;
    std::vector<dsp::SineOsc> oscs_;
    std::size_t pos_ = 0;
};

// ---------------------------------------------------------------------------
// Phaser: six first-order all-passes in series whose break frequency sweeps
// 200 Hz .. 5 kHz on a logarithmic scale (1 kHz x 5^sin) once per period,
// with feedback from the chain's end to its start.
// out = (1 - m/2) x + (m/2) chain.

constexpr int kPhaserStages = 6;
constexpr std::size_t kPhaserChunk = 1024;
// The all-pass coefficient is computed exactly every kPhaserStep frames (or
// more often for very fast sweeps) and interpolated linearly in between.
constexpr std::int64_t kPhaserStep = 32;

class PhaserKernel final : public Kernel {
public:
    PhaserKernel(double periodMs, double mix, double feedback) : periodMs_(periodMs), mix_(mix), feedback_(feedback) {}

    void Start(const StreamInfo& info) override {
        rate_ = dsp::UsableRate(info.sampleRate);
        cyclesPerFrame_ = periodMs_ > 0 ? 1000.0 / (periodMs_ * rate_) : 0.0;
        maxHz_ = dsp::ClampToNyquist(5000, rate_);
        // At least 64 coefficients per sweep.
        shift_ = 5;
        while (shift_ > 0 && cyclesPerFrame_ * 64 * double(std::int64_t(1) << shift_) > 1) --shift_;
        segment_ = -1;
        channels_ = dsp::EnabledChannels(info);
        state_.assign(channels_.size(), {});
        coef_.assign(kPhaserChunk, 0.0);
        pos_ = 0;
    }

    void Process(float* const* ch, SampleCount n) override {
        if (mix_ == 0 || n <= 0) return;
        dsp::NoDenormals guard;
        const double wet = mix_ / 2, dry = 1 - wet, fb = feedback_;
        const std::int64_t step = std::int64_t(1) << shift_;
        const double invStep = 1.0 / double(step);
        for (SampleCount off = 0; off < n; off += SampleCount(kPhaserChunk)) {
            const std::size_t m = std::size_t(std::min<SampleCount>(SampleCount(kPhaserChunk), n - off));
            for (std::size_t i = 0; i < m; ++i) {
                const std::int64_t at = pos_ + std::int64_t(i);
                const std::int64_t seg = at >> shift_;
                if (seg != segment_) {
                    segment_ = seg;
                    c0_ = CoefAt(seg << shift_);
                    c1_ = CoefAt((seg + 1) << shift_);
                }
                coef_[i] = c0_ + (c1_ - c0_) * double(at & (step - 1)) * invStep;
            }
            // Two channels at a time: their chains are independent, so the
            // processor can overlap them.
            std::size_t k = 0;
            for (; k + 1 < channels_.size(); k += 2)
                RunChains<2>({ch[channels_[k]] + off, ch[channels_[k + 1]] + off}, &state_[k], m, dry, wet, fb);
            if (k < channels_.size()) RunChains<1>({ch[channels_[k]] + off}, &state_[k], m, dry, wet, fb);
            pos_ += std::int64_t(m);
        }
    }

private:
    struct Stages {
        std::array<double, kPhaserStages> s{};
        double last = 0;
    };

    template <std::size_t N>
    void RunChains(std::array<float*, N> p, Stages* st, std::size_t m, double dry, double wet, double fb) {
        std::array<std::array<double, kPhaserStages>, N> s;
        std::array<double, N> last;
        for (std::size_t c = 0; c < N; ++c) {
            s[c] = st[c].s;
            last[c] = st[c].last;
        }
        for (std::size_t i = 0; i < m; ++i) {
            const double a = coef_[i];
            for (std::size_t c = 0; c < N; ++c) {
                const double x = p[c][i];
                double v = x + fb * last[c];
                for (std::size_t j = 0; j < kPhaserStages; ++j) {
                    const double y = a * v + s[c][j];
                    s[c][j] = v - a * y;
                    v = y;
                }
                last[c] = v;
                p[c][i] = float(dry * x + wet * v);
            }
        }
        for (std::size_t c = 0; c < N; ++c) {
            st[c].s = s[c];
            st[c].last = last[c];
        }
    }

    // The first-order all-pass coefficient at a frame: break frequency
    // 1 kHz x 5^sin, i.e. 200 Hz .. 5 kHz around 1 kHz.
    double CoefAt(std::int64_t frame) const {
        const double cycles = double(frame) * cyclesPerFrame_;
        const double sweep = std::sin(2 * kPi * (cycles - std::floor(cycles)));
        const double hz = std::min(1000.0 * std::exp(kLn5 * sweep), maxHz_);
        const double t = std::tan(kPi * hz / rate_);
        return (t - 1) / (t + 1);
    }

    static inline const double kLn5 = std::log(5.0);

    double periodMs_, mix_, feedback_;
    int rate_ = 44100;
    double cyclesPerFrame_ = 0, maxHz_ = 5000;
    int shift_ = 5;
    std::int64_t segment_ = -1;
    double c0_ = 0, c1_ = 0;
    std::vector<int> channels_;
    std::vector<Stages> state_;
    std::vector<double> coef_;
    std::int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<Kernel> MakeEcho(double delayMs, double mixPercent, double feedbackPercent) {
    return std::make_unique<EchoKernel>(Arg(delayMs, 0, 5000, 200), Arg(mixPercent, 0, 100, 70) / 100,
                                        Arg(feedbackPercent, 0, 100, 40) / 100);
}

std::unique_ptr<Kernel> MakeReverb(double delayMs, double mixPercent, double feedbackPercent,
                                   double reverbGainPercent, double reverbFrequencyHz, int taps) {
    return std::make_unique<ReverbKernel>(Arg(delayMs, 0, 1000, 30), Arg(mixPercent, 0, 100, 60) / 100,
                                          Arg(feedbackPercent, 0, 100, 60) / 100,
                                          Arg(reverbGainPercent, 0, 100, 30) / 100,
                                          Arg(reverbFrequencyHz, 10, 22050, 11025), std::clamp(taps, 1, 10));
}

std::unique_ptr<Kernel> MakeChorus(double delayRatePercent, double depthPercent, double gainPercent,
                                   double sweepDepthPercent, double sweepRatePercent, double sweepPhaseDeg) {
    return MakeSweptDelay(100, delayRatePercent, depthPercent, gainPercent, sweepDepthPercent, sweepRatePercent,
                          sweepPhaseDeg);
}

std::unique_ptr<Kernel> MakeFlanger(double delayRatePercent, double depthPercent, double gainPercent,
                                    double sweepDepthPercent, double sweepRatePercent, double sweepPhaseDeg) {
    return MakeSweptDelay(10, delayRatePercent, depthPercent, gainPercent, sweepDepthPercent, sweepRatePercent,
                          sweepPhaseDeg);
}

std::unique_ptr<Kernel> MakePhaser(double delayMs, double mixPercent, double feedbackPercent) {
    return std::make_unique<PhaserKernel>(Arg(delayMs, 0, 5000, 300), Arg(mixPercent, 0, 100, 30) / 100,
                                          Arg(feedbackPercent, 0, 100, 45) / 100 * 0.9);
}

std::unique_ptr<Kernel> MakeVibrato(double sweepDepthPercent, double sweepFrequencyHz, double sweepPhaseDeg) {
    return std::make_unique<VibratoKernel>(Arg(sweepDepthPercent, 0, 100, 40) / 100, Arg(sweepFrequencyHz, 0, 50, 15),
                                           Arg(sweepPhaseDeg, 0, 359, 95) * kPi / 180);
}

}  // namespace sw::fx
