// Compressor and noise reduction (downward expander): settled levels of
// steady tones, the primed detector, stereo linking over the enabled
// channels, and the streaming contract.
#include <gtest/gtest.h>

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

constexpr int kRate = 44100;

// A 1 kHz tone per channel at the given RMS level (dB, 0 dB = RMS 1).
PlanarBuffer Tone(std::vector<double> levelsDb, SampleCount frames) {
    PlanarBuffer b;
    b.sampleRate = kRate;
    b.resize(int(levelsDb.size()), frames);
    for (std::size_t c = 0; c < levelsDb.size(); ++c) {
        // The peak is √2 times the linear level, so the sine's RMS equals the requested level: -4
        // dB gives a peak of about 0.892.
        const double a = std::sqrt(2.0) * std::pow(10.0, levelsDb[c] / 20);
        for (SampleCount i = 0; i < frames; ++i)
            b.channels[c][std::size_t(i)] = float(a * std::sin(2 * std::numbers::pi * 1000 * double(i) / kRate));
    }
    return b;
}

// RMS level in dB of frames [from, from + count) of a channel.
double LevelDb(const PlanarBuffer& b, int c, SampleCount from, SampleCount count) {
    double s = 0;
    for (SampleCount i = from; i < from + count; ++i) {
        const double v = b.channels[std::size_t(c)][std::size_t(i)];
        s += v * v;
    }
    // The 1e-300 keeps the logarithm finite on silence, where the level reads about -3000 dB
    // instead of minus infinity.
    return 10 * std::log10(s / double(count) + 1e-300);
}

PlanarBuffer Apply(std::unique_ptr<Kernel> k, PlanarBuffer b, SampleCount block = 0,
                   const std::vector<bool>* enabled = nullptr) {
    sw::fx::RunKernel(*k, b, block, enabled);
    return b;
}

}  // namespace

TEST(Dynamics, SteadyToneSettlesAtTheExpectedLevel) {
    struct Row {
        const char* name;
        std::function<std::unique_ptr<Kernel>()> make;
        double inDb, outDb, tolerance;
    };
    // Compressor rows shrink the excess over the threshold by the rate: -4 dB is 6 over -10,
    // halved to 3 over, giving -7; at 25 % an excess of 24 becomes 18, so -6 gives -12. Noise
    // reduction rows stretch the distance below the threshold by 1 / (1 - rate): 17 below -13
    // doubles to 34, giving -47, and 12 below -40 becomes 16, giving -56.
    const Row rows[] = {
        {"compressor -10 50, above", [] { return sw::fx::MakeCompressor(-10, 50, 100); }, -4, -7, 0.5},
        {"compressor -10 50, below", [] { return sw::fx::MakeCompressor(-10, 50, 100); }, -20, -20, 0.1},
        {"compressor -10 100 limits", [] { return sw::fx::MakeCompressor(-10, 100, 100); }, -2, -10, 0.5},
        {"compressor -30 25", [] { return sw::fx::MakeCompressor(-30, 25, 100); }, -6, -12, 0.5},
        {"compressor rate 0", [] { return sw::fx::MakeCompressor(-40, 0, 100); }, -3, -3, 0.1},
        {"noise reduction -13 50 55, below", [] { return sw::fx::MakeNoiseReduction(-13, 50, 55); }, -30, -47, 0.5},
        {"noise reduction -13 50 55, above", [] { return sw::fx::MakeNoiseReduction(-13, 50, 55); }, -10, -10, 0.1},
        {"noise reduction -40 25 30", [] { return sw::fx::MakeNoiseReduction(-40, 25, 30); }, -52, -56, 0.5},
        {"noise reduction -30 100 mutes", [] { return sw::fx::MakeNoiseReduction(-30, 100, 100); }, -40, -1000, 0.0},
    };
    // Two seconds of tone; the level is read from 1 s to 1.5 s.
    const SampleCount n = 2 * kRate;
    for (const Row& r : rows) {
        // All channels carry the same level, so linking them must not change the settled result
        // for one, two or three channels.
        for (int channels : {1, 2, 3}) {
            SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(channels) + " channels");
            const PlanarBuffer out = Apply(r.make(), Tone(std::vector<double>(std::size_t(channels), r.inDb), n), 4096);
            for (int c = 0; c < channels; ++c) {
                const double level = LevelDb(out, c, n / 2, kRate / 2);  // 500 periods, settled
                // A row with -1000 marks a muted result, checked only as far below -200 dB.
                if (r.outDb <= -1000)
                    EXPECT_LT(level, -200);
                else
                    EXPECT_NEAR(level, r.outDb, r.tolerance);
            }
        }
    }
}

