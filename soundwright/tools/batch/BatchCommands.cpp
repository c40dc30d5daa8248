/*
 * Turns batch command records into list text and builds new records. Caption looks up a fixed
 * caption table by the kind's enum position. SettingsText fills a per-kind pattern with the
 * record's Values, in field order, through Format. NewBatchCommand picks the record class for a
 * picker row and seeds it from the stored effect values in TGlobalVars.
 */
#include "BatchCommands.h"

#include "GlobalVars.h"

namespace {
// One caption per BatchKind, in enum order. Caption indexes this table directly, so a new kind
// needs its caption at the same position.
const char* const kCaptions[kBatchKindCount] = {
    "Insert Silence At The Start", "Insert Silence At The End", "Amplify", "Normalize", "High-Pass Filter",
    "Equalizer", "Echo", "Reverb", "Noise Reduction", "Speed Change", "Pitch Change", "Dynamic Range Compressor",
    "Convert Sample Rate And Channel", "Mix Stereo Channels", "Phaser", "Flanger", "Chorus"};

// Replaces each "%d" in pattern, left to right, with the next value of v, or with 0 once v runs
// out. Any other '%' stays literal. So "Amplify Gain (%) = %d" with {150} gives "Amplify Gain (%)
// = 150", and with an empty vector it ends in "= 0".
QString Format(const char* pattern, const std::vector<int>& v) {
    QString s = QString::fromLatin1(pattern);
    QString out;
    std::size_t next = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The bounds check keeps a trailing '%' literal instead of reading past the end.
        if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == 'd') {
            out += QString::number(next < v.size() ? v[next] : 0);
            ++next;
            // Steps over the 'd' just consumed.
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}
}  // namespace

QString TBatchCommand::Caption() const { return QString::fromLatin1(kCaptions[int(Kind)]); }

// The stored rate index is clamped to the table's 0..9. So index 3 gives 44100, a missing or
// negative index gives 96000, and a stored 12 gives 6000.
int TBatchCommand::ConvertRate() const { return kBatchConvertRates[qBound(0, Value(0), 9)]; }
// Only a stored 1 means mono. A 0, any other value or a missing field gives 2 channels.
int TBatchCommand::ConvertChannels() const { return Value(1) == 1 ? 1 : 2; }

QString TBatchCommand::SettingsText() const {
    // Echo and Phaser share this three-field pattern, and Flanger and Chorus share the six-field
    // one below.
    static const char* const echo = "Delay Time (ms) = %d, Mix Depth (%) = %d, Feedback Gain (%) = %d";
    static const char* const flanger = "Delay Rate (%) = %d, Mix Depth (%) = %d, Feedback Gain (%) = %d, Sweep Depth "
                                       "(%) = %d, Sweep Rate (%) = %d, Sweep Phase (Deg) = %d";
    switch (Kind) {
    case BatchKind::InsertSilenceAtTheStart:
    case BatchKind::InsertSilenceAtTheEnd: return Format("Silence Time (ms) = %d", Values);
    case BatchKind::Amplify: return Format("Amplify Gain (%) = %d", Values);
    case BatchKind::Normalize: return Format("Normalize Peak Level (%) = %d", Values);
    case BatchKind::HighPass: return Format("Frequency (Hz) = %d", Values);
    // No values are shown here, although the record holds twelve of them.
    case BatchKind::Equalizer: return "Click on Settings to view or change.";
    case BatchKind::Echo:
    case BatchKind::Phaser: return Format(echo, Values);
    case BatchKind::Reverb:
        return Format("Delay Time (ms) = %d, Mix Depth (%) = %d, Feedback Gain (%) = %dReverb Gain (%) = %d, Reverb "
                      "Frequency: (Hz) = %d, Taps Before delay Feedback = %d",
                      Values);
    case BatchKind::NoiseReduction:
        return Format("Threshold (dB) = %d, Rate (%) = %d, Root-Mean-Square Time (ms) = %d", Values);
    case BatchKind::SpeedChange: return Format("Speed Adjust (%) = %d", Values);
    case BatchKind::PitchChange: return Format("Pitch Adjust (%) = %d", Values);
    case BatchKind::Compressor: return Format("Threshold (dB) = %d, Rate (%) = %d", Values);
    // Shown in words rather than stored numbers: the rate goes through ConvertRate, and the
    // channel word follows the same rule as ConvertChannels.
    case BatchKind::ConvertSampleType:
        return QString("Convert Sample Rate = %1, Convert Channel = %2")
            .arg(ConvertRate())
            .arg(Value(1) == 1 ? "Mono" : "Stereo");
    case BatchKind::MixStereoChannels:
        return Format("New Left Channel, Left (%) = %d, New Left Channel, Right (%) = %d, New Right Channel, Left "
                      "(%) = %d, New Right Channel, Right (%) = %d",
                      Values);
    case BatchKind::Flanger:
    case BatchKind::Chorus: return Format(flanger, Values);
    }
    // Reached only for a Kind outside the listed enumerators.
    return QString();
}

