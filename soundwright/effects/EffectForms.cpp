/*
 * Builds the parameter dialogs of nine effects. Each constructor makes one Build call with a list
 * of parameter rows bound to integer fields, a table of named presets and a preview code. The
 * shared rows of echo/phaser and chorus/flanger come from two helpers, which keep the row order
 * equal to the enums of TDelayRowsForm and TSweepRowsForm. Every preset lists its values in that
 * same row order. Normalize alone overrides the OK handler, and CreateEffectForm maps a command's
 * action name to one of these dialogs or passes it on to the filter and level factories.
 */
#include "EffectForms.h"

#include <QLineEdit>
#include <exception>

#include "EditCommands.h"
#include "EffectValues.h"
#include "FilterForms.h"
#include "GlobalVars.h"
#include "LevelForms.h"
#include "MessageService.h"

namespace {

// Preview operation types.
enum PreviewCode {
    // The numbers are explicit and not consecutive; Normalize is the only dialog here that passes
    // kCodeNone.
    kCodeNone = 0,
    kCodeCompressor = 1,
    kCodeAmplify = 2,
    kCodeEcho = 5,
    kCodeReverb = 6,
    kCodePhaser = 12,
    kCodeFlanger = 13,
    kCodeChorus = 14,
    kCodeVibrato = 21,
};

// Delay, mix depth and feedback gain of the echo and the phaser.
std::vector<TParamRowDef> DelayRows(int* delay, int* mix, int* feedback, const char* delayMinName) {
    // Both echo and phaser get a 0 to 5000 ms delay row; only the object name of its minimum label
    // differs: echo passes "LabelTDelayTimeMin" and phaser nullptr.
    TParamRowDef d = RangedRow("DelayTime", "&Delay Time:", 4, 0, 5000, "0 ms", "5000 ms", delay);
    d.minLabelName = delayMinName;
    // The order delay, mix, feedback is the order of kDelayTime, kMixDepth and kFeedbackGain, and
    // of the three numbers in every echo and phaser preset.
    return {d, PercentRow("MixDepth", "&Mix Depth:", mix), PercentRow("FeedbackGain", "&Feedback &Gain:", feedback)};
}

// The six rows of the chorus and the flanger.
std::vector<TParamRowDef> ModulationRows(int* delayRate, int* depth, int* gain, int* sweepDepth, int* sweepRate,
                                          int* sweepPhase) {
    // The order matches TSweepRowsForm's enum and the six numbers of each chorus and flanger
    // preset. For example, chorus "Bathroom" {10, 20, 60, 0, 0, 90} gives delay rate 10, depth 20,
    // gain 60, sweep depth 0, sweep rate 0 and phase 90 degrees. Only the phase row is ranged, 0
    // to 359.
    return {PercentRow("DelayRate", "&Delay Rate (%):", delayRate, 4),
            PercentRow("MixDepth", "Depth &Percent (%):", depth),
            PercentRow("FeedbackGain", "&Gain Percent (%):", gain),
            PercentRow("SweepDepth", "Sweep Depth (%):", sweepDepth),
            PercentRow("SweepRate", "Sweep Rate (%):", sweepRate),
            RangedRow("SweepPhase", "Sweep Phase (Deg):", 3, 0, 359, "0 Deg", "359 Deg", sweepPhase)};
}

}  // namespace

// ---- Amplify --------------------------------------------------------------------

TAmplifyForm::TAmplifyForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // The one row is bound to vars.DefAmplify, and each preset carries one value, e.g. "Double
    // Volume" puts 200 into that row.
    Build("Amplify", "AmplifyForm", {PlainRow("Amplify", "&Amplify Gain (%):", &vars.DefAmplify)},
          {{"Quarter Volume", {25}}, {"Half Volume", {50}}, {"Double Volume", {200}}, {"Triple Volume", {300}}},
          kCodeAmplify);
}

// ---- Normalize ------------------------------------------------------------------

