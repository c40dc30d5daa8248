#pragma once
// The parameter dialogs of the dynamics and time-based effects: amplify,
// normalize, dynamic range compressor, echo, reverb, chorus, flanger, phaser
// and vibrato. Each loads its rows from the stored effect values and, after
// OK, StoreToSettings puts the confirmed values back there (the vibrato into
// the run-time record) for the caller to apply.
#include <QString>
#include <memory>

#include "EffectForm.h"

class TAmplifyForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kAmplify };
    TAmplifyForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TNormalizeForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kNormalizePeak };
    TNormalizeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    // Closes with OK only for a peak level up to 500 %.
    void ButtonOKClick() override;
    std::pair<int, int> AcceptedRange(int) const override { return {0, 500}; }
};

class TDynamicRangeCompressorForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kThreshold, kRate };
    TDynamicRangeCompressorForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(Threshold, kThreshold)
    SW_EFFECT_ROW_HANDLERS(Rate, kRate)
    bool EditThresholdKeyPress(QKeyEvent* key) { return EditKeyPress(kThreshold, key); }
};

// The rows of the echo and the phaser: delay time, mix depth, feedback gain.
class TDelayRowsForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kDelayTime, kMixDepth, kFeedbackGain };
    using TEffectForm::TEffectForm;
    SW_EFFECT_ROW_HANDLERS(DelayTime, kDelayTime)
    SW_EFFECT_ROW_HANDLERS(MixDepth, kMixDepth)
    SW_EFFECT_ROW_HANDLERS(FeedbackGain, kFeedbackGain)
};

class TEchoForm : public TDelayRowsForm {
    Q_OBJECT
public:
    TEchoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TReverbForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kDelayTime, kMixDepth, kFeedbackGain, kReverbGain, kReverbFrequency, kTaps };
    TReverbForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(DelayTime, kDelayTime)
    SW_EFFECT_ROW_HANDLERS(MixDepth, kMixDepth)
    SW_EFFECT_ROW_HANDLERS(FeedbackGain, kFeedbackGain)
    SW_EFFECT_ROW_HANDLERS(ReverbGain, kReverbGain)
    SW_EFFECT_ROW_HANDLERS(ReverbFrequency, kReverbFrequency)
    SW_EFFECT_ROW_HANDLERS(Taps, kTaps)
};

// The chorus and the flanger have the same six rows.
class TSweepRowsForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kDelayRate, kMixDepth, kFeedbackGain, kSweepDepth, kSweepRate, kSweepPhase };
    using TEffectForm::TEffectForm;
    SW_EFFECT_ROW_HANDLERS(DelayRate, kDelayRate)
    SW_EFFECT_ROW_HANDLERS(MixDepth, kMixDepth)
    SW_EFFECT_ROW_HANDLERS(FeedbackGain, kFeedbackGain)
    SW_EFFECT_ROW_HANDLERS(SweepDepth, kSweepDepth)
    SW_EFFECT_ROW_HANDLERS(SweepRate, kSweepRate)
    SW_EFFECT_ROW_HANDLERS(SweepPhase, kSweepPhase)
};

class TChorusForm : public TSweepRowsForm {
    Q_OBJECT
public:
    TChorusForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TFlangerForm : public TSweepRowsForm {
    Q_OBJECT
public:
    TFlangerForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TPhaserForm : public TDelayRowsForm {
    Q_OBJECT
public:
    TPhaserForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

// The vibrato's values live in the run-time record, not in the settings.
class TVibratoForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kSweepDepth, kSweepRate, kSweepPhase };
    TVibratoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(SweepDepth, kSweepDepth)
    SW_EFFECT_ROW_HANDLERS(SweepRate, kSweepRate)
    SW_EFFECT_ROW_HANDLERS(SweepPhase, kSweepPhase)
};

// The dialog of an effect command by its action name ("ActionEcho", ...);
// null for an action without a dialog here.
std::unique_ptr<TEffectForm> CreateEffectForm(const QString& actionName, TGlobalVars& vars,
                                              TEffectRuntimeValues& runtime, TEffectHost& host,
                                              QWidget* parent = nullptr);
