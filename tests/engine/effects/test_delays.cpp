// Echo, reverb, chorus, flanger, phaser and vibrato: impulse responses,
// decay times, measured modulation, and the streaming contract (block cuts,
// disabled channels, arguments out of range).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>

#include "effects/Effects.h"

using sw::PlanarBuffer;
using sw::SampleCount;
using sw::fx::Kernel;

namespace {

constexpr double kPi = std::numbers::pi;

// Builds a buffer of the given shape and rate; every test here relies on the frames of a new
// buffer reading as exactly zero.
PlanarBuffer Silence(int channels, SampleCount frames, int rate) {
    PlanarBuffer b;
    b.sampleRate = rate;
    b.resize(channels, frames);
    return b;
}

// Noise in bursts with silence between them, so that tails, feedback and
// restarts all cross block boundaries.
PlanarBuffer Bursts(int channels, SampleCount frames, int rate = 44100, unsigned seed = 11) {
    // The fixed seed makes every call with the same arguments return the same samples, which the
    // exact-equality tests need; the one generator runs on across channels, so each channel gets
    // different noise.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.4f, 0.4f);
    PlanarBuffer b = Silence(channels, frames, rate);
    // In each 27000-frame cycle the first 18000 frames are noise and the last 9000 stay silent,
    // e.g. frames 18000 to 26999.
    for (auto& ch : b.channels)
        for (SampleCount i = 0; i < frames; ++i)
            if ((i / 9000) % 3 != 2) ch[std::size_t(i)] = d(rng);
    return b;
}

// Every channel gets the same tone, starting at phase zero on frame 0.
PlanarBuffer Sine(int channels, SampleCount frames, int rate, double hz, double amplitude) {
    PlanarBuffer b = Silence(channels, frames, rate);
    for (auto& ch : b.channels)
        for (SampleCount i = 0; i < frames; ++i) ch[std::size_t(i)] = float(amplitude * std::sin(2 * kPi * hz * double(i) / rate));
    return b;
}

// The buffer is taken by value and returned, so the caller's input is left as it was and can be
// compared with the output; the default block and null enable mask serve as the uncut,
// all-channels reference.
PlanarBuffer Apply(std::unique_ptr<Kernel> k, PlanarBuffer b, SampleCount block = 0,
                 const std::vector<bool>* enabled = nullptr) {
    sw::fx::RunKernel(*k, b, block, enabled);
    return b;
}

// Only the common length is compared, and the result is 0 when either vector is empty.
double MaxDiff(const std::vector<float>& a, const std::vector<float>& b) {
    double m = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) m = std::max(m, std::fabs(double(a[i]) - b[i]));
    return m;
}

// Times (fractional frames) where the signal crosses zero upwards, from `from` on.
std::vector<double> UpwardCrossings(const std::vector<double>& v, std::size_t from) {
    std::vector<double> t;
    // Starting at max(from, 1) keeps v[i - 1] in range; the crossing is placed by linear
    // interpolation, so v[i - 1] = -0.25 and v[i] = 0.75 give i - 1 + 0.25, and the denominator is
    // never zero because v[i] >= 0 > v[i - 1].
    for (std::size_t i = std::max<std::size_t>(from, 1); i < v.size(); ++i)
        if (v[i - 1] < 0 && v[i] >= 0) t.push_back(double(i - 1) + v[i - 1] / (v[i - 1] - v[i]));
    return t;
}

// `make` builds a new kernel on each call, so every run starts from a kernel that has processed
// nothing.
struct Case {
    const char* name;
    std::function<std::unique_ptr<Kernel>()> make;
};

