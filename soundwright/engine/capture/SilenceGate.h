#pragma once
// The silence detector of a recording. The level is the peak of 10 ms
// windows over all channels, in dB below full scale. A take starts silent;
// writing begins once the level stayed at or above the attack level for the
// attack time (those windows are written, so onsets are kept) and stops once
// it stayed below the release level for the release time (that tail is
// written too).
#include <cstdint>
#include <vector>

namespace sw {

class SilenceGate {
public:
    // Times in ms, levels in dB (full scale = 0 dB).
    void Configure(int rate, int channels, int attackMs, int attackDb, int releaseMs, int releaseDb);
    // Back to silent, nothing pending.
    void Reset();
    // Feeds interleaved samples; what is to be kept is appended to `out`.
    void Process(const std::int16_t* samples, std::int64_t frames, std::vector<std::int16_t>& out);
    // Ends the input: an incomplete window is judged on what it holds.
    void Flush(std::vector<std::int16_t>& out);
    bool Writing() const { return writing_; }

    // The level of a window in dB; -infinity for digital silence.
    static double WindowLevelDb(const std::int16_t* samples, std::int64_t frames, int channels);

private:
    void window(std::vector<std::int16_t>& out);

    int channels_ = 2;
    std::int64_t windowFrames_ = 441;
    int attackWindows_ = 10, releaseWindows_ = 30;
    double attackDb_ = -45, releaseDb_ = -45;
    bool writing_ = false;
    int run_ = 0;                          // consecutive windows counting toward a switch
    std::vector<std::int16_t> pending_;    // attack windows not yet written
    std::vector<std::int16_t> current_;    // the window being filled
};

}  // namespace sw
