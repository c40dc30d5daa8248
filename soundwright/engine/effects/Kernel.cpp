/*
 * Runs a Kernel or Stretcher over a whole in-memory PlanarBuffer in the call order Kernel.h sets
 * out. RunKernel builds the StreamInfo from the buffer, StartOn calls Start and then Prime, and
 * ProcessBuffer cuts the buffer into blocks, calls Process on each and clips the enabled channels.
 * RunStretcher feeds blocks in and gathers what the sink receives into a new buffer, then clips
 * it.
 */
#include "Kernel.h"

#include <algorithm>

namespace sw::fx {

// The pointer array has info.channels entries; those past head's channel count stay null. Prime
// gets min(PrimeFrames, head frames), so a short head primes fewer frames, and no call is made
// when that is 0.
void StartOn(Kernel& k, const StreamInfo& info, const PlanarBuffer& head) {
    k.Start(info);
    const int nch = std::min(info.channels, head.channelCount());
    if (const SampleCount p = std::min(k.PrimeFrames(), head.frames()); p > 0) {
        std::vector<const float*> cp(std::size_t(info.channels), nullptr);
        for (int c = 0; c < nch; ++c) cp[std::size_t(c)] = head.channels[std::size_t(c)].data();
        k.Prime(cp.data(), p);
    }
}

void ProcessBuffer(Kernel& k, PlanarBuffer& buf, const std::vector<bool>& enabled, SampleCount blockFrames,
                   const ProgressFn& progress) {
    const int nch = buf.channelCount();
    const SampleCount total = buf.frames();
    std::vector<float*> ptrs(static_cast<std::size_t>(nch));
    // A blockFrames of 0 means one block covering the whole buffer; the max with 1 keeps step
    // positive even for an empty buffer.
    const SampleCount step = blockFrames > 0 ? blockFrames : std::max<SampleCount>(total, 1);
    for (SampleCount off = 0; off < total;) {
        const SampleCount n = std::min(step, total - off);
        for (int c = 0; c < nch; ++c) ptrs[std::size_t(c)] = buf.channels[std::size_t(c)].data() + off;
        k.Process(ptrs.data(), n);
        for (int c = 0; c < nch; ++c) {
            // Only enabled channels are clipped; channels past the end of `enabled` count as
            // disabled and are left as Process wrote them.
            if (std::size_t(c) >= enabled.size() || !enabled[std::size_t(c)]) continue;
            float* p = ptrs[std::size_t(c)];
            for (SampleCount i = 0; i < n; ++i) p[i] = std::clamp(p[i], -1.0f, 1.0f);
        }
        off += n;
        // The percentage is of frames done; total 1000 in blocks of 300 reports 30, 60, 90, 100.
        // total is above 0 whenever the loop body runs.
        if (progress) progress(int(off * 100 / total));
    }
}

void RunKernel(Kernel& k, PlanarBuffer& buf, SampleCount blockFrames, const std::vector<bool>* enabled) {
    StreamInfo info;
    info.sampleRate = buf.sampleRate;
    info.channels = buf.channelCount();
    info.enabled = enabled ? *enabled : std::vector<bool>(std::size_t(info.channels), true);
    // Pads a short list with false and cuts a long one, so `enabled` always has one entry per
    // channel.
    info.enabled.resize(std::size_t(info.channels), false);
    info.totalFrames = buf.frames();
    StartOn(k, info, buf);
    ProcessBuffer(k, buf, info.enabled, blockFrames);
}

PlanarBuffer RunStretcher(Stretcher& s, const PlanarBuffer& buf, SampleCount blockFrames) {
    const int nch = buf.channelCount();
    const SampleCount total = buf.frames();
    s.Start(buf.sampleRate, nch, total);
    PlanarBuffer out;
    out.sampleRate = buf.sampleRate;
    out.channels.resize(std::size_t(nch));
    // Reserves OutputFrames per channel, with a negative value treated as 0.
    for (auto& ch : out.channels) ch.reserve(std::size_t(std::max<SampleCount>(s.OutputFrames(), 0)));
    const Stretcher::Sink sink = [&](const float* const* ch, SampleCount frames) {
        for (int c = 0; c < nch; ++c)
            out.channels[std::size_t(c)].insert(out.channels[std::size_t(c)].end(), ch[c], ch[c] + frames);
    };
    std::vector<const float*> ptrs(static_cast<std::size_t>(nch));
    const SampleCount step = blockFrames > 0 ? blockFrames : std::max<SampleCount>(total, 1);
    SampleCount off = 0;
    // do-while so Feed runs at least once with last = true, even on an empty buffer (n = 0),
    // letting the stretcher emit its promised length.
    do {
        const SampleCount n = std::min(step, total - off);
        for (int c = 0; c < nch; ++c) ptrs[std::size_t(c)] = buf.channels[std::size_t(c)].data() + off;
        off += n;
        s.Feed(ptrs.data(), n, off >= total, sink);
    } while (off < total);
    // Clipping waits until every Feed has returned, so it also covers the flush output.
    for (auto& ch : out.channels)
        for (float& v : ch) v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

}  // namespace sw::fx