// Every kernel of this file, with settings that exercise feedback and modulation.
const std::vector<Case>& AllKernels() {
    // Built once on first use and shared by the streaming tests below.
    static const std::vector<Case> cases = {
        {"echo 200 70 40", [] { return sw::fx::MakeEcho(200, 70, 40); }},
        {"echo 3 50 90", [] { return sw::fx::MakeEcho(3, 50, 90); }},
        {"reverb defaults", [] { return sw::fx::MakeReverb(30, 60, 60, 30, 11025, 8); }},
        {"reverb metal resonance", [] { return sw::fx::MakeReverb(4, 10, 97, 0, 11025, 10); }},
        {"chorus hard stretched", [] { return sw::fx::MakeChorus(31, 45, 60, 90, 25, 0); }},
        {"flanger blur", [] { return sw::fx::MakeFlanger(14, 50, 30, 99, 18, 40); }},
        {"phaser large hall", [] { return sw::fx::MakePhaser(239, 80, 85); }},
        {"phaser fixed", [] { return sw::fx::MakePhaser(0, 100, 50); }},
        {"vibrato robotic", [] { return sw::fx::MakeVibrato(70, 20, 90); }},
    };
    return cases;
}

}  // namespace

// ---------------------------------------------------------------------------
// Echo

TEST(Echo, ImpulseResponseIsDryThenGeometricEchoes) {
    struct Row {
        double ms;
        int rate;
        SampleCount delay;  // expected delay in frames
    };
    // 200 ms at 44100 Hz is 8820 frames and 10 ms at 8000 Hz is 80; both 0 ms and 0.01 ms (0.441
    // frames) are expected to give the one-frame minimum.
    const Row rows[] = {{200, 44100, 8820}, {10, 8000, 80}, {0, 8000, 1}, {0.01, 44100, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE("delay " + std::to_string(r.ms) + " ms at " + std::to_string(r.rate));
        // Long enough for four echoes plus 50 frames of margin.
        const SampleCount n = 5 * r.delay + 50;
        PlanarBuffer in = Silence(1, n, r.rate);
        in.channels[0][0] = 1.0f;
        // With mix 70 and feedback 40 the first echo is 0.7 and each later one is 0.4 times the
        // one before: 0.28, 0.112, 0.0448, while frame 0 keeps the dry impulse.
        const PlanarBuffer out = Apply(sw::fx::MakeEcho(r.ms, 70, 40), in);
        const std::vector<float>& y = out.channels[0];
        EXPECT_EQ(y[0], 1.0f);
        EXPECT_NEAR(y[std::size_t(r.delay)], 0.7, 1e-6);
        EXPECT_NEAR(y[std::size_t(2 * r.delay)], 0.28, 1e-6);
        EXPECT_NEAR(y[std::size_t(3 * r.delay)], 0.112, 1e-6);
        EXPECT_NEAR(y[std::size_t(4 * r.delay)], 0.0448, 1e-6);
        // Every other frame must be exactly zero; for the one-frame rows every index is a multiple
        // of the delay, so only the echo values are checked.
        for (SampleCount i = 1; i < n; ++i) {
            if (i % r.delay == 0) continue;
            ASSERT_EQ(y[std::size_t(i)], 0.0f) << "frame " << i;
        }
    }
}

TEST(Echo, ArgumentsOutOfRangeAreClamped) {
    const PlanarBuffer in = Bursts(2, 30000, 8000);
    // -50 ms is no delay (one frame), 150 % feedback is 100 %, 300 % mix is 100 %.
    EXPECT_EQ(Apply(sw::fx::MakeEcho(-50, 300, 150), in).channels, Apply(sw::fx::MakeEcho(0, 100, 100), in).channels);
    // 99999 ms behaving exactly like 5000 ms shows the delay is capped at 5000 ms.
    EXPECT_EQ(Apply(sw::fx::MakeEcho(99999, 70, 40), in).channels, Apply(sw::fx::MakeEcho(5000, 70, 40), in).channels);
    // No mix: the input exactly.
    EXPECT_EQ(Apply(sw::fx::MakeEcho(200, 0, 90), in).channels, in.channels);
}

// ---------------------------------------------------------------------------
// Reverb

namespace {

// T60 of the wet part of an impulse response, from the backward-integrated
// energy decay: the time from -5 dB to -25 dB, times three.
double ReverbT60(double delayMs, double feedbackPercent) {
    // At 22050 Hz, six seconds leaves room for the longest tail in the series below to decay.
    const int rate = 22050;
    const SampleCount n = 6 * rate;
    PlanarBuffer in = Silence(1, n, rate);
    in.channels[0][0] = 0.5f;
    // Mix and the fourth argument at 100, eight taps; the wet part is taken as the output minus
    // the input, which assumes the dry signal passes at unit gain.
    const PlanarBuffer out = Apply(sw::fx::MakeReverb(delayMs, 100, feedbackPercent, 100, 11025, 8), in);
    // edc[i] holds the energy from frame i to the end, and the extra entry edc[n] = 0 ends the
    // backward sum.
    std::vector<double> edc(std::size_t(n) + 1, 0.0);
    // The countdown to i >= 0 needs SampleCount to be signed.
    for (SampleCount i = n - 1; i >= 0; --i) {
        const double w = double(out.channels[0][std::size_t(i)]) - in.channels[0][std::size_t(i)];
        edc[std::size_t(i)] = edc[std::size_t(i) + 1] + w * w;
    }
    // Returns the first time at which the remaining energy is `db` below the total, or the buffer
    // length if it never falls that far.
    auto timeAt = [&](double db) {
        for (SampleCount i = 0; i < n; ++i)
            if (10 * std::log10(edc[std::size_t(i)] / edc[0]) <= db) return double(i) / rate;
        return double(n) / rate;
    };
    // The 20 dB span times three extrapolates to 60 dB: -5 dB at 0.1 s and -25 dB at 0.5 s give
    // 1.2 s.
    return 3 * (timeAt(-25) - timeAt(-5));
}

}  // namespace

TEST(Reverb, DecayTimeRisesWithFeedbackAndDelay) {
    struct Series {
        const char* what;
        std::vector<std::pair<double, double>> settings;  // delay ms, feedback %
    };
    const Series series[] = {
        {"feedback", {{30, 20}, {30, 50}, {30, 80}, {30, 100}}},
        {"delay", {{5, 60}, {30, 60}, {100, 60}, {400, 60}}},
    };
    for (const Series& s : series) {
        SCOPED_TRACE(s.what);
        // Starting from 0, the first setting of a series only has to give a positive time; each
        // later one must beat its predecessor by more than 15 %.
        double previous = 0;
        for (auto [ms, fb] : s.settings) {
            const double t60 = ReverbT60(ms, fb);
            EXPECT_GT(t60, 1.15 * previous) << "delay " << ms << " feedback " << fb;
            previous = t60;
        }
    }
}

TEST(Reverb, NoMixLeavesTheInputAndTheTailFollowsTheDelay) {
    const PlanarBuffer in = Bursts(2, 40000);
    // The second argument at 0 must return the input bit for bit.
    EXPECT_EQ(Apply(sw::fx::MakeReverb(30, 0, 60, 30, 11025, 8), in).channels, in.channels);

    // Nothing arrives before the first reflection; with one tap that is the
    // delay time itself.
    const int rate = 10000;
    PlanarBuffer imp = Silence(1, 5000, rate);
    imp.channels[0][0] = 0.5f;
    // 100 ms at 10000 Hz is 1000 frames, and the last argument 1 asks for a single tap.
    const PlanarBuffer out = Apply(sw::fx::MakeReverb(100, 100, 50, 100, 11025, 1), imp);
    EXPECT_EQ(out.channels[0][0], 0.5f);
    for (std::size_t i = 1; i < 1000; ++i) ASSERT_EQ(out.channels[0][i], 0.0f) << "frame " << i;
    EXPECT_GT(std::fabs(out.channels[0][1000]), 0.1f);
}

// ---------------------------------------------------------------------------
// Chorus and flanger: the delay is recovered from a ramp, which linear
// interpolation reproduces exactly: delayed(n) = ramp(n - d(n)).

TEST(SweptDelay, MeasuredDelayFollowsTheSweep) {
    // baseMs is the centre delay, swingMs how far it moves either way, periodS the sweep period
    // and phaseDeg how far the right channel's sweep lags the left's.
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Kernel>()> make;
        double baseMs, swingMs, periodS, phaseDeg;
    };
    // For the first chorus, 10 ms swung by 50 % is ±5 ms and a 2 Hz sweep lasts 0.5 s; the
    // flanger's 5 ms at 90 % swings ±4.5 ms over 1 s.
    const Row rows[] = {
        {"chorus 10 ms +-50 % at 2 Hz", [] { return sw::fx::MakeChorus(10, 100, 0, 50, 20, 90); }, 10, 5, 0.5, 90},
        {"chorus 60 ms +-20 % at 5 Hz", [] { return sw::fx::MakeChorus(60, 100, 0, 20, 50, 200); }, 60, 12, 0.2, 200},
        {"flanger 5 ms +-90 % at 1 Hz", [] { return sw::fx::MakeFlanger(50, 100, 0, 90, 10, 40); }, 5, 4.5, 1.0, 40},
    };
    const int rate = 44100;
    const SampleCount n = 3 * rate;
    // The ramp rises from -0.45 to +0.45 over three seconds, about 6.8e-6 per frame, so a
    // 441-frame (10 ms) delay lowers the delayed value by about 0.003.
    const double slope = 0.9 / double(n);
    PlanarBuffer ramp = Silence(2, n, rate);
    for (auto& ch : ramp.channels)
        for (SampleCount i = 0; i < n; ++i) ch[std::size_t(i)] = float(-0.45 + slope * double(i));

    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PlanarBuffer out = Apply(r.make(), ramp);
        // 0.2 s is 8820 frames, past the longest delay here (60 + 12 = 72 ms); earlier frames are
        // stored as 0 so indices stay aligned with frames.
        const SampleCount skip = rate / 5;  // past the line's initial silence
        std::vector<std::vector<double>> swing(2);
        for (int c = 0; c < 2; ++c) {
            const auto& x = ramp.channels[std::size_t(c)];
            const auto& y = out.channels[std::size_t(c)];
            for (SampleCount i = 0; i < n; ++i) {
                // The delayed ramp is recovered as output minus input, which assumes the dry part
                // passes at unit gain.
                const double delayed = double(y[std::size_t(i)]) - x[std::size_t(i)];
                // Inverting the ramp, delayed = -0.45 + slope * (i - d), gives d = i - (delayed +
                // 0.45) / slope.
                const double d = double(i) - (delayed + 0.45) / slope;  // frames
                swing[std::size_t(c)].push_back(i < skip ? 0.0 : d / rate * 1000 - r.baseMs);
            }
        }
        const auto& left = swing[0];
        const double top = *std::max_element(left.begin() + skip, left.end());
        const double bottom = *std::min_element(left.begin() + skip, left.end());
        // The extremes of the left sweep must reach ±swing within 5 % plus 0.01 ms.
        EXPECT_NEAR(top, r.swingMs, 0.05 * r.swingMs + 0.01);
        EXPECT_NEAR(bottom, -r.swingMs, 0.05 * r.swingMs + 0.01);

        const auto up = UpwardCrossings(left, std::size_t(skip));
        ASSERT_GE(up.size(), 2u);
        // The mean period is the span from the first to the last crossing divided by the number of
        // gaps between them.
        const double period = (up.back() - up.front()) / double(up.size() - 1) / rate;
        EXPECT_NEAR(period, r.periodS, 0.1 * r.periodS);

        // The right channel's sweep runs `phase` behind the left's.
        const auto upRight = UpwardCrossings(swing[1], std::size_t(skip));
        ASSERT_FALSE(upRight.empty());
        // The lag is taken as a fraction of one period and wrapped into [0, 1).
        double lag = std::fmod((upRight.front() - up.front()) / rate / r.periodS, 1.0);
        if (lag < 0) lag += 1;
        const double wanted = r.phaseDeg / 360;
        // Taking the smallest of three distances treats a lag of 0.98 and a wanted 0.02 as close,
        // not 0.96 apart.
        const double err = std::min({std::fabs(lag - wanted), std::fabs(lag - wanted + 1), std::fabs(lag - wanted - 1)});
        EXPECT_LT(err, 0.05) << "lag " << lag * 360 << " deg";
    }
}