TEST(Dynamics, PrimedDetectorActsFromTheFirstFrame) {
    // The detector starts at the level of the stream's first 100 ms, so a
    // loud start is already compressed instead of passing while it rises.
    const PlanarBuffer out = Apply(sw::fx::MakeCompressor(-10, 50, 100), Tone({-4, -4}, kRate / 2), 1);
    EXPECT_NEAR(LevelDb(out, 0, 0, 441), -7, 0.5);
    // The noise reduction likewise mutes a quiet start at once.
    const PlanarBuffer quiet = Apply(sw::fx::MakeNoiseReduction(-13, 50, 55), Tone({-30}, kRate / 2), 1);
    EXPECT_NEAR(LevelDb(quiet, 0, 0, 441), -47, 0.5);
}

TEST(Dynamics, DetectorIsLinkedOverTheEnabledChannelsOnly) {
    const SampleCount n = kRate;
    // Both enabled: the quiet right side gets the loud left side's gain.
    {
        const PlanarBuffer in = Tone({-2, -30}, n);
        const PlanarBuffer out = Apply(sw::fx::MakeCompressor(-10, 50, 100), in, 777);
        const double cut = LevelDb(out, 0, n / 2, kRate / 4) - LevelDb(in, 0, n / 2, kRate / 4);
        EXPECT_LT(cut, -2);
        // The quiet right channel must get the same gain change as the loud left one, within 0.01
        // dB.
        EXPECT_NEAR(LevelDb(out, 1, n / 2, kRate / 4) - LevelDb(in, 1, n / 2, kRate / 4), cut, 0.01);
    }
    // Right disabled: it is neither changed nor listened to.
    const std::vector<bool> leftOnly{true, false};
    {
        const PlanarBuffer in = Tone({-20, -1}, n);
        // If the loud right channel were listened to, the left channel at -20 dB would be turned
        // down.
        const PlanarBuffer out = Apply(sw::fx::MakeCompressor(-10, 50, 100), in, 777, &leftOnly);
        EXPECT_EQ(out.channels[0], in.channels[0]);  // -20 dB is below the threshold
        EXPECT_EQ(out.channels[1], in.channels[1]);
    }
    {
        const PlanarBuffer in = Tone({-30, -30}, n);
        const PlanarBuffer out = Apply(sw::fx::MakeNoiseReduction(-13, 50, 55), in, 777, &leftOnly);
        EXPECT_NEAR(LevelDb(out, 0, n / 2, kRate / 4), -47, 0.5);
        EXPECT_EQ(out.channels[1], in.channels[1]);
    }
}

namespace {

struct Case {
    const char* name;
    std::function<std::unique_ptr<Kernel>()> make;
};

// A last argument of 0 makes the detector follow each sample; the others use longer settings.
const Case kKernels[] = {
    {"compressor -10 50", [] { return sw::fx::MakeCompressor(-10, 50, 100); }},
    {"compressor -40 100 instant", [] { return sw::fx::MakeCompressor(-40, 100, 0); }},
    {"noise reduction cassette", [] { return sw::fx::MakeNoiseReduction(-13, 99, 55); }},
    {"noise reduction per sample", [] { return sw::fx::MakeNoiseReduction(-20, 60, 0); }},
    {"noise reduction voice breath", [] { return sw::fx::MakeNoiseReduction(-30, 25, 30); }},
};

// Noise whose level wanders across the thresholds, with silent stretches.
PlanarBuffer Wandering(int channels, SampleCount frames, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, 1.0f);
    PlanarBuffer b;
    b.sampleRate = kRate;
    b.resize(channels, frames);
    for (auto& ch : b.channels)
        for (SampleCount i = 0; i < frames; ++i) {
            // The level swings between -85 and -5 dB over about 31416 frames, and every fourth
            // 15000-frame stretch is silent, e.g. frames 45000 to 59999.
            const double level = std::pow(10.0, (-45 + 40 * std::sin(double(i) * 2e-4)) / 20);
            ch[std::size_t(i)] = (i / 15000) % 4 == 3 ? 0.0f : float(level * d(rng));
        }
    return b;
}

}  // namespace

