// The filter biquads and the graphic equalizer: magnitude responses measured
// on impulse responses against the cookbook's analog prototypes, the
// equalizer's level at every band centre, argument clamping and streaming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "effects/Effects.h"

using namespace sw;
using namespace sw::fx;

namespace {

// Sample rate for the filter tests that do not set their own; the equalizer tests also run at 8000
// and 100.
constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;
// The kernels are linear, so MeasuredMagnitude divides this height back out and reads the response
// to a unit impulse.
constexpr float kImpulse = 0.01f;

// Runs `k` over a unit impulse (scaled by kImpulse) of `frames` frames.
std::vector<float> ImpulseResponse(Kernel& k, int rate, SampleCount frames) {
    // Only the first sample is set, and RunKernel filters the buffer in place, so the returned
    // channel is the response cut off after `frames` samples; callers pass 2^15 to 2^17 frames so
    // the tail has decayed by then.
    PlanarBuffer buf;
    buf.sampleRate = rate;
    buf.resize(1, frames);
    buf.channels[0][0] = kImpulse;
    RunKernel(k, buf);
    return buf.channels[0];
}

// |DFT| of the (scaled) impulse response at `hz`: the filter's magnitude.
double MeasuredMagnitude(const std::vector<float>& h, double hz, int rate) {
    // Angle in radians per sample, for example 1000 Hz at 44100 gives about 0.1425.
    const double w = 2 * kPi * hz / rate;
    double re = 0, im = 0;
    // Sums h[n]·e^(-jwn) directly over the cut-off response, which gives the discrete-time
    // transform at one frequency; the minus on the imaginary part comes from that exponent.
    for (std::size_t n = 0; n < h.size(); ++n) {
        re += h[n] * std::cos(w * double(n));
        im -= h[n] * std::sin(w * double(n));
    }
    // Linear magnitude, not dB; callers convert it with Db.
    return std::hypot(re, im) / kImpulse;
}

// A magnitude of 0.5 gives about -6.02 dB, and an exact zero gives -inf, which the notch check
// below treats as below -60.
double Db(double mag) { return 20 * std::log10(mag); }

// The cookbook's digital filters are the analog prototypes under the
// bilinear transform warped at f0: H(e^jw) = H(j tan(w/2) / tan(w0/2)).
using Prototype = std::function<std::complex<double>(std::complex<double> s, double q, double A)>;

// Evaluates the analog prototype at the warped frequency and returns its linear magnitude.
double AnalyticMagnitude(const Prototype& h, double f0, double hz, int rate, double q, double gainDb) {
    // Warped frequency normalised to f0, so hz == f0 gives exactly 1, the prototype's centre, and
    // the octaves around it land near 0.5 and 2 after warping.
    const double omega = std::tan(kPi * hz / rate) / std::tan(kPi * f0 / rate);
    // A = 10^(gainDb/40) is the square root of the linear gain: 12 dB gives A ≈ 1.995 and A² ≈
    // 3.98.
    return std::abs(h(std::complex<double>(0, omega), q, std::pow(10.0, gainDb / 40)));
}

// Pairs a factory with the analog prototype it must match; the expected curve is built from the Q
// that the test derives from steepness, not from anything the kernel reports.
struct FilterCase {
    const char* name;
    std::function<std::unique_ptr<Kernel>(double hz, double steepness)> make;
    Prototype h;
    bool narrow;   // Q 0.5 .. 32 instead of 0.5 .. 1
    // Has to equal the gain that `make` passes to its factory, since it is the only gain the
    // prototype sees.
    double gainDb;
};

using C = std::complex<double>;

// Builds a new list on each call; the lambdas capture nothing.
std::vector<FilterCase> FilterCases() {
    return {
        {"LowPass", [](double f, double s) { return MakeLowPass(f, s); },
         [](C s, double q, double) { return 1.0 / (s * s + s / q + 1.0); }, false, 0},
        {"HighPass", [](double f, double s) { return MakeHighPass(f, s); },
         [](C s, double q, double) { return s * s / (s * s + s / q + 1.0); }, false, 0},
        {"BandPass", [](double f, double s) { return MakeBandPass(f, s); },
         [](C s, double q, double) { return (s / q) / (s * s + s / q + 1.0); }, true, 0},
        {"Notch", [](double f, double s) { return MakeNotch(f, s); },
         [](C s, double q, double) { return (s * s + 1.0) / (s * s + s / q + 1.0); }, true, 0},
        {"PeakBoost", [](double f, double s) { return MakePeakEQ(12, f, s); },
         [](C s, double q, double A) { return (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0); }, true, 12},
        {"PeakCut", [](double f, double s) { return MakePeakEQ(-10, f, s); },
         [](C s, double q, double A) { return (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0); }, true, -10},
        {"LowShelf", [](double f, double s) { return MakeLowShelf(f, 12, s); },
         [](C s, double q, double A) {
             // The shelves' middle term: the cookbook's 2·sqrt(A)·alpha becomes sqrt(A)/Q times s.
             const double r = std::sqrt(A) / q;
             // At s = 0 this gives A·A = A², the full shelf gain (12 dB gives about 3.98), and as
             // s grows it tends to 1.
             return A * (s * s + r * s + A) / (A * s * s + r * s + 1.0);
         }, false, 12},
        {"HighShelf", [](double f, double s) { return MakeHighShelf(f, -10, s); },
         [](C s, double q, double A) {
             const double r = std::sqrt(A) / q;
             // The mirror of the low shelf: 1 at s = 0 and A² as s grows, so -10 dB is reached far
             // above f0.
             return A * (A * s * s + r * s + 1.0) / (s * s + r * s + A);
         }, false, -10},
    };
}

TEST(FilterResponse, MatchesCookbookAtCentreAndOctavesAround) {
    const double f0 = 1000;
    for (const FilterCase& fc : FilterCases()) {
        for (double steep : {0.0, 50.0, 100.0}) {
            // Steepness 0, 50 and 100 map to Q 0.5, 4 and 32 for the narrow filters and to Q 0.5,
            // about 0.707 and 1 for the rest; the factories have to use the same mapping or every
            // level differs.
            const double q = fc.narrow ? 0.5 * std::pow(64.0, steep / 100) : 0.5 * std::pow(2.0, steep / 100);
            auto k = fc.make(f0, steep);
            // 65536 frames of response, read at the centre and at one octave on either side.
            const std::vector<float> h = ImpulseResponse(*k, kRate, 1 << 16);
            for (double hz : {f0 / 2, f0, 2 * f0}) {
                SCOPED_TRACE(std::string(fc.name) + " steepness " + std::to_string(steep) + " at " +
                             std::to_string(hz) + " Hz");
                const double want = Db(AnalyticMagnitude(fc.h, f0, hz, kRate, q, fc.gainDb));
                const double got = Db(MeasuredMagnitude(h, hz, kRate));
                // At the notch's centre the analog zero gives -inf dB, which no measurement can
                // come near, so only a floor is checked there.
                if (want < -60) {
                    EXPECT_LT(got, -60);  // the notch's zero
                } else {
                    // Tolerance 0.1 dB on the measured level.
                    EXPECT_NEAR(got, want, 0.1);
                }
            }
        }
    }
}

// Known points that do not depend on the prototypes above.
TEST(FilterResponse, LandmarkLevels) {
    // Each case owns its kernel; the expected dB value comes from a closed-form point, not from
    // the prototypes.
    struct Landmark {
        const char* name;
        std::unique_ptr<Kernel> k;
        double hz, db;
    };
    // Worked levels: a low-pass has magnitude Q at f0, so steepness 50 (Q ≈ 0.707) gives -3.01 dB;
    // a high-pass with Q 1 has magnitude 1 there; a low shelf at f0 has magnitude A, half the dB
    // of A², so 9 dB gives 4.5.
    Landmark cases[] = {
        {"low-pass Q 0.707 is 3 dB down at f0", MakeLowPass(2000, 50), 2000, -3.01},
        {"high-pass Q 1 is flat at f0", MakeHighPass(2000, 100), 2000, 0.0},
        {"band-pass peaks at 0 dB", MakeBandPass(2000, 30), 2000, 0.0},
        {"peak reaches its gain at f0", MakePeakEQ(-18, 2000, 70), 2000, -18.0},
        {"low shelf passes its gain far below", MakeLowShelf(4000, 9, 50), 50, 9.0},
        {"high shelf passes its gain far above", MakeHighShelf(500, -9, 50), 20000, -9.0},
        {"low shelf is half way at f0", MakeLowShelf(4000, 9, 0), 4000, 4.5},
    };
    for (Landmark& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> h = ImpulseResponse(*c.k, kRate, 1 << 15);
        // Tolerance is tighter here, at 0.05 dB.
        EXPECT_NEAR(Db(MeasuredMagnitude(h, c.hz, kRate)), c.db, 0.05);
    }
}

// ---- Equalizer ---------------------------------------------------------

const std::vector<float> kEqFreqs = {31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000};

// Band values are tenths of a decibel; dividing by 100 gives the units MakeEqualizer takes, where
// 1.0 means 10 dB, so 180 becomes 1.8 and is expected to read as 18 dB.
std::vector<float> Gains(const std::vector<int>& bandValues) {
    std::vector<float> g;
    for (int v : bandValues) g.push_back(float(v) / 100.0f);
    return g;
}

// Level of the equalizer at every band centre below 0.48 x rate.
void ExpectBandLevels(const std::vector<int>& values, int rate, double tolerance) {
    auto k = MakeEqualizer(Gains(values), kEqFreqs);
    const std::vector<float> h = ImpulseResponse(*k, rate, 1 << 17);
    for (std::size_t i = 0; i < kEqFreqs.size(); ++i) {
        // Bands at or above 0.48 times the rate are not checked: at 44100 the limit is 21168 Hz,
        // so all twelve count; at 8000 it is 3840 Hz, so 4000 Hz and up are skipped.
        if (kEqFreqs[i] >= 0.48 * rate) continue;
        SCOPED_TRACE("band at " + std::to_string(kEqFreqs[i]) + " Hz");
        // The expected level is the band value in tenths of a dB, for example -55 gives -5.5 dB.
        EXPECT_NEAR(Db(MeasuredMagnitude(h, kEqFreqs[i], rate)), values[i] / 10.0, tolerance);
    }
}

TEST(Equalizer, MeetsEveryBandLevelForPresets) {
    struct Preset {
        const char* name;
        std::vector<int> values;
    };
    // Presets with large steps between neighbouring bands, so overlap between bands must not move
    // any centre level beyond 0.25 dB.
    const Preset presets[] = {
        {"all +18 dB", {180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180, 180}},
        {"all -18 dB", {-180, -180, -180, -180, -180, -180, -180, -180, -180, -180, -180, -180}},
        {"Classic V", {0, 20, -30, -55, -90, -80, -60, -50, -20, 10, 10, 0}},
        {"1960s", {-50, -180, -50, 0, -30, 80, 0, 75, 45, 30, 15, 0}},
        {"Lo Fi", {-180, -180, -180, -90, 90, 90, 90, -90, -180, -180, -180, -180}},
        {"Notch Every 2nd Octave", {-180, 90, -180, 90, -180, 90, -180, 90, -180, 90, -180, 90}},
        {"1k Notch", {0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0}},
        {"Telephonic", {-180, -180, 0, 0, 0, 0, -40, -100, -160, -180, -180, -180}},
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.name);
        ExpectBandLevels(p.values, kRate, 0.25);
    }
}

