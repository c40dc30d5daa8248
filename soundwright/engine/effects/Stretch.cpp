// Speed and pitch change on the Rubber Band library (real-time mode, so the
// stream is processed as it comes and never held whole).
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Effects.h"

namespace sw::fx {

namespace {

using RubberBand::RubberBandStretcher;

// Frames handed to the stretcher per process() call. Input is gathered into
// chunks of exactly this size whatever the caller's blocks, so the result
// does not depend on how the stream is cut.
constexpr SampleCount kChunk = 1024;

class RubberBandStretch final : public Stretcher {
public:
    // Speed: tempo x speed/100, pitch kept. Pitch: frequencies x 100/pitch,
    // length kept.
    RubberBandStretch(double speedPercent, double pitchPercent)
        : speed_(speedPercent), time_(100 / speedPercent), pitch_(100 / pitchPercent) {}

    void Start(int sampleRate, int channels, SampleCount totalFrames) override {
        rate_ = sampleRate > 0 ? sampleRate : 44100;
        nch_ = std::max(channels, 0);
        total_ = std::max<SampleCount>(totalFrames, 0);
        target_ = SampleCount(std::llround(double(total_) * 100 / speed_));
        produced_ = 0;
        retrieved_ = 0;
        toDrop_ = 0;
        fill_ = 0;
        rb_.reset();
        inPtr_.assign(std::size_t(nch_), nullptr);
        outPtr_.assign(std::size_t(nch_), nullptr);
        emitPtr_.assign(std::size_t(nch_), nullptr);
        early_.assign(std::size_t(nch_), {});
        outBuf_.clear();
        if (Passthrough() || nch_ == 0 || total_ == 0) return;

        // Speed: the faster engine keeps transients in place at a fraction
        // of the cost. Pitch: the finer engine, because the faster one puts
        // low tones audibly off (220 Hz raised by 100/60 lands 1.4 % sharp).
        RubberBandStretcher::Options opt = RubberBandStretcher::OptionProcessRealTime |
                                           RubberBandStretcher::OptionChannelsTogether |
                                           RubberBandStretcher::OptionThreadingNever;
        if (pitch_ != 1.0)
            opt |= RubberBandStretcher::OptionEngineFiner | RubberBandStretcher::OptionPitchHighQuality;
        else
            opt |= RubberBandStretcher::OptionEngineFaster;
        rb_ = std::make_unique<RubberBandStretcher>(std::size_t(rate_), std::size_t(nch_), opt, time_, pitch_);
        rb_->setMaxProcessSize(std::size_t(kChunk));
        in_.assign(std::size_t(nch_), std::vector<float>(std::size_t(kChunk), 0.0f));
        for (int c = 0; c < nch_; ++c) inPtr_[std::size_t(c)] = in_[std::size_t(c)].data();

        // Silence ahead of the input lets the stretcher settle; what comes
        // out for it (its start delay) is dropped.
        SampleCount pad = SampleCount(rb_->getPreferredStartPad());
        toDrop_ = SampleCount(rb_->getStartDelay());
        Zero();
        while (pad > 0) {
            const SampleCount n = std::min(pad, kChunk);
            Process(n, nullptr);
            pad -= n;
        }
    }

    SampleCount OutputFrames() const override { return target_; }
    bool Unchanged() const override { return Passthrough(); }

    void Feed(const float* const* ch, SampleCount frames, bool last, const Sink& out) override {
        frames = std::max<SampleCount>(frames, 0);
        if (!rb_) {
            // Unchanged (100 %), or nothing to stretch: pass the input on,
            // cut or padded with silence to the promised length.
            if (nch_ > 0) {
                const SampleCount n = std::min(frames, target_ - produced_);
                if (n > 0) {
                    out(ch, n);
                    produced_ += n;
                }
                if (last) Silence(target_ - produced_, out);
            } else {
                produced_ = target_;
            }
            return;
        }
        SampleCount off = 0;
        while (off < frames) {
            const SampleCount n = std::min(frames - off, kChunk - fill_);
            for (int c = 0; c < nch_; ++c)
                std::copy(ch[c] + off, ch[c] + off + n, in_[std::size_t(c)].data() + fill_);
            fill_ += n;
            off += n;
            if (fill_ == kChunk) {
                Process(kChunk, &out);
                fill_ = 0;
            }
        }
        if (!last) return;
        if (fill_ > 0) {
            Process(fill_, &out);
            fill_ = 0;
        }
        // Flush with silence until the promised length has come out. A
        // stretcher that stops producing is given up on after a while and
        // the rest filled with silence.
        Zero();
        int idle = 0;
        const int maxIdle = 64 + int(rb_->getStartDelay() / std::size_t(kChunk));
        while (produced_ < target_ && idle < maxIdle) {
            const SampleCount before = retrieved_;
            Process(kChunk, &out);
            idle = retrieved_ == before ? idle + 1 : 0;
        }
        Silence(target_ - produced_, out);
        rb_.reset();
    }

private:
    bool Passthrough() const { return time_ == 1.0 && pitch_ == 1.0; }