TEST(Dynamics, ResultDoesNotDependOnBlockCuts) {
    const PlanarBuffer in = Wandering(2, 70001);
    for (const Case& k : kKernels) {
        const PlanarBuffer whole = Apply(k.make(), in);
        EXPECT_NE(whole.channels, in.channels) << k.name;
        for (SampleCount block : {SampleCount(1), SampleCount(7), SampleCount(4097), SampleCount(65536)}) {
            SCOPED_TRACE(std::string(k.name) + ", block " + std::to_string(block));
            const PlanarBuffer cut = Apply(k.make(), in, block);
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < cut.channels[c].size(); ++i)
                    ASSERT_NEAR(cut.channels[c][i], whole.channels[c][i], 1e-6) << "channel " << c << " frame " << i;
        }
    }
}

TEST(Dynamics, ArgumentsAreClampedToTheirRanges) {
    const PlanarBuffer in = Wandering(2, 30000);
    auto same = [&](std::unique_ptr<Kernel> a, std::unique_ptr<Kernel> b) {
        return Apply(std::move(a), in).channels == Apply(std::move(b), in).channels;
    };
    // Compressor limits: threshold -40 to 0 dB, rate 0 to 100 %, last argument 0 to 1000.
    EXPECT_TRUE(same(sw::fx::MakeCompressor(-100, 150, -5), sw::fx::MakeCompressor(-40, 100, 0)));
    EXPECT_TRUE(same(sw::fx::MakeCompressor(20, -3, 1e6), sw::fx::MakeCompressor(0, 0, 1000)));
    // Noise reduction limits: threshold -96 to 10 dB, rate 1 to 100 %, last argument 0 to 1000.
    EXPECT_TRUE(same(sw::fx::MakeNoiseReduction(-200, 0, -1), sw::fx::MakeNoiseReduction(-96, 1, 0)));
    EXPECT_TRUE(same(sw::fx::MakeNoiseReduction(50, 300, 5000), sw::fx::MakeNoiseReduction(10, 100, 1000)));

    for (int rate : {8000, 44100}) {
        PlanarBuffer b = in;
        b.sampleRate = rate;
        // The unary + turns each captureless lambda into a function pointer, so the initializer
        // list has one element type.
        for (auto* make : {+[] { return sw::fx::MakeCompressor(std::nan(""), std::nan(""), std::nan("")); },
                           +[] { return sw::fx::MakeNoiseReduction(std::nan(""), std::nan(""), std::nan("")); },
                           +[] { return sw::fx::MakeNoiseReduction(-1e9, 1e9, 1e9); }}) {
            const PlanarBuffer out = Apply(make(), b, 333);
            for (const auto& ch : out.channels)
                for (float v : ch) ASSERT_TRUE(std::isfinite(v));
        }
    }
}

TEST(Dynamics, SilenceAndEmptyStreamsAreHandled) {
    PlanarBuffer silent;
    silent.sampleRate = kRate;
    silent.resize(2, 50000);
    for (const Case& k : kKernels) {
        SCOPED_TRACE(k.name);
        // Silence in must give exact zeros out for every kernel.
        const PlanarBuffer out = Apply(k.make(), silent, 4097);
        for (const auto& ch : out.channels)
            for (float v : ch) ASSERT_EQ(v, 0.0f);
        PlanarBuffer empty;
        // A zero-frame stream must be processed without throwing.
        empty.resize(2, 0);
        EXPECT_NO_THROW(Apply(k.make(), empty));
    }
}
