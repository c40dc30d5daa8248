// Every effect operation of the document against the buffer transform:
// the same samples from both, nothing outside the selection or in disabled
// channels touched, one undo step, and refused or clamped arguments.
#include <algorithm>
#include <cmath>
#include <functional>

#include "EditorTestUtil.h"
#include "effects/Effects.h"
#include "effects/TAudioTransform2.h"

using namespace edtest;
using sw::SampleCount;

namespace {

constexpr int kRate = 44100;
// Longer than two blocks, so the document is streamed in several pieces.
constexpr SampleCount kFrames = 150000;
// The selection covers 120000 of the 150000 frames and leaves untouched audio on both sides.
constexpr SampleCount kSelA = 20000, kSelB = 140000;

// Two different tones with some noise, well below full scale.
Flat Material(std::mt19937& rng) {
    // With noise of at most ±0.05, the peaks stay near 0.35 on the left and 0.30 on the right, so
    // effects that raise the level stay clear of clipping.
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    Flat f(2, std::vector<float>(std::size_t(kFrames)));
    for (SampleCount i = 0; i < kFrames; ++i) {
        const double t = double(i) / kRate;
        f[0][std::size_t(i)] = float(0.3 * std::sin(2 * M_PI * 440 * t)) + noise(rng);
        f[1][std::size_t(i)] = float(0.25 * std::sin(2 * M_PI * 1250 * t + 1)) + noise(rng);
    }
    return f;
}

// Gains and frequencies pair up by index, giving twelve bands.
const std::vector<float> kEqGains{0.3f, 0.55f, 0.3f, 0.15f, 0, -0.9f, 0, 0.2f, 0, 0.4f, 0.5f, 0.6f};
const std::vector<float> kEqFreqs{31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000};

using EditorOp = std::function<void(sw::IAudioEditor2Transform&)>;
using BufferOp = std::function<bool(sw::TAudioTransform2&, sw::PlanarBuffer&)>;

struct Case {
    const char* name;
    EditorOp editor;
    BufferOp buffer;   // the same operation in the buffer's argument order
};

// Operations that both interfaces offer.
const std::vector<Case>& Shared() {
    using T = sw::IAudioEditor2Transform;
    using B = sw::TAudioTransform2;
    using P = sw::PlanarBuffer;
    // The table is built once. Its lambdas capture nothing, so it can be shared by every test.
    static const std::vector<Case> cases = {
        {"Amplify", [](T& t) { t.Amplify(150); }, [](B& b, P& p) { return b.Amplify(p, 150); }},
        {"Compressor", [](T& t) { t.Compressor(-10, 50, 100.0f); },
         [](B& b, P& p) { return b.Compressor(p, -10, 50, 100.0f); }},
        {"HighPassFilter", [](T& t) { t.HighPassFilter(800, 100.0f); },
         [](B& b, P& p) { return b.HighPassFilter(p, 800, 100.0f); }},
        {"Equalizer", [](T& t) { t.Equalizer(kEqGains, kEqFreqs); },
         [](B& b, P& p) { return b.Equalizer(p, kEqGains, kEqFreqs); }},
        {"Echo", [](T& t) { t.Echo(200, 70, 40); }, [](B& b, P& p) { return b.Echo(p, 200, 70, 40); }},
        {"Reverb", [](T& t) { t.Reverb(30, 60, 60, 30, 11025, 8); },
         [](B& b, P& p) { return b.Reverb(p, 30, 60, 60, 30, 11025, 8); }},
        {"Fade", [](T& t) { t.Fade(20, 90); }, [](B& b, P& p) { return b.Fade(p, 20, 90); }},
        {"MixStereo", [](T& t) { t.MixStereo(30, 70, 60, 40); },
         [](B& b, P& p) { return b.MixStereo(p, 30, 70, 60, 40); }},
        {"NoiseReduction", [](T& t) { t.NoiseReduction(-13, 99, 55); },
         [](B& b, P& p) { return b.NoiseReduction(p, -13, 99, 55); }},
        {"SpeedChange", [](T& t) { t.SpeedChange(70); }, [](B& b, P& p) { return b.SpeedChange(p, 70); }},
        {"PitchChange", [](T& t) { t.PitchChange(60); }, [](B& b, P& p) { return b.PitchChange(p, 60); }},
        {"Phaser", [](T& t) { t.Phaser(300, 30, 45); }, [](B& b, P& p) { return b.Phaser(p, 300, 30, 45); }},
        {"Flanger", [](T& t) { t.Flanger(14, 50, 30, 99, 18, 40); },
         [](B& b, P& p) { return b.Flanger(p, 14, 50, 30, 99, 18, 40); }},
        {"Chorus", [](T& t) { t.Chorus(31, 45, 60, 25, 12, 90); },
         [](B& b, P& p) { return b.Chorus(p, 31, 45, 60, 25, 12, 90); }},
        {"Vibrato", [](T& t) { t.Vibrato(40, 15, 95); }, [](B& b, P& p) { return b.Vibrato(p, 40, 15, 95); }},
        {"NotchFilter", [](T& t) { t.NotchFilter(1000, 50); },
         [](B& b, P& p) { return b.NotchFilter(p, 1000, 50); }},
        {"BandPassFilter", [](T& t) { t.BandPassFilter(1000, 50); },
         [](B& b, P& p) { return b.BandPassFilter(p, 1000, 50); }},
        {"LowPassFilter", [](T& t) { t.LowPassFilter(1000, 50); },
         [](B& b, P& p) { return b.LowPassFilter(p, 1000, 50); }},
        // The shelves and the peak filter take gain first on the buffer.
        {"LowShelfFilter", [](T& t) { t.LowShelfFilter(200, -10, 50); },
         [](B& b, P& p) { return b.LowShelfFilter(p, -10, 200, 50); }},
        {"HighShelfFilter", [](T& t) { t.HighShelfFilter(2000, 6, 50); },
         [](B& b, P& p) { return b.HighShelfFilter(p, 6, 2000, 50); }},
        {"PeakEQFilter", [](T& t) { t.PeakEQFilter(-10, 1000, 50); },
         [](B& b, P& p) { return b.PeakEQFilter(p, -10, 1000, 50); }},
    };
    return cases;
}

// Operations the buffer does not offer, with what they must give.
struct EditorOnly {
    const char* name;
    EditorOp editor;
    // This function changes the selection's slice in place into what the editor must produce.
    std::function<void(sw::PlanarBuffer&)> expected;
};

const std::vector<EditorOnly>& EditorOnlyCases() {
    using T = sw::IAudioEditor2Transform;
    static const std::vector<EditorOnly> cases = {
        {"Normalize", [](T& t) { t.Normalize(80, -1); },
         [](sw::PlanarBuffer& p) {
             // The reference finds one peak across both channels and scales both by 0.8 / peak, so
             // the loudest sample ends up at exactly 0.8.
             float peak = 0;
             for (auto& ch : p.channels)
                 for (float v : ch) peak = std::max(peak, std::fabs(v));
             for (auto& ch : p.channels)
                 for (float& v : ch) v = float(double(v) * (0.8 / peak));
         }},
        {"Envelope", [](T& t) { t.Envelope({0.2f, 1.0f, 0.5f, 0.0f}); },
         [](sw::PlanarBuffer& p) {
             // The reference runs the same envelope kernel directly on the slice.
             auto k = sw::fx::MakeEnvelope({0.2f, 1.0f, 0.5f, 0.0f});
             sw::fx::RunKernel(*k, p);
         }},
        {"Reverse", [](T& t) { t.Reverse(); },
         [](sw::PlanarBuffer& p) {
             for (auto& ch : p.channels) std::reverse(ch.begin(), ch.end());
         }},
        {"Invert", [](T& t) { t.Invert(); },
         [](sw::PlanarBuffer& p) {
             for (auto& ch : p.channels)
                 for (float& v : ch) v = -v;
         }},
    };
    return cases;
}

// Copies frames [a, b) of every channel into a buffer at kRate.
sw::PlanarBuffer SliceOf(const Flat& f, SampleCount a, SampleCount b) {
    sw::PlanarBuffer p;
    p.sampleRate = kRate;
    for (const auto& ch : f) p.channels.emplace_back(ch.begin() + a, ch.begin() + b);
    return p;
}

float MaxDiff(const std::vector<float>& x, const std::vector<float>& y) {
    // Different lengths give infinity, so any tolerance check against it fails.
    if (x.size() != y.size()) return INFINITY;
    float m = 0;
    for (std::size_t i = 0; i < x.size(); ++i) m = std::max(m, std::fabs(x[i] - y[i]));
    return m;
}

class EffectTable : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The material comes from the fixture's random generator and is shared by every case
        // within a test.
        original = Material(rng);
    }
    // A fresh document with the material, the selection set and every
    // channel enabled unless told otherwise.
    void Fresh(bool rightEnabled = true) {
        // The channel scope outlives documents: loading needs both.
        EnableRight(true);
        Load(ed, original, kRate);
        // Only after loading is channel 2 set to the requested state.
        EnableRight(rightEnabled);
        Select(ed, kSelA, kSelB);
    }
    void EnableRight(bool on) {
        // Selects channel 2 and then sets the enabled flag of that selection.
        ed.Channel().SelectChannel(2);
        ed.Channel().SetChannelEnabled(on);
    }
    // The document's audio against the original with the selection of
    // every enabled channel replaced by `result`.
    void ExpectDocument(const sw::PlanarBuffer& result, const char* name) {
        const Flat now = Read(ed);
        const SampleCount newLen = result.frames();
        // The new length is the original minus the selection plus the result, e.g. 150000 − 120000
        // + newLen, so an effect that changes length is measured correctly.
        ASSERT_EQ(ed.Position().Length(), kFrames - (kSelB - kSelA) + newLen) << name;
        for (int c = 0; c < 2; ++c) {
            const auto& o = original[std::size_t(c)];
            const auto& n = now[std::size_t(c)];
            // Audio before the selection must be unchanged. The audio after it must be the same
            // samples, moved by however much the selection grew or shrank.
            EXPECT_TRUE(std::equal(o.begin(), o.begin() + kSelA, n.begin())) << name << " before, channel " << c;
            EXPECT_TRUE(std::equal(o.begin() + kSelB, o.end(), n.begin() + kSelA + newLen))
                << name << " after, channel " << c;
            const std::vector<float> sel(n.begin() + kSelA, n.begin() + kSelA + newLen);
            // Within the selection, the document must match the buffer transform's result to
            // within 1e-6.
            EXPECT_LE(MaxDiff(sel, result.channels[std::size_t(c)]), 1e-6f) << name << " channel " << c;
        }
    }
    Flat original;
};

}  // namespace