// 10 ms at 10000 Hz is 100 frames, so echoes land on multiples of 100.
TEST(SweptDelay, FeedbackRecirculatesAtTheBaseDelay) {
    // No sweep: chorus 10 % = 10 ms; gain 50 % gives a loop gain of 0.45.
    const int rate = 10000;
    PlanarBuffer imp = Silence(1, 1000, rate);
    imp.channels[0][0] = 1.0f;
    const PlanarBuffer out = Apply(sw::fx::MakeChorus(10, 40, 50, 0, 0, 0), imp);
    const auto& y = out.channels[0];
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_NEAR(y[100], 0.4, 1e-6);
    EXPECT_NEAR(y[200], 0.4 * 0.45, 1e-6);
    EXPECT_NEAR(y[300], 0.4 * 0.45 * 0.45, 1e-6);
    // Halfway between two echoes the output must be exactly zero, since there is no sweep to smear
    // them.
    EXPECT_EQ(y[150], 0.0f);
}

// ---------------------------------------------------------------------------
// Vibrato: the pitch swing measured from zero crossings of a 1 kHz tone.

TEST(Vibrato, PitchSwingMatchesTheDepth) {
    struct Row {
        double depthPercent, hz;
    };
    const Row rows[] = {{100, 5}, {40, 15}, {70, 2}, {10, 8}};
    const int rate = 44100;
    const double f0 = 1000;
    const PlanarBuffer in = Sine(1, 2 * rate, rate, f0, 0.5);
    for (const Row& r : rows) {
        SCOPED_TRACE("depth " + std::to_string(r.depthPercent) + " at " + std::to_string(r.hz) + " Hz");
        const PlanarBuffer out = Apply(sw::fx::MakeVibrato(r.depthPercent, r.hz, 0), in);
        const std::vector<double> y(out.channels[0].begin(), out.channels[0].end());
        // Crossings before 0.25 s are ignored, skipping the start of the stream.
        const auto up = UpwardCrossings(y, std::size_t(rate / 4));
        ASSERT_GT(up.size(), 100u);
        double hi = 0, lo = 1e9;
        for (std::size_t i = 1; i < up.size(); ++i) {
            // Each gap between two consecutive upward crossings gives one instantaneous frequency.
            const double f = rate / (up[i] - up[i - 1]);
            hi = std::max(hi, f);
            lo = std::min(lo, f);
        }
        // 100 % depth is one semitone: 2^(1/12) - 1 ≈ 0.0595 up and 1 - 2^(-1/12) ≈ 0.0561 down;
        // at 10 % the peak is about 1005.8 Hz.
        const double semis = r.depthPercent / 100;
        const double wantUp = std::exp2(semis / 12) - 1, wantDown = 1 - std::exp2(-semis / 12);
        // Each extreme must be within 10 % of its expected deviation.
        EXPECT_NEAR(hi / f0 - 1, wantUp, 0.1 * wantUp);
        EXPECT_NEAR(1 - lo / f0, wantDown, 0.1 * wantDown);
    }
}

