#include "StretchRange.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>

namespace sw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One stretcher's share of the range: input frames [from, to) relative to
// the range's start. Its output frame i is frame i + shift of the whole
// result. Result frames in [keepFrom, keepTo) are kept: those inside
// [overlapFrom, overlapTo) go to `overlap` (the cross fade), the others to
// the builders, in order.
struct Share {
    SampleCount from = 0, to = 0;
    SampleCount shift = 0;
    SampleCount keepFrom = 0, keepTo = 0;
    SampleCount overlapFrom = 0, overlapTo = 0;

    std::unique_ptr<fx::Stretcher> stretcher;
    std::vector<SequenceBuilder> builders;
    std::vector<std::vector<float>> overlap;
    std::atomic<SampleCount> done{0};   // input frames fed so far
};

// Feeds the share's input through its (started) stretcher and routes the
// output. `tick` (may be empty) runs after every block; `stop` ends the work
// early when the other share failed.
void RunShare(Share& s, const std::vector<Sequence>& channels, SampleCount a, const std::atomic<bool>& stop,
              const std::function<void()>& tick, SampleCount silenceAfter = 0) {
    const int nch = int(channels.size());
    s.builders.resize(std::size_t(nch));
    s.overlap.assign(std::size_t(nch), std::vector<float>(std::size_t(s.overlapTo - s.overlapFrom), 0.0f));

    SampleCount produced = 0;   // output frames of this stretcher so far
    std::vector<float> clipped;
    const fx::Stretcher::Sink sink = [&](const float* const* p, SampleCount n) {
        const SampleCount g0 = produced + s.shift;
        produced += n;
        const auto put = [&](SampleCount lo, SampleCount hi, bool toOverlap) {
            lo = std::max(lo, g0);
            hi = std::min(hi, g0 + n);
            if (lo >= hi) return;
            for (int c = 0; c < nch; ++c) {
                const float* src = p[c] + (lo - g0);
                float* dst;
                if (toOverlap) {
                    dst = s.overlap[std::size_t(c)].data() + (lo - s.overlapFrom);
                } else {
                    clipped.resize(std::size_t(hi - lo));
                    dst = clipped.data();
                }
                for (SampleCount i = 0; i < hi - lo; ++i) dst[i] = std::clamp(src[i], -1.0f, 1.0f);
                if (!toOverlap) s.builders[std::size_t(c)].Append(clipped.data(), hi - lo);
            }
        };
        put(s.keepFrom, std::min(s.keepTo, s.overlapFrom), false);
        put(std::max(s.keepFrom, s.overlapFrom), std::min(s.keepTo, s.overlapTo), true);
        put(std::max(s.keepFrom, s.overlapTo), s.keepTo, false);
    };

    const SampleCount len = s.to - s.from;
    const SampleCount block = std::min<SampleCount>(len, kBlockFrames);
    std::vector<std::vector<float>> buf(static_cast<std::size_t>(nch), std::vector<float>(static_cast<std::size_t>(block)));
    std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
    for (SampleCount off = 0; off < len && !stop.load(std::memory_order_relaxed);) {
        const SampleCount n = std::min(block, len - off);
        for (int c = 0; c < nch; ++c) {
            channels[std::size_t(c)].Read(a + s.from + off, n, buf[std::size_t(c)].data());
            ptrs[std::size_t(c)] = buf[std::size_t(c)].data();
        }
        off += n;
        s.stretcher->Feed(ptrs.data(), n, off >= len && silenceAfter == 0, sink);
        s.done.store(off, std::memory_order_relaxed);
        if (tick) tick();
    }
    if (silenceAfter > 0 && !stop.load(std::memory_order_relaxed)) {
        // Silence after the share's input, for the ring-out the caller
        // asked for.
        const std::vector<float> zeros(static_cast<std::size_t>(silenceAfter), 0.0f);
        for (auto& p : ptrs) p = zeros.data();
        s.stretcher->Feed(ptrs.data(), silenceAfter, true, sink);
    }
}

