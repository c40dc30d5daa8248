/*
 * Defines the 12-band equalizer dialog and the seven filter dialogs on top of TEffectForm. Each
 * constructor calls Build with a title, an object name, its row definitions, its presets and a
 * preview operation type. Each row points at the field it edits: a settings field for the
 * high-pass, or a run-time field for the other filters. The equalizer has no rows: after Build it
 * rearranges the layout around slider bands that it loads, stores and sets from presets itself.
 * CreateFilterForm picks the dialog for an action name from a static table.
 */
#include "FilterForms.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "DialogConventions.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "ImageSlider.h"

namespace {

// Preview operation types.
enum PreviewCode {
    // These are handed as the last argument to Build, one per dialog.
    kCodeHighPass = 3,
    kCodeEqualizer = 4,
    kCodeNotch = 15,
    kCodeBandPass = 16,
    kCodeLowPass = 17,
    kCodeLowShelf = 18,
    kCodeHighShelf = 19,
    kCodePeakEQ = 20,
};

// The caption for Bands[i] sits under that slider; "16k" also sets the column width in LayOut.
const char* const kBandLabels[TEqualizerForm::kBands] = {"31", "62", "125", "250", "500", "1k",
                                                         "2k", "4k", "6k", "9k", "12k", "16k"};

// Values are in tenths of a decibel, band 1 first. For example, -180 is -18 dB, the slider
// minimum. Preset i shows at combo index i+1, which ApplyPreset accounts for.
std::vector<TEffectPreset> EqualizerPresets() {
    return {
        {"Basic Low Boost", {30, 55, 30, 15, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Basic High Boost", {0, 0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 60}},
        {"1960s", {-50, -180, -50, 0, -30, 80, 0, 75, 45, 30, 15, 0}},
        {"Classic V", {0, 20, -30, -55, -90, -80, -60, -50, -20, 10, 10, 0}},
        {"Basic Mid Boost", {0, 0, 0, 0, 15, 30, 30, 15, 0, 0, 0, 0}},
        {"Basic High Cut", {0, 0, 0, 0, 0, 0, -15, -30, -45, -60, -75, -90}},
        {"Basic Low Cut", {-20, -50, -35, -20, -10, 0, 0, 0, 0, 0, 0, 0}},
        {"Basic Mid Cut", {0, 0, 0, 0, -20, -40, -40, -10, 0, 0, 0, 0}},
        {"Ghetto Fab (Attention: extreme  bass boost)", {120, 140, 120, 65, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Lo Fi", {-180, -180, -180, -90, 90, 90, 90, -90, -180, -180, -180, -180}},
        {"Raver Neighhor", {0, 10, 20, 0, -50, -90, -140, -180, -180, -180, -180, -180}},
        {"Telephonic", {-180, -180, 0, 0, 0, 0, -40, -100, -160, -180, -180, -180}},
        {"Just Bass", {0, 0, 0, 0, -50, -110, -180, -180, -180, -180, -180, -180}},
        {"Just Treble", {-180, -180, -180, -180, -130, -50, 0, 0, 0, 0, 0, 0}},
        {"1k Notch", {0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0}},
        {"Vocal Presence Boost", {0, 0, 0, 0, 0, 10, 25, 10, 0, 0, 0, 0}},
        {"Vocal Presence Cut", {0, 0, 0, 0, 0, -10, -25, -10, 0, 0, 0, 0}},
        {"Remove Sub-Bass", {-180, -50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Notch Every 2nd Octave", {-180, 90, -180, 90, -180, 90, -180, 90, -180, 90, -180, 90}},
        {"AM Radio", {-55, -180, 0, -115, 20, -10, -40, -70, -100, -130, -160, -180}},
    };
}

// The frequency box: digits only, no slider, no range beyond its length.
TParamRowDef FrequencyRow(int maxLength, int* value) {
    TParamRowDef s;
    s.name = "Frequency";
    s.caption = "Frequency (Hz):";
    // maxLength is the only bound on the frequency. With 4 digits, the high-pass allows at most
    // 9999 Hz; the other filters use 5 digits, up to 99999 Hz.
    s.maxLength = maxLength;
    s.slider = false;
    s.minText = s.maxText = "";
    s.value = value;
    return s;
}

TParamRowDef SteepnessRow(int* value) {
    TParamRowDef s;
    s.name = "Steepness";
    s.caption = "&Steepness (%):";
    // Four characters fit "100", the largest allowed value.
    s.maxLength = 4;
    s.min = 0;
    s.max = 100;
    s.minText = "0 %";
    s.maxText = "100 %";
    s.value = value;
    return s;
}

TParamRowDef GainRow(int* value) {
    TParamRowDef s;
    s.name = "Gain";
    s.caption = "&Gain (dB):";
    s.maxLength = 4;
    s.min = -90;
    s.max = 90;
    s.minText = "-90 dB";
    s.maxText = "90 dB";
    // Signed, so a leading minus is accepted; four characters fit "-90".
    s.isSigned = true;
    s.value = value;
    return s;
}

// The three presets of a filter at 10 kHz, 1 kHz and 200 Hz; shelves and
// peak add their gain.
std::vector<TEffectPreset> FilterPresets(const QString& prefix, bool withGain) {
    std::vector<TEffectPreset> out;
    const struct {
        const char* name;
        int hz;
    } kAt[] = {{"10kHz", 10000}, {"1kHz", 1000}, {"200Hz", 200}};
    for (const auto& at : kAt) {
        // Values follow the row order: frequency, steepness 50, then gain -10 when withGain is
        // set. For example, "LowShelf Filter 1kHz" gives {1000, 50, -10}.
        std::vector<int> values{at.hz, 50};
        if (withGain) values.push_back(-10);
        out.push_back({prefix + " " + at.name, values});
    }
    return out;
}

}  // namespace

// ---- Equalizer ---------------------------------------------------------------------

TEqualizerForm::TEqualizerForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                               QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // Called with an empty row list; the bands are built in LayOut, which must run after Build
    // because it reworks the layout Build made.
    Build("Equalizer", "EqualizerForm", {}, EqualizerPresets(), kCodeEqualizer);
    LayOut();
    // The framework's preset handler sets rows; the bands are no rows.
    connect(ComboBoxPreset, &QComboBox::currentIndexChanged, this, [this](int index) { ApplyPreset(index); });
}

void TEqualizerForm::LayOut() {
    // The framework laid out presets, rows and buttons in one column. The
    // equalizer keeps the buttons and puts its two group boxes above them.
    auto* column = qobject_cast<QBoxLayout*>(layout());
    QLayout* buttons = nullptr;
    // Empties the column. The button layout is set aside whole, and the preset label and combo are
    // taken out of their layout before it is deleted. That lets both widgets survive and be moved
    // into GroupBoxPresets.
    while (column->count() > 0) {
        QLayoutItem* item = column->takeAt(0);
        if (QLayout* l = item->layout()) {
            if (l->indexOf(ButtonOK) >= 0) {
                buttons = l;
                continue;
            }
            l->removeWidget(LabelPreset);
            l->removeWidget(ComboBoxPreset);
            delete l;
        } else {
            // An item without a layout holds a widget placed directly in the column, or a spacer;
            // its widget is deleted, which is a no-op for null.
            delete item->widget();
            delete item;
        }
    }

    GroupBoxEqualizer = new QGroupBox("Equalizer", this);
    GroupBoxEqualizer->setObjectName("GroupBoxEqualizer");
    auto* grid = new QGridLayout(GroupBoxEqualizer);
    grid->setContentsMargins(10, 10, 12, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto scaleLabel = [this](const char* name, const char* text) {
        auto* l = new QLabel(text, GroupBoxEqualizer);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setToolTip("Double-click to set every band to this level");
        // The filter routes double clicks on these labels to eventFilter.
        l->installEventFilter(this);
        return l;
    };
    Label18dB = scaleLabel("Label18dB", "18 dB");
    Label10dB = scaleLabel("Label10dB", "0 dB");
    Label18dB2 = scaleLabel("Label18dB2", "-18 dB");
    auto* scale = new QVBoxLayout;
    scale->setContentsMargins(0, 0, 0, 0);
    scale->addWidget(Label18dB);
    scale->addStretch(1);
    scale->addWidget(Label10dB);
    scale->addStretch(1);
    scale->addWidget(Label18dB2);
    grid->addLayout(scale, 0, 0);

    // Every band column is as wide as the widest caption plus 16 pixels.
    const int columnWidth = fontMetrics().horizontalAdvance("16k") + 16;
    for (int i = 0; i < kBands; ++i) {
        const QString n = QString::number(i + 1);
        auto* s = new TImageSlider(GroupBoxEqualizer);
        s->setObjectName("Band" + n);
        s->setOrientation(Qt::Vertical);   // the maximum at the top
        // The range is -180..180 tenths, so one step of 1 is 0.1 dB.
        s->SetRange(-kMaxBand, kMaxBand);
        s->SetIncrement(1);
        s->SetOptions(TImageSlider::soSmooth);
        s->setFixedSize(columnWidth, 170);
        Bands[std::size_t(i)] = s;
        auto* l = new QLabel(kBandLabels[i], GroupBoxEqualizer);
        l->setObjectName("LabelBand" + n);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        LabelBands[std::size_t(i)] = l;
        // Column 0 holds the scale, so band i goes in column i+1: the slider in row 0 and its
        // caption in row 1.
        grid->addWidget(s, 0, i + 1, Qt::AlignHCenter);
        grid->addWidget(l, 1, i + 1, Qt::AlignHCenter);
    }

    GroupBoxPresets = new QGroupBox("&Select Presets", this);
    GroupBoxPresets->setObjectName("GroupBoxPresets");
    auto* presetRow = new QHBoxLayout(GroupBoxPresets);
    presetRow->setContentsMargins(10, 8, 10, 8);
    LabelPreset->setParent(GroupBoxPresets);
    ComboBoxPreset->setParent(GroupBoxPresets);
    presetRow->addWidget(LabelPreset);
    presetRow->addWidget(ComboBoxPreset, 1);

    column->addWidget(GroupBoxEqualizer);
    column->addWidget(GroupBoxPresets);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    // The kept button layout is appended last, so the buttons stay under the group boxes and the
    // separator line.
    if (buttons) column->addLayout(buttons);
    // The button order for Tab: sliders, presets, then the buttons.
    QWidget::setTabOrder(Bands.back(), ComboBoxPreset);
}

void TEqualizerForm::LoadFromSettings() {
    // EqualizerBuf[i] belongs to band i+1, the same order as BandValues.
    for (int i = 0; i < kBands; ++i) Bands[std::size_t(i)]->SetValue(vars_.EqualizerBuf[i]);
}

void TEqualizerForm::StoreToSettings() {
    // The bands are written before the base call, so they are stored before the preview operation
    // type is set.
    for (int i = 0; i < kBands; ++i) vars_.EqualizerBuf[i] = Bands[std::size_t(i)]->Value();
    TEffectForm::StoreToSettings();   // no rows: sets the preview operation type
}

void TEqualizerForm::SetControlsEnabled(bool enabled) {
    TEffectForm::SetControlsEnabled(enabled);   // preset label and box, buttons
    // The scale labels and captions are the equalizer's own widgets, so the base call does not
    // reach them.
    for (QLabel* l : {Label18dB, Label10dB, Label18dB2}) l->setEnabled(enabled);
    for (QLabel* l : LabelBands) l->setEnabled(enabled);
    for (TImageSlider* s : Bands) s->setEnabled(enabled);
}

void TEqualizerForm::ButtonOKClick() {
    accept();
}

std::vector<int> TEqualizerForm::BandValues() const {
    std::vector<int> v;
    for (const TImageSlider* s : Bands) v.push_back(s->Value());
    return v;
}

void TEqualizerForm::SetAllBands(int value) {
    for (TImageSlider* s : Bands) s->SetValue(value);
}

void TEqualizerForm::ApplyPreset(int index) {
    // Index 0 and indexes past the last preset apply nothing.
    if (index <= 0 || index > int(Presets().size())) return;
    const std::vector<int>& values = Presets()[std::size_t(index - 1)].values;
    // A values list shorter than kBands leaves the remaining bands as they were. For example,
    // index 1 ("Basic Low Boost") sets band 1 to 30 (3.0 dB).
    for (int i = 0; i < kBands && i < int(values.size()); ++i) Bands[std::size_t(i)]->SetValue(values[std::size_t(i)]);
}

bool TEqualizerForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Label18dB) {
            Label18dBDblClick();
            // Returning true consumes the double click, so the label gets nothing more.
            return true;
        }
        if (watched == Label10dB) {
            Label10dBDblClick();
            return true;
        }
        if (watched == Label18dB2) {
            Label18dB2DblClick();
            return true;
        }
    }
    // All other events, and double clicks on other objects, go to the base form.
    return TEffectForm::eventFilter(watched, event);
}

// ---- Filters -----------------------------------------------------------------------

THighPassForm::THighPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TFrequencyForm(vars, runtime, host, parent) {
    // This is the only filter whose frequency lives in the settings (vars.DefHighPass). Its
    // presets are 200 Hz and 4000 Hz.
    Build("High-Pass Filter", "HighPassForm", {FrequencyRow(4, &vars.DefHighPass)},
          {{"General Audio Cleanup", {200}}, {"Radio / Telephone Quality Audio", {4000}}}, kCodeHighPass);
}

TNotchForm::TNotchForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TSteepnessRowsForm(vars, runtime, host, parent) {
    // Frequency and steepness are both stored in the run-time record; the three presets are at 10
    // kHz, 1 kHz and 200 Hz with steepness 50.
    Build("Notch Filter", "NotchForm",
          {FrequencyRow(5, &runtime.NotchFrequency), SteepnessRow(&runtime.NotchSteepness)},
          FilterPresets("Notch Filter", false), kCodeNotch);
}

TBandPassForm::TBandPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TSteepnessRowsForm(vars, runtime, host, parent) {
    Build("BandPass Filter", "BandPassForm",
          {FrequencyRow(5, &runtime.BandPassFrequency), SteepnessRow(&runtime.BandPassSteepness)},
          FilterPresets("BandPass Filter", false), kCodeBandPass);
}

TLowPassForm::TLowPassForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TSteepnessRowsForm(vars, runtime, host, parent) {
    Build("LowPass Filter", "LowPassForm",
          {FrequencyRow(5, &runtime.LowPassFrequency), SteepnessRow(&runtime.LowPassSteepness)},
          FilterPresets("LowPass Filter", false), kCodeLowPass);
}

TLowShelfForm::TLowShelfForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TGainRowsForm(vars, runtime, host, parent) {
    // The rows are frequency, steepness and gain, in the order kFrequency, kSteepness, kGain. The
    // presets add -10 dB gain.
    Build("LowShelf Filter", "LowShelfForm",
          {FrequencyRow(5, &runtime.LowShelfFrequency), SteepnessRow(&runtime.LowShelfSteepness),
           GainRow(&runtime.LowShelfGain)},
          FilterPresets("LowShelf Filter", true), kCodeLowShelf);
}

THighShelfForm::THighShelfForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                               QWidget* parent)
    : TGainRowsForm(vars, runtime, host, parent) {
    Build("HighShelf Filter", "HighShelfForm",
          {FrequencyRow(5, &runtime.HighShelfFrequency), SteepnessRow(&runtime.HighShelfSteepness),
           GainRow(&runtime.HighShelfGain)},
          FilterPresets("HighShelf Filter", true), kCodeHighShelf);
}

TPeakEQForm::TPeakEQForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TGainRowsForm(vars, runtime, host, parent) {
    Build("PeakEQ Filter", "PeakEQForm",
          {FrequencyRow(5, &runtime.PeakEQFrequency), SteepnessRow(&runtime.PeakEQSteepness),
           GainRow(&runtime.PeakEQGain)},
          FilterPresets("PeakEQ Filter", true), kCodePeakEQ);
}

// ---- Factory -----------------------------------------------------------------------

std::unique_ptr<TEffectForm> CreateFilterForm(const QString& actionName, TGlobalVars& vars,
                                              TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent) {
    // Built once on the first call. Each action name maps to MakeEffectForm for one dialog type.
    static const TEffectFormEntry kForms[] = {
        {"ActionEqualizer", &MakeEffectForm<TEqualizerForm>}, {"ActionHighPass", &MakeEffectForm<THighPassForm>},
        {"ActionNotchFilter", &MakeEffectForm<TNotchForm>},   {"ActionBandPass", &MakeEffectForm<TBandPassForm>},
        {"ActionLowPass", &MakeEffectForm<TLowPassForm>},     {"ActionLowShelf", &MakeEffectForm<TLowShelfForm>},
        {"ActionHighShelf", &MakeEffectForm<THighShelfForm>}, {"ActionPeakEQ", &MakeEffectForm<TPeakEQForm>},
    };
    // An action name not in kForms yields null.
    return MakeEffectFormFrom(kForms, actionName, vars, runtime, host, parent);
}