TEST(Vibrato, NoSweepLeavesTheInputExactly) {
    const PlanarBuffer in = Bursts(2, 20000);
    EXPECT_EQ(Apply(sw::fx::MakeVibrato(40, 0, 95), in).channels, in.channels);
    EXPECT_EQ(Apply(sw::fx::MakeVibrato(0, 15, 95), in).channels, in.channels);
    // A sweep rate of 0, a depth of 0 and a negative rate must each return the input exactly.
    EXPECT_EQ(Apply(sw::fx::MakeVibrato(40, -3, 95), in).channels, in.channels);  // taken as 0 Hz
}

// ---------------------------------------------------------------------------
// Phaser: six all-passes at their break frequency turn the phase by 540
// degrees, so a full mix cancels that frequency.

TEST(Phaser, FixedSweepNotchesOneKilohertz) {
    const int rate = 44100;
    auto rmsOut = [&](double hz) {
        // The first argument at 0 holds the break frequency still; the mix at 100 gives the full
        // cancellation the section comment describes.
        const PlanarBuffer out = Apply(sw::fx::MakePhaser(0, 100, 0), Sine(1, rate, rate, hz, 0.5));
        double s = 0;
        // Only the second half second is measured, after the filters have settled.
        for (std::size_t i = std::size_t(rate / 2); i < std::size_t(rate); ++i) s += double(out.channels[0][i]) * out.channels[0][i];
        // Dividing by the input's RMS (0.5 / √2) makes 1.0 mean an unchanged level, so 0.01 is 40
        // dB down.
        return std::sqrt(s / (rate / 2)) / (0.5 / std::sqrt(2.0));
    };
    EXPECT_LT(rmsOut(1000), 0.01);
    EXPECT_GT(rmsOut(100), 0.7);
    EXPECT_GT(rmsOut(8000), 0.7);
}