TEST_F(EffectTable, DocumentAndBufferGiveTheSameSamples) {
    for (const Case& c : Shared()) {
        SCOPED_TRACE(c.name);
        sw::PlanarBuffer expected = SliceOf(original, kSelA, kSelB);
        sw::TAudioTransform2 buffer;
        buffer.SetSampleRate(kRate);
        // The buffer transform is run first to give the reference. On failure it explains itself
        // through LastError.
        ASSERT_TRUE(c.buffer(buffer, expected)) << buffer.LastError();
        // Each case starts from a fresh document, so effects do not pile up on each other.
        Fresh();
        c.editor(ed.Transform());
        ExpectDocument(expected, c.name);
        // The selection covers the result.
        EXPECT_EQ(ed.Position().SelStart(), kSelA);
        EXPECT_EQ(ed.Position().SelEnd(), kSelA + expected.frames());
    }
    for (const EditorOnly& c : EditorOnlyCases()) {
        SCOPED_TRACE(c.name);
        sw::PlanarBuffer expected = SliceOf(original, kSelA, kSelB);
        c.expected(expected);
        Fresh();
        c.editor(ed.Transform());
        ExpectDocument(expected, c.name);
    }
}

TEST_F(EffectTable, NormalizeReachesThePeakExactlyAndLeavesSilenceAlone) {
    // The targets are 1.0, 0.8 and, because 500 % is clipped to full scale, 1.0.
    for (float p : {100.0f, 80.0f, 500.0f}) {
        Fresh();
        ed.Transform().Normalize(p, -1);
        const Flat now = Read(ed);
        float peak = 0;
        for (const auto& ch : now)
            for (SampleCount i = kSelA; i < kSelB; ++i) peak = std::max(peak, std::fabs(ch[std::size_t(i)]));
        // Clipped at full scale above 100 %.
        EXPECT_NEAR(peak, std::min(p / 100.0f, 1.0f), 1e-6f) << p;
    }
    // For silence, the peak is 0 and the reference factor 0.8 / peak would be infinite, so the
    // document must leave the zeros unchanged.
    const Flat silence(2, std::vector<float>(1000, 0.0f));
    Load(ed, silence, kRate);
    ed.Transform().Normalize(100, -1);
    EXPECT_EQ(Read(ed), silence);
}

