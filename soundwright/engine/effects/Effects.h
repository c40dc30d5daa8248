#pragma once
// One factory per effect operation. Argument order and units follow the
// editor's transform object (see TAudioEditor2.h); levels are dB of RMS with
// 0 dB = RMS 1.0, and "dry" is the input at unity.
#include <memory>
#include <vector>

#include "Kernel.h"

namespace sw::fx {

// x * gain / 100 (gain clamped to 0..999 %).
std::unique_ptr<Kernel> MakeAmplify(double gainPercent);
// A fixed factor (normalize, once its peak is known).
std::unique_ptr<Kernel> MakeGain(double factor);
// The factor that brings `peak` (largest |sample| of the enabled channels)
// to peakPercent / 100 (clamped to 0..500 %); 1 for silence.
double NormalizeFactor(double peakPercent, double peak);

// Stereo-linked RMS detector over the enabled channels; above the threshold
// the excess is cut by rate % (100 % limits at the threshold).
std::unique_ptr<Kernel> MakeCompressor(double thresholdDb, double ratePercent, double rmsMs);
// Downward expander: below the threshold the shortfall grows by
// 1 / (1 - rate/100); rate 100 mutes. rmsMs 0 = per-sample detector.
std::unique_ptr<Kernel> MakeNoiseReduction(double thresholdDb, double ratePercent, double rmsMs);

std::unique_ptr<Kernel> MakeEcho(double delayMs, double mixPercent, double feedbackPercent);
std::unique_ptr<Kernel> MakeReverb(double delayMs, double mixPercent, double feedbackPercent,
                                   double reverbGainPercent, double reverbFrequencyHz, int taps);
std::unique_ptr<Kernel> MakeChorus(double delayRatePercent, double depthPercent, double gainPercent,
                                   double sweepDepthPercent, double sweepRatePercent, double sweepPhaseDeg);
std::unique_ptr<Kernel> MakeFlanger(double delayRatePercent, double depthPercent, double gainPercent,
                                    double sweepDepthPercent, double sweepRatePercent, double sweepPhaseDeg);
std::unique_ptr<Kernel> MakePhaser(double delayMs, double mixPercent, double feedbackPercent);
std::unique_ptr<Kernel> MakeVibrato(double sweepDepthPercent, double sweepFrequencyHz, double sweepPhaseDeg);

// Audio EQ cookbook biquads (double coefficients and state).
std::unique_ptr<Kernel> MakeHighPass(double frequencyHz, double steepness);
std::unique_ptr<Kernel> MakeLowPass(double frequencyHz, double steepness);
std::unique_ptr<Kernel> MakeBandPass(double frequencyHz, double steepness);
std::unique_ptr<Kernel> MakeNotch(double frequencyHz, double steepness);
std::unique_ptr<Kernel> MakeLowShelf(double frequencyHz, double gainDb, double steepness);
std::unique_ptr<Kernel> MakeHighShelf(double frequencyHz, double gainDb, double steepness);
std::unique_ptr<Kernel> MakePeakEQ(double gainDb, double frequencyHz, double steepness);
// Twelve bands: gains as handed by the dialog (value / 100; dB = gain x 10),
// centre frequencies in Hz.
std::unique_ptr<Kernel> MakeEqualizer(const std::vector<float>& gains, const std::vector<float>& frequencies);

// Linear gain from initial % at the first frame to final % at the last.
std::unique_ptr<Kernel> MakeFade(double initialPercent, double finalPercent);
// Frame i of N gets k linearly interpolated at i (K-1)/(N-1).
std::unique_ptr<Kernel> MakeEnvelope(const std::vector<float>& factors);
// L' = (LL L + LR R)/100, R' = (RL L + RR R)/100; mono: L = R.
std::unique_ptr<Kernel> MakeMixStereo(double ll, double lr, double rl, double rr);
std::unique_ptr<Kernel> MakeInvert();

// Rubber Band: tempo x speed/100 with the pitch kept, exactly
// round(N * 100 / speed) frames; pitch: frequencies x 100/pitch, length kept.
// <= 0 throws EngineError.
std::unique_ptr<Stretcher> MakeSpeedChange(double speedPercent);
std::unique_ptr<Stretcher> MakePitchChange(double pitchPercent);

}  // namespace sw::fx
