// The effect parameter dialogs: their rows, presets and stored values, the
// coupling of edit boxes and sliders, the signed key filter, the preview with
// its monitor timer, and the checks that keep a dialog open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <memory>
#include <vector>

#include "EffectFormTestSupport.h"
#include "EffectForms.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "ScriptedMessageService.h"
#include "WaitCursor.h"

namespace {

using fxtest::FakeHost;
using fxtest::Key;
using fxtest::KeyOf;
using fxtest::Type;
using EffectFormsTest = fxtest::DialogTest;

using sw::MessageAnswer;

// Where a row's value lives: a settings field or a run-time field.
struct Field {
    // Settings-side member pointer; `Of` reads through this one whenever it is set, so a row built
    // with `G` never touches the run-time record.
    int TGlobalVars::* stored = nullptr;
    int TEffectRuntimeValues::* runtime = nullptr;
    // Returns a reference, so tests can both write a value in before opening and read the stored
    // value after `StoreToSettings`. `G` and `R` each set exactly one pointer, so one side is
    // always valid.
    int& Of(TGlobalVars& v, TEffectRuntimeValues& r) const { return stored ? v.*stored : r.*runtime; }
};

// The expected layout of one parameter row. Controls are found by name, as "Label", "Edit" and
// "ImageSlider" followed by `name`. `min`, `max`, `minText` and `maxText` are only checked when
// `slider` is true.
struct RowCase {
    const char* name;
    const char* label;
    int maxLength;
    bool slider;
    int min, max;
    const char* minText;
    const char* maxText;
    Field field;
    int defaultValue;
    // Overrides the default "Label<name>Min" lookup. Only the echo delay row uses it, with the
    // name "LabelTDelayTimeMin".
    const char* minLabelName = nullptr;
};

// The expected dialog for one command. `code` is compared with `PreviewCode()` and is also the
// value `StoreToSettings` must leave in `PreviewOperationTypes`. `presets` does not count the
// "Select Preset" entry at index 0.
struct DialogCase {
    const char* action;
    const char* caption;
    int code;   // 0: no preview
    int presets;
    std::vector<RowCase> rows;
};

// Builds a `Field` for a value kept in the settings record.
Field G(int TGlobalVars::* f) { return {f, nullptr}; }
// Builds a `Field` for a value kept in the run-time record, used only by the vibrato rows.
Field R(int TEffectRuntimeValues::* f) { return {nullptr, f}; }

// The table is built once on first call and shared by every test that walks all dialogs. Normalize
// is the only entry with code 0, so it alone has no preview.
const std::vector<DialogCase>& Dialogs() {
    static const std::vector<DialogCase> cases = {
        {"ActionAmplify", "Amplify", 2, 4,
         {{"Amplify", "&Amplify Gain (%):", 3, false, 0, 0, "", "", G(&TGlobalVars::DefAmplify), 25}}},
        {"ActionNormalize", "Normalize", 0, 4,
         {{"NormalizePeak", "&Normalize Peak Level:", 3, false, 0, 0, "", "", G(&TGlobalVars::DefNormalize), 100}}},
        {"ActionCompressor", "Dynamic Range Compressor", 1, 2,
         {{"Threshold", "&Threshold:", 4, true, -40, 0, "-40 dB", "0 dB", G(&TGlobalVars::DefCompressorThreshold), -10},
          {"Rate", "&Rate:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefCompressorRate), 50}}},
        {"ActionEcho", "Echo", 5, 12,
         {{"DelayTime", "&Delay Time:", 4, true, 0, 5000, "0 ms", "5000 ms", G(&TGlobalVars::DefEchoDelayTime), 200,
           "LabelTDelayTimeMin"},
          {"MixDepth", "&Mix Depth:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefEchoMixDepth), 70},
          {"FeedbackGain", "&Feedback &Gain:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefEchoFeedbackGain),
           40}}},
        {"ActionReverb", "Reverb", 6, 9,
         {{"DelayTime", "&Delay Time:", 4, true, 0, 1000, "0 ms", "1000 ms", G(&TGlobalVars::DefReverbDelayTime), 30},
          {"MixDepth", "&Mix Depth:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefReverbMixDepth), 60},
          {"FeedbackGain", "&Feedback &Gain:", 3, true, 0, 100, "0 %", "100 %",
           G(&TGlobalVars::DefReverbFeedbackGain), 60},
          {"ReverbGain", "&Reverb Gain:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefReverbGain), 30},
          {"ReverbFrequency", "Reverb &Frequency:", 5, true, 10, 22050, "10 Hz", "22050 Hz",
           G(&TGlobalVars::DefReverbFrequency), 11025},
          {"Taps", "Taps Before delay Feedback:", 3, true, 1, 10, "1", "10", G(&TGlobalVars::DefReverbTaps), 8}}},
        {"ActionChorus", "Chorus", 14, 11,
         {{"DelayRate", "&Delay Rate (%):", 4, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefChorusDelayRate), 10},
          {"MixDepth", "Depth &Percent (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefChorusMixDepth), 20},
          {"FeedbackGain", "&Gain Percent (%):", 3, true, 0, 100, "0 %", "100 %",
           G(&TGlobalVars::DefChorusFeedbackGain), 60},
          {"SweepDepth", "Sweep Depth (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefChorusSweepDepth), 0},
          {"SweepRate", "Sweep Rate (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefChorusSweepRate), 0},
          {"SweepPhase", "Sweep Phase (Deg):", 3, true, 0, 359, "0 Deg", "359 Deg",
           G(&TGlobalVars::DefChorusSweepPhase), 90}}},
        {"ActionFlanger", "Flanger", 13, 17,
         {{"DelayRate", "&Delay Rate (%):", 4, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefFlangerDelayRate), 14},
          {"MixDepth", "Depth &Percent (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefFlangerMixDepth),
           50},
          {"FeedbackGain", "&Gain Percent (%):", 3, true, 0, 100, "0 %", "100 %",
           G(&TGlobalVars::DefFlangerFeedbackGain), 30},
          {"SweepDepth", "Sweep Depth (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefFlangerSweepDepth),
           99},
          {"SweepRate", "Sweep Rate (%):", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefFlangerSweepRate), 18},
          {"SweepPhase", "Sweep Phase (Deg):", 3, true, 0, 359, "0 Deg", "359 Deg",
           G(&TGlobalVars::DefFlangerSweepPhase), 40}}},
        {"ActionPhaser", "Phaser", 12, 4,
         {{"DelayTime", "&Delay Time:", 4, true, 0, 5000, "0 ms", "5000 ms", G(&TGlobalVars::DefPhaserDelayTime), 300},
          {"MixDepth", "&Mix Depth:", 3, true, 0, 100, "0 %", "100 %", G(&TGlobalVars::DefPhaserMixDepth), 30},
          {"FeedbackGain", "&Feedback &Gain:", 3, true, 0, 100, "0 %", "100 %",
           G(&TGlobalVars::DefPhaserFeedbackGain), 45}}},
        {"ActionVibrato", "Vibrato", 21, 3,
         {{"SweepDepth", "Sweep Depth (%):", 3, true, 0, 100, "0 %", "100 %", R(&TEffectRuntimeValues::VibratoSweepDepth),
           40},
          {"SweepRate", "Sweep Frequency (hz):", 3, true, 0, 50, "0 hz", "50 hz",
           R(&TEffectRuntimeValues::VibratoSweepRate), 15},
          {"SweepPhase", "Sweep Phase (Deg):", 3, true, 0, 359, "0 Deg", "359 Deg",
           R(&TEffectRuntimeValues::VibratoSweepPhase), 95}}},
    };
    // Returns the static table by reference, so tests iterate it without copying the row vectors.
    return cases;
}



// ---- What each dialog holds ---------------------------------------------------

TEST_F(EffectFormsTest, EveryDialogHasItsCaptionRowsRangesAndCommonControls) {
    // Each dialog is built with the factory directly and never loaded or shown, so only
    // construction-time layout is checked here.
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        auto form = CreateEffectForm(d.action, vars, runtime, host, nullptr);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->windowTitle(), d.caption);
        // The preview button and the monitor timer exist exactly when the preview code is
        // positive. Normalize, with code 0, has neither.
        EXPECT_EQ(form->PreviewCode(), d.code);
        EXPECT_EQ(form->HasPreview(), d.code > 0);
        EXPECT_EQ(form->findChild<QPushButton*>("ButtonPreview") != nullptr, d.code > 0);
        EXPECT_EQ(form->findChild<QTimer*>("TimerMonitor") != nullptr, d.code > 0);
        if (d.code > 0) {
            EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
            // The monitor polls every 50 ms and must not already be running before any preview is
            // started.
            EXPECT_EQ(form->TimerMonitor->interval(), 50);
            EXPECT_FALSE(form->TimerMonitor->isActive());
        }
        EXPECT_EQ(form->findChild<QLabel*>("LabelPreset")->text(), "&Presets:");
        auto* presets = form->findChild<QComboBox*>("ComboBoxPreset");
        ASSERT_TRUE(presets);
        EXPECT_FALSE(presets->isEditable());
        // One entry more than the preset count, because index 0 is the "Select Preset"
        // placeholder, which starts selected.
        EXPECT_EQ(presets->count(), d.presets + 1);
        EXPECT_EQ(presets->itemText(0), "Select Preset");
        EXPECT_EQ(presets->currentIndex(), 0);
        const struct { const char* name; const char* text; } buttons[] = {
            {"ButtonOK", "&OK"}, {"ButtonCancel", "&Cancel"}, {"ButtonHelp", "&Help"}};
        for (const auto& b : buttons) {
            auto* button = form->findChild<QPushButton*>(b.name);
            ASSERT_TRUE(button) << b.name;
            EXPECT_EQ(button->text(), b.text);
        }
        EXPECT_TRUE(form->ButtonOK->isDefault());
        // Neither maximize nor minimize hints may be set.
        EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

        // Row count must match before the per-row lookups, or a missing row would only show up as
        // a failed `findChild`.
        ASSERT_EQ(form->Rows().size(), d.rows.size());
        for (const RowCase& r : d.rows) {
            SCOPED_TRACE(r.name);
            const QString n = r.name;
            auto* label = form->findChild<QLabel*>("Label" + n);
            auto* edit = form->findChild<QLineEdit*>("Edit" + n);
            ASSERT_TRUE(label && edit);
            EXPECT_EQ(label->text(), r.label);
            EXPECT_EQ(edit->maxLength(), r.maxLength);
            auto* slider = form->findChild<TImageSlider*>("ImageSlider" + n);
            // Boxes without a slider must also have no min label. That absence is the only thing
            // checked for them before `continue`.
            ASSERT_EQ(slider != nullptr, r.slider);
            if (!r.slider) {
                EXPECT_FALSE(form->findChild<QLabel*>("Label" + n + "Min"));
                continue;
            }
            EXPECT_EQ(slider->Min(), r.min);
            EXPECT_EQ(slider->Max(), r.max);
            EXPECT_EQ(slider->Increment(), 1);
            // Every slider steps by 1 and has the smooth option set.
            EXPECT_TRUE(slider->SliderOptions() & TImageSlider::soSmooth);
            // For echo's delay the min label is looked up as "LabelTDelayTimeMin"; every other row
            // uses "Label" + name + "Min".
            const QString minName = r.minLabelName ? QString(r.minLabelName) : "Label" + n + "Min";
            auto* minLabel = form->findChild<QLabel*>(minName);
            auto* maxLabel = form->findChild<QLabel*>("Label" + n + "Max");
            ASSERT_TRUE(minLabel && maxLabel) << minName.toStdString();
            EXPECT_EQ(minLabel->text(), r.minText);
            EXPECT_EQ(maxLabel->text(), r.maxText);
        }
    }
}

// The factory returns null for commands without a parameter dialog, including the empty string,
// and otherwise a dialog whose object name is given in the table.
TEST_F(EffectFormsTest, FactoryMakesTheDialogOfEveryEffectCommandWithOne) {
    // Commands without a parameter dialog (the envelope has its own).
    for (const char* none : {"ActionFadeIn", "ActionReverse", "ActionEnvelope", "ActionCut", ""})
        EXPECT_FALSE(CreateEffectForm(none, vars, runtime, host, nullptr)) << none;
    const std::pair<const char*, const char*> dialogs[] = {
        {"ActionAmplify", "AmplifyForm"},       {"ActionNormalize", "NormalizeForm"},
        {"ActionCompressor", "DynamicRangeCompressorForm"}, {"ActionEcho", "EchoForm"},
        {"ActionReverb", "ReverbForm"},         {"ActionChorus", "ChorusForm"},
        {"ActionFlanger", "FlangerForm"},       {"ActionPhaser", "PhaserForm"},
        {"ActionVibrato", "VibratoForm"},       {"ActionEqualizer", "EqualizerForm"},
        {"ActionHighPass", "HighPassForm"},     {"ActionNotchFilter", "NotchForm"},
        {"ActionBandPass", "BandPassForm"},     {"ActionLowPass", "LowPassForm"},
        {"ActionLowShelf", "LowShelfForm"},     {"ActionHighShelf", "HighShelfForm"},
        {"ActionPeakEQ", "PeakEQForm"},         {"ActionFade", "CossFadeForm"},
        {"ActionMixStereo", "MixStereoForm"},   {"ActionNoiseReduction", "NoiseReductionForm"},
        {"ActionSpeedChange", "SpeedChangeForm"}, {"ActionPitchChange", "PitchChangeForm"},
    };
    // The object names are compared exactly as listed.
    for (const auto& [action, name] : dialogs) {
        auto form = CreateEffectForm(action, vars, runtime, host, nullptr);
        ASSERT_TRUE(form) << action;
        EXPECT_EQ(form->objectName(), name);
    }
}

// ---- Stored values ---------------------------------------------------------------

TEST_F(EffectFormsTest, FreshSettingsShowTheDefaultsAndStoringGivesThemBack) {
    // For each dialog, the fresh fixture settings must show every row's default, in the box and,
    // where present, on the slider.
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        auto form = Open(d.action);
        for (const RowCase& r : d.rows) {
            EXPECT_EQ(Edit(*form, r.name)->text(), QString::number(r.defaultValue)) << r.name;
            if (r.slider) {
                EXPECT_EQ(Slider(*form, r.name)->Value(), r.defaultValue) << r.name;
            }
            // Overwrite the backing field with 12345 after loading. `StoreToSettings` must then
            // write the shown value back, not merely leave the field untouched.
            r.field.Of(vars, runtime) = 12345;
        }
        // A marker value: only dialogs with a preview code may replace it.
        vars.PreviewOperationTypes = -1;
        form->StoreToSettings();
        for (const RowCase& r : d.rows) EXPECT_EQ(r.field.Of(vars, runtime), r.defaultValue) << r.name;
        // Normalize has no preview code and leaves the type alone.
        EXPECT_EQ(vars.PreviewOperationTypes, d.code > 0 ? d.code : -1);
    }
}

// Non-default values written before opening must appear in the boxes and survive a store back.
TEST_F(EffectFormsTest, StoredValuesLoadIntoTheRowsAndStoreBack) {
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        // A value per row that is no default: the maximum, or 123 for boxes.
        for (const RowCase& r : d.rows) r.field.Of(vars, runtime) = r.slider ? r.max : 123;
        auto form = Open(d.action);
        for (const RowCase& r : d.rows) {
            const int expected = r.slider ? r.max : 123;
            EXPECT_EQ(Edit(*form, r.name)->text(), QString::number(expected)) << r.name;
            // Zero the fields so the later assertion can only pass if `StoreToSettings` writes
            // every row.
            r.field.Of(vars, runtime) = 0;
        }
        form->StoreToSettings();
        for (const RowCase& r : d.rows) EXPECT_EQ(r.field.Of(vars, runtime), r.slider ? r.max : 123) << r.name;
    }
}

// Vibrato rows are backed by `TEffectRuntimeValues`, so confirmed values persist only as long as
// that record lives.
TEST_F(EffectFormsTest, VibratoValuesLiveInTheRunTimeRecordOnly) {
    {
        auto form = Open("ActionVibrato");
        Slider(*form, "SweepDepth")->SetValue(70);
        Slider(*form, "SweepRate")->SetValue(20);
        Slider(*form, "SweepPhase")->SetValue(90);
        // Clicking OK accepts the dialog but stores nothing by itself; the caller stores after
        // acceptance, as the next line does.
        form->ButtonOK->click();
        ASSERT_EQ(form->result(), QDialog::Accepted);
        form->StoreToSettings();
    }
    // Opened again in the same run: the confirmed values.
    auto again = Open("ActionVibrato");
    EXPECT_EQ(Edit(*again, "SweepDepth")->text(), "70");
    EXPECT_EQ(Edit(*again, "SweepRate")->text(), "20");
    EXPECT_EQ(Edit(*again, "SweepPhase")->text(), "90");
    // The vibrato preview code is 21, written by the store even though no preview was started.
    EXPECT_EQ(vars.PreviewOperationTypes, 21);

    // A new run starts with a fresh record.
    TEffectRuntimeValues restarted;
    auto fresh = CreateEffectForm("ActionVibrato", vars, restarted, host, nullptr);
    // `Open` is not used here because it would bind the fixture's record; loading and showing are
    // done by hand on the form tied to `restarted`.
    fresh->LoadFromSettings();
    fresh->show();
    EXPECT_EQ(Edit(*fresh, "SweepDepth")->text(), "40");
    EXPECT_EQ(Edit(*fresh, "SweepRate")->text(), "15");
    EXPECT_EQ(Edit(*fresh, "SweepPhase")->text(), "95");
}

// ---- Presets -----------------------------------------------------------------------

TEST_F(EffectFormsTest, PresetsSetEveryRow) {
    // Each preset name with the texts every row must show after it is chosen, in `Rows()` order.
    const struct {
        const char* action;
        const char* preset;
        std::vector<const char*> texts;
    } cases[] = {
        {"ActionChorus", "Cassete Tape Hard Stretched", {"31", "45", "60", "90", "25", "0"}},
        {"ActionAmplify", "Triple Volume", {"300"}},
        {"ActionNormalize", "Maximun Audio Level", {"100"}},
        {"ActionNormalize", "Very Soft Audio Level", {"20"}},
        {"ActionCompressor", "TV / Radio Advertisement", {"-6", "50"}},
        {"ActionEcho", "Psychodelic reverb", {"750", "30", "70"}},
        {"ActionEcho", "Very Large Cavern", {"360", "35", "50"}},
        {"ActionReverb", "Metal Resonance (Second Metal Voice)", {"4", "10", "97", "0", "11025", "10"}},
        {"ActionFlanger", "Slow & Easy Flanger", {"10", "50", "1", "99", "1", "35"}},
        {"ActionFlanger", "Up & Down", {"80", "50", "70", "10", "19", "20"}},
        {"ActionPhaser", "Large Hall", {"239", "80", "85"}},
        {"ActionVibrato", "Robotic Voice", {"70", "20", "90"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.preset);
        auto form = Open(c.action);
        // `findText` gives -1 for an unknown name. Requiring more than 0 also rules out the
        // "Select Preset" placeholder.
        const int index = form->ComboBoxPreset->findText(c.preset);
        ASSERT_GT(index, 0);
        // Changing the combo index is what applies the preset; no further call is needed.
        form->ComboBoxPreset->setCurrentIndex(index);
        const auto& rows = form->Rows();
        ASSERT_EQ(rows.size(), c.texts.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].Edit->text(), c.texts[i]) << rows[i].def.name;
            if (rows[i].Slider) {
                // Where a row has a slider, it must show the same integer as its box.
                EXPECT_EQ(rows[i].Slider->Value(), QString(c.texts[i]).toInt());
            }
        }
    }
}

// Choosing the placeholder leaves every row alone, and applying a preset clears a box marked
// invalid.
TEST_F(EffectFormsTest, SelectPresetChangesNothingAndAPresetRepairsARedBox) {
    auto form = Open("ActionEcho");
    QLineEdit* delay = Edit(*form, "DelayTime");
    // 6000 is above echo's 5000 maximum, so the box is marked invalid.
    Retype(delay, "6000");
    ASSERT_TRUE(form->EditMarkedInvalid(TEchoForm::kDelayTime));
    form->ComboBoxPreset->setCurrentIndex(form->ComboBoxPreset->findText("Large Cavern"));
    // Going back to index 0 must not reset anything, so the texts stay at the "Large Cavern"
    // values, 300 and 25.
    form->ComboBoxPreset->setCurrentIndex(0);
    EXPECT_EQ(delay->text(), "300");
    EXPECT_EQ(Edit(*form, "MixDepth")->text(), "25");
    // "Echo" puts the delay back at 200 where the slider may already stand.
    Slider(*form, "DelayTime")->SetValue(200);
    Retype(delay, "6000");
    form->ComboBoxPreset->setCurrentIndex(form->ComboBoxPreset->findText("Echo"));
    EXPECT_EQ(delay->text(), "200");
    EXPECT_FALSE(form->EditMarkedInvalid(TEchoForm::kDelayTime));
}

// ---- Edit box and slider -------------------------------------------------------------

TEST_F(EffectFormsTest, TypedValuesOutsideTheRangeTurnRedAndAreClampedOnLeaving) {
    // Each case gives the typed text, whether it is marked invalid, the slider value while the
    // text stands, and the text after focus leaves the box.
    const struct {
        const char* action;
        const char* row;
        const char* typed;
        bool red;
        int slider;        // while the text stands
        const char* left;  // the text after leaving the box
    } cases[] = {
        {"ActionEcho", "DelayTime", "6000", true, 200, "5000"},
        {"ActionEcho", "DelayTime", "4999", false, 4999, "4999"},
        {"ActionEcho", "DelayTime", "", true, 200, "0"},
        {"ActionEcho", "MixDepth", "101", true, 70, "100"},
        {"ActionReverb", "ReverbFrequency", "22050", false, 22050, "22050"},
        {"ActionReverb", "ReverbFrequency", "22051", true, 11025, "22050"},
        {"ActionReverb", "ReverbFrequency", "9", true, 11025, "10"},
        {"ActionReverb", "Taps", "0", true, 8, "1"},
        {"ActionReverb", "Taps", "", true, 8, "1"},
        {"ActionCompressor", "Threshold", "-41", true, -10, "-40"},
        {"ActionCompressor", "Threshold", "5", true, -10, "0"},
        {"ActionCompressor", "Threshold", "-25", false, -25, "-25"},
        {"ActionCompressor", "Threshold", "-1.5", true, -10, "-40"},
        {"ActionVibrato", "SweepRate", "51", true, 15, "50"},
        {"ActionChorus", "SweepPhase", "360", true, 90, "359"},
    };
    // Each case gets a fresh dialog, so every slider starts at the row default, for example echo
    // delay at 200 or reverb frequency at 11025.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.row + " '" + c.typed + "'");
        auto form = Open(c.action);
        QLineEdit* edit = Edit(*form, c.row);
        // `EditMarkedInvalid` is keyed by row index, looked up here by row name.
        const int row = form->RowIndex(c.row);
        Retype(edit, c.typed);
        // Nothing is clamped while typing; the box keeps the raw text, even when out of range or
        // empty.
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(form->EditMarkedInvalid(row), c.red);
        // The invalid mark is the text colour set to red in the box's palette.
        EXPECT_EQ(edit->palette().color(QPalette::Text) == QColor(Qt::red), c.red);
        // An invalid text leaves the slider at its last valid value, while a valid one moves it.
        // For example, "6000" keeps echo delay at 200, but "4999" moves it to 4999.
        EXPECT_EQ(Slider(*form, c.row)->Value(), c.slider);
        form->ButtonHelp->setFocus();   // leaves the box
        // On leaving, a value above the maximum becomes the maximum and one below it becomes the
        // minimum. An empty box also takes the minimum: "" gives "0" for echo delay and "1" for
        // taps. The non-integer "-1.5" goes to the threshold minimum, "-40", not to a rounded
        // value.
        EXPECT_EQ(edit->text(), c.left);
        EXPECT_FALSE(form->EditMarkedInvalid(row));
        // After leaving, the slider is synced to the clamped text.
        EXPECT_EQ(Slider(*form, c.row)->Value(), QString(c.left).toInt());
    }
}

// Slider changes write their box, and the slider never leaves its range, whether set in code or by
// keys.
TEST_F(EffectFormsTest, MovingASliderWritesItsBoxAndTheSliderKeepsItsRange) {
    auto form = Open("ActionReverb");
    TImageSlider* taps = Slider(*form, "Taps");
    taps->SetValue(3);
    EXPECT_EQ(Edit(*form, "Taps")->text(), "3");
    // 0 is below the taps minimum of 1, so the slider clamps to 1.
    taps->SetValue(0);
    EXPECT_EQ(taps->Value(), 1);
    taps->setFocus();
    // At the minimum, three Left presses and a PageDown leave it at 1, and the box still reads
    // "1".
    for (int i = 0; i < 3; ++i) Key(taps, Qt::Key_Left);
    Key(taps, Qt::Key_PageDown);
    EXPECT_EQ(taps->Value(), 1);
    EXPECT_EQ(Edit(*form, "Taps")->text(), "1");
    // Right steps up by the increment of 1, giving "2".
    Key(taps, Qt::Key_Right);
    EXPECT_EQ(Edit(*form, "Taps")->text(), "2");
}

TEST_F(EffectFormsTest, OKRunsTheLeaveRuleOfTheBoxBeingEdited) {
    auto form = Open("ActionEcho");
    Retype(Edit(*form, "DelayTime"), "6000");
    // `ButtonOKClick` is called directly rather than through `click()`. The box being edited still
    // gets its leave rule first, so 6000 is clamped to 5000 before acceptance, and 5000 is what
    // gets stored.
    form->ButtonOKClick();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Edit(*form, "DelayTime")->text(), "5000");
    form->StoreToSettings();
    EXPECT_EQ(vars.DefEchoDelayTime, 5000);
}