TNormalizeForm::TNormalizeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                               QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    Build("Normalize", "NormalizeForm", {PlainRow("NormalizePeak", "&Normalize Peak Level:", &vars.DefNormalize)},
          {{"Very Soft Audio Level", {20}},
           {"Soft Audio Level", {40}},
           {"Normal Audio Level", {75}},
           {"Maximun Audio Level", {100}}},
          kCodeNone);
}

// Checks the peak row itself before closing. If StrToInt throws a std::exception, that message is
// shown; a parsed value above 500 shows the range error instead. In both cases the dialog stays
// open with focus back in the edit.
void TNormalizeForm::ButtonOKClick() {
    // Rows() is indexed by the enum, so kNormalizePeak (0) is the single row Build was given.
    QLineEdit* edit = Rows()[kNormalizePeak].Edit;
    int peak = 0;
    try {
        peak = StrToInt(edit->text());
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), this);
        edit->setFocus();
        return;
    }
    // Only the top is bounded here: 500 closes with OK, 501 shows the error. AcceptedRange reports
    // the same 0 to 500.
    if (peak < 501) {
        accept();
        return;
    }
    edit->setFocus();
    sw::ShowError("Normailze Peak Level must be less than 500%. Please try again.", this);
}

// ---- Dynamic range compressor -------------------------------------------------------

TDynamicRangeCompressorForm::TDynamicRangeCompressorForm(TGlobalVars& vars, TEffectRuntimeValues& runtime,
                                                         TEffectHost& host, QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // The threshold spans -40 to 0 dB, so the row is marked isSigned after RangedRow builds it.
    // Presets give threshold then rate, e.g. "TV / Radio Advertisement" is -6 dB at rate 50.
    TParamRowDef threshold =
        RangedRow("Threshold", "&Threshold:", 4, -40, 0, "-40 dB", "0 dB", &vars.DefCompressorThreshold);
    threshold.isSigned = true;
    Build("Dynamic Range Compressor", "DynamicRangeCompressorForm",
          {threshold, PercentRow("Rate", "&Rate:", &vars.DefCompressorRate)},
          {{"General Voice Level", {-10, 50}}, {"TV / Radio Advertisement", {-6, 50}}}, kCodeCompressor);
}

// ---- Echo -------------------------------------------------------------------------

TEchoForm::TEchoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TDelayRowsForm(vars, runtime, host, parent) {
    // Each of the twelve presets lists delay ms, mix % and feedback %, e.g. "Many Echoes" is 500
    // ms, 50 %, 70 %.
    Build("Echo", "EchoForm",
          DelayRows(&vars.DefEchoDelayTime, &vars.DefEchoMixDepth, &vars.DefEchoFeedbackGain, "LabelTDelayTimeMin"),
          {{"Echo", {200, 70, 40}},
           {"Velvo Left Channel", {120, 50, 0}},
           {"Velvo Right Channel", {60, 50, 0}},
           {"Large Cavern", {300, 25, 30}},
           {"Large Tunnel", {80, 70, 60}},
           {"Many Echoes", {500, 50, 70}},
           {"Phylarmonic hall", {340, 10, 70}},
           {"Psychodelic reverb", {750, 30, 70}},
           {"Small Cavern", {200, 70, 10}},
           {"Small Echo", {200, 70, 0}},
           {"Small Tunnel", {26, 60, 10}},
           {"Very Large Cavern", {360, 35, 50}}},
          kCodeEcho);
}

// ---- Reverb -----------------------------------------------------------------------

