// Gains, fades, envelopes, the stereo mixer and inversion: exact formulas,
// independent of how the stream is cut into blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "effects/Effects.h"

using sw::SampleCount;
using sw::fx::Kernel;

namespace {

// Two calls with the same seed return the same buffer, which the comparisons rely on.
sw::PlanarBuffer Noise(int channels, SampleCount frames, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    sw::PlanarBuffer b;
    b.sampleRate = 44100;
    b.channels.assign(std::size_t(channels), std::vector<float>(std::size_t(frames)));
    for (auto& ch : b.channels)
        for (float& v : ch) v = d(rng);
    return b;
}

// `expect` receives the whole input because the mixer's output for one channel depends on both.
struct Shape {
    const char* name;
    std::function<std::unique_ptr<Kernel>()> make;
    // Expected output sample of channel c at frame i of n from the input.
    std::function<float(const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount n)> expect;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"amplify 150", [] { return sw::fx::MakeAmplify(150); },
         [](const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount) {
             // 150 percent is a factor of 1.5, computed in double and then rounded to float.
             return float(double(in.channels[std::size_t(c)][std::size_t(i)]) * 1.5);
         }},
        {"fade 20 to 90", [] { return sw::fx::MakeFade(20, 90); },
         [](const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount n) {
             // A straight ramp from 0.2 at frame 0 to 0.9 at frame n-1; the middle of 70001
             // frames, frame 35000, gets 0.55.
             const double g = 0.2 + 0.7 * double(i) / double(n - 1);
             return float(double(in.channels[std::size_t(c)][std::size_t(i)]) * g);
         }},
        {"envelope 0, 1, 0.5", [] { return sw::fx::MakeEnvelope({0.0f, 1.0f, 0.5f}); },
         [](const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount n) {
             // The three envelope points are spread evenly over the stream, so x runs from 0 to 2:
             // the gain rises from 0 to 1 over the first half and falls to 0.5 at the last frame.
             const double x = double(i) * 2.0 / double(n - 1);
             const double g = x <= 1 ? x : 1.0 - 0.5 * (x - 1);
             return float(double(in.channels[std::size_t(c)][std::size_t(i)]) * g);
         }},
        {"mix stereo 30 70 60 40", [] { return sw::fx::MakeMixStereo(30, 70, 60, 40); },
         [](const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount) {
             const double l = in.channels[0][std::size_t(i)], r = in.channels[1][std::size_t(i)];
             // Left out is 30 % of L plus 70 % of R; right out is 60 % of L plus 40 % of R.
             return float(c == 0 ? 0.3 * l + 0.7 * r : 0.6 * l + 0.4 * r);
         }},
        {"invert", [] { return sw::fx::MakeInvert(); },
         [](const sw::PlanarBuffer& in, int c, SampleCount i, SampleCount) {
             return -in.channels[std::size_t(c)][std::size_t(i)];
         }},
    };
    return shapes;
}

}  // namespace

TEST(Shapes, FormulasHoldForEveryWayOfCuttingTheStream) {
    // 70001 frames is 65536 plus a remainder, so the largest block size also ends on a partial
    // block.
    const SampleCount n = 70001;
    const sw::PlanarBuffer in = Noise(2, n);
    for (const Shape& s : Shapes()) {
        // Block 0 among real sizes; every cut has to meet the same formula.
        for (SampleCount block : {SampleCount(0), SampleCount(1), SampleCount(7), SampleCount(4097),
                                  SampleCount(65536)}) {
            SCOPED_TRACE(std::string(s.name) + ", block " + std::to_string(block));
            sw::PlanarBuffer out = in;
            auto k = s.make();
            sw::fx::RunKernel(*k, out, block);
            // Checks every 997th frame to 1e-6, which covers many block boundaries without reading
            // every sample.
            for (int c = 0; c < 2; ++c)
                for (SampleCount i = 0; i < n; i += 997)
                    ASSERT_NEAR(out.channels[std::size_t(c)][std::size_t(i)], s.expect(in, c, i, n), 1e-6f)
                        << "channel " << c << " frame " << i;
            // Ends of fades and envelopes are exact.
            for (SampleCount i : {SampleCount(0), n - 1})
                EXPECT_NEAR(out.channels[0][std::size_t(i)], s.expect(in, 0, i, n), 1e-7f);
        }
    }
}

TEST(Shapes, DisabledChannelsStayAndMonoMixesWithItself) {
    const sw::PlanarBuffer in = Noise(2, 5000);
    const std::vector<bool> leftOnly{true, false};
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        sw::PlanarBuffer out = in;
        auto k = s.make();
        // Block 333 with only the left channel on; the right channel must come back unchanged,
        // mixer included.
        sw::fx::RunKernel(*k, out, 333, &leftOnly);
        EXPECT_EQ(out.channels[1], in.channels[1]);
    }
    // Mono counts as L = R: the new left is (LL + LR) / 100 of itself.
    sw::PlanarBuffer mono = Noise(1, 1000);
    const sw::PlanarBuffer before = mono;
    // On a mono buffer only the left gains apply: (30 + 20) / 100 gives half of each sample.
    auto k = sw::fx::MakeMixStereo(30, 20, 100, 100);
    sw::fx::RunKernel(*k, mono);
    for (std::size_t i = 0; i < 1000; ++i) EXPECT_NEAR(mono.channels[0][i], 0.5f * before.channels[0][i], 1e-7f);
}

TEST(Shapes, GainsAreClampedAndTheResultClipped) {
    sw::PlanarBuffer b = Noise(1, 100);
    b.channels[0][0] = 0.9f;
    // 0.9 × 9.99 ≈ 8.99, which is clipped to exactly 1.0.
    auto loud = sw::fx::MakeAmplify(5000);   // taken as 999 %
    sw::fx::RunKernel(*loud, b);
    EXPECT_EQ(b.channels[0][0], 1.0f);
    sw::PlanarBuffer c = Noise(1, 100);
    auto negative = sw::fx::MakeAmplify(-80);   // taken as 0 %
    sw::fx::RunKernel(*negative, c);
    // A negative percentage becomes 0 %, so every sample is exactly zero.
    for (float v : c.channels[0]) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(sw::fx::NormalizeFactor(100, 0), 1.0);
    // The expected values fit a factor of target percent / 100 divided by the peak, with the
    // target capped at 500: 500/100 / 0.5 = 10, and a zero peak gives 1.
    EXPECT_DOUBLE_EQ(sw::fx::NormalizeFactor(501, 0.5), 10.0);   // 500 % at most
}
