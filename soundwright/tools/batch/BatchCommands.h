#pragma once
// The command records of the batch converter: one per row of its command
// list, in the order of the command picker. A record holds the effect's
// values as integers (the stored effect values when it is added) and gives
// the row's caption and settings text.
#include <QString>
#include <vector>

struct TGlobalVars;

enum class BatchKind {
    InsertSilenceAtTheStart, InsertSilenceAtTheEnd, Amplify, Normalize, HighPass, Equalizer, Echo, Reverb,
    NoiseReduction, SpeedChange, PitchChange, Compressor, ConvertSampleType, MixStereoChannels, Phaser, Flanger,
    Chorus
};
constexpr int kBatchKindCount = 17;

// The rates of "Convert Sample Rate And Channel" by index.
constexpr int kBatchConvertRates[10] = {96000, 88200, 48000, 44100, 32000, 22050, 16000, 11025, 8000, 6000};

class TBatchCommand {
public:
    TBatchCommand(BatchKind kind, std::vector<int> values) : Kind(kind), Values(std::move(values)) {}
    virtual ~TBatchCommand() = default;

    BatchKind Kind;
    std::vector<int> Values;   // the fields in the order of the record

    QString Caption() const;
    QString SettingsText() const;
    int Value(int i) const { return i >= 0 && i < int(Values.size()) ? Values[std::size_t(i)] : 0; }
    // Convert Sample Rate And Channel: the rate in Hz and 1 or 2 channels.
    int ConvertRate() const;
    int ConvertChannels() const;
};

// One record class per command; each only names its fields.
struct TBatchInsertSilenceAtTheStart : TBatchCommand {
    explicit TBatchInsertSilenceAtTheStart(int ms) : TBatchCommand(BatchKind::InsertSilenceAtTheStart, {ms}) {}
};
struct TBatchInsertSilenceAtTheEnd : TBatchCommand {
    explicit TBatchInsertSilenceAtTheEnd(int ms) : TBatchCommand(BatchKind::InsertSilenceAtTheEnd, {ms}) {}
};
struct TBatchAmplify : TBatchCommand {
    explicit TBatchAmplify(int gain) : TBatchCommand(BatchKind::Amplify, {gain}) {}
};
struct TBatchNormalize : TBatchCommand {
    explicit TBatchNormalize(int peak) : TBatchCommand(BatchKind::Normalize, {peak}) {}
};
struct TBatchHighPass : TBatchCommand {
    explicit TBatchHighPass(int hz) : TBatchCommand(BatchKind::HighPass, {hz}) {}
};
struct TBatchEqualizer : TBatchCommand {
    explicit TBatchEqualizer(std::vector<int> gains) : TBatchCommand(BatchKind::Equalizer, std::move(gains)) {}
};
struct TBatchEcho : TBatchCommand {
    TBatchEcho(int delay, int mix, int feedback) : TBatchCommand(BatchKind::Echo, {delay, mix, feedback}) {}
};
struct TBatchReverb : TBatchCommand {
    TBatchReverb(int delay, int mix, int feedback, int gain, int frequency, int taps)
        : TBatchCommand(BatchKind::Reverb, {delay, mix, feedback, gain, frequency, taps}) {}
};
struct TBatchNoiseReduction : TBatchCommand {
    TBatchNoiseReduction(int threshold, int rate, int rms) : TBatchCommand(BatchKind::NoiseReduction, {threshold, rate, rms}) {}
};
struct TBatchSpeedChange : TBatchCommand {
    explicit TBatchSpeedChange(int speed) : TBatchCommand(BatchKind::SpeedChange, {speed}) {}
};
struct TBatchPitchChange : TBatchCommand {
    explicit TBatchPitchChange(int pitch) : TBatchCommand(BatchKind::PitchChange, {pitch}) {}
};
struct TBatchCompressor : TBatchCommand {
    TBatchCompressor(int threshold, int rate) : TBatchCommand(BatchKind::Compressor, {threshold, rate}) {}
};
struct TBatchConvertSampleType : TBatchCommand {
    TBatchConvertSampleType(int rateIndex, int channelMode)
        : TBatchCommand(BatchKind::ConvertSampleType, {rateIndex, channelMode}) {}
};
struct TBatchMixStereoChannels : TBatchCommand {
    TBatchMixStereoChannels(int ll, int lr, int rl, int rr) : TBatchCommand(BatchKind::MixStereoChannels, {ll, lr, rl, rr}) {}
};
struct TBatchPhaser : TBatchCommand {
    TBatchPhaser(int delay, int mix, int feedback) : TBatchCommand(BatchKind::Phaser, {delay, mix, feedback}) {}
};
struct TBatchFlanger : TBatchCommand {
    TBatchFlanger(int rate, int depth, int gain, int sweepDepth, int sweepRate, int sweepPhase)
        : TBatchCommand(BatchKind::Flanger, {rate, depth, gain, sweepDepth, sweepRate, sweepPhase}) {}
};
struct TBatchChorus : TBatchCommand {
    TBatchChorus(int rate, int depth, int gain, int sweepDepth, int sweepRate, int sweepPhase)
        : TBatchCommand(BatchKind::Chorus, {rate, depth, gain, sweepDepth, sweepRate, sweepPhase}) {}
};

// A new record for the picker's row `index` (0 .. 16) from the stored
// effect values.
TBatchCommand NewBatchCommand(int index, const TGlobalVars& vars);
