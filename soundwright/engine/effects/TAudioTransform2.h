#pragma once
// The buffer transform: the same effect operations as the editor's
// transform object, on a planar sample array held in memory (effect
// preview, batch conversion). The array comes by reference first and may be
// replaced (speed changes its length). Each operation returns false when it
// gives no array (LastError() says why); the array is then unchanged.
//
// With BlockProcessing on, consecutive calls of the same operation with the
// same arguments continue one stream: kernel state (echo tails, filter
// memory, detector levels) carries from one array to the next, as when a
// converter feeds a file in blocks. SetStreamLength tells fades and
// envelopes how long that stream is (0: each array is the whole stream).
// Turning BlockProcessing off, another operation or other arguments start a
// new stream.
//
// OnTransformBlock(percent) is called as the work goes on (at least at 0 and
// 100 for arrays long enough to be worth reporting), OnEndTransform once at
// the end of every operation that reported progress, also a failed one.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../EngineTypes.h"
#include "Kernel.h"

namespace sw {

class TAudioTransform2 {
public:
    TAudioTransform2();
    ~TAudioTransform2();

    void SetSampleRate(int rate);   // the rate of the arrays (default 44100; a buffer's own rate is ignored)
    int SampleRate() const { return rate_; }
    void SetBlockProcessing(bool on);
    bool BlockProcessing() const { return blockProcessing_; }
    void SetStreamLength(SampleCount frames) { streamLength_ = frames; }
    const std::string& LastError() const { return error_; }

    bool Amplify(PlanarBuffer& buf, float gainPercent);
    bool Compressor(PlanarBuffer& buf, float thresholdDb, float ratePercent, float rmsMs);
    bool HighPassFilter(PlanarBuffer& buf, float frequencyHz, float steepness);
    bool Equalizer(PlanarBuffer& buf, const std::vector<float>& gains, const std::vector<float>& frequencies);
    bool Echo(PlanarBuffer& buf, float delayMs, float mixPercent, float feedbackPercent);
    bool Reverb(PlanarBuffer& buf, float delayMs, float mixPercent, float feedbackPercent, float reverbGainPercent,
                float reverbFrequencyHz, int taps);
    bool Fade(PlanarBuffer& buf, float initialPercent, float finalPercent);
    bool MixStereo(PlanarBuffer& buf, float ll, float lr, float rl, float rr);
    bool NoiseReduction(PlanarBuffer& buf, float thresholdDb, float ratePercent, float rmsMs);
    bool SpeedChange(PlanarBuffer& buf, float speedPercent);
    bool PitchChange(PlanarBuffer& buf, float pitchPercent);
    bool Phaser(PlanarBuffer& buf, float delayMs, float mixPercent, float feedbackPercent);
    bool Flanger(PlanarBuffer& buf, float delayRatePercent, float depthPercent, float gainPercent,
                 float sweepDepthPercent, float sweepRatePercent, float sweepPhaseDeg);
    bool Chorus(PlanarBuffer& buf, float delayRatePercent, float depthPercent, float gainPercent,
                float sweepDepthPercent, float sweepRatePercent, float sweepPhaseDeg);
    bool Vibrato(PlanarBuffer& buf, float sweepDepthPercent, float sweepFrequencyHz, float sweepPhaseDeg);
    bool NotchFilter(PlanarBuffer& buf, float frequencyHz, float steepness);
    bool BandPassFilter(PlanarBuffer& buf, float frequencyHz, float steepness);
    bool LowPassFilter(PlanarBuffer& buf, float frequencyHz, float steepness);
    // Buffer order for the shelves and the peak filter: gain, frequency, steepness.
    bool LowShelfFilter(PlanarBuffer& buf, float gainDb, float frequencyHz, float steepness);
    bool HighShelfFilter(PlanarBuffer& buf, float gainDb, float frequencyHz, float steepness);
    bool PeakEQFilter(PlanarBuffer& buf, float gainDb, float frequencyHz, float steepness);

    std::function<void(int percent)> OnTransformBlock;
    std::function<void()> OnEndTransform;

private:
    bool Guarded(PlanarBuffer& buf, const std::function<void(bool report)>& body);
    // Runs the kernel made by `make` (kept while the same key continues a
    // block-processing stream).
    bool Run(PlanarBuffer& buf, const std::string& key, const std::function<std::unique_ptr<fx::Kernel>()>& make);
    bool Stretch(PlanarBuffer& buf, const std::string& key,
                 const std::function<std::unique_ptr<fx::Stretcher>()>& make);

    int rate_ = 44100;
    bool blockProcessing_ = false;
    SampleCount streamLength_ = 0;
    std::string error_;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    SampleCount fed_ = 0;   // frames fed to the current stretch stream
};

}  // namespace sw