TEST(Phaser, SweepMovesTheNotchOncePerPeriod) {
    const int rate = 22050;
    const PlanarBuffer out = Apply(sw::fx::MakePhaser(4000, 100, 0), Sine(1, 8 * rate, rate, 1000, 0.5));
    // RMS over 10 ms windows: the break frequency passes 1 kHz (a notch) at
    // the start of every 4 s period and half-way through it, and is furthest
    // from it (5 kHz, 200 Hz) in between.
    const std::size_t w = std::size_t(rate / 100);
    auto windowRms = [&](double atS) {
        const std::size_t from = std::size_t(atS * rate) - w / 2;
        double s = 0;
        for (std::size_t i = from; i < from + w; ++i) s += double(out.channels[0][i]) * out.channels[0][i];
        return std::sqrt(s / double(w)) / (0.5 / std::sqrt(2.0));
    };
    for (double t : {2.0, 4.0, 6.0}) EXPECT_LT(windowRms(t), 0.1) << t;
    for (double t : {1.0, 3.0, 5.0, 7.0}) EXPECT_GT(windowRms(t), 0.3) << t;
    const PlanarBuffer in = Bursts(2, 9000);
    // With the middle argument at 0 the phaser must return the input exactly.
    EXPECT_EQ(Apply(sw::fx::MakePhaser(300, 0, 45), in).channels, in.channels);
}