// Frames the builders of a share must hold before (or after) its overlap.
void PadTo(SequenceBuilder& b, SampleCount frames) {
    const std::vector<float> zeros(std::size_t(std::max<SampleCount>(frames - b.Length(), 0)), 0.0f);
    if (!zeros.empty()) b.Append(zeros.data(), SampleCount(zeros.size()));
}

// The centre of the quietest 10 ms (all channels' energy) within two
// seconds of the middle of [a, a + len): where the halves are joined.
SampleCount QuietestNearMiddle(const std::vector<Sequence>& channels, SampleCount a, SampleCount len, int rate) {
    const SampleCount win = std::max<SampleCount>(rate / 100, 1);
    const SampleCount reach = 2 * SampleCount(rate);
    const SampleCount lo = std::max<SampleCount>(len / 2 - reach, 0);
    const SampleCount hi = std::min<SampleCount>(len / 2 + reach, len);
    const SampleCount windows = (hi - lo) / win;
    if (windows <= 0) return len / 2;
    std::vector<double> energy(std::size_t(windows), 0.0);
    std::vector<float> buf(std::size_t(windows * win));
    for (const Sequence& ch : channels) {
        ch.Read(a + lo, windows * win, buf.data());
        for (SampleCount w = 0; w < windows; ++w)
            for (SampleCount i = 0; i < win; ++i) {
                const double v = buf[std::size_t(w * win + i)];
                energy[std::size_t(w)] += v * v;
            }
    }
    // Of equally quiet windows (digital silence) the one nearest the middle.
    SampleCount best = 0;
    for (SampleCount w = 1; w < windows; ++w) {
        const double e = energy[std::size_t(w)], eb = energy[std::size_t(best)];
        const auto dist = [&](SampleCount x) { return std::llabs(lo + x * win + win / 2 - len / 2); };
        if (e < eb || (e == eb && dist(w) < dist(best))) best = w;
    }
    return lo + best * win + win / 2;
}

std::vector<Sequence> StretchWhole(const std::vector<Sequence>& channels, SampleCount a, SampleCount len, int rate,
                                   const StretcherFactory& make, const ProgressFn& progress) {
    Share s;
    s.stretcher = make();
    s.stretcher->Start(rate, int(channels.size()), len);
    s.from = 0;
    s.to = len;
    s.keepTo = s.overlapFrom = s.overlapTo = s.stretcher->OutputFrames();
    const std::atomic<bool> stop{false};
    RunShare(s, channels, a, stop, [&] {
        if (progress) progress(int(s.done.load() * 100 / std::max<SampleCount>(len, 1)));
    });
    std::vector<Sequence> out;
    for (auto& b : s.builders) {
        PadTo(b, s.keepTo);
        out.push_back(b.Finish());
    }
    return out;
}

// The offset d in [-reach, reach] at which y[i + reach + d] best matches
// x[i] over the cross fade (normalised correlation summed over channels):
// the second half is joined d frames later, so tones do not cancel in the
// fade where the two stretchers' phases differ.
SampleCount BestLag(const std::vector<std::vector<float>>& x, const std::vector<std::vector<float>>& y,
                    SampleCount n, SampleCount reach) {
    SampleCount best = 0;
    double bestScore = 0;
    for (SampleCount d = -reach; d <= reach; ++d) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t c = 0; c < x.size(); ++c) {
            const float* xp = x[c].data();
            const float* yp = y[c].data() + reach + d;
            for (SampleCount i = 0; i < n; ++i) {
                xy += double(xp[i]) * yp[i];
                xx += double(xp[i]) * xp[i];
                yy += double(yp[i]) * yp[i];
            }
        }
        if (xx <= 0 || yy <= 0) continue;
        const double score = xy / std::sqrt(xx * yy);
        if (score > bestScore + 1e-9 || (std::fabs(score - bestScore) <= 1e-9 && std::llabs(d) < std::llabs(best))) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

}  // namespace

