/*
 * Turns each batch row into a streaming stage and runs blocks of planar audio through them in row
 * order. Start must come first: it passes each stage's output rate, channel count and length on to
 * the next stage as that stage's input. Push sends a block down the chain recursively, and each
 * stage may pass it on, hold it, or emit several blocks of its own. Finish then drains the stages
 * front to back, so a stage's held or trailing output still runs through every later stage before
 * that later stage is drained itself.
 */
#include "BatchChain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "editor/ClipWriter.h"
#include "effects/Effects.h"

namespace batch {

namespace {

// Clamps samples to [-1, 1] in the first min(channels, channelCount) channels only. A buffer with
// fewer channels than asked for is not indexed past its end.
void Clip(sw::PlanarBuffer& b, int channels) {
    for (int c = 0; c < std::min(channels, b.channelCount()); ++c)
        for (float& v : b.channels[std::size_t(c)]) v = std::clamp(v, -1.0f, 1.0f);
}

// A kernel over all channels (Mix Stereo: the first two), primed with the
// first frames of the stream where it asks for them.
class KernelStage final : public Stage {
public:
    KernelStage(std::unique_ptr<sw::fx::Kernel> k, bool firstTwoOnly) : k_(std::move(k)), firstTwo_(firstTwoOnly) {}
    // Fills the stream description the kernel starts from. For Mix Stereo every channel from index
    // 2 up is marked disabled, so a 4-channel stream has only channels 0 and 1 processed and
    // clamped.
    void Start(int rate, int channels, sw::SampleCount total) override {
        Stage::Start(rate, channels, total);
        info_.sampleRate = rate;
        info_.channels = channels;
        info_.totalFrames = std::max<sw::SampleCount>(total, 0);
        info_.enabled.assign(std::size_t(channels), true);
        if (firstTwo_)
            for (int c = 2; c < channels; ++c) info_.enabled[std::size_t(c)] = false;
        k_->Start(info_);
        prime_ = k_->PrimeFrames();
        // When the length is known, priming never waits for more frames than the stream has. A
        // 3000-frame file with a 4096-frame prime request therefore flushes in Push once all 3000
        // frames have arrived.
        if (total >= 0) prime_ = std::min(prime_, total);
        pending_.sampleRate = rate;
        pending_.channels.assign(std::size_t(channels), {});
    }
    void Push(sw::PlanarBuffer& block, const Emit& sink) override {
        // While priming, blocks are copied into pending_ and nothing is emitted. With a prime of
        // 4096 and blocks of 1024, the first three blocks are held and the fourth releases all
        // 4096 frames in one buffer.
        if (prime_ > 0) {
            for (int c = 0; c < outChannels; ++c) {
                auto& p = pending_.channels[std::size_t(c)];
                const auto& b = block.channels[std::size_t(c)];
                p.insert(p.end(), b.begin(), b.end());
            }
            if (pending_.frames() < prime_) return;
            flushPending(sink);
            return;
        }
        process(block);
        sink(block);
    }
    void Finish(const Emit& sink) override {
        // A stream of unknown length that ended before the prime request was met is primed and
        // emitted here with whatever frames arrived.
        if (prime_ > 0) flushPending(sink);
    }

private:
    void flushPending(const Emit& sink) {
        // The kernel is primed with at most prime_ frames, and then all pending frames, including
        // any beyond that, are processed normally. This way the priming frames are also heard in
        // the output.
        const sw::SampleCount p = std::min(prime_, pending_.frames());
        std::vector<const float*> head(static_cast<std::size_t>(outChannels));
        for (int c = 0; c < outChannels; ++c) head[std::size_t(c)] = pending_.channels[std::size_t(c)].data();
        if (p > 0) k_->Prime(head.data(), p);
        // Clearing prime_ before processing sends every later block straight to process.
        prime_ = 0;
        sw::PlanarBuffer b = std::move(pending_);
        pending_ = {};
        if (b.frames() == 0) return;
        process(b);
        sink(b);
    }
    void process(sw::PlanarBuffer& b) {
        std::vector<float*> ptrs(static_cast<std::size_t>(outChannels));
        for (int c = 0; c < outChannels; ++c) ptrs[std::size_t(c)] = b.channels[std::size_t(c)].data();
        k_->Process(ptrs.data(), b.frames());
        // Only enabled channels are clamped, so channels that Mix Stereo leaves alone pass through
        // unchanged.
        for (int c = 0; c < outChannels; ++c)
            if (info_.enabled[std::size_t(c)])
                for (float& v : b.channels[std::size_t(c)]) v = std::clamp(v, -1.0f, 1.0f);
    }
    std::unique_ptr<sw::fx::Kernel> k_;
    bool firstTwo_;
    sw::fx::StreamInfo info_;
    sw::SampleCount prime_ = 0;
    sw::PlanarBuffer pending_;
};

// Speed or pitch: all channels through one stretcher. The last block is
// held back so the stretcher hears which one is last.
class StretchStage final : public Stage {
public:
    explicit StretchStage(std::unique_ptr<sw::fx::Stretcher> s) : s_(std::move(s)) {}
    // Chain::NeedsLength reports this, so the caller can know the exact length before starting.
    bool NeedsLength() const override { return true; }
    void Start(int rate, int channels, sw::SampleCount total) override {
        Stage::Start(rate, channels, total);
        if (total < 0) throw sw::EngineError("The length of the stream is not known.");
        s_->Start(rate, channels, total);
        // The stretcher alone decides the output length that later stages see as their input
        // total.
        outTotal = s_->OutputFrames();
        held_ = {};
    }
    void Push(sw::PlanarBuffer& block, const Emit& sink) override {
        // Each block is fed one step late. Only at Finish is it known which block was the last,
        // and that block is fed with last set.
        if (held_.frames() > 0) feed(held_, false, sink);
        held_ = std::move(block);
        block = {};
    }
    void Finish(const Emit& sink) override {
        // If no block ever arrived, empty channels are built so that feed can index one pointer
        // per channel for a zero-frame final call.
        if (held_.channels.empty()) held_.channels.assign(std::size_t(outChannels), {});
        feed(held_, true, sink);
        held_ = {};
    }

private:
    void feed(sw::PlanarBuffer& b, bool last, const Emit& sink) {
        std::vector<const float*> ptrs(static_cast<std::size_t>(outChannels));
        for (int c = 0; c < outChannels; ++c) ptrs[std::size_t(c)] = b.channels[std::size_t(c)].data();
        // Each piece of output the stretcher produces is copied into its own buffer, clamped and
        // emitted at once, so one Feed call may emit several blocks or none.
        s_->Feed(ptrs.data(), b.frames(), last, [&](const float* const* ch, sw::SampleCount n) {
            if (n <= 0) return;
            sw::PlanarBuffer o;
            o.sampleRate = outRate;
            o.channels.resize(std::size_t(outChannels));
            for (int c = 0; c < outChannels; ++c) o.channels[std::size_t(c)].assign(ch[c], ch[c] + n);
            Clip(o, outChannels);
            sink(o);
        });
    }
    std::unique_ptr<sw::fx::Stretcher> s_;
    sw::PlanarBuffer held_;
};

// Silence before the first frame (at the start) or after the last (at the end).
class SilenceStage final : public Stage {
public:
    SilenceStage(int ms, bool atStart) : ms_(ms), atStart_(atStart) {}
    void Start(int rate, int channels, sw::SampleCount total) override {
        Stage::Start(rate, channels, total);
        // Rounds ms times rate, so 250 ms at 44100 Hz gives 11025 frames. A negative duration
        // gives 0.
        frames_ = std::max<sw::SampleCount>(0, std::llround(double(ms_) * rate / 1000.0));
        if (total >= 0) outTotal = total + frames_;
        done_ = false;
    }
    void Push(sw::PlanarBuffer& block, const Emit& sink) override {
        // Start silence goes out once, before the first block.
        if (atStart_ && !done_) silence(sink);
        sink(block);
    }
    void Finish(const Emit& sink) override {
        // End silence goes out here. Start silence also goes out here when no block ever arrived,
        // so an empty stream still gets its silence.
        if (!done_) silence(sink);
    }

private:
    void silence(const Emit& sink) {
        done_ = true;
        constexpr sw::SampleCount kChunk = 65536;
        // Emits in chunks of at most 65536 frames, so 100000 frames go out as 65536 and then
        // 34464.
        for (sw::SampleCount left = frames_; left > 0;) {
            const sw::SampleCount n = std::min(left, kChunk);
            sw::PlanarBuffer b;
            b.sampleRate = outRate;
            b.resize(outChannels, n);
            sink(b);
            left -= n;
        }
    }
    int ms_;
    bool atStart_;
    sw::SampleCount frames_ = 0;
    bool done_ = false;
};

// Convert Sample Rate And Channel: channels first (a mean for mono, else
// channel o from input channel o modulo the input count), then the rate
// through libswresample, as the editor's Resample converts a document; the
// output has exactly the converted length.
class ConvertStage final : public Stage {
public:
    ConvertStage(int rate, int channels) : rate_(rate), channels_(channels) {}
    // swr_free handles a null context, which is the case when the rates never differed.
    ~ConvertStage() override { swr_free(&swr_); }
    void Start(int rate, int channels, sw::SampleCount total) override {
        inRate_ = rate;
        inChannels_ = channels;
        // Later stages see the target format, and the converted length when the input length is
        // known. The converter is freed and rebuilt on every Start, so the stage can run one file
        // after another.
        Stage::Start(rate_, channels_, total >= 0 ? sw::ConvertedLength(total, rate, rate_) : -1);
        swr_free(&swr_);
        in_ = produced_ = 0;
        if (rate != rate_) {
            AVChannelLayout layout;
            // One layout, built from the target channel count, serves both sides, because the
            // channels are already remapped before any frame reaches the converter.
            av_channel_layout_default(&layout, channels_);
            const int rc = swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_FLTP, rate_, &layout, AV_SAMPLE_FMT_FLTP,
                                               rate, 0, nullptr);
            av_channel_layout_uninit(&layout);
            if (rc < 0 || !swr_ || swr_init(swr_) < 0) throw sw::EngineError("Cannot set up the sample rate converter.");
        }
    }
    void Push(sw::PlanarBuffer& block, const Emit& sink) override {
        const sw::SampleCount n = block.frames();
        // in_ counts frames at the input rate. Finish uses it to work out the exact output length.
        in_ += n;
        sw::PlanarBuffer mixed;
        mixed.sampleRate = inRate_;
        if (channels_ == inChannels_) {
            mixed = std::move(block);
        } else if (channels_ == 1) {
            mixed.resize(1, n);
            const float scale = 1.0f / float(inChannels_);
            for (int c = 0; c < inChannels_; ++c)
                for (sw::SampleCount i = 0; i < n; ++i)
                    mixed.channels[0][std::size_t(i)] += block.channels[std::size_t(c)][std::size_t(i)] * scale;
        } else {
            // Channel o copies input channel o modulo the input count, so mono to stereo
            // duplicates channel 0, and stereo to three channels gives 0, 1, 0.
            for (int c = 0; c < channels_; ++c) mixed.channels.push_back(block.channels[std::size_t(c % inChannels_)]);
        }
        // With equal rates no converter exists, and the remixed block passes straight on.
        if (!swr_) {
            out(mixed, sink);
            return;
        }
        convert(&mixed, sink);
    }
    void Finish(const Emit& sink) override {
        // Drains the converter's remaining frames, then pads with silence if the output is still
        // short. The total therefore always reaches ConvertedLength of the frames seen.
        if (swr_) convert(nullptr, sink);
        const sw::SampleCount want = sw::ConvertedLength(in_, inRate_, rate_);
        if (produced_ < want) {
            sw::PlanarBuffer pad;
            pad.sampleRate = rate_;
            pad.resize(channels_, want - produced_);
            out(pad, sink, true);
        }
    }

private:
    void convert(sw::PlanarBuffer* in, const Emit& sink) {
        for (;;) {
            const int n = in ? int(in->frames()) : 0;
            // The buffer holds at least 4096 frames, or more when the converter expects more
            // output than that for this input.
            const int cap = std::max(4096, swr_get_out_samples(swr_, n) + 1);
            sw::PlanarBuffer o;
            o.sampleRate = rate_;
            o.resize(channels_, cap);
            std::vector<float*> op(static_cast<std::size_t>(channels_));
            std::vector<const float*> ip(static_cast<std::size_t>(channels_));
            for (int c = 0; c < channels_; ++c) {
                op[std::size_t(c)] = o.channels[std::size_t(c)].data();
                if (in) ip[std::size_t(c)] = in->channels[std::size_t(c)].data();
            }
            const int got = swr_convert(swr_, reinterpret_cast<uint8_t**>(op.data()), cap,
                                        in ? reinterpret_cast<const uint8_t**>(ip.data()) : nullptr, n);
            if (got < 0) throw sw::EngineError("The sample rate converter failed.");
            // Trims each channel to the frames actually written before emitting.
            for (auto& ch : o.channels) ch.resize(std::size_t(got));
            if (got > 0) out(o, sink, in == nullptr);
            // With input, one call is made. When flushing, the call is repeated with no input
            // until the converter returns 0 frames.
            if (in || got == 0) return;
        }
    }
    // Passes output on; the converter's flush may give a few frames more
    // than the converted length the editor keeps: those are dropped.
    void out(sw::PlanarBuffer& b, const Emit& sink, bool finishing = false) {
        // Only the final flush is trimmed to the room left under the converted length, and a block
        // with no room left is dropped.
        if (finishing) {
            const sw::SampleCount room =
                std::max<sw::SampleCount>(0, sw::ConvertedLength(in_, inRate_, rate_) - produced_);
            if (b.frames() > room)
                for (auto& ch : b.channels) ch.resize(std::size_t(room));
        }
        if (b.frames() == 0) return;
        produced_ += b.frames();
        sink(b);
    }
    int rate_, channels_;
    int inRate_ = 0, inChannels_ = 0;
    SwrContext* swr_ = nullptr;
    sw::SampleCount in_ = 0, produced_ = 0;
};

std::unique_ptr<Stage> MakeStage(const TBatchCommand& r, double normalizeGain) {
    using namespace sw::fx;
    auto kernel = [](std::unique_ptr<Kernel> k, bool firstTwo = false) {
        return std::make_unique<KernelStage>(std::move(k), firstTwo);
    };
    // Row values are read as doubles here. The reverb's last argument and the silence durations
    // use the raw values.
    const auto f = [&r](int i) { return double(r.Value(i)); };
    switch (r.Kind) {
    case BatchKind::InsertSilenceAtTheStart: return std::make_unique<SilenceStage>(r.Value(0), true);
    case BatchKind::InsertSilenceAtTheEnd: return std::make_unique<SilenceStage>(r.Value(0), false);
    case BatchKind::Amplify: return kernel(MakeAmplify(f(0)));
    // Normalize takes its gain from the caller, measured beforehand, rather than from the row's
    // values.
    case BatchKind::Normalize: return kernel(MakeGain(normalizeGain));
    case BatchKind::HighPass: return kernel(MakeHighPass(f(0), 100.0));
    case BatchKind::Equalizer: {
        static const std::vector<float> freqs = {31.25f, 62.5f, 125.0f, 250.0f, 500.0f, 1000.0f,
                                                 2000.0f, 4000.0f, 6000.0f, 9000.0f, 12000.0f, 16000.0f};
        std::vector<float> gains(12);
        // Twelve fixed bands take the twelve row values divided by 100, so a value of 150 gives a
        // gain of 1.5 at that band.
        for (int i = 0; i < 12; ++i) gains[std::size_t(i)] = float(r.Value(i)) / 100.0f;
        return kernel(MakeEqualizer(gains, freqs));
    }
    case BatchKind::Echo: return kernel(MakeEcho(f(0), f(1), f(2)));
    case BatchKind::Reverb: return kernel(MakeReverb(f(0), f(1), f(2), f(3), f(4), r.Value(5)));
    case BatchKind::NoiseReduction: return kernel(MakeNoiseReduction(f(0), f(1), f(2)));
    case BatchKind::SpeedChange: return std::make_unique<StretchStage>(MakeSpeedChange(f(0)));
    case BatchKind::PitchChange: return std::make_unique<StretchStage>(MakePitchChange(f(0)));
    case BatchKind::Compressor: return kernel(MakeCompressor(f(0), f(1), 100.0));
    case BatchKind::ConvertSampleType: return std::make_unique<ConvertStage>(r.ConvertRate(), r.ConvertChannels());
    case BatchKind::MixStereoChannels: return kernel(MakeMixStereo(f(0), f(1), f(2), f(3)), true);
    case BatchKind::Phaser: return kernel(MakePhaser(f(0), f(1), f(2)));
    case BatchKind::Flanger: return kernel(MakeFlanger(f(0), f(1), f(2), f(3), f(4), f(5)));
    case BatchKind::Chorus: return kernel(MakeChorus(f(0), f(1), f(2), f(3), f(4), f(5)));
    }
    // Reached only for a kind that none of the cases above handles.
    throw sw::EngineError("Unknown batch command.");
}

}  // namespace