TEST(Equalizer, LeavesOutBandsTheRateCannotCarry) {
    // At 8 kHz the bands from 4 kHz up are dropped; the rest still meet
    // their levels and the output stays finite.
    ExpectBandLevels({-50, -180, -50, 0, -30, 80, 180, 180, 180, 180, 180, 180}, 8000, 0.25);
    // At rate 100 only the 31.25 Hz band lies under the 48 Hz limit, and it still has to reach +18
    // dB.
    ExpectBandLevels({180, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 100, 0.25);
}

TEST(Equalizer, FlatSettingLeavesTheSignalAlone) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1, 1);
    PlanarBuffer buf;
    buf.resize(1, 5000);
    for (float& v : buf.channels[0]) v = d(rng);
    const std::vector<float> before = buf.channels[0];
    auto k = MakeEqualizer(std::vector<float>(12, 0.0f), kEqFreqs);
    RunKernel(*k, buf);
    // Exact equality: twelve 0 dB bands must return every sample bit for bit, not just close.
    EXPECT_EQ(buf.channels[0], before);
}

TEST(Equalizer, OddArraysAndBadValues) {
    // A shorter frequency array, NaN, 0 and negative frequencies, gains
    // beyond the range: the usable bands are kept, gains clamped to 18 dB.
    const std::vector<float> gains = {5.0f, NAN, 0.3f, -0.6f, 1.0f, 0.0f};
    const std::vector<float> freqs = {1000, 0, -50, NAN, 4000};
    // Entries are paired by index and the sixth gain has no frequency: 1000 Hz gets 5.0 (clamped
    // to 18 dB), 0 Hz gets NaN, -50 Hz gets 0.3, NaN gets -0.6 and 4000 Hz gets 1.0, so only the
    // first and last bands remain.
    auto k = MakeEqualizer(gains, freqs);
    const std::vector<float> h = ImpulseResponse(*k, kRate, 1 << 16);
    for (float v : h) ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(Db(MeasuredMagnitude(h, 1000, kRate)), 18.0, 0.25);
    // 1.0 means 10 dB, which the clamp leaves as it is.
    EXPECT_NEAR(Db(MeasuredMagnitude(h, 4000, kRate)), 10.0, 0.25);

    // Two bands at the same centre do not break the design.
    auto dup = MakeEqualizer({1.0f, 1.0f, -0.5f}, {1000, 1000, 2000});
    const std::vector<float> hd = ImpulseResponse(*dup, kRate, 1 << 16);
    for (float v : hd) ASSERT_TRUE(std::isfinite(v));
    // Two +10 dB bands at 1000 Hz still read 10 dB at their centre, not 20, so coinciding bands do
    // not add up.
    EXPECT_NEAR(Db(MeasuredMagnitude(hd, 1000, kRate)), 10.0, 0.25);
    EXPECT_NEAR(Db(MeasuredMagnitude(hd, 2000, kRate)), -5.0, 0.25);
}