std::vector<Sequence> StretchRange(const std::vector<Sequence>& channels, SampleCount a, SampleCount len,
                                   int sampleRate, const StretcherFactory& make, const ProgressFn& progress) {
    const int rate = sampleRate > 0 ? sampleRate : 44100;
    const int nch = int(channels.size());
    if (nch == 0 || len < SampleCount(kStretchSplitSeconds * rate))
        return StretchWhole(channels, a, len, rate, make, progress);

    // Where the result's frames lie: output frame = input frame x ratio.
    SampleCount total;
    {
        auto probe = make();
        probe->Start(rate, nch, len);
        if (probe->Unchanged()) return StretchWhole(channels, a, len, rate, make, progress);
        total = probe->OutputFrames();
    }
    const double ratio = double(total) / double(len);
    const SampleCount lead = rate;                                  // settling time of each half
    const SampleCount fade = std::max<SampleCount>(rate / 20, 1);   // 50 ms of result
    const SampleCount reach = std::max<SampleCount>(rate / 200, 1); // 5 ms either way
    const SampleCount seamIn = QuietestNearMiddle(channels, a, len, rate);
    const SampleCount seamOut = SampleCount(std::llround(double(seamIn) * ratio));

    // The first half runs a second past the seam; what it makes there is
    // the cross fade's first side.
    Share first, second;
    first.from = 0;
    first.to = std::min(len, seamIn + lead);
    first.overlapFrom = seamOut - fade / 2;
    first.overlapTo = first.keepTo = first.overlapFrom + fade;

    // The second half starts a second before the seam. Its output is taken
    // from `reach` frames before the fade on, and it is asked for `reach`
    // frames more than its share (the ring-out after its last input), so
    // the result is exactly `total` long whatever offset joins it.
    second.from = seamIn - lead;
    second.to = len;
    second.shift = SampleCount(std::llround(double(second.from) * ratio));
    second.overlapFrom = second.keepFrom = first.overlapFrom - reach;
    second.overlapTo = first.overlapTo + reach;
    second.keepTo = total + reach;
    const SampleCount extra = SampleCount(std::ceil(double(reach + 2) / ratio));

    // Both stretchers are made here, one after the other; only the work runs
    // on two threads.
    first.stretcher = make();
    first.stretcher->Start(rate, nch, first.to - first.from);
    second.stretcher = make();
    second.stretcher->Start(rate, nch, second.to - second.from + extra);

    const SampleCount work = (first.to - first.from) + (second.to - second.from);
    const auto report = [&] {
        if (progress) progress(int((first.done.load() + second.done.load()) * 100 / work));
    };
    std::atomic<bool> stop{false};
    auto worker = std::async(std::launch::async, [&] { RunShare(first, channels, a, stop, {}); });
    try {
        RunShare(second, channels, a, stop, report, extra);
        while (worker.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) report();
    } catch (...) {
        stop = true;
        worker.wait();
        throw;
    }
    worker.get();   // the first half's failure, if any
    report();

    const SampleCount lag = BestLag(first.overlap, second.overlap, fade, reach);
    std::vector<Sequence> out;
    std::vector<float> joined(static_cast<std::size_t>(fade + 2 * reach));
    for (int c = 0; c < nch; ++c) {
        const float* x = first.overlap[std::size_t(c)].data();
        const float* y = second.overlap[std::size_t(c)].data() + reach + lag;
        for (SampleCount i = 0; i < fade; ++i) {
            const double w = 0.5 - 0.5 * std::cos(kPi * (double(i) + 0.5) / double(fade));
            joined[std::size_t(i)] = std::clamp(float((1 - w) * x[i] + w * y[i]), -1.0f, 1.0f);
        }
        // The rest of the second half's captured frames after the fade.
        const SampleCount after = reach - lag;
        std::copy(y + fade, y + fade + after, joined.begin() + fade);
        SequenceBuilder& head = first.builders[std::size_t(c)];
        PadTo(head, first.overlapFrom);
        head.Append(joined.data(), fade + after);
        SequenceBuilder& tail = second.builders[std::size_t(c)];
        PadTo(tail, second.keepTo - second.overlapTo);
        Sequence whole = head.Finish().Append(tail.Finish());
        out.push_back(whole.Slice(0, total));
    }
    return out;
}

}  // namespace sw