// (1, true) gives 2, (1, false) gives 1, and (6, true) gives 6.
int ChainInputChannels(int channels, bool anyRows) { return anyRows && channels == 1 ? 2 : channels; }

// Returns the largest absolute sample over every channel, or 0 for an empty block.
double BlockPeak(const sw::PlanarBuffer& block) {
    double peak = 0;
    for (const auto& ch : block.channels)
        for (float v : ch) peak = std::max(peak, double(std::fabs(v)));
    return peak;
}

Chain::Chain(const std::vector<TBatchCommand>& commands, int rowCount, const std::vector<double>& normalizeGains) {
    // A negative rowCount means every row. A larger count is capped at the list size.
    const int rows = rowCount < 0 ? int(commands.size()) : std::min(rowCount, int(commands.size()));
    std::size_t normalizeIndex = 0;
    for (int i = 0; i < rows; ++i) {
        const TBatchCommand& r = commands[std::size_t(i)];
        double gain = 1.0;
        if (r.Kind == BatchKind::Normalize) {
            // When the gains run out, building stops altogether: with rows Amplify, Normalize,
            // Echo and no gains, only Amplify is built, and Echo is not.
            if (normalizeIndex >= normalizeGains.size()) break;
            gain = normalizeGains[normalizeIndex++];
        }
        stages_.push_back(MakeStage(r, gain));
    }
}