TEST_F(EffectTable, DisabledChannelsAndOneUndoStep) {
    auto check = [&](const char* name, const EditorOp& op, bool keepsLength) {
        SCOPED_TRACE(name);
        Fresh(/*rightEnabled=*/false);
        // The undo state before the effect is recorded, so the single undo below can be shown to
        // return to exactly that state.
        const bool couldUndo = ed.CanUndo();
        op(ed.Transform());
        const Flat now = Read(ed);
        // The right channel keeps its audio; where the left one grew it
        // got silence.
        const auto& r = now[1];
        // The disabled right channel must keep its audio up to the end of the selection.
        EXPECT_TRUE(std::equal(original[1].begin(), original[1].begin() + kSelB, r.begin()));
        if (keepsLength) {
            EXPECT_EQ(r, original[1]);
        } else {
            // Only SpeedChange is treated as changing length. Wherever the left channel grew, the
            // right one must get zeros right after the selection.
            const SampleCount grown = SampleCount(r.size()) - kFrames;
            EXPECT_TRUE(std::all_of(r.begin() + kSelB, r.begin() + kSelB + grown, [](float v) { return v == 0; }));
        }
        // The enabled left channel is unchanged before the selection.
        EXPECT_TRUE(std::equal(original[0].begin(), original[0].begin() + kSelA, now[0].begin()));
        ASSERT_TRUE(ed.CanUndo());
        // One undo restores both channels and leaves CanUndo as it was, so the effect added
        // exactly one undo step.
        ed.Undo();
        EXPECT_EQ(Read(ed), original);
        EXPECT_EQ(ed.CanUndo(), couldUndo);
    };
    for (const Case& c : Shared())
        check(c.name, c.editor, std::string(c.name) != "SpeedChange");
    for (const EditorOnly& c : EditorOnlyCases()) check(c.name, c.editor, true);
}

