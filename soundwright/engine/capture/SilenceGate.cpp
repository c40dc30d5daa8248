/*
 * Decides which stretches of an interleaved 16-bit stream are kept. Process cuts the input into
 * windows of one hundredth of the rate in frames, and window judges each full one by its peak
 * level. Loud runs are held in pending_ until they are long enough to open writing; quiet runs
 * close it after the release count. Configure must come first and resets all state, and Flush
 * judges a last, partial window.
 */
#include "SilenceGate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sw {

void SilenceGate::Configure(int rate, int channels, int attackMs, int attackDb, int releaseMs, int releaseDb) {
    channels_ = std::max(1, channels);
    // At 44100 Hz a window is 441 frames. An attack of 100 ms gives (100 + 9) / 10 = 10 windows,
    // and 0 ms still gives 1.
    windowFrames_ = std::max<std::int64_t>(1, rate / 100);
    // Whole windows, at least one each way.
    attackWindows_ = std::max(1, (std::max(0, attackMs) + 9) / 10);
    releaseWindows_ = std::max(1, (std::max(0, releaseMs) + 9) / 10);
    attackDb_ = attackDb;
    releaseDb_ = releaseDb;
    Reset();
}

void SilenceGate::Reset() {
    writing_ = false;
    run_ = 0;
    pending_.clear();
    current_.clear();
}

double SilenceGate::WindowLevelDb(const std::int16_t* samples, std::int64_t frames, int channels) {
    int peak = 0;
    const std::int64_t n = frames * channels;
    for (std::int64_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    // A sample of -32768 gives a peak of 32768 and so 0 dB; a peak of 16384 gives about -6 dB.
    if (peak == 0) return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(peak / 32768.0);
}

void SilenceGate::Process(const std::int16_t* samples, std::int64_t frames, std::vector<std::int16_t>& out) {
    const std::size_t windowSamples = std::size_t(windowFrames_) * std::size_t(channels_);
    std::size_t i = 0;
    const std::size_t total = std::size_t(frames) * std::size_t(channels_);
    while (i < total) {
        // take only completes the current window, so one window may span several calls and samples
        // past it wait for the next loop round.
        const std::size_t take = std::min(windowSamples - current_.size(), total - i);
        current_.insert(current_.end(), samples + i, samples + i + take);
        i += take;
        if (current_.size() == windowSamples) window(out);
    }
}

void SilenceGate::Flush(std::vector<std::int16_t>& out) {
    if (!current_.empty()) window(out);
    pending_.clear();
}

void SilenceGate::window(std::vector<std::int16_t>& out) {
    const double level = WindowLevelDb(current_.data(), std::int64_t(current_.size()) / channels_, channels_);
    if (!writing_) {
        if (level >= attackDb_) {
            pending_.insert(pending_.end(), current_.begin(), current_.end());
            if (++run_ >= attackWindows_) {
                out.insert(out.end(), pending_.begin(), pending_.end());
                pending_.clear();
                writing_ = true;
                run_ = 0;
            }
        } else {
            // A quiet window before the attack run completes discards the held windows, so they
            // are never written.
            pending_.clear();
            run_ = 0;
        }
    } else {
        out.insert(out.end(), current_.begin(), current_.end());
        if (level < releaseDb_) {
            if (++run_ >= releaseWindows_) {
                writing_ = false;
                run_ = 0;
            }
        } else {
            run_ = 0;
        }
    }
    current_.clear();
}

}  // namespace sw