TReverbForm::TReverbForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // Reverb has its own six rows with a 0 to 1000 ms delay, 10 to 22050 Hz frequency and 1 to 10
    // taps. "Allien Saying" {30, 60, 60, 30, 11025, 8} means delay 30 ms, mix 60, feedback 60,
    // reverb gain 30, frequency 11025 Hz and 8 taps.
    Build("Reverb", "ReverbForm",
          {RangedRow("DelayTime", "&Delay Time:", 4, 0, 1000, "0 ms", "1000 ms", &vars.DefReverbDelayTime),
           PercentRow("MixDepth", "&Mix Depth:", &vars.DefReverbMixDepth),
           PercentRow("FeedbackGain", "&Feedback &Gain:", &vars.DefReverbFeedbackGain),
           PercentRow("ReverbGain", "&Reverb Gain:", &vars.DefReverbGain),
           RangedRow("ReverbFrequency", "Reverb &Frequency:", 5, 10, 22050, "10 Hz", "22050 Hz",
                  &vars.DefReverbFrequency),
           RangedRow("Taps", "Taps Before delay Feedback:", 3, 1, 10, "1", "10", &vars.DefReverbTaps)},
          {{"Allien Saying", {30, 60, 60, 30, 11025, 8}},
           {"Cellar", {30, 60, 25, 60, 11025, 10}},
           {"Metal", {25, 40, 8, 40, 11025, 10}},
           {"Metal Flanger", {4, 41, 28, 20, 11025, 10}},
           {"Metal Resonance (Second Metal Voice)", {4, 10, 97, 0, 11025, 10}},
           {"Room Left Channel", {15, 10, 28, 88, 11025, 10}},
           {"Room Right Channel", {15, 11, 35, 92, 11025, 10}},
           {"Small Room Left Channel", {2, 10, 31, 59, 11025, 10}},
           {"Small Room Right Channel", {2, 10, 29, 61, 11025, 10}}},
          kCodeReverb);
}

// ---- Chorus -----------------------------------------------------------------------

TChorusForm::TChorusForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TSweepRowsForm(vars, runtime, host, parent) {
    // Chorus and flanger differ only in their bound fields and presets, so editing ModulationRows
    // changes both dialogs and the meaning of every preset value in each.
    Build("Chorus", "ChorusForm",
          ModulationRows(&vars.DefChorusDelayRate, &vars.DefChorusMixDepth, &vars.DefChorusFeedbackGain,
                         &vars.DefChorusSweepDepth, &vars.DefChorusSweepRate, &vars.DefChorusSweepPhase),
          {{"Bathroom", {10, 20, 60, 0, 0, 90}},
           {"Bathroom with Light Flanger", {31, 45, 60, 25, 12, 90}},
           {"Cassete Tape Hard Stretched", {31, 45, 60, 90, 25, 0}},
           {"Cassete Tape Light Stretched", {8, 50, 25, 1, 25, 90}},
           {"Electronic Voice", {7, 60, 0, 15, 90, 90}},
           {"Flying Hard Flanger", {90, 50, 90, 2, 12, 90}},
           {"Psychedelic", {31, 70, 50, 1, 1, 90}},
           {"Simple Chorus", {7, 45, 2, 0, 1, 90}},
           {"Slow Metallic Flanger", {31, 45, 60, 12, 9, 120}},
           {"Stereo Chorus Left", {5, 30, 60, 2, 12, 90}},
           {"Stereo Chorus Right", {7, 30, 60, 3, 10, 90}}},
          kCodeChorus);
}

// ---- Flanger ----------------------------------------------------------------------

TFlangerForm::TFlangerForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TSweepRowsForm(vars, runtime, host, parent) {
    // Seventeen presets, six values each in ModulationRows order.
    Build("Flanger", "FlangerForm",
          ModulationRows(&vars.DefFlangerDelayRate, &vars.DefFlangerMixDepth, &vars.DefFlangerFeedbackGain,
                         &vars.DefFlangerSweepDepth, &vars.DefFlangerSweepRate, &vars.DefFlangerSweepPhase),
          {{"Blur", {14, 50, 30, 99, 18, 40}},
           {"Classic Flanger", {14, 50, 30, 99, 10, 70}},
           {"Crying Flanger", {14, 35, 70, 99, 7, 70}},
           {"Deep Slow Flanger", {80, 70, 50, 10, 1, 20}},
           {"Fast Sweeping Loop", {100, 50, 85, 90, 30, 90}},
           {"Flanger-Vibrato", {6, 49, 10, 54, 53, 40}},
           {"Light Chorus", {70, 50, 1, 99, 0, 50}},
           {"Light Reflective Room", {100, 10, 90, 10, 10, 90}},
           {"Little Steel Balls", {100, 50, 85, 99, 100, 90}},
           {"Metal Bunker", {70, 45, 88, 99, 0, 50}},
           {"Old TV-Set", {14, 50, 75, 99, 0, 120}},
           {"Receiver", {100, 50, 85, 80, 15, 90}},
           {"Reflective Room", {14, 8, 41, 1, 42, 40}},
           {"Slow & Easy Flanger", {10, 50, 1, 99, 1, 35}},
           {"Slow Flanger", {3, 35, 10, 40, 4, 40}},
           {"Soft Spread", {15, 72, 18, 22, 11, 12}},
           {"Up & Down", {80, 50, 70, 10, 19, 20}}},
          kCodeFlanger);
}