// ---- Arguments out of range ----------------------------------------------

PlanarBuffer Noise(int rate, int channels, SampleCount frames, unsigned seed, float amplitude = 0.5f) {
    // A fixed seed gives the same noise on every run, which the exact comparisons below depend on.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    PlanarBuffer buf;
    buf.sampleRate = rate;
    buf.resize(channels, frames);
    for (auto& ch : buf.channels)
        for (float& v : ch) v = d(rng);
    return buf;
}

TEST(FilterArguments, OutOfRangeValuesAreClampedToTheirLimits) {
    struct Pair {
        const char* name;
        std::unique_ptr<Kernel> odd, clamped;
    };
    const int rate = 8000;
    // Each odd argument must behave exactly like its limit: frequency 1 Hz to 0.49 times the rate
    // (3920 Hz at 8000), steepness 0 to 100 and gain -90 to +90 dB.
    Pair cases[] = {
        {"low-pass above Nyquist", MakeLowPass(99999, 50), MakeLowPass(0.49 * rate, 50)},
        {"high-pass at 0 Hz", MakeHighPass(0, 100), MakeHighPass(1, 100)},
        {"notch at -40 Hz", MakeNotch(-40, 50), MakeNotch(1, 50)},
        {"band-pass steepness 150", MakeBandPass(1000, 150), MakeBandPass(1000, 100)},
        {"low-pass steepness -20", MakeLowPass(1000, -20), MakeLowPass(1000, 0)},
        {"peak gain 500 dB", MakePeakEQ(500, 99999, 50), MakePeakEQ(90, 0.49 * rate, 50)},
        {"low shelf gain -500 dB", MakeLowShelf(0, -500, 50), MakeLowShelf(1, -90, 50)},
        {"high shelf gain 500 dB", MakeHighShelf(99999, 500, 150), MakeHighShelf(0.49 * rate, 90, 100)},
    };
    for (Pair& c : cases) {
        SCOPED_TRACE(c.name);
        // b is a copy of a, so both kernels filter the same quiet noise; at 0.001, +90 dB (×31623)
        // still keeps it near 32.
        PlanarBuffer a = Noise(rate, 1, 40000, 11, 0.001f), b = a;
        RunKernel(*c.odd, a);
        RunKernel(*c.clamped, b);
        for (float v : a.channels[0]) ASSERT_TRUE(std::isfinite(v));
        // Bitwise equality, so the odd arguments must be clamped before any coefficient is
        // computed.
        EXPECT_EQ(a.channels[0], b.channels[0]);
    }
}