// The index is clamped to 0..16 first, so -1 gives an Insert Silence At The Start record and 40
// gives a Chorus record. Both silence kinds share InsertSilenceTime.
TBatchCommand NewBatchCommand(int index, const TGlobalVars& v) {
    switch (BatchKind(qBound(0, index, kBatchKindCount - 1))) {
    case BatchKind::InsertSilenceAtTheStart: return TBatchInsertSilenceAtTheStart(v.InsertSilenceTime);
    case BatchKind::InsertSilenceAtTheEnd: return TBatchInsertSilenceAtTheEnd(v.InsertSilenceTime);
    case BatchKind::Amplify: return TBatchAmplify(v.DefAmplify);
    case BatchKind::Normalize: return TBatchNormalize(v.DefNormalize);
    case BatchKind::HighPass: return TBatchHighPass(v.DefHighPass);
    // Copies the first twelve entries of EqualizerBuf into the record.
    case BatchKind::Equalizer: return TBatchEqualizer(std::vector<int>(v.EqualizerBuf, v.EqualizerBuf + 12));
    case BatchKind::Echo: return TBatchEcho(v.DefEchoDelayTime, v.DefEchoMixDepth, v.DefEchoFeedbackGain);
    case BatchKind::Reverb:
        return TBatchReverb(v.DefReverbDelayTime, v.DefReverbMixDepth, v.DefReverbFeedbackGain, v.DefReverbGain,
                            v.DefReverbFrequency, v.DefReverbTaps);
    case BatchKind::NoiseReduction:
        return TBatchNoiseReduction(v.DefNoiseReductionThreshold, v.DefNoiseReductionRate,
                                    v.DefNoiseReductionRMSTime);
    case BatchKind::SpeedChange: return TBatchSpeedChange(v.DefSpeedChange);
    case BatchKind::PitchChange: return TBatchPitchChange(v.DefPitchChange);
    case BatchKind::Compressor: return TBatchCompressor(v.DefCompressorThreshold, v.DefCompressorRate);
    // Not taken from the settings: every new conversion record starts at rate index 3 (44100 Hz)
    // and channel mode 0 (stereo).
    case BatchKind::ConvertSampleType: return TBatchConvertSampleType(3, 0);
    case BatchKind::MixStereoChannels:
        return TBatchMixStereoChannels(v.DefMixChanLL, v.DefMixChanLR, v.DefMixChanRL, v.DefMixChanRR);
    case BatchKind::Phaser: return TBatchPhaser(v.DefPhaserDelayTime, v.DefPhaserMixDepth, v.DefPhaserFeedbackGain);
    case BatchKind::Flanger:
        return TBatchFlanger(v.DefFlangerDelayRate, v.DefFlangerMixDepth, v.DefFlangerFeedbackGain,
                             v.DefFlangerSweepDepth, v.DefFlangerSweepRate, v.DefFlangerSweepPhase);
    case BatchKind::Chorus:
        return TBatchChorus(v.DefChorusDelayRate, v.DefChorusMixDepth, v.DefChorusFeedbackGain, v.DefChorusSweepDepth,
                            v.DefChorusSweepRate, v.DefChorusSweepPhase);
    }
    return TBatchAmplify(100);
}
