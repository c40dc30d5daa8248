/*
 * Runs effect operations on an in-memory planar array and can carry effect state from one call to
 * the next. Each public operation builds a text key from its name and arguments, then hands a
 * factory to Run (kernels that work in place) or to Stretch (stretchers whose output replaces the
 * array). Both go through Guarded, which checks the array, decides whether progress is reported,
 * and turns exceptions into a false return with LastError. stream_ keeps the kernel or stretcher
 * between calls only while block processing is on. A call whose key or channel count differs from
 * stream_ replaces it, and SetSampleRate and SetBlockProcessing(false) drop it.
 */
#include "TAudioTransform2.h"

#include <algorithm>
#include <cstdio>

#include "Effects.h"

namespace sw {

namespace {

// Arrays shorter than this are transformed without progress reports.
constexpr SampleCount kReportFrames = 65536;
// Frames handed over per step: Stretch feeds a 200000-frame array as 65536, 65536, 65536 and 3392
// frames, reporting 32, 65, 98 and 100 percent.
constexpr SampleCount kStepFrames = 65536;

// Appends each argument after a comma with nine significant digits, e.g. Key("Echo", {250, 40,
// 30}) gives "Echo,250,40,30". A later call continues the stream only when this text matches
// exactly.
std::string Key(const char* op, std::initializer_list<double> args) {
    std::string k = op;
    char num[40];
    for (double a : args) {
        std::snprintf(num, sizeof num, ",%.9g", a);
        k += num;
    }
    return k;
}

// Every channel must have as many frames as the first; an array with no channels passes because
// the loop body never runs.
bool Valid(const PlanarBuffer& buf, std::string& error) {
    for (const auto& ch : buf.channels)
        if (ch.size() != buf.channels[0].size()) {
            error = "The sample array has channels of unequal length.";
            return false;
        }
    return true;
}

}  // namespace

// One continued stream: the key and channel count it was started with, and either a kernel (made
// by Run) or a stretcher (made by Stretch).
struct TAudioTransform2::Stream {
    std::string key;
    std::unique_ptr<fx::Kernel> kernel;
    std::unique_ptr<fx::Stretcher> stretcher;
    int channels = 0;
};

TAudioTransform2::TAudioTransform2() = default;
TAudioTransform2::~TAudioTransform2() = default;

// Rates of zero or below are ignored; a changed rate drops the stream, since its kernel or
// stretcher was started at the old rate.
void TAudioTransform2::SetSampleRate(int rate) {
    if (rate > 0 && rate != rate_) {
        rate_ = rate;
        stream_.reset();
    }
}

void TAudioTransform2::SetBlockProcessing(bool on) {
    blockProcessing_ = on;
    if (!on) stream_.reset();
}

// Checks the array, reports the end of a reported transform and turns a
// failure into "no array" with its reason.
bool TAudioTransform2::Guarded(PlanarBuffer& buf, const std::function<void(bool report)>& body) {
    error_.clear();
    if (!Valid(buf, error_)) return false;
    // Arrays of at least kReportFrames frames get progress and OnEndTransform; shorter ones get no
    // events at all.
    const bool report = buf.frames() >= kReportFrames;
    // The destructor fires OnEndTransform when Guarded returns, whether body returned or threw, so
    // a reported failure still ends with the event.
    struct EndGuard {
        TAudioTransform2& t;
        bool on;
        ~EndGuard() {
            if (on && t.OnEndTransform) t.OnEndTransform();
        }
    } end{*this, report};
    try {
        body(report);
        return true;
    } catch (const std::exception& e) {
        // A failure inside a kernel may leave the array half done; the
        // caller gets no array, and a block stream starts afresh.
        error_ = e.what();
        stream_.reset();
        return false;
    }
}

bool TAudioTransform2::Run(PlanarBuffer& buf, const std::string& key,
                           const std::function<std::unique_ptr<fx::Kernel>()>& make) {
    return Guarded(buf, [&](bool report) {
        const int nch = buf.channelCount();
        const SampleCount total = buf.frames();
        // The stored kernel is reused only in block processing with a matching key and channel
        // count; a stream left by Stretch has no kernel and is replaced.
        const bool continues = blockProcessing_ && stream_ && stream_->kernel && stream_->key == key &&
                               stream_->channels == nch;
        if (!continues) {
            auto s = std::make_unique<Stream>();
            s->key = key;
            s->channels = nch;
            s->kernel = make();
            fx::StreamInfo info;
            info.sampleRate = rate_;
            info.channels = nch;
            info.enabled.assign(static_cast<std::size_t>(nch), true);
            // Fades and envelopes see the declared stream length in block processing, otherwise
            // this array's own frame count.
            info.totalFrames = blockProcessing_ && streamLength_ > 0 ? streamLength_ : total;
            fx::StartOn(*s->kernel, info, buf);
            stream_ = std::move(s);
        }
        if (report && OnTransformBlock) OnTransformBlock(0);
        // All channels are enabled; percent values from the kernel's steps are forwarded only for
        // reported arrays.
        fx::ProcessBuffer(*stream_->kernel, buf, std::vector<bool>(static_cast<std::size_t>(nch), true), kStepFrames,
                          [&](int percent) {
                              if (report && OnTransformBlock) OnTransformBlock(percent);
                          });
        // Without block processing each call is a whole stream, so no state is kept.
        if (!blockProcessing_) stream_.reset();
    });
}

bool TAudioTransform2::Stretch(PlanarBuffer& buf, const std::string& key,
                               const std::function<std::unique_ptr<fx::Stretcher>()>& make) {
    return Guarded(buf, [&](bool report) {
        const int nch = buf.channelCount();
        const SampleCount total = buf.frames();
        const bool continues = blockProcessing_ && stream_ && stream_->stretcher && stream_->key == key &&
                               stream_->channels == nch;
        if (!continues) {
            auto s = std::make_unique<Stream>();
            s->key = key;
            s->channels = nch;
            s->stretcher = make();
            // In block processing the stream's end is not known: it is fed
            // as one endless stream and flushed when the stream length (when
            // given) has been reached.
            s->stretcher->Start(rate_, nch, blockProcessing_ && streamLength_ > 0 ? streamLength_ : total);
            stream_ = std::move(s);
            // fed_ counts frames over all arrays of this stream and decides when the declared
            // stream length is reached.
            fed_ = 0;
        }
        fx::Stretcher& st = *stream_->stretcher;
        const SampleCount streamTotal = blockProcessing_ && streamLength_ > 0 ? streamLength_ : total;
        PlanarBuffer out;
        out.sampleRate = buf.sampleRate;
        out.channels.resize(static_cast<std::size_t>(nch));
        // Appends the stretcher's output, clamped to -1..1, to out; the stretcher decides how many
        // frames each feed yields, so out's length can differ from the input's.
        const fx::Stretcher::Sink sink = [&](const float* const* ch, SampleCount frames) {
            for (int c = 0; c < nch; ++c) {
                auto& o = out.channels[static_cast<std::size_t>(c)];
                for (SampleCount i = 0; i < frames; ++i) o.push_back(std::clamp(ch[c][i], -1.0f, 1.0f));
            }
        };
        if (report && OnTransformBlock) OnTransformBlock(0);
        std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
        SampleCount off = 0;
        // A do-while, so an empty array is still fed once with zero frames; without block
        // processing that feed is marked last and flushes the stretcher.
        do {
            const SampleCount n = std::min(kStepFrames, total - off);
            for (int c = 0; c < nch; ++c) ptrs[static_cast<std::size_t>(c)] = buf.channels[static_cast<std::size_t>(c)].data() + off;
            off += n;
            fed_ += n;
            // In block processing a feed is last only once fed_ reaches a positive stream length:
            // with length 100000 and arrays of 60000, the second array's feed is last. With no
            // stream length no feed is last. Otherwise this array's final chunk is last.
            const bool last = blockProcessing_ ? (streamLength_ > 0 && fed_ >= streamTotal) : off >= total;
            st.Feed(ptrs.data(), n, last, sink);
            if (report && OnTransformBlock) OnTransformBlock(int(off * 100 / std::max<SampleCount>(total, 1)));
        } while (off < total);
        if (!blockProcessing_) stream_.reset();
        // buf is replaced only after every feed succeeded; a throw leaves it as it was.
        buf = std::move(out);
    });
}

bool TAudioTransform2::Amplify(PlanarBuffer& buf, float g) {
    return Run(buf, Key("Amplify", {g}), [=] { return fx::MakeAmplify(g); });
}
bool TAudioTransform2::Compressor(PlanarBuffer& buf, float t, float r, float ms) {
    return Run(buf, Key("Compressor", {t, r, ms}), [=] { return fx::MakeCompressor(t, r, ms); });
}
bool TAudioTransform2::HighPassFilter(PlanarBuffer& buf, float f, float s) {
    return Run(buf, Key("HighPass", {f, s}), [=] { return fx::MakeHighPass(f, s); });
}
bool TAudioTransform2::Equalizer(PlanarBuffer& buf, const std::vector<float>& g, const std::vector<float>& f) {
    std::string key = "Equalizer";
    for (float v : g) key += Key("", {v});
    key += ";";
    for (float v : f) key += Key("", {v});
    return Run(buf, key, [&] { return fx::MakeEqualizer(g, f); });
}
bool TAudioTransform2::Echo(PlanarBuffer& buf, float d, float m, float f) {
    return Run(buf, Key("Echo", {d, m, f}), [=] { return fx::MakeEcho(d, m, f); });
}
bool TAudioTransform2::Reverb(PlanarBuffer& buf, float d, float m, float f, float g, float freq, int taps) {
    return Run(buf, Key("Reverb", {d, m, f, g, freq, double(taps)}),
               [=] { return fx::MakeReverb(d, m, f, g, freq, taps); });
}
bool TAudioTransform2::Fade(PlanarBuffer& buf, float a, float b) {
    return Run(buf, Key("Fade", {a, b}), [=] { return fx::MakeFade(a, b); });
}
bool TAudioTransform2::MixStereo(PlanarBuffer& buf, float ll, float lr, float rl, float rr) {
    return Run(buf, Key("MixStereo", {ll, lr, rl, rr}), [=] { return fx::MakeMixStereo(ll, lr, rl, rr); });
}
bool TAudioTransform2::NoiseReduction(PlanarBuffer& buf, float t, float r, float ms) {
    return Run(buf, Key("NoiseReduction", {t, r, ms}), [=] { return fx::MakeNoiseReduction(t, r, ms); });
}
bool TAudioTransform2::SpeedChange(PlanarBuffer& buf, float p) {
    return Stretch(buf, Key("Speed", {p}), [=] { return fx::MakeSpeedChange(p); });
}
bool TAudioTransform2::PitchChange(PlanarBuffer& buf, float p) {
    return Stretch(buf, Key("Pitch", {p}), [=] { return fx::MakePitchChange(p); });
}
bool TAudioTransform2::Phaser(PlanarBuffer& buf, float d, float m, float f) {
    return Run(buf, Key("Phaser", {d, m, f}), [=] { return fx::MakePhaser(d, m, f); });
}
bool TAudioTransform2::Flanger(PlanarBuffer& buf, float r, float dp, float g, float sd, float sr, float ph) {
    return Run(buf, Key("Flanger", {r, dp, g, sd, sr, ph}), [=] { return fx::MakeFlanger(r, dp, g, sd, sr, ph); });
}
bool TAudioTransform2::Chorus(PlanarBuffer& buf, float r, float dp, float g, float sd, float sr, float ph) {
    return Run(buf, Key("Chorus", {r, dp, g, sd, sr, ph}), [=] { return fx::MakeChorus(r, dp, g, sd, sr, ph); });
}
bool TAudioTransform2::Vibrato(PlanarBuffer& buf, float dp, float f, float ph) {
    return Run(buf, Key("Vibrato", {dp, f, ph}), [=] { return fx::MakeVibrato(dp, f, ph); });
}
bool TAudioTransform2::NotchFilter(PlanarBuffer& buf, float f, float s) {
    return Run(buf, Key("Notch", {f, s}), [=] { return fx::MakeNotch(f, s); });
}
bool TAudioTransform2::BandPassFilter(PlanarBuffer& buf, float f, float s) {
    return Run(buf, Key("BandPass", {f, s}), [=] { return fx::MakeBandPass(f, s); });
}
bool TAudioTransform2::LowPassFilter(PlanarBuffer& buf, float f, float s) {
    return Run(buf, Key("LowPass", {f, s}), [=] { return fx::MakeLowPass(f, s); });
}
bool TAudioTransform2::LowShelfFilter(PlanarBuffer& buf, float g, float f, float s) {
    return Run(buf, Key("LowShelf", {g, f, s}), [=] { return fx::MakeLowShelf(f, g, s); });
}
bool TAudioTransform2::HighShelfFilter(PlanarBuffer& buf, float g, float f, float s) {
    return Run(buf, Key("HighShelf", {g, f, s}), [=] { return fx::MakeHighShelf(f, g, s); });
}
bool TAudioTransform2::PeakEQFilter(PlanarBuffer& buf, float g, float f, float s) {
    return Run(buf, Key("PeakEQ", {g, f, s}), [=] { return fx::MakePeakEQ(g, f, s); });
}

}  // namespace sw
