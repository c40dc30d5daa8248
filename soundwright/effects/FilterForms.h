#pragma once
// The 12-band graphic equalizer and the filter dialogs: high-pass, notch,
// band-pass, low-pass, low-shelf, high-shelf and peak. The equalizer bands
// and the high-pass frequency are stored in the settings; the other filters
// keep theirs in the run-time record.
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "EffectForm.h"

class QGroupBox;

// Twelve vertical band sliders in tenths of a decibel (-180 .. 180), the
// scale labels left of them (a double click sets every band to the label's
// level) and the presets in a box of their own. No edit boxes.
class TEqualizerForm : public TEffectForm {
    Q_OBJECT
public:
    static constexpr int kBands = 12;
    static constexpr int kMaxBand = 180;   // 18 dB

    TEqualizerForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);

    QGroupBox* GroupBoxEqualizer = nullptr;
    QGroupBox* GroupBoxPresets = nullptr;
    QLabel* Label18dB = nullptr;    // "18 dB", top
    QLabel* Label10dB = nullptr;    // "0 dB", middle
    QLabel* Label18dB2 = nullptr;   // "-18 dB", bottom
    std::array<TImageSlider*, kBands> Bands{};
    std::array<QLabel*, kBands> LabelBands{};

    void LoadFromSettings() override;
    void StoreToSettings() override;
    void SetControlsEnabled(bool enabled) override;
    // The equalizer has no boxes to check or leave.
    void ButtonOKClick() override;

    void Label18dBDblClick() { SetAllBands(kMaxBand); }
    void Label10dBDblClick() { SetAllBands(0); }
    void Label18dB2DblClick() { SetAllBands(-kMaxBand); }

    // The band values, band 1 first.
    std::vector<int> BandValues() const;
    void SetAllBands(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyPreset(int index);
    void LayOut();
};

// The frequency box every filter dialog has; the high-pass has nothing else.
class TFrequencyForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kFrequency, kSteepness, kGain };
    using TEffectForm::TEffectForm;
};

class THighPassForm : public TFrequencyForm {
    Q_OBJECT
public:
    THighPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

// Frequency and steepness: the notch, band-pass and low-pass.
class TSteepnessRowsForm : public TFrequencyForm {
    Q_OBJECT
public:
    using TFrequencyForm::TFrequencyForm;
    SW_EFFECT_ROW_HANDLERS(Steepness, kSteepness)
};

// Frequency, steepness and a signed gain: the shelves and the peak filter.
class TGainRowsForm : public TSteepnessRowsForm {
    Q_OBJECT
public:
    using TSteepnessRowsForm::TSteepnessRowsForm;
    SW_EFFECT_ROW_HANDLERS(Gain, kGain)
    bool EditGainKeyPress(QKeyEvent* key) { return EditKeyPress(kGain, key); }
};

class TNotchForm : public TSteepnessRowsForm {
    Q_OBJECT
public:
    TNotchForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TBandPassForm : public TSteepnessRowsForm {
    Q_OBJECT
public:
    TBandPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TLowPassForm : public TSteepnessRowsForm {
    Q_OBJECT
public:
    TLowPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TLowShelfForm : public TGainRowsForm {
    Q_OBJECT
public:
    TLowShelfForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class THighShelfForm : public TGainRowsForm {
    Q_OBJECT
public:
    THighShelfForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

class TPeakEQForm : public TGainRowsForm {
    Q_OBJECT
public:
    TPeakEQForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
};

// The equalizer or filter dialog of an action ("ActionEqualizer",
// "ActionHighPass", ...); null for any other action.
std::unique_ptr<TEffectForm> CreateFilterForm(const QString& actionName, TGlobalVars& vars,
                                              TEffectRuntimeValues& runtime, TEffectHost& host,
                                              QWidget* parent = nullptr);