TEST(FilterArguments, ExtremeSettingsStayFiniteAndStable) {
    std::vector<std::unique_ptr<Kernel>> kernels;
    // 3919 Hz lies just under the 3920 Hz limit at 8000; with 4 steepness values and 13 kernels
    // for each pair, the loops build 312 kernels.
    for (double hz : {0.0, 1.0, 3919.0, 99999.0, double(NAN), double(INFINITY)}) {
        for (double s : {0.0, 100.0, 150.0, double(NAN)}) {
            kernels.push_back(MakeLowPass(hz, s));
            kernels.push_back(MakeHighPass(hz, s));
            kernels.push_back(MakeBandPass(hz, s));
            kernels.push_back(MakeNotch(hz, s));
            for (double g : {-500.0, 90.0, double(NAN)}) {
                kernels.push_back(MakeLowShelf(hz, g, s));
                kernels.push_back(MakeHighShelf(hz, g, s));
                kernels.push_back(MakePeakEQ(g, hz, s));
            }
        }
    }
    for (auto& k : kernels) {
        // A quiet burst (+90 dB must not clip it), then silence: the tail
        // must die away, not ring on or blow up.
        PlanarBuffer buf = Noise(8000, 1, 60000, 3, 1e-6f);
        // Noise for the first 2000 frames (0.25 s at 8000), silence after that.
        std::fill(buf.channels[0].begin() + 2000, buf.channels[0].end(), 0.0f);
        RunKernel(*k, buf);
        const std::vector<float>& y = buf.channels[0];
        for (float v : y) ASSERT_TRUE(std::isfinite(v));
        float late = 0, later = 0;
        // The peak between frames 30000 and 45000 and the peak between 45000 and 60000; the later
        // one has to be lower unless it is already zero, and it also has to be under 0.1.
        for (std::size_t i = 30000; i < 45000; ++i) late = std::max(late, std::fabs(y[i]));
        for (std::size_t i = 45000; i < 60000; ++i) later = std::max(later, std::fabs(y[i]));
        EXPECT_TRUE(later < late || later == 0) << late << " then " << later;
        EXPECT_LT(later, 0.1f);
    }
}

