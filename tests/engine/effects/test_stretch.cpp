// Speed and pitch change: the promised output length whatever the feeding,
// the frequencies and timing that come out, and the refused arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "effects/Effects.h"

using namespace sw;
using namespace sw::fx;

namespace {

constexpr int kRate = 44100;

// One 0.5-amplitude sine per channel.
PlanarBuffer Tones(const std::vector<double>& hzPerChannel, SampleCount frames, int rate = kRate) {
    PlanarBuffer buf;
    buf.sampleRate = rate;
    buf.resize(int(hzPerChannel.size()), frames);
    for (std::size_t c = 0; c < hzPerChannel.size(); ++c)
        for (SampleCount i = 0; i < frames; ++i)
            buf.channels[c][std::size_t(i)] =
                float(0.5 * std::sin(2 * std::numbers::pi * hzPerChannel[c] * double(i) / rate));
    return buf;
}

// Output length for a speed change: 88200 frames at 70 % give 126000 and at 150 % give 58800.
SampleCount Expected(SampleCount n, double speedPercent) { return SampleCount(std::llround(double(n) * 100 / speedPercent)); }

// Frequency from the rising zero crossings (interpolated) of the middle half.
double ZeroCrossingHz(const std::vector<float>& x, int rate) {
    // Only the middle half is used, so the start and the end of the stream do not bias the count.
    const std::size_t from = x.size() / 4, to = 3 * x.size() / 4;
    double first = -1, last = -1;
    int count = 0;
    for (std::size_t i = from; i + 1 < to; ++i) {
        if (x[i] < 0 && x[i + 1] >= 0) {
            // Linear interpolation between the two samples: -0.1 followed by 0.3 gives a crossing
            // at i + 0.25.
            const double t = double(i) + x[i] / (x[i] - x[i + 1]);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    // With fewer than two crossings there is no whole period to measure, so 0 is returned.
    if (count < 2) return 0;
    // count - 1 periods span last - first samples; a 1000 Hz tone at 44100 has crossings about
    // 44.1 samples apart.
    return (count - 1) * rate / (last - first);
}

// Start times (seconds) of bursts: the envelope rising above a third of the
// loudest level after at least `gap` seconds below it.
std::vector<double> Onsets(const std::vector<float>& x, int rate, double gap) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    // One third of the loudest sample; quieter samples are ignored.
    const float threshold = peak / 3;
    std::vector<double> onsets;
    // Starts far in the past, so the first loud sample always opens an onset.
    double lastLoud = -1e9;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::fabs(x[i]) < threshold) continue;
        const double t = double(i) / rate;
        // A new onset needs more than `gap` seconds since the last loud sample, so a burst's own
        // zero crossings do not split it.
        if (t - lastLoud > gap) onsets.push_back(t);
        lastLoud = t;
    }
    return onsets;
}

TEST(StretchArguments, ZeroNegativeAndNonFinitePercentagesAreRefused) {
    // Each of these values must throw from both factories.
    for (double p : {0.0, -5.0, double(NAN), double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(p);
        EXPECT_THROW(MakeSpeedChange(p), EngineError);
        EXPECT_THROW(MakePitchChange(p), EngineError);
    }
    try {
        // Zero speed must give a message that mentions speed.
        MakeSpeedChange(0);
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("speed"), std::string::npos) << e.what();
    }
}

TEST(StretchArguments, PercentagesBeyondTheDialogRangeAreClamped) {
    const PlanarBuffer in = Tones({440}, 20000);
    struct Pair {
        const char* name;
        std::unique_ptr<Stretcher> odd, clamped;
    };
    // The limits these pairs pin down: speed and pitch at most 300 %, pitch at least 10 %. Speed
    // below 10 % is accepted, as the short-stream cases further down show.
    Pair cases[] = {
        {"speed 1000 %", MakeSpeedChange(1000), MakeSpeedChange(300)},
        {"pitch 1000 %", MakePitchChange(1000), MakePitchChange(300)},
        {"pitch 5 %", MakePitchChange(5), MakePitchChange(10)},
    };
    for (Pair& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarBuffer a = RunStretcher(*c.odd, in), b = RunStretcher(*c.clamped, in);
        // The odd and the clamped stretcher must give identical samples.
        EXPECT_EQ(a.channels, b.channels);
    }
}

TEST(SpeedChange, KeepsThePitchAndGivesTheExactLength) {
    const SampleCount n = 2 * kRate;
    for (double speed : {70.0, 150.0}) {
        SCOPED_TRACE(speed);
        auto s = MakeSpeedChange(speed);
        const PlanarBuffer out = RunStretcher(*s, Tones({1000}, n));
        // The length promised beforehand and the length delivered must both equal Expected.
        EXPECT_EQ(s->OutputFrames(), Expected(n, speed));
        ASSERT_EQ(out.frames(), Expected(n, speed));
        // The pitch has to stay within 5 Hz of the input's 1000 Hz.
        EXPECT_NEAR(ZeroCrossingHz(out.channels[0], kRate), 1000.0, 5.0);
    }
}

