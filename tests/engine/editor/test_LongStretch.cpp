// Speed and pitch change over long selections, which are stretched as two
// halves on two threads and joined in a cross fade: exact length, steady
// level through the join, transients where they belong, the first half the
// same as one stretcher's, and a cancelled run changes nothing.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "EditorTestUtil.h"
#include "editor/StretchRange.h"
#include "effects/Effects.h"

using namespace edtest;
using sw::SampleCount;

namespace {

constexpr int kRate = 44100;
const SampleCount kFrames = SampleCount((sw::kStretchSplitSeconds + 8) * kRate);

Flat Tones(SampleCount frames) {
    Flat f(2, std::vector<float>(std::size_t(frames)));
    for (SampleCount i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        f[0][std::size_t(i)] = float(0.4 * std::sin(2 * M_PI * 440 * t));
        f[1][std::size_t(i)] = float(0.3 * std::sin(2 * M_PI * 700 * t + 0.5));
    }
    return f;
}

// Root mean square of [a, a + n).
double Rms(const std::vector<float>& x, SampleCount a, SampleCount n) {
    double s = 0;
    for (SampleCount i = a; i < a + n; ++i) s += double(x[std::size_t(i)]) * x[std::size_t(i)];
    return std::sqrt(s / double(n));
}

struct StretchCase {
    const char* name;
    std::function<void(sw::IAudioEditor2Transform&)> run;
    std::function<std::unique_ptr<sw::fx::Stretcher>()> make;
    double lengthFactor;
    bool steady;   // the engine keeps a pure tone's level by itself
};

const std::vector<StretchCase>& Cases() {
    static const std::vector<StretchCase> cases = {
        {"speed 70", [](auto& t) { t.SpeedChange(70); }, [] { return sw::fx::MakeSpeedChange(70); }, 100.0 / 70, false},
        {"speed 150", [](auto& t) { t.SpeedChange(150); }, [] { return sw::fx::MakeSpeedChange(150); }, 100.0 / 150, false},
        {"pitch 60", [](auto& t) { t.PitchChange(60); }, [] { return sw::fx::MakePitchChange(60); }, 1.0, true},
    };
    return cases;
}

class LongStretch : public EditorTest {};

TEST_F(LongStretch, ExactLengthSteadyLevelAndFirstHalfAsOneStretcher) {
    const Flat in = Tones(kFrames);
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        Load(ed, in, kRate);
        Select(ed, 0, kFrames);
        c.run(ed.Transform());
        const SampleCount want = SampleCount(std::llround(double(kFrames) * c.lengthFactor));
        ASSERT_EQ(ed.Position().Length(), want);
        const Flat out = Read(ed);

        // A steady tone stays steady (past the stretcher's first and last
        // moments), the join included: no dip where the two halves' phases
        // meet. The faster engine behind speed change lets pure tones waver
        // by a few dB on its own, so the finer one of pitch change shows it.
        const SampleCount win = kRate / 50;
        for (int ch = 0; ch < 2 && c.steady; ++ch) {
            const double level = ch == 0 ? 0.4 / std::sqrt(2.0) : 0.3 / std::sqrt(2.0);
            for (SampleCount a = 2 * kRate; a + win < want - 2 * kRate; a += win / 2) {
                const double r = Rms(out[std::size_t(ch)], a, win);
                ASSERT_NEAR(20 * std::log10(r / level), 0.0, 1.0) << "channel " << ch << " at " << a;
            }
        }

        // Up to a second before the middle the result is what a single
        // stretcher makes of the whole.
        sw::PlanarBuffer buf;
        buf.sampleRate = kRate;
        buf.channels = in;
        auto one = c.make();
        const sw::PlanarBuffer ref = sw::fx::RunStretcher(*one, buf);
        const SampleCount same = SampleCount(double(kFrames / 2 - 3 * kRate) * c.lengthFactor);
        for (int ch = 0; ch < 2; ++ch)
            for (SampleCount i = 0; i < same; ++i)
                ASSERT_EQ(out[std::size_t(ch)][std::size_t(i)], ref.channels[std::size_t(ch)][std::size_t(i)])
                    << "channel " << ch << " frame " << i;
    }
}

TEST_F(LongStretch, ClicksLandWhereTheSpeedPutsThem) {
    // Single-sample clicks every 1.3 s over a quiet tone, in both channels.
    Flat in(2, std::vector<float>(std::size_t(kFrames)));
    std::vector<SampleCount> clicks;
    for (SampleCount i = 0; i < kFrames; ++i)
        in[0][std::size_t(i)] = in[1][std::size_t(i)] = float(0.02 * std::sin(2 * M_PI * 300 * double(i) / kRate));
    for (SampleCount p = kRate / 2; p < kFrames - kRate / 2; p += SampleCount(1.3 * kRate)) {
        in[0][std::size_t(p)] = in[1][std::size_t(p)] = 0.9f;
        clicks.push_back(p);
    }
    for (double speed : {70.0, 150.0}) {
        SCOPED_TRACE(speed);
        Load(ed, in, kRate);
        Select(ed, 0, kFrames);
        ed.Transform().SpeedChange(float(speed));
        const Flat out = Read(ed);
        const SampleCount tolerance = kRate / 100;   // 10 ms
        for (SampleCount p : clicks) {
            const SampleCount at = SampleCount(std::llround(double(p) * 100 / speed));
            const SampleCount lo = std::max<SampleCount>(at - 3 * tolerance, 0);
            const SampleCount hi = std::min<SampleCount>(at + 3 * tolerance, SampleCount(out[0].size()));
            SampleCount peak = lo;
            for (SampleCount i = lo; i < hi; ++i)
                if (std::fabs(out[0][std::size_t(i)]) > std::fabs(out[0][std::size_t(peak)])) peak = i;
            EXPECT_NEAR(double(peak), double(at), double(tolerance)) << "click at input " << p;
            EXPECT_GT(std::fabs(out[0][std::size_t(peak)]), 0.05f) << "click at input " << p;
        }
    }
}

TEST_F(LongStretch, CancelledRunLeavesTheDocumentAndStopsBothHalves) {
    const Flat in = Tones(kFrames);
    Load(ed, in, kRate);
    Select(ed, 0, kFrames);
    std::vector<int> seen;
    ed.OnBlockOperation = [&](int pct) {
        seen.push_back(pct);
        if (pct >= 30) throw std::runtime_error("cancelled");
    };
    EXPECT_THROW(ed.Transform().SpeedChange(70), std::runtime_error);
    ed.OnBlockOperation = nullptr;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_EQ(ed.Position().Length(), kFrames);
    EXPECT_EQ(Read(ed), in);

    // Uncancelled, progress climbs to 100.
    seen.clear();
    ed.OnBlockOperation = [&](int pct) { seen.push_back(pct); };
    ed.Transform().SpeedChange(70);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);
}

}  // namespace