    void Zero() {
        for (auto& v : in_) std::fill(v.begin(), v.end(), 0.0f);
    }

    // Runs `n` frames of the input chunk through the stretcher and passes
    // what comes out on (none when `out` is null: the start padding).
    void Process(SampleCount n, const Sink* out) {
        rb_->process(inPtr_.data(), std::size_t(n), false);
        for (;;) {
            const int avail = rb_->available();
            if (avail <= 0) break;
            Grow(std::size_t(avail));
            const SampleCount got = SampleCount(rb_->retrieve(outPtr_.data(), std::size_t(avail)));
            if (got <= 0) break;
            retrieved_ += got;
            Emit(got, out);
        }
    }

    void Grow(std::size_t frames) {
        if (!outBuf_.empty() && outBuf_[0].size() >= frames) return;
        outBuf_.assign(std::size_t(nch_), std::vector<float>(std::max(frames, std::size_t(kChunk))));
        for (int c = 0; c < nch_; ++c) outPtr_[std::size_t(c)] = outBuf_[std::size_t(c)].data();
    }

    void Emit(SampleCount got, const Sink* out) {
        const SampleCount skip = std::min(got, toDrop_);
        toDrop_ -= skip;
        SampleCount n = got - skip;
        if (n <= 0) return;
        if (!out) {
            // Output beyond the start delay while padding (none is
            // expected): kept for the first Feed.
            for (int c = 0; c < nch_; ++c) {
                const float* src = outBuf_[std::size_t(c)].data() + skip;
                early_[std::size_t(c)].insert(early_[std::size_t(c)].end(), src, src + n);
            }
            return;
        }
        if (!early_.empty() && !early_[0].empty()) {
            const SampleCount e = std::min(SampleCount(early_[0].size()), target_ - produced_);
            for (int c = 0; c < nch_; ++c) emitPtr_[std::size_t(c)] = early_[std::size_t(c)].data();
            if (e > 0) (*out)(emitPtr_.data(), e);
            produced_ += std::max<SampleCount>(e, 0);
            for (auto& v : early_) v.clear();
        }
        n = std::min(n, target_ - produced_);
        if (n <= 0) return;
        for (int c = 0; c < nch_; ++c) emitPtr_[std::size_t(c)] = outBuf_[std::size_t(c)].data() + skip;
        (*out)(emitPtr_.data(), n);
        produced_ += n;
    }

    void Silence(SampleCount n, const Sink& out) {
        if (n <= 0) return;
        std::vector<float> zeros(std::size_t(std::min(n, kChunk)), 0.0f);
        std::vector<const float*> ptr(std::size_t(nch_), zeros.data());
        while (n > 0) {
            const SampleCount k = std::min(n, kChunk);
            out(ptr.data(), k);
            produced_ += k;
            n -= k;
        }
    }

    double speed_, time_, pitch_;
    int rate_ = 44100, nch_ = 0;
    SampleCount total_ = 0, target_ = 0, produced_ = 0, toDrop_ = 0, fill_ = 0;
    std::unique_ptr<RubberBandStretcher> rb_;
    SampleCount retrieved_ = 0;
    std::vector<std::vector<float>> in_, outBuf_, early_;
    std::vector<float*> inPtr_, outPtr_;
    std::vector<const float*> emitPtr_;
};

double CheckedPercent(double percent, const char* what) {
    if (!std::isfinite(percent) || percent <= 0)
        throw EngineError(std::string(what) + " must be a percentage above 0.");
    return percent;
}

}  // namespace

std::unique_ptr<Stretcher> MakeSpeedChange(double speedPercent) {
    const double p = std::min(CheckedPercent(speedPercent, "The speed"), 300.0);
    return std::make_unique<RubberBandStretch>(p, 100.0);
}

std::unique_ptr<Stretcher> MakePitchChange(double pitchPercent) {
    const double p = std::clamp(CheckedPercent(pitchPercent, "The pitch"), 10.0, 300.0);
    return std::make_unique<RubberBandStretch>(100.0, p);
}

}  // namespace sw::fx