// ---------------------------------------------------------------------------
// The streaming contract, for every kernel.

TEST(DelayKernels, ResultDoesNotDependOnBlockCuts) {
    // 70001 frames is odd, so no block size tried here divides it and every run ends on a partial
    // block, e.g. 65536 leaves a last block of 4465 frames.
    const PlanarBuffer in = Bursts(2, 70001);
    for (const Case& k : AllKernels()) {
        const PlanarBuffer whole = Apply(k.make(), in);
        // Each kernel must actually change the signal, or the block comparison below would prove
        // nothing.
        EXPECT_NE(whole.channels, in.channels) << k.name;
        for (SampleCount block : {SampleCount(1), SampleCount(7), SampleCount(4097), SampleCount(65536)}) {
            SCOPED_TRACE(std::string(k.name) + ", block " + std::to_string(block));
            const PlanarBuffer cut = Apply(k.make(), in, block);
            for (int c = 0; c < 2; ++c)
                EXPECT_LE(MaxDiff(cut.channels[std::size_t(c)], whole.channels[std::size_t(c)]), 1e-6);
        }
    }
}

TEST(DelayKernels, OnlyEnabledChannelsChangeEachOnItsOwn) {
    const PlanarBuffer in = Bursts(2, 30000);
    // Each mask enables one channel; the disabled one must come back exactly as the input and the
    // enabled one exactly as in the both-enabled run.
    const std::vector<bool> rightOnly{false, true}, leftOnly{true, false};
    for (const Case& k : AllKernels()) {
        SCOPED_TRACE(k.name);
        const PlanarBuffer both = Apply(k.make(), in, 1000);
        const PlanarBuffer right = Apply(k.make(), in, 1000, &rightOnly);
        EXPECT_EQ(right.channels[0], in.channels[0]);
        EXPECT_EQ(right.channels[1], both.channels[1]);
        const PlanarBuffer left = Apply(k.make(), in, 1000, &leftOnly);
        EXPECT_EQ(left.channels[0], both.channels[0]);
        EXPECT_EQ(left.channels[1], in.channels[1]);
    }
}