// ---- Phaser -----------------------------------------------------------------------

TPhaserForm::TPhaserForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TDelayRowsForm(vars, runtime, host, parent) {
    // The four phaser presets use the same three-value layout as echo: delay ms, mix %, feedback
    // %.
    Build("Phaser", "PhaserForm",
          DelayRows(&vars.DefPhaserDelayTime, &vars.DefPhaserMixDepth, &vars.DefPhaserFeedbackGain, nullptr),
          {{"Gymnastic Hall", {300, 30, 45}},
           {"Large Hall", {239, 80, 85}},
           {"Shower Room", {60, 30, 60}},
           {"Stadium", {400, 25, 50}}},
          kCodePhaser);
}

// ---- Vibrato ----------------------------------------------------------------------

TVibratoForm::TVibratoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // The run-time defaults 40, 15 and 95 equal the "Fast Vibrato" preset. Sweep frequency is
    // limited to 0 to 50 Hz.
    Build("Vibrato", "VibratoForm",
          {PercentRow("SweepDepth", "Sweep Depth (%):", &runtime.VibratoSweepDepth),
           RangedRow("SweepRate", "Sweep Frequency (hz):", 3, 0, 50, "0 hz", "50 hz", &runtime.VibratoSweepRate),
           RangedRow("SweepPhase", "Sweep Phase (Deg):", 3, 0, 359, "0 Deg", "359 Deg", &runtime.VibratoSweepPhase)},
          {{"Fast Vibrato", {40, 15, 95}}, {"Robotic Voice", {70, 20, 90}}, {"Slow Vibrato", {40, 1, 95}}},
          kCodeVibrato);
}

// ---- Factory ----------------------------------------------------------------------

std::unique_ptr<TEffectForm> CreateEffectForm(const QString& actionName, TGlobalVars& vars,
                                              TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent) {
    // Built on the first call; each entry pairs an action name with the factory of one dialog
    // class.
    static const TEffectFormEntry kForms[] = {
        {"ActionAmplify", &MakeEffectForm<TAmplifyForm>},
        {"ActionNormalize", &MakeEffectForm<TNormalizeForm>},
        {"ActionCompressor", &MakeEffectForm<TDynamicRangeCompressorForm>},
        {"ActionEcho", &MakeEffectForm<TEchoForm>},
        {"ActionReverb", &MakeEffectForm<TReverbForm>},
        {"ActionChorus", &MakeEffectForm<TChorusForm>},
        {"ActionFlanger", &MakeEffectForm<TFlangerForm>},
        {"ActionPhaser", &MakeEffectForm<TPhaserForm>},
        {"ActionVibrato", &MakeEffectForm<TVibratoForm>},
    };
    // This table is searched first, then the filter factory, then the level factory, whose result
    // is returned as is. A name found earlier never reaches the later factories.
    if (auto form = MakeEffectFormFrom(kForms, actionName, vars, runtime, host, parent)) return form;
    if (auto form = CreateFilterForm(actionName, vars, runtime, host, parent)) return form;
    return CreateLevelForm(actionName, vars, runtime, host, parent);
}
