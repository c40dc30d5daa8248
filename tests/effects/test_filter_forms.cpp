// The equalizer and filter dialogs: their controls, presets and stored
// values, the double clicks on the equalizer's scale, the checks of the
// frequency box, and what the confirmed values do to real documents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QValidator>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "Document.h"
#include "EffectCommands.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "EffectFormTestSupport.h"
#include "FilterForms.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "IniFile.h"
#include "MainForm.h"
#include "../core/PrivateMainForm.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"

namespace {

using fxtest::FakeHost;
using fxtest::Key;

using sw::MessageAnswer;



// Builds a left-button double click at the widget's centre and sends it directly. The handler
// therefore runs before the call returns, without an event loop.
void DoubleClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The run-time values of the six filters without settings key.
using RField = int TEffectRuntimeValues::*;

// One row for each of the seven filter dialogs: the action name, the form's object name, the
// title, the preview code, the maximum length of the frequency box, the run-time fields, and the
// presets in combo order.
struct FilterCase {
    const char* action;
    const char* form;
    const char* caption;
    int code;
    int frequencyLength;
    RField frequency, steepness, gain;   // null for the high-pass (and gain for three)
    std::vector<std::pair<QString, std::vector<int>>> presets;
};

// Builds presets at 10 kHz, 1 kHz and 200 Hz, in that order, with steepness 50 and, for gain
// filters, gain -10. The restart test relies on the last one being 200 Hz.
std::vector<std::pair<QString, std::vector<int>>> ThreePresets(const QString& prefix, bool gain) {
    auto v = [gain](int hz) { return gain ? std::vector<int>{hz, 50, -10} : std::vector<int>{hz, 50}; };
    return {{prefix + " 10kHz", v(10000)}, {prefix + " 1kHz", v(1000)}, {prefix + " 200Hz", v(200)}};
}

// The order of this list must match the `filters` table in
// EachFilterPresetGivesTheCookbookResponse, which looks up these rows by the same index. The
// high-pass differs from the rest: code 3, a 4-digit frequency box, and no run-time fields.
const std::vector<FilterCase>& Filters() {
    using R = TEffectRuntimeValues;
    static const std::vector<FilterCase> cases = {
        {"ActionHighPass", "HighPassForm", "High-Pass Filter", 3, 4, nullptr, nullptr, nullptr,
         {{"General Audio Cleanup", {200}}, {"Radio / Telephone Quality Audio", {4000}}}},
        {"ActionNotchFilter", "NotchForm", "Notch Filter", 15, 5, &R::NotchFrequency, &R::NotchSteepness, nullptr,
         ThreePresets("Notch Filter", false)},
        {"ActionBandPass", "BandPassForm", "BandPass Filter", 16, 5, &R::BandPassFrequency, &R::BandPassSteepness,
         nullptr, ThreePresets("BandPass Filter", false)},
        {"ActionLowPass", "LowPassForm", "LowPass Filter", 17, 5, &R::LowPassFrequency, &R::LowPassSteepness, nullptr,
         ThreePresets("LowPass Filter", false)},
        {"ActionLowShelf", "LowShelfForm", "LowShelf Filter", 18, 5, &R::LowShelfFrequency, &R::LowShelfSteepness,
         &R::LowShelfGain, ThreePresets("LowShelf Filter", true)},
        {"ActionHighShelf", "HighShelfForm", "HighShelf Filter", 19, 5, &R::HighShelfFrequency,
         &R::HighShelfSteepness, &R::HighShelfGain, ThreePresets("HighShelf Filter", true)},
        {"ActionPeakEQ", "PeakEQForm", "PeakEQ Filter", 20, 5, &R::PeakEQFrequency, &R::PeakEQSteepness,
         &R::PeakEQGain, ThreePresets("PeakEQ Filter", true)},
    };
    return cases;
}

struct EqPreset {
    const char* name;
    std::vector<int> bands;
};

// The twenty presets in combo order. Each holds twelve band values in tenths of a dB, so -180 is
// -18 dB.
const std::vector<EqPreset>& EqualizerPresets() {
    static const std::vector<EqPreset> presets = {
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
    return presets;
}

// Band captions and the centre frequencies in Hz at which the equalizer's response is measured.
// The caption "31" stands for 31.25 Hz.
const char* const kBandLabels[12] = {"31", "62", "125", "250", "500", "1k", "2k", "4k", "6k", "9k", "12k", "16k"};
// The document test expects each band's level in dB at its centre frequency, compared with
// EqualizerBuf[i] / 10 within 1 dB.
const double kCentres[12] = {31.25, 62.5, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000};


// ---- Controls --------------------------------------------------------------------

class FilterFormsTest : public fxtest::DialogTest {
protected:
    // Open returns a pointer to the base form. Ownership is moved into a pointer of the equalizer
    // type, which relies on the factory creating a TEqualizerForm for this action, as the factory
    // test checks.
    std::unique_ptr<TEqualizerForm> OpenEqualizer() {
        auto form = Open("ActionEqualizer");
        return std::unique_ptr<TEqualizerForm>(static_cast<TEqualizerForm*>(form.release()));
    }
};

TEST_F(FilterFormsTest, FactoryKnowsTheEqualizerAndTheSevenFiltersOnly) {
    // Names that are not among the eight filter actions, including the empty string, get no form.
    for (const char* other : {"ActionEcho", "ActionFade", "ActionAmplify", "Equalizer", ""})
        EXPECT_FALSE(CreateFilterForm(other, vars, runtime, host, nullptr)) << other;
    EXPECT_TRUE(dynamic_cast<TEqualizerForm*>(CreateFilterForm("ActionEqualizer", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<THighPassForm*>(CreateFilterForm("ActionHighPass", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TNotchForm*>(CreateFilterForm("ActionNotchFilter", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TBandPassForm*>(CreateFilterForm("ActionBandPass", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TLowPassForm*>(CreateFilterForm("ActionLowPass", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TLowShelfForm*>(CreateFilterForm("ActionLowShelf", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<THighShelfForm*>(CreateFilterForm("ActionHighShelf", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TPeakEQForm*>(CreateFilterForm("ActionPeakEQ", vars, runtime, host).get()));
}

TEST_F(FilterFormsTest, FilterDialogsHaveTheirCaptionRowsRangesAndDefaults) {
    for (const FilterCase& c : Filters()) {
        SCOPED_TRACE(c.action);
        auto form = Open(c.action);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->objectName(), c.form);
        EXPECT_EQ(form->windowTitle(), c.caption);
        EXPECT_EQ(form->PreviewCode(), c.code);
        ASSERT_TRUE(form->ButtonPreview);
        // The high-pass has only a frequency row. The others add steepness, and the shelf and peak
        // filters also add gain, giving 1, 2 or 3 rows.
        const std::size_t rows = c.steepness ? (c.gain ? 3 : 2) : 1;
        ASSERT_EQ(form->Rows().size(), rows);

        // Frequency: a digits-only box without slider.
        auto* label = form->findChild<QLabel*>("LabelFrequency");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "Frequency (Hz):");
        QLineEdit* f = Edit(*form, "Frequency");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->maxLength(), c.frequencyLength);
        EXPECT_FALSE(form->findChild<TImageSlider*>("ImageSliderFrequency"));
        ASSERT_TRUE(f->validator());
        // A letter after digits must be rejected outright, not just marked incomplete.
        QString text = "12a";
        int pos = 0;
        EXPECT_EQ(f->validator()->validate(text, pos), QValidator::Invalid);
        // The default frequency is 10000 for the filters with steepness and 200 for the high-pass.
        EXPECT_EQ(f->text(), c.steepness ? "10000" : "200");

        // The expected label, range, range captions, default and signedness for each optional
        // slider row. The gain box has no validator because negative values are allowed; its keys
        // are filtered by the key handler tested below.
        const struct {
            const char* name;
            bool present;
            const char* label;
            int min, max;
            const char* minText;
            const char* maxText;
            int value;
            bool isSigned;
        } sliderRows[] = {
            {"Steepness", c.steepness != nullptr, "&Steepness (%):", 0, 100, "0 %", "100 %", 50, false},
            {"Gain", c.gain != nullptr, "&Gain (dB):", -90, 90, "-90 dB", "90 dB", -10, true},
        };
        for (const auto& r : sliderRows) {
            SCOPED_TRACE(r.name);
            const QString n = r.name;
            ASSERT_EQ(Edit(*form, r.name) != nullptr, r.present);
            if (!r.present) continue;
            EXPECT_EQ(form->findChild<QLabel*>("Label" + n)->text(), r.label);
            EXPECT_EQ(Edit(*form, r.name)->maxLength(), 4);
            EXPECT_EQ(Edit(*form, r.name)->text(), QString::number(r.value));
            EXPECT_EQ(Edit(*form, r.name)->validator() == nullptr, r.isSigned);
            TImageSlider* s = Slider(*form, r.name);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->Min(), r.min);
            EXPECT_EQ(s->Max(), r.max);
            EXPECT_EQ(s->Increment(), 1);
            EXPECT_EQ(s->Value(), r.value);
            EXPECT_EQ(form->findChild<QLabel*>("Label" + n + "Min")->text(), r.minText);
            EXPECT_EQ(form->findChild<QLabel*>("Label" + n + "Max")->text(), r.maxText);
        }

        // Presets in list order after "Select Preset".
        ASSERT_EQ(form->ComboBoxPreset->count(), int(c.presets.size()) + 1);
        EXPECT_EQ(form->ComboBoxPreset->itemText(0), "Select Preset");
        for (std::size_t i = 0; i < c.presets.size(); ++i)
            EXPECT_EQ(form->ComboBoxPreset->itemText(int(i) + 1), c.presets[i].first);
    }
}

TEST_F(FilterFormsTest, EachFilterPresetWritesTheFrequencyTextSetsTheSlidersAndIsStored) {
    for (const FilterCase& c : Filters()) {
        for (const auto& [name, values] : c.presets) {
            SCOPED_TRACE(name.toStdString());
            auto form = Open(c.action);
            // Off-preset values are set first, so each check below proves that the preset
            // overwrote them.
            Edit(*form, "Frequency")->setText("7");
            if (c.steepness) Slider(*form, "Steepness")->SetValue(3);
            if (c.gain) Slider(*form, "Gain")->SetValue(33);
            ChoosePreset(*form, name);
            EXPECT_EQ(Edit(*form, "Frequency")->text(), QString::number(values[0]));
            if (c.steepness) {
                EXPECT_EQ(Slider(*form, "Steepness")->Value(), values[1]);
                EXPECT_EQ(Edit(*form, "Steepness")->text(), QString::number(values[1]));
            }
            if (c.gain) {
                EXPECT_EQ(Slider(*form, "Gain")->Value(), values[2]);
                EXPECT_EQ(Edit(*form, "Gain")->text(), QString::number(values[2]));
            }
            // Both storage places are set to -1 beforehand, so the checks below only pass if
            // StoreToSettings wrote them.
            vars.DefHighPass = runtime.NotchFrequency = -1;
            form->ButtonOK->click();
            ASSERT_EQ(form->result(), QDialog::Accepted);
            // OK only closes the dialog; the values are written to the settings by this separate
            // call.
            form->StoreToSettings();
            EXPECT_EQ(vars.PreviewOperationTypes, c.code);
            // The high-pass stores its frequency in the global DefHighPass, and the other filters
            // store theirs in the run-time record.
            EXPECT_EQ(c.frequency ? runtime.*c.frequency : vars.DefHighPass, values[0]);
            if (c.steepness) { EXPECT_EQ(runtime.*c.steepness, values[1]); }
            if (c.gain) { EXPECT_EQ(runtime.*c.gain, values[2]); }
        }
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(FilterFormsTest, EmptyFrequencyBoxKeepsTheDialogOpenAndStoresNothing) {
    for (const FilterCase& c : Filters()) {
        SCOPED_TRACE(c.action);
        const TEffectRuntimeValues runtimeBefore = runtime;
        const int highPassBefore = vars.DefHighPass;
        // -1 marks that nothing has been stored, for the check after the failed store.
        vars.PreviewOperationTypes = -1;
        auto form = Open(c.action);
        QLineEdit* f = Edit(*form, "Frequency");
        f->setFocus();
        f->selectAll();
        Key(f, Qt::Key_Backspace, "\b");
        ASSERT_EQ(f->text(), "");
        if (c.steepness) Slider(*form, "Steepness")->SetValue(90);

        messages.clear();
        // Preview and OK each report the empty box once, so two answers are queued.
        messages.Then(MessageAnswer::Ok).Then(MessageAnswer::Ok);
        form->ButtonPreview->click();
        EXPECT_TRUE(host.calls.isEmpty());
        EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
        EXPECT_TRUE(form->ButtonOK->isEnabled());
        form->ButtonOK->click();
        EXPECT_TRUE(form->isVisible());
        // OK with an invalid box keeps the dialog open without accepting it, and focus goes back
        // to the frequency box.
        EXPECT_NE(form->result(), QDialog::Accepted);
        EXPECT_EQ(messages.texts(),
                  (QStringList{"'' is not a valid integer value", "'' is not a valid integer value"}));
        EXPECT_EQ(form->focusWidget(), f);
        // Storing anyway fails as a whole.
        EXPECT_ANY_THROW(form->StoreToSettings());
        // Nothing was written, not even the steepness that was valid. The store happens as a whole
        // or not at all.
        EXPECT_EQ(vars.PreviewOperationTypes, -1);
        EXPECT_EQ(vars.DefHighPass, highPassBefore);
        if (c.frequency) {
            EXPECT_EQ(runtime.*c.frequency, runtimeBefore.*c.frequency);
            EXPECT_EQ(runtime.*c.steepness, runtimeBefore.*c.steepness);
        }
        ExpectScriptsUsed();
    }
}

// Each case gives the starting text, the cursor position, one key, the expected text and the
// number of beeps. A minus is accepted only at position 0 when there is no minus yet, or when it
// replaces the whole text. Digits are accepted anywhere, and any other key beeps.
TEST_F(FilterFormsTest, GainBoxFiltersKeysAndPlacesTheMinusSign) {
    const struct {
        const char* what;
        const char* start;
        int cursor;   // -1: whole text selected
        int key;
        const char* text;
        const char* after;
        int beeps;
    } cases[] = {
        {"minus over the whole text", "-10", -1, Qt::Key_Minus, "-", "-", 0},
        {"minus at the start", "45", 0, Qt::Key_Minus, "-", "-45", 0},
        {"minus in the middle", "45", 1, Qt::Key_Minus, "-", "45", 1},
        {"second minus", "-45", 0, Qt::Key_Minus, "-", "-45", 1},
        {"digit", "-4", 2, Qt::Key_5, "5", "-45", 0},
        {"letter", "-4", 2, Qt::Key_X, "x", "-4", 1},
        {"plus", "4", 0, Qt::Key_Plus, "+", "4", 1},
    };
    for (const char* action : {"ActionLowShelf", "ActionHighShelf", "ActionPeakEQ"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(action) + ": " + c.what);
            auto form = Open(action);
            QLineEdit* e = Edit(*form, "Gain");
            e->setFocus();
            e->setText(c.start);
            if (c.cursor < 0) e->selectAll();
            else e->setCursorPosition(c.cursor);
            messages.clear();
            Key(e, c.key, c.text);
            EXPECT_EQ(e->text(), c.after);
            EXPECT_EQ(messages.Beeps(), c.beeps);
        }
    }
    // Typed over the selection, the slider follows.
    auto form = Open("ActionPeakEQ");
    QLineEdit* e = Edit(*form, "Gain");
    e->setFocus();
    e->selectAll();
    // The first minus replaces the selection and the second, at position 2, is rejected, so "-7-2"
    // gives "-72". The slider follows the box's text.
    for (QChar ch : QString("-7-2")) Key(e, ch == '-' ? Qt::Key_Minus : Qt::Key_0 + ch.digitValue(), QString(ch));
    EXPECT_EQ(e->text(), "-72");
    EXPECT_EQ(Slider(*form, "Gain")->Value(), -72);
    // The named handler reports a discarded key.
    auto* peak = static_cast<TPeakEQForm*>(form.get());
    // With the cursor inside "-72", the handler returns true for a key it discards (a minus) and
    // false for a key it lets through (a digit).
    e->setCursorPosition(2);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_TRUE(peak->EditGainKeyPress(&minus));
    EXPECT_FALSE(peak->EditGainKeyPress(&digit));
}

// ---- Equalizer ---------------------------------------------------------------------

TEST_F(FilterFormsTest, EqualizerHasTwelveVerticalBandsUnderTheScaleAndNoBoxes) {
    auto form = OpenEqualizer();
    EXPECT_EQ(form->objectName(), "EqualizerForm");
    EXPECT_EQ(form->windowTitle(), "Equalizer");
    EXPECT_EQ(form->PreviewCode(), 4);
    // The equalizer has no text boxes; the bands are set only by the sliders, the scale labels and
    // the presets.
    EXPECT_TRUE(form->findChildren<QLineEdit*>().isEmpty());
    EXPECT_FALSE(form->ComboBoxPreset->isEditable());
    auto* group = form->findChild<QGroupBox*>("GroupBoxEqualizer");
    auto* presetGroup = form->findChild<QGroupBox*>("GroupBoxPresets");
    ASSERT_TRUE(group && presetGroup);
    EXPECT_EQ(group->title(), "Equalizer");
    EXPECT_EQ(presetGroup->title(), "&Select Presets");
    EXPECT_TRUE(presetGroup->isAncestorOf(form->LabelPreset));
    EXPECT_TRUE(presetGroup->isAncestorOf(form->ComboBoxPreset));
    EXPECT_GT(presetGroup->geometry().top(), group->geometry().bottom());

    const struct { const char* name; const char* text; } scale[] = {
        {"Label18dB", "18 dB"}, {"Label10dB", "0 dB"}, {"Label18dB2", "-18 dB"}};
    // The three scale labels must run from top to bottom as 18 dB, 0 dB, -18 dB.
    int lastY = -1;
    for (const auto& s : scale) {
        auto* l = form->findChild<QLabel*>(s.name);
        ASSERT_TRUE(l) << s.name;
        EXPECT_EQ(l->text(), s.text);
        EXPECT_GT(l->y(), lastY) << s.name << " not below the one before";
        lastY = l->y();
    }
    auto* top = form->findChild<QLabel*>("Label18dB");
    // For each band: a vertical slider from -180 to 180 starting at 0, a caption under it whose
    // centre is within 3 px of the slider's, and the sliders running left to right after the
    // scale.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i + 1);
        const QString n = QString::number(i + 1);
        auto* s = form->findChild<TImageSlider*>("Band" + n);
        auto* l = form->findChild<QLabel*>("LabelBand" + n);
        ASSERT_TRUE(s && l);
        EXPECT_EQ(s->orientation(), Qt::Vertical);
        EXPECT_FALSE(s->invertedAppearance());   // 180 at the top
        EXPECT_EQ(s->Min(), -180);
        EXPECT_EQ(s->Max(), 180);
        EXPECT_EQ(s->Increment(), 1);
        EXPECT_EQ(s->Value(), 0);
        EXPECT_EQ(l->text(), kBandLabels[i]);
        EXPECT_GE(l->y(), s->geometry().bottom()) << "label not under its slider";
        EXPECT_LT(std::abs(l->geometry().center().x() - s->geometry().center().x()), 3);
        EXPECT_GT(s->x(), top->geometry().right()) << "slider not right of the scale";
        if (i > 0) { EXPECT_GT(s->x(), form->Bands[std::size_t(i - 1)]->geometry().right()); }
    }

    // 21 items: the placeholder and the twenty presets.
    ASSERT_EQ(form->ComboBoxPreset->count(), 21);
    EXPECT_EQ(form->ComboBoxPreset->itemText(0), "Select Preset");
    for (std::size_t i = 0; i < EqualizerPresets().size(); ++i)
        EXPECT_EQ(form->ComboBoxPreset->itemText(int(i) + 1), EqualizerPresets()[i].name);
}

TEST_F(FilterFormsTest, EachEqualizerPresetSetsTheBandsAndIsStored) {
    for (const EqPreset& p : EqualizerPresets()) {
        SCOPED_TRACE(p.name);
        auto form = OpenEqualizer();
        // 7 is not a value any preset sets for every band, so a preset that did not apply would
        // leave this value and fail the check.
        form->SetAllBands(7);
        ChoosePreset(*form, p.name);
        EXPECT_EQ(form->BandValues(), p.bands);
        form->StoreToSettings();
        EXPECT_EQ(std::vector<int>(vars.EqualizerBuf, vars.EqualizerBuf + 12), p.bands);
    }
    // "Select Preset" leaves the bands alone.
    auto form = OpenEqualizer();
    form->ComboBoxPreset->setCurrentIndex(0);
    EXPECT_EQ(form->BandValues(), EqualizerPresets().back().bands);
}

// The engine's gain is the band value divided by 100: -90 gives -0.9, 90 gives 0.9 and -180 gives
// -1.8.
TEST_F(FilterFormsTest, LoFiHandsTheEngineGainsOfMinusAndPlusPointNine) {
    auto form = OpenEqualizer();
    ChoosePreset(*form, "Lo Fi");
    EXPECT_EQ(form->Bands[3]->Value(), -90);
    for (int i : {4, 5, 6}) EXPECT_EQ(form->Bands[std::size_t(i)]->Value(), 90);
    form->ButtonOK->click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    form->StoreToSettings();
    const std::vector<float> gains = EqualizerGains(vars);
    ASSERT_EQ(gains.size(), 12u);
    EXPECT_FLOAT_EQ(gains[3], -0.9f);
    for (int i : {4, 5, 6}) EXPECT_FLOAT_EQ(gains[std::size_t(i)], 0.9f);
    EXPECT_FLOAT_EQ(gains[0], -1.8f);
}

TEST_F(FilterFormsTest, DoubleClickOnAScaleLabelSetsEveryBand) {
    const struct {
        const char* label;
        int value;
    } cases[] = {{"Label18dB", 180}, {"Label18dB2", -180}, {"Label10dB", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // 55 is set beforehand, so the dialog starts away from every value a scale label sets.
        for (int& b : vars.EqualizerBuf) b = 55;
        auto form = OpenEqualizer();
        DoubleClick(form->findChild<QLabel*>(c.label));
        EXPECT_EQ(form->BandValues(), std::vector<int>(12, c.value));
        form->StoreToSettings();
        EXPECT_EQ(std::vector<int>(vars.EqualizerBuf, vars.EqualizerBuf + 12), std::vector<int>(12, c.value));
        EXPECT_EQ(vars.PreviewOperationTypes, 4);
    }
    // A single click does nothing.
    auto form = OpenEqualizer();
    // The last case above stored all zeros, so this new dialog starts at 0. A single press must
    // leave the bands there.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(form->Label18dB, &press);
    EXPECT_EQ(form->BandValues(), std::vector<int>(12, 0));
    // Calling the handler directly has the same effect as the double click.
    form->Label18dB2DblClick();
    EXPECT_EQ(form->BandValues(), std::vector<int>(12, -180));
}

TEST_F(FilterFormsTest, EqualizerLoadsTheStoredBandsAndOKClosesAtOnce) {
    // Bands of -60, -50, and so on up to 50, so each slider has its own value.
    for (int i = 0; i < 12; ++i) vars.EqualizerBuf[i] = i * 10 - 60;
    auto form = OpenEqualizer();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(form->Bands[std::size_t(i)]->Value(), i * 10 - 60);
    form->Bands[0]->setFocus();
    form->ButtonOK->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    // Closing stores nothing; the caller does.
    EXPECT_EQ(vars.PreviewOperationTypes, TGlobalVars().PreviewOperationTypes);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(FilterFormsTest, EqualizerPreviewDisablesScaleBandsPresetsAndButtons) {
    auto form = OpenEqualizer();
    ChoosePreset(*form, "1k Notch");
    // Preview first stores the values (band 6 of "1k Notch" is 90, and code 4 is the equalizer's)
    // and then asks the host to start.
    form->ButtonPreview->click();
    EXPECT_EQ(host.calls, QStringList{"StartPreview"});
    EXPECT_EQ(vars.EqualizerBuf[5], 90);
    EXPECT_EQ(vars.PreviewOperationTypes, 4);
    auto expectEnabled = [&](bool enabled) {
        for (QWidget* w : std::initializer_list<QWidget*>{form->Label18dB, form->Label10dB, form->Label18dB2,
                                                          form->LabelPreset, form->ComboBoxPreset,
                                                          form->ButtonPreview, form->ButtonOK, form->ButtonCancel,
                                                          form->ButtonHelp})
            EXPECT_EQ(w->isEnabled(), enabled) << w->objectName().toStdString();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(form->Bands[std::size_t(i)]->isEnabled(), enabled) << i;
            EXPECT_EQ(form->LabelBands[std::size_t(i)]->isEnabled(), enabled) << i;
        }
    };
    expectEnabled(false);
    // Once the host reports that the transform has stopped, the monitor tick enables the controls
    // again.
    host.transformRunning = false;
    form->TimerMonitorTimer();
    expectEnabled(true);
    EXPECT_EQ(form->ButtonPreview->text(), "&Stop");
}

// ---- Settings across a restart -------------------------------------------------

TEST_F(FilterFormsTest, OnlyTheHighPassAndTheBandsSurviveARestart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    // Every dialog confirmed at its last preset (the equalizer: all -18 dB).
    for (const FilterCase& c : Filters()) {
        auto form = Open(c.action);
        ChoosePreset(*form, c.presets.back().first);
        form->ButtonOK->click();
        form->StoreToSettings();
    }
    {
        auto eq = OpenEqualizer();
        eq->Label18dB2DblClick();
        eq->StoreToSettings();
    }
    EXPECT_EQ(runtime.PeakEQFrequency, 200);
    {
        sw::IniFile ini(path);
        ASSERT_TRUE(SaveSettings(vars, ini));
    }

    // The next run: settings read from the file, a fresh run-time record.
    TGlobalVars next;
    TEffectRuntimeValues fresh;
    {
        sw::IniFile ini(path);
        ASSERT_TRUE(LoadSettings(next, ini));
    }
    for (const FilterCase& c : Filters()) {
        SCOPED_TRACE(c.action);
        auto form = CreateFilterForm(c.action, next, fresh, host, nullptr);
        form->LoadFromSettings();
        form->show();
        EXPECT_EQ(Edit(*form, "Frequency")->text(), c.frequency ? "10000" : "4000");
        if (c.steepness) { EXPECT_EQ(Slider(*form, "Steepness")->Value(), 50); }
        if (c.gain) { EXPECT_EQ(Slider(*form, "Gain")->Value(), -10); }
    }
    auto eq = CreateFilterForm("ActionEqualizer", next, fresh, host, nullptr);
    eq->LoadFromSettings();
    EXPECT_EQ(static_cast<TEqualizerForm*>(eq.get())->BandValues(), std::vector<int>(12, -180));
}

// ---- On real documents ---------------------------------------------------------------

// |H(f)| in dB of a response held in h, by the DFT at f.
double ResponseDb(const std::vector<float>& h, double scale, double f, int rate) {
    std::complex<double> sum = 0;
    const double w = 2 * M_PI * f / rate;
    for (std::size_t n = 0; n < h.size(); ++n) sum += double(h[n]) * std::polar(1.0, -w * double(n));
    return 20 * std::log10(std::abs(sum) / scale);
}

// The cookbook biquad's magnitude in dB.
enum class Shape { HighPass, LowPass, BandPass, Notch, LowShelf, HighShelf, Peak };
// Evaluates the biquad b0 + b1·z^-1 + b2·z^-2 over a0 + a1·z^-1 + a2·z^-2 at z = e^(j2πf/rate). A
// is 10^(gain/40), and the shelves use k = 2√A·alpha. For example, a low-pass at f = 0 has z = 1,
// both sums equal 2(1 − cos w0), and the result is 0 dB.
double CookbookDb(Shape shape, double f0, double q, double gainDb, double f, int rate) {
    const double w0 = 2 * M_PI * f0 / rate, cw = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const double A = std::pow(10.0, gainDb / 40), k = 2 * std::sqrt(A) * alpha;
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (shape) {
    case Shape::LowPass: b0 = b2 = (1 - cw) / 2; b1 = 1 - cw; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha; break;
    case Shape::HighPass: b0 = b2 = (1 + cw) / 2; b1 = -(1 + cw); a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha; break;
    case Shape::BandPass: b0 = alpha; b2 = -alpha; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha; break;
    case Shape::Notch: b0 = b2 = 1; b1 = -2 * cw; a0 = 1 + alpha; a1 = -2 * cw; a2 = 1 - alpha; break;
    case Shape::Peak:
        b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A; a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
        break;
    case Shape::LowShelf:
        b0 = A * ((A + 1) - (A - 1) * cw + k); b1 = 2 * A * ((A - 1) - (A + 1) * cw); b2 = A * ((A + 1) - (A - 1) * cw - k);
        a0 = (A + 1) + (A - 1) * cw + k; a1 = -2 * ((A - 1) + (A + 1) * cw); a2 = (A + 1) + (A - 1) * cw - k;
        break;
    case Shape::HighShelf:
        b0 = A * ((A + 1) + (A - 1) * cw + k); b1 = -2 * A * ((A - 1) + (A + 1) * cw); b2 = A * ((A + 1) + (A - 1) * cw - k);
        a0 = (A + 1) - (A - 1) * cw + k; a1 = 2 * ((A - 1) - (A + 1) * cw); a2 = (A + 1) - (A - 1) * cw - k;
        break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / rate), z2 = z1 * z1;
    return 20 * std::log10(std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(a0 + a1 * z1 + a2 * z2));
}

class FilterDocumentTest : public ::testing::Test {
protected:
    // 0.01 boosted by +18 dB is about 0.08, well below full scale.
    static constexpr float kImpulse = 0.01f;   // far from clipping at +18 dB

    void SetUp() override {
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
        form->Vars().OP_PlayAfterEdit = false;
        // The dialogs come from this factory whether or not the main window
        // already routes these commands to it.
        form->Effects().createForm = [](const QString& a, TGlobalVars& v, TEffectRuntimeValues& r, TEffectHost& h,
                                        QWidget* p) { return CreateFilterForm(a, v, r, h, p); };
    }
    // A stereo document of one second: an impulse at the start, or a tone.
    void MakeDocument(int rate, const std::function<float(sw::SampleCount)>& signal) {
        // The rate is kept for the response measurements, which need it to convert Hz into radians
        // per sample.
        rate_ = rate;
        form->Document().SetModified(false);
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", rate, 2));
        auto& e = form->Editor();
        // 1000 ms of silence gives exactly `rate` frames, which the signal then overwrites in both
        // channels.
        e.Transform().InsertSilence(1000);
        e.Transform().ApplyInPlace([&](int, float* s, sw::SampleCount n, sw::SampleCount offset) {
            for (sw::SampleCount i = 0; i < n; ++i) s[i] = signal(offset + i);
        });
        e.Position().SetHasSelection(false);
        e.Position().SetCurrentPosition(0);
        // Cleared after the fill, so RunDialog's Modified() check reflects only the effect.
        form->Document().SetModified(false);
    }
    void MakeImpulse(int rate = 44100) {
        MakeDocument(rate, [](sw::SampleCount i) { return i == 0 ? kImpulse : 0.0f; });
    }
    std::vector<float> Channel(int ch) {
        auto& e = form->Editor();
        const sw::SampleCount n = e.Position().Length();
        std::vector<float> out(static_cast<std::size_t>(n));
        // The whole channel must be read, or the later comparisons would run on a partly filled
        // buffer.
        EXPECT_EQ(e.ReadChannel(ch, 0, n, out.data()), n);
        return out;
    }
    // Runs the command with its dialog: `work` sets the controls, then OK.
    void RunDialog(void (TEffectCommands::*handler)(), const std::function<void(TEffectForm&)>& work) {
        // The script is queued before the handler runs. When the command shows its dialog, `work`
        // sets the controls and OK confirms, and the command then applies the effect to the
        // document.
        dialogs.ThenDialog([work](QDialog& d) {
            auto& f = static_cast<TEffectForm&>(d);
            work(f);
            f.ButtonOK->click();
            return -1;
        });
        (form->Effects().*handler)();
        EXPECT_TRUE(form->Document().Modified());
    }
    static void Preset(TEffectForm& f, const QString& name) {
        const int i = f.ComboBoxPreset->findText(name);
        // Index 0 is the "Select Preset" placeholder, so a preset that is found has an index above
        // 0.
        ASSERT_GT(i, 0) << name.toStdString();
        f.ComboBoxPreset->setCurrentIndex(i);
    }
    void TearDown() override {
        // Each test must use every queued dialog script and raise no message.
        EXPECT_FALSE(dialogs.scriptFailed());
        EXPECT_EQ(dialogs.remainingDialogs(), 0);
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("\n").toStdString();
    }

    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
    int rate_ = 44100;
};

// Band values are tenths of a dB, so 180 should measure +18 dB at each centre, within 1 dB.
TEST_F(FilterDocumentTest, EqualizerMeetsEveryBandLevelAtItsCentre) {
    const struct {
        const char* what;
        std::function<void(TEqualizerForm&)> work;
        std::vector<int> bands;
    } cases[] = {
        {"18 dB", [](TEqualizerForm& f) { f.Label18dBDblClick(); }, std::vector<int>(12, 180)},
        {"-18 dB", [](TEqualizerForm& f) { f.Label18dB2DblClick(); }, std::vector<int>(12, -180)},
        {"Basic High Cut", [](TEqualizerForm& f) { Preset(f, "Basic High Cut"); },
         {0, 0, 0, 0, 0, 0, -15, -30, -45, -60, -75, -90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeImpulse();
        RunDialog(&TEffectCommands::ActionEqualizerExecute,
                  [&](TEffectForm& f) { c.work(static_cast<TEqualizerForm&>(f)); });
        EXPECT_EQ(std::vector<int>(form->Vars().EqualizerBuf, form->Vars().EqualizerBuf + 12), c.bands);
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float> h = Channel(ch);
            for (int i = 0; i < 12; ++i)
                EXPECT_NEAR(ResponseDb(h, kImpulse, kCentres[i], rate_), c.bands[std::size_t(i)] / 10.0, 1.0)
                    << "channel " << ch << " band " << i + 1;
        }
    }
}

TEST_F(FilterDocumentTest, EachFilterPresetGivesTheCookbookResponse) {
    const struct {
        void (TEffectCommands::*handler)();
        Shape shape;
        bool narrow;   // Q from 0.5 * 64^(s/100) instead of 0.5 * 2^(s/100)
    } filters[] = {
        {&TEffectCommands::ActionHighPassExecute, Shape::HighPass, false},
        {&TEffectCommands::ActionNotchFilterExecute, Shape::Notch, true},
        {&TEffectCommands::ActionBandPassExecute, Shape::BandPass, true},
        {&TEffectCommands::ActionLowPassExecute, Shape::LowPass, false},
        {&TEffectCommands::ActionLowShelfExecute, Shape::LowShelf, false},
        {&TEffectCommands::ActionHighShelfExecute, Shape::HighShelf, false},
        {&TEffectCommands::ActionPeakEQExecute, Shape::Peak, true},
    };
    // The handler table follows the same order as Filters(), so row k there gives the presets for
    // handler k here.
    for (std::size_t k = 0; k < std::size(filters); ++k) {
        const FilterCase& c = Filters()[k];
        for (const auto& [name, values] : c.presets) {
            SCOPED_TRACE(name.toStdString());
            MakeImpulse();
            RunDialog(filters[k].handler, [name = name](TEffectForm& f) { Preset(f, name); });
            const double f0 = values[0];
            // The high-pass has no steepness and runs as if it were 100, giving Q = 0.5·2 = 1. At
            // steepness 50, a narrow filter has Q = 0.5·64^0.5 = 4 and a wide one has Q ≈ 0.707.
            const double s = values.size() > 1 ? values[1] : 100;   // the high-pass runs at 100
            const double gain = values.size() > 2 ? values[2] : 0;
            const double q = filters[k].narrow ? 0.5 * std::pow(64.0, s / 100) : 0.5 * std::pow(2.0, s / 100);
            const std::vector<float> h = Channel(0);
            // The same filter is applied to both channels of the identical impulse, so their
            // results must match exactly.
            EXPECT_EQ(Channel(1), h);
            for (double f : {f0 / 2, f0, f0 * 2}) {
                const double got = ResponseDb(h, kImpulse, f, rate_);
                // An ideal notch is minus infinity at its centre, so only a depth of more than 40
                // dB is required there. Half and double the centre must match the formula within
                // 0.1 dB.
                if (filters[k].shape == Shape::Notch && f == f0) {
                    EXPECT_LT(got, -40) << "at " << f;
                    continue;
                }
                EXPECT_NEAR(got, CookbookDb(filters[k].shape, f0, q, gain, f, rate_), 0.1) << "at " << f;
            }
        }
    }
}

TEST_F(FilterDocumentTest, LowPassAboveTheNyquistFrequencyKeepsATone) {
    // At 22050 Hz the Nyquist frequency is 11025 Hz, so a 99999 Hz cutoff lies above it.
    MakeDocument(22050, [](sw::SampleCount i) { return float(0.5 * std::sin(2 * M_PI * 1000.0 * double(i) / 22050)); });
    const std::vector<float> before = Channel(0);
    RunDialog(&TEffectCommands::ActionLowPassExecute, [](TEffectForm& f) {
        f.findChild<QLineEdit*>("EditFrequency")->setText("99999");
    });
    EXPECT_EQ(form->Effects().RuntimeValues().LowPassFrequency, 99999);
    const std::vector<float> after = Channel(0);
    for (float v : after) ASSERT_TRUE(std::isfinite(v));
    // The second half, past the filter's start.
    const std::vector<float> a(before.begin() + 11025, before.end()), b(after.begin() + 11025, after.end());
    EXPECT_NEAR(ResponseDb(b, 1, 1000, 22050) - ResponseDb(a, 1, 1000, 22050), 0.0, 0.1);
}

TEST_F(FilterDocumentTest, FrequencyZeroThroughEachDialogGivesFiniteAudio) {
    const std::pair<const char*, void (TEffectCommands::*)()> commands[] = {
        {"HighPass", &TEffectCommands::ActionHighPassExecute},
        {"Notch", &TEffectCommands::ActionNotchFilterExecute},
        {"BandPass", &TEffectCommands::ActionBandPassExecute},
        {"LowPass", &TEffectCommands::ActionLowPassExecute},
        {"LowShelf", &TEffectCommands::ActionLowShelfExecute},
        {"HighShelf", &TEffectCommands::ActionHighShelfExecute},
        {"PeakEQ", &TEffectCommands::ActionPeakEQExecute},
    };
    for (const auto& [what, handler] : commands) {
        SCOPED_TRACE(what);
        MakeDocument(44100, [](sw::SampleCount i) { return float(0.3 * std::sin(double(i) * 0.05)); });
        // Frequency 0 is accepted and stored. Every output sample must still be a finite number.
        RunDialog(handler, [](TEffectForm& f) { f.findChild<QLineEdit*>("EditFrequency")->setText("0"); });
        for (int ch = 0; ch < 2; ++ch)
            for (float v : Channel(ch)) ASSERT_TRUE(std::isfinite(v)) << ch;
    }
    // The high-pass stores 0 in the global settings, and the peak filter stores 0 in the run-time
    // record.
    EXPECT_EQ(form->Vars().DefHighPass, 0);
    EXPECT_EQ(form->Effects().RuntimeValues().PeakEQFrequency, 0);
}

// What a dialog stores is what the preview plays: the preview of the stored
// values gives what the command did to the document.
TEST_F(FilterDocumentTest, PreviewOfTheConfirmedValuesMatchesTheAppliedEffect) {
    const std::pair<const char*, void (TEffectCommands::*)()> commands[] = {
        {"Classic V", &TEffectCommands::ActionEqualizerExecute},
        {"Radio / Telephone Quality Audio", &TEffectCommands::ActionHighPassExecute},
        {"Notch Filter 1kHz", &TEffectCommands::ActionNotchFilterExecute},
        {"BandPass Filter 1kHz", &TEffectCommands::ActionBandPassExecute},
        {"LowPass Filter 1kHz", &TEffectCommands::ActionLowPassExecute},
        {"LowShelf Filter 200Hz", &TEffectCommands::ActionLowShelfExecute},
        {"HighShelf Filter 200Hz", &TEffectCommands::ActionHighShelfExecute},
        {"PeakEQ Filter 200Hz", &TEffectCommands::ActionPeakEQExecute},
    };
    for (const auto& [preset, handler] : commands) {
        SCOPED_TRACE(preset);
        MakeImpulse();
        // The input is copied before the command runs, because the command overwrites the
        // document. The copy is then filtered as a preview and compared with the applied result on
        // channel 0.
        sw::PlanarBuffer copy;
        copy.sampleRate = rate_;
        copy.channels = {Channel(0), Channel(1)};
        RunDialog(handler, [preset = preset](TEffectForm& f) { Preset(f, preset); });
        const std::optional<sw::PlanarBuffer> previewed = form->Effects().TransformPreviewBuffer(copy);
        ASSERT_TRUE(previewed);
        ASSERT_EQ(previewed->channelCount(), 2);
        const std::vector<float> applied = Channel(0);
        ASSERT_EQ(previewed->channels[0].size(), applied.size());
        double worst = 0;
        for (std::size_t i = 0; i < applied.size(); ++i)
            worst = std::max(worst, double(std::fabs(previewed->channels[0][i] - applied[i])));
        // Preview and the command must give the same samples, allowing only float rounding of
        // 1e-6.
        EXPECT_LT(worst, 1e-6);
    }
}

}  // namespace