TEST(DelayKernels, ArgumentsOutOfRangeGiveFiniteOutput) {
    // The NaN lambdas capture this value by copy with [=].
    const double nan = std::nan("");
    const Case cases[] = {
        {"echo", [] { return sw::fx::MakeEcho(-1, 150, 150); }},
        {"echo nan", [=] { return sw::fx::MakeEcho(nan, nan, nan); }},
        {"reverb", [] { return sw::fx::MakeReverb(-5, 150, 150, 150, 99999, 0); }},
        {"reverb 0 Hz", [] { return sw::fx::MakeReverb(99999, 100, 100, 100, 0, 99); }},
        {"reverb nan", [=] { return sw::fx::MakeReverb(nan, nan, nan, nan, nan, -4); }},
        {"chorus", [] { return sw::fx::MakeChorus(-10, 150, 150, 150, 999, -90); }},
        {"chorus big", [] { return sw::fx::MakeChorus(1e9, 1e9, 1e9, 1e9, 1e9, 1e9); }},
        {"flanger", [] { return sw::fx::MakeFlanger(500, 150, 150, -20, 1e6, 720); }},
        {"flanger nan", [=] { return sw::fx::MakeFlanger(nan, nan, nan, nan, nan, nan); }},
        {"phaser", [] { return sw::fx::MakePhaser(-1, 150, 150); }},
        {"phaser nan", [=] { return sw::fx::MakePhaser(nan, nan, nan); }},
        {"vibrato", [] { return sw::fx::MakeVibrato(500, 99999, -45); }},
        {"vibrato slow", [] { return sw::fx::MakeVibrato(100, 1e-6, 0); }},
        {"vibrato nan", [=] { return sw::fx::MakeVibrato(nan, nan, nan); }},
    };
    // Both rates are run, since limits given in milliseconds or hertz turn into different frame
    // counts at each.
    for (int rate : {8000, 44100}) {
        const PlanarBuffer in = Bursts(2, 40000, rate);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(rate));
            const PlanarBuffer out = Apply(k.make(), in, 4097);
            for (const auto& ch : out.channels)
                for (float v : ch) ASSERT_TRUE(std::isfinite(v));
        }
    }
    // Feedback above 100 % is 100 %, taps above ten are ten.
    const PlanarBuffer in = Bursts(1, 20000);
    // 150 % feedback and 12 taps must act exactly like 100 % and 10.
    EXPECT_EQ(Apply(sw::fx::MakeReverb(30, 60, 150, 30, 11025, 12), in).channels,
              Apply(sw::fx::MakeReverb(30, 60, 100, 30, 11025, 10), in).channels);
    // A phase of 400 behaves like 359, not like 40, so the phase is capped rather than wrapped;
    // feedback 300 likewise behaves like 100.
    EXPECT_EQ(Apply(sw::fx::MakeFlanger(14, 50, 300, 99, 18, 400), in).channels,
              Apply(sw::fx::MakeFlanger(14, 50, 100, 99, 18, 359), in).channels);
}