// ---- Streaming -----------------------------------------------------------

TEST(FilterStreaming, BlockCutsDoNotChangeTheResultAndDisabledChannelsStay) {
    // Factories rather than kernels, so each run below starts from a new kernel.
    std::vector<std::pair<const char*, std::function<std::unique_ptr<Kernel>()>>> makers = {
        {"low-pass", [] { return MakeLowPass(700, 80); }},
        {"high-pass", [] { return MakeHighPass(200, 100); }},
        {"band-pass", [] { return MakeBandPass(3000, 90); }},
        {"notch", [] { return MakeNotch(50, 100); }},
        {"low shelf", [] { return MakeLowShelf(300, 6, 20); }},
        {"high shelf", [] { return MakeHighShelf(5000, -12, 70); }},
        {"peak", [] { return MakePeakEQ(9, 1200, 60); }},
        {"equalizer", [] { return MakeEqualizer(Gains({0, 20, -30, -55, -90, -80, -60, -50, -20, 10, 10, 0}), kEqFreqs); }},
    };
    // Three channels of 150000 frames, with channel 1 turned off.
    const PlanarBuffer input = Noise(kRate, 3, 150000, 21);
    const std::vector<bool> enabled = {true, false, true};
    for (auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        PlanarBuffer whole = input;
        auto k = make();
        // Run with block size 0; each cut run below has to equal this one bit for bit.
        RunKernel(*k, whole, 0, &enabled);
        EXPECT_EQ(whole.channels[1], input.channels[1]);
        // The enabled channel must change, otherwise the equality checks would hold trivially.
        EXPECT_NE(whole.channels[0], input.channels[0]);
        // Blocks of 1, an odd 7, 4097 (one past a power of two) and 65536, which splits 150000
        // into two full blocks and a 18928-frame remainder.
        for (SampleCount block : {1, 7, 4097, 65536}) {
            SCOPED_TRACE("blocks of " + std::to_string(block));
            PlanarBuffer cut = input;
            // New kernel, so state from the previous block size does not carry over; reuse is
            // checked in the next test.
            k = make();
            RunKernel(*k, cut, block, &enabled);
            EXPECT_EQ(cut.channels, whole.channels);
        }
    }
}

TEST(FilterStreaming, StartingAgainForgetsThePreviousStream) {
    auto k = MakeBandPass(1000, 100);
    PlanarBuffer first = Noise(kRate, 1, 3000, 1), a = Noise(kRate, 1, 3000, 2), b = a;
    RunKernel(*k, first);
    // The kernel has already filtered `first`, yet its output on `a` must equal a new kernel's on
    // the same noise, so RunKernel has to clear the filter state when it starts.
    RunKernel(*k, a);
    auto fresh = MakeBandPass(1000, 100);
    RunKernel(*fresh, b);
    EXPECT_EQ(a.channels[0], b.channels[0]);
}

}  // namespace
