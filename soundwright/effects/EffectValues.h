#pragma once
// Effect values that have no settings key: they start at their defaults at
// every program start and live only while the program runs. The main
// window's effect commands own one record for the whole run; the dialogs
// read and store it as they do the stored values of TGlobalVars.
struct TEffectRuntimeValues {
    // Vibrato: sweep depth %, sweep frequency Hz, sweep phase degrees.
    int VibratoSweepDepth = 40, VibratoSweepRate = 15, VibratoSweepPhase = 95;
    // Filters: frequency Hz, steepness %, gain dB.
    int NotchFrequency = 10000, NotchSteepness = 50;
    int BandPassFrequency = 10000, BandPassSteepness = 50;
    int LowPassFrequency = 10000, LowPassSteepness = 50;
    int LowShelfFrequency = 10000, LowShelfSteepness = 50, LowShelfGain = -10;
    int HighShelfFrequency = 10000, HighShelfSteepness = 50, HighShelfGain = -10;
    int PeakEQFrequency = 10000, PeakEQSteepness = 50, PeakEQGain = -10;
};