TEST_F(EffectFormsTest, UnsignedBoxesTakeDigitsOnlyAndSignedBoxesAnyCharacter) {
    auto form = Open("ActionCompressor");
    // A box accepts the text when it has no validator or when its validator does not return
    // `Invalid`. An intermediate result therefore counts as accepted.
    auto accepts = [](QLineEdit* e, const QString& text) {
        QString t = text;
        int pos = 0;
        return !e->validator() || e->validator()->validate(t, pos) != QValidator::Invalid;
    };
    EXPECT_TRUE(accepts(Edit(*form, "Rate"), "42"));
    // Unsigned boxes reject the minus sign, and (see amplify below) letters.
    EXPECT_FALSE(accepts(Edit(*form, "Rate"), "-4"));
    // The signed threshold box has no validator; its key filter decides what gets in.
    EXPECT_FALSE(Edit(*form, "Threshold")->validator());
    auto amplify = Open("ActionAmplify");
    EXPECT_FALSE(accepts(Edit(*amplify, "Amplify"), "1a"));
}

// ---- Key filter of the signed box ---------------------------------------------------

TEST_F(EffectFormsTest, ThresholdKeyFilterPassesDigitsAndPlacesTheMinusSign) {
    // Each case sets the start text and caret, sends one key, and expects the resulting text and
    // the number of beeps.
    const struct {
        const char* what;
        const char* start;
        int cursor;        // -1: the whole text selected
        int key;
        const char* text;  // of the key
        const char* after;
        // A rejected key produces one beep and no message box.
        int beeps;
    } cases[] = {
        {"minus in the middle", "-10", 2, Qt::Key_Minus, "-", "-10", 1},
        {"minus over the whole text", "-10", -1, Qt::Key_Minus, "-", "-", 0},
        {"minus at the start", "10", 0, Qt::Key_Minus, "-", "-10", 0},
        {"minus at the end", "10", 2, Qt::Key_Minus, "-", "10", 1},
        {"minus after the first digit", "10", 1, Qt::Key_Minus, "-", "10", 1},
        {"second minus at the start", "-10", 0, Qt::Key_Minus, "-", "-10", 1},
        {"minus into an empty box", "", 0, Qt::Key_Minus, "-", "-", 0},
        {"digit", "-1", 2, Qt::Key_5, "5", "-15", 0},
        {"letter", "-1", 2, Qt::Key_A, "a", "-1", 1},
        {"blank", "-1", 2, Qt::Key_Space, " ", "-1", 1},
        {"plus", "-1", 0, Qt::Key_Plus, "+", "-1", 1},
        {"point", "-1", 2, Qt::Key_Period, ".", "-1.", 0},
        {"backspace", "-12", 3, Qt::Key_Backspace, "\b", "-1", 0},
        {"caret key", "-12", 3, Qt::Key_Left, "", "-12", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto form = Open("ActionCompressor");
        QLineEdit* e = Edit(*form, "Threshold");
        e->setFocus();
        // The text is set before the caret is placed, because setting text moves the caret.
        e->setText(c.start);
        if (c.cursor < 0) e->selectAll();
        else e->setCursorPosition(c.cursor);
        // Beeps are counted per case, so the message log is cleared before each key.
        messages.clear();
        // The table's rules: a minus is accepted only at position 0 of a text with no sign yet, or
        // over a full selection. For example, "10" with the caret at 0 gives "-10", while "-10"
        // with the caret at 0 or 2 beeps. Digits, the point, backspace and caret keys pass;
        // letters, blank and plus beep.
        Key(e, c.key, c.text);
        EXPECT_EQ(e->text(), c.after);
        EXPECT_EQ(messages.Beeps(), c.beeps);
    }
    // Across every case, only beeps were produced; no message was ever shown.
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Typing "-2-5" over the selected text gives "-25". The first minus replaces the selection, "2" is
// appended, and the second minus at position 2 beeps and is dropped. Since -25 is in range, the
// slider follows and the box is not red.
TEST_F(EffectFormsTest, TypingANegativeThresholdOverTheSelectedText) {
    auto form = Open("ActionCompressor");
    QLineEdit* e = Edit(*form, "Threshold");
    e->setFocus();
    e->selectAll();
    Type(e, "-2-5");
    EXPECT_EQ(e->text(), "-25");
    EXPECT_EQ(messages.Beeps(), 1);
    EXPECT_EQ(Slider(*form, "Threshold")->Value(), -25);
    EXPECT_FALSE(form->EditMarkedInvalid(TDynamicRangeCompressorForm::kThreshold));
}

// The handler returns true for a key it discards and false for one it lets through. Here the
// loaded text is the default "-10", so a minus at position 1, after the sign, is discarded with
// one beep and the digit is passed.
TEST_F(EffectFormsTest, ThresholdKeyPressHandlerReportsDiscardedKeys) {
    auto form = CreateEffectForm("ActionCompressor", vars, runtime, host, nullptr);
    auto* compressor = static_cast<TDynamicRangeCompressorForm*>(form.get());
    form->LoadFromSettings();
    form->show();
    Edit(*form, "Threshold")->setCursorPosition(1);
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, "-");
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    EXPECT_TRUE(compressor->EditThresholdKeyPress(&minus));
    EXPECT_FALSE(compressor->EditThresholdKeyPress(&digit));
    EXPECT_EQ(messages.Beeps(), 1);
}

// A point passes the key filter but makes the threshold text invalid. On leaving, the box falls
// back to the minimum, not to the last valid value.
TEST_F(EffectFormsTest, PointInTheThresholdResetsToTheMinimumOnLeaving) {
    auto form = Open("ActionCompressor");
    QLineEdit* e = Edit(*form, "Threshold");
    e->setFocus();
    // `end(false)` moves the caret to the end without selecting, so the point is appended to
    // "-10".
    e->end(false);
    Key(e, Qt::Key_Period, ".");
    EXPECT_EQ(e->text(), "-10.");
    EXPECT_TRUE(form->EditMarkedInvalid(TDynamicRangeCompressorForm::kThreshold));
    // While "-10." stands, the box is red and the slider keeps -10.
    EXPECT_EQ(Slider(*form, "Threshold")->Value(), -10);
    Edit(*form, "Rate")->setFocus();
    // Moving focus to the rate box applies the leave rule: "-10." becomes "-40", and the slider
    // goes to -40 with it.
    EXPECT_EQ(e->text(), "-40");
    EXPECT_EQ(Slider(*form, "Threshold")->Value(), -40);
}

// ---- OK checks of the boxes without slider -----------------------------------------

TEST_F(EffectFormsTest, NormalizeClosesUpTo500AndOtherwiseStaysOpen) {
    // The normalize OK check accepts 500 and 0 and keeps the dialog open for 501, 999 and an empty
    // box, each time showing one error message.
    const struct { const char* typed; bool closes; const char* message; } cases[] = {
        {"500", true, nullptr},
        {"0", true, nullptr},
        {"501", false, "Normailze Peak Level must be less than 500%. Please try again."},
        {"999", false, "Normailze Peak Level must be less than 500%. Please try again."},
        {"", false, "'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        auto form = Open("ActionNormalize");
        QLineEdit* e = Edit(*form, "NormalizePeak");
        Retype(e, c.typed);
        // Focus is on OK before the click, so the check runs on the text as typed.
        form->ButtonOK->setFocus();
        // An answer is queued only for the cases expected to show a message box.
        if (!c.closes) messages.Then(MessageAnswer::Ok);
        form->ButtonOK->click();
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_EQ(form->result() == QDialog::Accepted, c.closes);
        if (c.closes) {
            form->StoreToSettings();
            EXPECT_EQ(vars.DefNormalize, QString(c.typed).toInt());
            EXPECT_TRUE(messages.messages().isEmpty());
        } else {
            ASSERT_EQ(messages.messages().size(), 1);
            EXPECT_EQ(messages.messages()[0].message.text, c.message);
            EXPECT_EQ(messages.messages()[0].message.kind, sw::MessageKind::Error);
            // After the error, focus is back in the box that failed.
            EXPECT_EQ(form->focusWidget(), e);
        }
        ExpectScriptsUsed();
    }
    // Normalize has no preview code, so no accepted case writes the operation type and it remains
    // -1.
    EXPECT_EQ(vars.PreviewOperationTypes, -1);
}

// Amplify accepts 999 and 0 without messages. An empty box shows the integer error and keeps the
// dialog open.
TEST_F(EffectFormsTest, AmplifyTakesZeroTo999AndKeepsAnEmptyBoxOpen) {
    for (const char* typed : {"999", "0"}) {
        SCOPED_TRACE(typed);
        auto form = Open("ActionAmplify");
        Retype(Edit(*form, "Amplify"), typed);
        form->ButtonOK->click();
        ASSERT_EQ(form->result(), QDialog::Accepted);
        form->StoreToSettings();
        EXPECT_EQ(vars.DefAmplify, QString(typed).toInt());
    }
    EXPECT_TRUE(messages.messages().isEmpty());

    auto form = Open("ActionAmplify");
    QLineEdit* e = Edit(*form, "Amplify");
    Retype(e, "");
    messages.Then(MessageAnswer::Ok);
    form->ButtonOK->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(messages.texts(), QStringList{"'' is not a valid integer value"});
    EXPECT_EQ(form->focusWidget(), e);
    // 0 is the value stored by the last loop iteration; the failed OK must not overwrite it.
    EXPECT_EQ(vars.DefAmplify, 0);   // unchanged from the last accepted value
    ExpectScriptsUsed();
}

// ---- Preview --------------------------------------------------------------------------

TEST_F(EffectFormsTest, PreviewStoresTheValuesAndTheTimerBringsTheDialogBack) {
    // Starting a preview stores the current values, calls the host, and switches the dialog into
    // its previewing state.
    auto form = Open("ActionEcho");
    Slider(*form, "DelayTime")->SetValue(350);
    form->ButtonPreview->click();
    EXPECT_EQ(host.calls, QStringList{"StartPreview"});
    // The host records a wait depth above zero during `StartPreview`, and the depth is back to
    // zero once the click returns. A wait cursor is therefore held around the start only.
    EXPECT_GT(host.waitDepthAtStart, 0);
    EXPECT_EQ(sw::WaitDepth(), 0);
    // The slider value 350 is stored before the start, together with echo's code 5.
    EXPECT_EQ(vars.DefEchoDelayTime, 350);
    EXPECT_EQ(vars.PreviewOperationTypes, 5);
    // While previewing, the button reads "&Stop" and the timer runs.
    EXPECT_EQ(form->ButtonPreview->text(), "&Stop");
    EXPECT_TRUE(form->TimerMonitor->isActive());
    // Buttons, labels, the preset combo and sliders share one enabled state; the edit boxes only
    // become read-only.
    auto expectEnabled = [&](bool enabled) {
        for (const char* name : {"ButtonPreview", "ButtonOK", "ButtonCancel", "ButtonHelp"})
            EXPECT_EQ(form->findChild<QPushButton*>(name)->isEnabled(), enabled) << name;
        for (const char* name : {"LabelPreset", "LabelDelayTime", "LabelTDelayTimeMin", "LabelFeedbackGainMax"})
            EXPECT_EQ(form->findChild<QLabel*>(name)->isEnabled(), enabled) << name;
        EXPECT_EQ(form->ComboBoxPreset->isEnabled(), enabled);
        EXPECT_EQ(Slider(*form, "MixDepth")->isEnabled(), enabled);
        // Boxes are read-only, never disabled.
        EXPECT_TRUE(Edit(*form, "MixDepth")->isEnabled());
        EXPECT_EQ(Edit(*form, "MixDepth")->isReadOnly(), !enabled);
    };
    expectEnabled(false);

    // While the transform runs nothing changes.
    form->TimerMonitorTimer();
    expectEnabled(false);
    // Transform done, still playing: usable again, the button still stops.
    host.transformRunning = false;
    // Once the host reports the transform finished, the next tick re-enables everything, while
    // playback keeps the button at "&Stop" and the timer running.
    form->TimerMonitorTimer();
    expectEnabled(true);
    EXPECT_EQ(form->ButtonPreview->text(), "&Stop");
    EXPECT_TRUE(form->TimerMonitor->isActive());
    // Playing ended.
    host.previewActive = false;
    // With playback over, the tick restores "&Preview" and stops the timer.
    form->TimerMonitorTimer();
    EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
    EXPECT_FALSE(form->TimerMonitor->isActive());
}

// A second click, once the transform is done but playback is still active, calls `StopPreview`.
// The button goes back to "&Preview", and the stored code 13 stays in place.
TEST_F(EffectFormsTest, PreviewWhilePlayingStopsIt) {
    auto form = Open("ActionFlanger");
    form->ButtonPreview->click();
    host.transformRunning = false;
    form->TimerMonitorTimer();
    form->ButtonPreview->click();
    EXPECT_EQ(host.calls, (QStringList{"StartPreview", "StopPreview"}));
    EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
    EXPECT_FALSE(host.previewActive);
    EXPECT_EQ(vars.PreviewOperationTypes, 13);
}

TEST_F(EffectFormsTest, AFailedStartIsTidiedUpByTheTimer) {
    // The fake host reports a failed start. Recovery is left to the first timer tick, which must
    // re-enable the dialog and stop itself.
    host.startSucceeds = false;
    auto form = Open("ActionChorus");
    form->ButtonPreview->click();
    form->TimerMonitorTimer();
    EXPECT_TRUE(form->ButtonOK->isEnabled());
    EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
    EXPECT_FALSE(form->TimerMonitor->isActive());
}

// Cancel does not undo what a preview stored. The "Many Echoes" values 500, 50 and 70 stay in the
// settings and seed the next echo dialog.
TEST_F(EffectFormsTest, PreviewThenCancelKeepsThePreviewedValues) {
    auto form = Open("ActionEcho");
    form->ComboBoxPreset->setCurrentIndex(form->ComboBoxPreset->findText("Many Echoes"));
    form->ButtonPreview->click();
    host.transformRunning = false;
    form->TimerMonitorTimer();
    form->ButtonCancel->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(vars.DefEchoDelayTime, 500);
    EXPECT_EQ(vars.DefEchoMixDepth, 50);
    EXPECT_EQ(vars.DefEchoFeedbackGain, 70);
    EXPECT_EQ(vars.PreviewOperationTypes, 5);
    // The next echo starts from them.
    auto next = Open("ActionEcho");
    EXPECT_EQ(Edit(*next, "DelayTime")->text(), "500");
}

// Preview with an empty amplify box shows the integer error before anything else. The host is
// never called, the stored gain keeps its default 25, no operation type is written, and no control
// is left disabled or read-only.
TEST_F(EffectFormsTest, PreviewWithAnEmptyAmplifyBoxReportsAndStaysUsable) {
    auto form = Open("ActionAmplify");
    Retype(Edit(*form, "Amplify"), "");
    messages.Then(MessageAnswer::Ok);
    form->ButtonPreview->click();
    EXPECT_EQ(messages.texts(), QStringList{"'' is not a valid integer value"});
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(form->ButtonPreview->text(), "&Preview");
    EXPECT_TRUE(form->ButtonPreview->isEnabled());
    EXPECT_TRUE(form->ButtonOK->isEnabled());
    EXPECT_FALSE(Edit(*form, "Amplify")->isReadOnly());
    EXPECT_FALSE(form->TimerMonitor->isActive());
    EXPECT_EQ(vars.DefAmplify, 25);
    EXPECT_EQ(vars.PreviewOperationTypes, -1);
    // The wait depth is back to zero, so no wait cursor is left held after the failed check.
    EXPECT_EQ(sw::WaitDepth(), 0);
    ExpectScriptsUsed();
}

// While the preview transform runs, both Escape and `close()` are ignored. Once the transform
// finishes, Escape rejects the dialog.
TEST_F(EffectFormsTest, EscapeAndCloseWaitWhileThePreviewTransformRuns) {
    auto form = Open("ActionReverb");
    form->ButtonPreview->click();
    ASSERT_TRUE(host.transformRunning);
    Key(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    form->close();
    EXPECT_TRUE(form->isVisible());
    host.transformRunning = false;
    Key(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// Opening a dialog that has a preview while the host still reports one active calls `StopPreview`
// once and clears the flag. Normalize has no preview and leaves the flag as it was.
TEST_F(EffectFormsTest, AStalePreviewFlagIsClearedOnShow) {
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        host.calls.clear();
        host.previewActive = true;
        auto form = Open(d.action);
        // Normalize has no preview and leaves the flag alone.
        EXPECT_EQ(host.previewActive, d.code == 0);
        EXPECT_EQ(host.calls, d.code > 0 ? QStringList{"StopPreview"} : QStringList{});
        // Normalize has no timer, hence the null check.
        if (form->TimerMonitor) {
            EXPECT_FALSE(form->TimerMonitor->isActive());
        }
    }
    // With no active preview, opening calls nothing on the host.
    host.previewActive = false;
    host.calls.clear();
    auto form = Open("ActionPhaser");
    EXPECT_TRUE(host.calls.isEmpty());
}

// Help asks the host for the "Effects" topic and leaves the dialog open.
TEST_F(EffectFormsTest, HelpShowsTheEffectsTopic) {
    auto form = Open("ActionVibrato");
    form->ButtonHelp->click();
    EXPECT_EQ(host.calls, QStringList{"Help Effects"});
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