TEST_F(EffectTable, ProgressPerBlockAndOneEndEvent) {
    std::vector<int> percents;
    int ends = 0;
    ed.OnBlockOperation = [&](int p) { percents.push_back(p); };
    ed.OnEndOperation = [&] { ++ends; };
    Fresh();
    // Loading may fire the callbacks as well, so the counts are cleared after Fresh.
    percents.clear();
    ends = 0;
    ed.Transform().Echo(200, 70, 40);
    // 120000 frames in blocks of 65536: 0, one per block, at the end 100.
    ASSERT_GE(percents.size(), 3u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    // Progress must start at 0, never go down, end at 100, and be followed by exactly one end
    // event.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(ends, 1);
}

TEST_F(EffectTable, OutOfRangeArgumentsAreClampedOrRefused) {
    // Arguments as a hand-edited favourite or batch list may hold them.
    struct Wild {
        const char* name;
        EditorOp op;
    };
    using T = sw::IAudioEditor2Transform;
    // Every one of these must run without throwing and leave every sample finite and within ±1.
    const std::vector<Wild> clamped = {
        {"negative gain", [](T& t) { t.Amplify(-50); }},
        {"echo without delay", [](T& t) { t.Echo(0, 70, 40); }},
        {"echo feedback 150", [](T& t) { t.Echo(10, 100, 150); }},
        {"reverb taps 0", [](T& t) { t.Reverb(30, 60, 150, 30, 0, 0); }},
        {"reverb 99999 Hz", [](T& t) { t.Reverb(-5, 60, 60, 30, 99999, 99); }},
        {"high-pass 0 Hz", [](T& t) { t.HighPassFilter(0, 100.0f); }},
        {"low-pass 99999 Hz", [](T& t) { t.LowPassFilter(99999, 150); }},
        {"notch negative", [](T& t) { t.NotchFilter(-100, -5); }},
        {"shelf 500 dB", [](T& t) { t.LowShelfFilter(99999, 500, 50); }},
        {"peak -500 dB", [](T& t) { t.PeakEQFilter(-500, 0, 50); }},
        {"compressor", [](T& t) { t.Compressor(20, 150, -1); }},
        {"noise reduction", [](T& t) { t.NoiseReduction(-500, 150, -3); }},
        {"chorus", [](T& t) { t.Chorus(500, 150, 150, 500, 999, 720); }},
        {"flanger", [](T& t) { t.Flanger(-1, -1, -1, -1, -1, -1); }},
        {"phaser", [](T& t) { t.Phaser(-300, 300, 150); }},
        {"vibrato", [](T& t) { t.Vibrato(500, 999, -90); }},
        {"fade", [](T& t) { t.Fade(-50, 900); }},
        {"mix stereo", [](T& t) { t.MixStereo(-100, 500, 1e9f, -1e9f); }},
        {"equalizer", [](T& t) { t.Equalizer({500, -500, NAN}, {0, 99999, 1000}); }},
        {"envelope", [](T& t) { t.Envelope({}); }},
    };
    for (const Wild& w : clamped) {
        SCOPED_TRACE(w.name);
        EnableRight(true);
        // Loading at 8000 Hz puts frequencies such as 11025 or 99999 far above the 4000 Hz Nyquist
        // limit. Each case starts from a fresh load.
        Load(ed, original, 8000);
        Select(ed, 1000, 60000);
        ASSERT_NO_THROW(w.op(ed.Transform()));
        for (const auto& ch : Read(ed))
            for (float v : ch) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
    }
    // Every one of these must throw an EngineError, leave StateSerial unchanged and leave the
    // audio exactly as loaded.
    const std::vector<Wild> refused = {
        {"speed 0", [](T& t) { t.SpeedChange(0); }},
        {"speed negative", [](T& t) { t.SpeedChange(-70); }},
        {"pitch 0", [](T& t) { t.PitchChange(0); }},
        {"pitch NaN", [](T& t) { t.PitchChange(NAN); }},
    };
    for (const Wild& w : refused) {
        SCOPED_TRACE(w.name);
        Fresh();
        // If the serial stays the same, the refused call changed no document state.
        const auto serial = ed.StateSerial();
        EXPECT_THROW(w.op(ed.Transform()), sw::EngineError);
        EXPECT_EQ(ed.StateSerial(), serial);
        EXPECT_EQ(Read(ed), original);
    }
    sw::TAudioTransform2 buffer;
    sw::PlanarBuffer p = SliceOf(original, 0, 1000);
    const sw::PlanarBuffer before = p;
    // The buffer transform refuses by returning false and setting LastError, and it leaves the
    // samples untouched.
    EXPECT_FALSE(buffer.SpeedChange(p, 0));
    EXPECT_FALSE(buffer.LastError().empty());
    EXPECT_EQ(p.channels, before.channels);
}

TEST_F(EffectTable, BlockProcessingCarriesStateAcrossArrays) {
    // An echo fed in three arrays equals the echo of the whole.
    sw::PlanarBuffer whole = SliceOf(original, 0, 90000);
    // The reference is computed on all 90000 frames at once.
    sw::TAudioTransform2 one;
    one.SetSampleRate(kRate);
    ASSERT_TRUE(one.Echo(whole, 200, 70, 40));
    sw::TAudioTransform2 blocks;
    blocks.SetSampleRate(kRate);
    // Block processing with a stream length of 90000 makes the transform carry its state from one
    // array to the next.
    blocks.SetBlockProcessing(true);
    blocks.SetStreamLength(90000);
    std::vector<float> left;
    // Three arrays of 30000 frames each, whose left channels are joined and compared with the
    // whole.
    for (SampleCount a : {0, 30000, 60000}) {
        sw::PlanarBuffer part = SliceOf(original, a, a + 30000);
        ASSERT_TRUE(blocks.Echo(part, 200, 70, 40));
        left.insert(left.end(), part.channels[0].begin(), part.channels[0].end());
    }
    EXPECT_LE(MaxDiff(left, whole.channels[0]), 1e-6f);
    // Fades know the stream's length.
    sw::PlanarBuffer fadeWhole = SliceOf(original, 0, 90000);
    // The fade reference reuses the whole-buffer transform. The block version gets two halves of
    // 45000 frames and has to place each gain using the stream length given above.
    ASSERT_TRUE(one.Fade(fadeWhole, 0, 100));
    std::vector<float> faded;
    for (SampleCount a : {0, 45000}) {
        sw::PlanarBuffer part = SliceOf(original, a, a + 45000);
        ASSERT_TRUE(blocks.Fade(part, 0, 100));
        faded.insert(faded.end(), part.channels[0].begin(), part.channels[0].end());
    }
    EXPECT_LE(MaxDiff(faded, fadeWhole.channels[0]), 1e-6f);
}