TEST(SpeedChange, ClicksSurviveAndLandAtTheStretchedTimes) {
    // 40 short bursts every 0.25 s from 0.1 s on, slowed to 70 %.
    const SampleCount n = SampleCount(10.2 * kRate);
    PlanarBuffer in;
    in.sampleRate = kRate;
    in.resize(1, n);
    for (int k = 0; k < 40; ++k) {
        const SampleCount at = SampleCount((0.1 + 0.25 * k) * kRate);
        // Each burst is 88 frames (about 2 ms) of 3000 Hz at amplitude 0.8.
        for (SampleCount i = 0; i < 88; ++i)
            in.channels[0][std::size_t(at + i)] = float(0.8 * std::sin(2 * std::numbers::pi * 3000 * double(i) / kRate));
    }
    auto s = MakeSpeedChange(70);
    const PlanarBuffer out = RunStretcher(*s, in);
    ASSERT_EQ(out.frames(), Expected(n, 70));
    // Slowed to 70 %, bursts arrive about 0.357 s apart, well beyond the 0.15 s gap.
    const std::vector<double> onsets = Onsets(out.channels[0], kRate, 0.15);
    ASSERT_EQ(onsets.size(), 40u);
    for (int k = 0; k < 40; ++k)
        EXPECT_NEAR(onsets[std::size_t(k)], (0.1 + 0.25 * k) / 0.7, 0.01) << "click " << k;
}

TEST(SpeedChange, ChannelsKeepTheirOwnContent) {
    const SampleCount n = kRate;
    auto s = MakeSpeedChange(70);
    const PlanarBuffer out = RunStretcher(*s, Tones({500, 1500}, n));
    ASSERT_EQ(out.channelCount(), 2);
    ASSERT_EQ(out.frames(), Expected(n, 70));
    // 0.5 % tolerance on each channel, so the two tones must not leak into each other.
    EXPECT_NEAR(ZeroCrossingHz(out.channels[0], kRate), 500.0, 2.5);
    EXPECT_NEAR(ZeroCrossingHz(out.channels[1], kRate), 1500.0, 7.5);
}

TEST(PitchChange, MovesTheFrequencyAndKeepsTheLength) {
    const SampleCount n = 2 * kRate;
    for (double pitch : {60.0, 170.0}) {
        SCOPED_TRACE(pitch);
        auto s = MakePitchChange(pitch);
        const PlanarBuffer out = RunStretcher(*s, Tones({1000}, n));
        EXPECT_EQ(s->OutputFrames(), n);
        ASSERT_EQ(out.frames(), n);
        // The test expects the output frequency to be 1000 × 100 / pitch: 60 % gives about 1667 Hz
        // and 170 % about 588 Hz, within 0.5 %.
        const double want = 1000 * 100 / pitch;
        EXPECT_NEAR(ZeroCrossingHz(out.channels[0], kRate), want, want * 0.005);
    }
}

TEST(Stretching, HundredPercentPassesTheInputThrough) {
    PlanarBuffer in = Tones({300, 700}, 12345);
    // One stretcher is reused for both block sizes, and at 100 % both factories must return the
    // input unchanged.
    for (auto make : {&MakeSpeedChange, &MakePitchChange}) {
        auto s = make(100);
        for (SampleCount block : {0, 7}) {
            const PlanarBuffer out = RunStretcher(*s, in, block);
            EXPECT_EQ(out.channels, in.channels);
        }
    }
}

TEST(Stretching, FeedingInBlocksGivesTheSameExactResult) {
    struct Case {
        const char* name;
        std::unique_ptr<Stretcher> (*make)(double);
        double percent;
    };
    const Case cases[] = {
        {"speed 70 %", &MakeSpeedChange, 70},
        {"speed 250 %", &MakeSpeedChange, 250},
        {"pitch 60 %", &MakePitchChange, 60},
    };
    const PlanarBuffer in = Tones({440, 660}, 30011);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = c.make(c.percent);
        const PlanarBuffer whole = RunStretcher(*s, in);
        // Only a speed change alters the length; a pitch change keeps it.
        const SampleCount want = c.make == &MakeSpeedChange ? Expected(in.frames(), c.percent) : in.frames();
        ASSERT_EQ(whole.frames(), want);
        for (SampleCount block : {1, 7, 4097}) {
            SCOPED_TRACE("blocks of " + std::to_string(block));
            const PlanarBuffer cut = RunStretcher(*s, in, block);  // Start resets the stretcher
            EXPECT_EQ(cut.frames(), want);
            EXPECT_EQ(cut.channels, whole.channels);
        }
    }
}

TEST(Stretching, ShortEmptyAndExtremeStreams) {
    struct Case {
        const char* name;
        std::unique_ptr<Stretcher> s;
        SampleCount in, out;
    };
    // Lengths from Expected: 5 × 100/70 ≈ 7.14 gives 7, 1 × 100/300 ≈ 0.33 gives 0, 4410 at 1 %
    // gives 441000 and 1000 at 0.5 % gives 200000.
    Case cases[] = {
        {"empty", MakeSpeedChange(70), 0, 0},
        {"five frames slowed", MakeSpeedChange(70), 5, 7},
        {"one frame sped up", MakeSpeedChange(300), 1, 0},
        {"short pitch change", MakePitchChange(60), 100, 100},
        {"speed 1 % of 0.1 s", MakeSpeedChange(1), 4410, 441000},
        {"speed 0.5 %", MakeSpeedChange(0.5), 1000, 200000},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlanarBuffer out = RunStretcher(*c.s, Tones({1000}, c.in));
        EXPECT_EQ(c.s->OutputFrames(), c.out);
        ASSERT_EQ(out.frames(), c.out);
        for (float v : out.channels[0]) ASSERT_TRUE(std::isfinite(v));
    }
}

}  // namespace