Chain::~Chain() = default;

bool Chain::NeedsLength() const {
    return std::any_of(stages_.begin(), stages_.end(), [](const auto& s) { return s->NeedsLength(); });
}

void Chain::Start(int rate, int channels, sw::SampleCount total) {
    for (auto& s : stages_) {
        // Each stage's output format becomes the next stage's input. With no stages the chain's
        // output is its input unchanged.
        s->Start(rate, channels, total);
        rate = s->outRate;
        channels = s->outChannels;
        total = s->outTotal;
    }
    rate_ = rate;
    channels_ = channels;
    total_ = total;
}

void Chain::feed(std::size_t i, sw::PlanarBuffer& block, const Emit& out) {
    // Empty blocks are dropped at every level, so no stage is ever pushed a zero-frame block
    // through the chain.
    if (block.frames() == 0) return;
    if (i == stages_.size()) {
        out(block);
        return;
    }
    // Each frame a stage emits is sent on to the next stage at once, inside this call, rather than
    // queued.
    stages_[i]->Push(block, [&](sw::PlanarBuffer& b) { feed(i + 1, b, out); });
}

void Chain::finish(std::size_t i, const Emit& out) {
    if (i == stages_.size()) return;
    // Stage i is drained through every later stage before finish moves on to stage i + 1. This
    // order lets a later stage receive all of its input before it is finished.
    stages_[i]->Finish([&](sw::PlanarBuffer& b) { feed(i + 1, b, out); });
    finish(i + 1, out);
}

void Chain::Push(sw::PlanarBuffer& block, const Emit& out) { feed(0, block, out); }
void Chain::Finish(const Emit& out) { finish(0, out); }

}  // namespace batch
