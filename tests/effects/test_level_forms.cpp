// The cross fade, stereo mix, noise reduction, speed and pitch dialogs: their
// rows, presets and checks; and what these effects and the ones without a
// dialog do to real documents when run through the main window's commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "Document.h"
#include "EffectCommands.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "EffectDialogShots.h"
#include "EffectFormTestSupport.h"
#include "LevelForms.h"
#include "MainForm.h"
#include "../core/PrivateMainForm.h"
#include "../core/ScriptChecks.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"
#include "storage/BlockStore.h"

namespace {

using fxtest::Key;
using LevelFormsTest = fxtest::DialogTest;

using sw::MessageAnswer;
using sw::SampleCount;
using fxtest::ReadAll;
using fxtest::Samples;
using fxtest::Select;



// ---- What each dialog holds ---------------------------------------------------

struct RowCase {
    // Object name suffix of the row's widgets: the test looks up "Label", "Edit" and "ImageSlider"
    // followed by this name, and "Label" + name + "Min"/"Max" for the slider's end labels.
    const char* name;
    const char* label;
    // Expected maxLength of the row's edit box, e.g. 4 for the noise threshold so that "-96" fits,
    // and for the RMS time so that "1000" fits.
    int maxLength;
    // Whether the row has an image slider. When false, min, max, minText and maxText are not
    // checked and are left as 0, 0, "" and "".
    bool slider;
    int min, max;
    const char* minText;
    const char* maxText;
    // Pointer to the TGlobalVars member that StoreToSettings writes this row's value to. The
    // preset test reads it back as vars.*field.
    int TGlobalVars::* field;
    // Value the edit box (and slider) must show when the dialog opens on freshly constructed
    // TGlobalVars.
    int defaultValue;
    const char* group = nullptr;   // caption of the group box around the row
};

// A preset's combo box text and the values it puts into the rows, in the same order as
// DialogCase::rows.
struct PresetCase {
    const char* name;
    std::vector<int> values;
};

// Expectations for one dialog: the main window action that opens it, its object name and caption,
// and its preview code. After OK and StoreToSettings, vars.PreviewOperationTypes must hold that
// code.
struct DialogCase {
    const char* action;
    const char* formName;
    const char* caption;
    int code;
    std::vector<RowCase> rows;
    std::vector<PresetCase> presets;
};

// Single shared table of the five dialogs, in the order the action names 7 to 11 are listed. It is
// built once on first call as a function-local static.
const std::vector<DialogCase>& Dialogs() {
    using G = TGlobalVars;
    // Both mix group captions are held once so that two rows can point at each caption string.
    static const char* const newLeft = "New &Left Channel:";
    static const char* const newRight = "New &Right Channel:";
    static const std::vector<DialogCase> cases = {
        {"ActionFade", "CossFadeForm", "Cross Fade", 7,
         {{"Initial", "Initial &Amplification:", 3, true, 0, 100, "0 %", "100 %", &G::DefFadeInt, 50},
          {"Final", "&Final Amplification:", 3, true, 0, 100, "0 %", "100 %", &G::DefFadeFin, 50}},
         {{"Full Fade In", {0, 100}},
          {"Soft Fade In 80%", {20, 100}},
          {"Soft Fade In 50%", {50, 100}},
          {"Full Fade Out", {100, 0}},
          {"Soft Fade Out 50%", {100, 50}},
          {"Soft Fade Out 80%", {100, 20}}}},
        {"ActionMixStereo", "MixStereoForm", "Mix Stereo Channels", 8,
         {{"NewLeftChannelLeft", "&Left:", 3, true, 0, 100, "0 %", "100 %", &G::DefMixChanLL, 50, newLeft},
          {"NewLeftChannelRight", "&R&ight:", 3, true, 0, 100, "0 %", "100 %", &G::DefMixChanLR, 50, newLeft},
          {"NewRightChannelLeft", "&Left:", 3, true, 0, 100, "0 %", "100 %", &G::DefMixChanRL, 50, newRight},
          {"NewRightChannelRight", "&R&ight:", 3, true, 0, 100, "0 %", "100 %", &G::DefMixChanRR, 50, newRight}},
         {{"50/50 Mixing", {50, 50, 50, 50}},
          {"Both = Left", {100, 0, 100, 0}},
          {"Both = Right", {0, 100, 0, 100}},
          {"Full Mix", {100, 100, 100, 100}},
          {"Less Stereo -20%", {80, 20, 20, 80}},
          {"Less Stereo -30%", {70, 30, 30, 70}},
          {"Swap Channels", {0, 100, 100, 0}}}},
        {"ActionNoiseReduction", "NoiseReductionForm", "Noise Reduction", 9,
         {{"Threshold", "&Threshold:", 4, true, -96, 10, "-96 dB", "10 dB", &G::DefNoiseReductionThreshold, -13},
          {"Rate", "&Rate:", 3, true, 1, 100, "1 %", "100 %", &G::DefNoiseReductionRate, 99},
          {"RMSTime", "&Root-Mean-Square Time:", 4, true, 0, 1000, "0 ms", "1000 ms",
           &G::DefNoiseReductionRMSTime, 55}},
         {{"Cassette Noise Reduce", {-13, 99, 55}},
          {"Expand for Music", {-12, 40, 100}},
          {"Expand -30dB", {-30, 100, 100}},
          {"Expand -40dB", {-40, 100, 100}},
          {"Expand -50dB", {-50, 100, 100}},
          {"Soft Expand for Music", {-15, 20, 100}},
          {"Voice Breath Reduce", {-30, 25, 30}}}},
        {"ActionSpeedChange", "SpeedChangeForm", "Speed Change", 10,
         {{"SpeedAdjust", "Speed Adjust (%)", 3, false, 0, 0, "", "", &G::DefSpeedChange, 100}},
         {{"Double Speed", {200}}, {"Slow Down", {70}}, {"Speed Up", {150}}}},
        {"ActionPitchChange", "PitchChangeForm", "Pitch Change", 11,
         {{"PitchAdjust", "Pitch Adjust (%)", 3, false, 0, 0, "", "", &G::DefPitchChange, 100}},
         {{"Alto", {140}}, {"Bass", {170}}, {"Helium", {60}}, {"Soprano", {80}}}},
    };
    return cases;
}


// For every dialog, checks the widgets CreateLevelForm builds: names, caption, preview code and
// buttons. It also checks each row's label, buddy, length limit, group box and slider range, and
// that the preset list is in table order.
TEST_F(LevelFormsTest, EveryDialogHasItsCaptionRowsRangesAndPresets) {
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        // CreateLevelForm is given the fixture's vars, runtime and host, with no parent widget.
        auto form = CreateLevelForm(d.action, vars, runtime, host, nullptr);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->objectName(), d.formName);
        EXPECT_EQ(form->windowTitle(), d.caption);
        EXPECT_EQ(form->PreviewCode(), d.code);
        EXPECT_TRUE(form->HasPreview());
        for (const char* b : {"ButtonPreview", "ButtonOK", "ButtonCancel", "ButtonHelp"})
            EXPECT_TRUE(form->findChild<QPushButton*>(b)) << b;
        // OK is the default button, so Enter in an edit box presses it.
        EXPECT_TRUE(form->ButtonOK->isDefault());

        // The row count must match before rows are looked up by name, so an extra or missing row
        // fails here.
        ASSERT_EQ(form->Rows().size(), d.rows.size());
        for (const RowCase& r : d.rows) {
            SCOPED_TRACE(r.name);
            const QString n = r.name;
            auto* label = form->findChild<QLabel*>("Label" + n);
            auto* edit = form->findChild<QLineEdit*>("Edit" + n);
            ASSERT_TRUE(label && edit);
            EXPECT_EQ(label->text(), r.label);
            EXPECT_EQ(label->buddy(), edit);
            EXPECT_EQ(edit->maxLength(), r.maxLength);
            // A row's group is the group box that is the edit's direct parent. Rows with a null
            // group must not sit directly in a group box, so both sides compare as an empty
            // QString.
            auto* group = qobject_cast<QGroupBox*>(edit->parentWidget());
            EXPECT_EQ(group ? group->title() : QString(), r.group ? QString(r.group) : QString());
            auto* slider = form->findChild<TImageSlider*>("ImageSlider" + n);
            // Speed and pitch rows must have no slider, and slider rows must have one. A mismatch
            // stops this row's checks.
            ASSERT_EQ(slider != nullptr, r.slider);
            if (!r.slider) continue;
            EXPECT_EQ(slider->Min(), r.min);
            EXPECT_EQ(slider->Max(), r.max);
            auto* minLabel = form->findChild<QLabel*>("Label" + n + "Min");
            auto* maxLabel = form->findChild<QLabel*>("Label" + n + "Max");
            ASSERT_TRUE(minLabel && maxLabel);
            EXPECT_EQ(minLabel->text(), r.minText);
            EXPECT_EQ(maxLabel->text(), r.maxText);
        }

        auto* combo = form->ComboBoxPreset;
        // The +1 is the "Select Preset" entry at index 0, so preset p sits at combo index p + 1.
        ASSERT_EQ(combo->count(), int(d.presets.size()) + 1);
        EXPECT_EQ(combo->itemText(0), "Select Preset");
        for (int i = 0; i < int(d.presets.size()); ++i) EXPECT_EQ(combo->itemText(i + 1), d.presets[i].name);
    }
    // The two group boxes of the mix, each with its own two rows.
    auto mix = CreateLevelForm("ActionMixStereo", vars, runtime, host, nullptr);
    // Only the mix dialog is checked for group boxes: one for the new left channel and one for the
    // new right, each holding two rows.
    EXPECT_EQ(mix->findChildren<QGroupBox*>().size(), 2);
}

// CreateLevelForm returns null for any other action name, including other level effects and the
// empty string.
TEST_F(LevelFormsTest, FactoryKnowsOnlyTheseFiveActions) {
    for (const char* other : {"ActionAmplify", "ActionFadeIn", "ActionEnvelope", "ActionCassetteNoiseReduction", ""})
        EXPECT_FALSE(CreateLevelForm(other, vars, runtime, host, nullptr)) << other;
    // The speed and pitch actions must give their own form classes, which the later tests cast to
    // in order to reach the exit handlers.
    EXPECT_TRUE(dynamic_cast<TSpeedChangeForm*>(CreateLevelForm("ActionSpeedChange", vars, runtime, host).get()));
    EXPECT_TRUE(dynamic_cast<TPitchChangeForm*>(CreateLevelForm("ActionPitchChange", vars, runtime, host).get()));
}

// First checks that each row opens on its default. Then, for each preset, it picks the preset,
// confirms with OK, stores, and expects every field and the preview code to hold the preset's
// values.
TEST_F(LevelFormsTest, DefaultsLoadAndEveryPresetStoresItsValues) {
    for (const DialogCase& d : Dialogs()) {
        SCOPED_TRACE(d.action);
        {
            // Inner scope so this form is destroyed before the preset loop opens new ones.
            auto form = Open(d.action);
            for (const RowCase& r : d.rows) {
                EXPECT_EQ(Edit(*form, r.name)->text(), QString::number(r.defaultValue)) << r.name;
                if (r.slider) {
                    EXPECT_EQ(Slider(*form, r.name)->Value(), r.defaultValue) << r.name;
                }
            }
        }
        for (int p = 0; p < int(d.presets.size()); ++p) {
            SCOPED_TRACE(d.presets[p].name);
            // Cleared before each preset so the check below proves that storing sets the preview
            // code, not an earlier run.
            vars.PreviewOperationTypes = 0;
            auto form = Open(d.action);
            // Setting the index alone fills the rows, with no OK yet. The loop below checks the
            // edits immediately.
            form->ComboBoxPreset->setCurrentIndex(p + 1);
            for (int i = 0; i < int(d.rows.size()); ++i)
                EXPECT_EQ(Edit(*form, d.rows[i].name)->text(), QString::number(d.presets[p].values[i]));
            form->ButtonOK->click();
            ASSERT_EQ(form->result(), QDialog::Accepted);
            // Only StoreToSettings writes vars. Clicking OK just accepts the dialog.
            form->StoreToSettings();
            for (int i = 0; i < int(d.rows.size()); ++i) EXPECT_EQ(vars.*d.rows[i].field, d.presets[p].values[i]);
            EXPECT_EQ(vars.PreviewOperationTypes, d.code);
        }
        // Resets vars so the next dialog's defaults are checked against a fresh TGlobalVars, not
        // against the last preset stored.
        vars = TGlobalVars();
    }
    // No dialog or preset may raise a message box.
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Typing "-", "9", "6" into the emptied threshold must give -96 and move the slider to its
// minimum. A letter is refused with a single beep.
TEST_F(LevelFormsTest, NoiseReductionThresholdIsSignedAndTheTimeBoxTakesFourDigits) {
    auto form = Open("ActionNoiseReduction");
    auto* nr = dynamic_cast<TNoiseReductionForm*>(form.get());
    ASSERT_TRUE(nr);
    QLineEdit* threshold = Edit(*form, "Threshold");
    Retype(threshold, "");
    Key(threshold, Qt::Key_Minus, "-");
    Key(threshold, Qt::Key_9, "9");
    Key(threshold, Qt::Key_6, "6");
    EXPECT_EQ(threshold->text(), "-96");
    EXPECT_EQ(Slider(*form, "Threshold")->Value(), -96);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The key handler is expected to return true for a letter (the test treats that as the key
    // being handled) and record one beep.
    EXPECT_TRUE(nr->EditThresholdKeyPress(&letter));
    EXPECT_EQ(messages.Beeps(), 1);

    QLineEdit* time = Edit(*form, "RMSTime");
    Retype(time, "1000");
    EXPECT_EQ(time->text(), "1000");
    EXPECT_EQ(Slider(*form, "RMSTime")->Value(), 1000);
    // 1000 is both the slider maximum and four digits long, so it is within limits and not marked
    // invalid.
    EXPECT_FALSE(form->EditMarkedInvalid(TNoiseReductionForm::kRMSTime));
    // The rate has no 0: a typed 0 turns red and becomes 1 on leaving.
    QLineEdit* rate = Edit(*form, "Rate");
    Retype(rate, "0");
    EXPECT_TRUE(form->EditMarkedInvalid(TNoiseReductionForm::kRate));
    time->setFocus();
    // Moving the focus to the time box is what triggers the clamp of the rate from 0 to its
    // minimum of 1.
    EXPECT_EQ(rate->text(), "1");
    form->ButtonOK->click();
    form->StoreToSettings();
    EXPECT_EQ(vars.DefNoiseReductionThreshold, -96);
    EXPECT_EQ(vars.DefNoiseReductionRate, 1);
    EXPECT_EQ(vars.DefNoiseReductionRMSTime, 1000);
}

// ---- The checked percent boxes --------------------------------------------------

constexpr const char* kSpeedTooLarge = "Speed Change Percent must be less than 300. Please try again.";
constexpr const char* kSpeedTooSmall = "Speed Change Percent must be more than 0. Please try again.";
constexpr const char* kPitchOutside = "Pitch Change Percent must be less than 300 and more than 10. Please try again.";
// Text expected when the box is empty and the value cannot be read as an integer.
constexpr const char* kNoNumber = "'' is not a valid integer value";

// One value typed into the speed or pitch box, and the error it must raise, if any.
struct AdjustCase {
    const char* action;
    const char* row;
    const char* typed;
    const char* message;   // null: accepted
};

// Boundary cases. Speed accepts 1 to 300 and refuses 0 and anything above 300. Pitch accepts 10 to
// 300 and refuses 9, 301 and 0. An empty box fails integer parsing in both.
const AdjustCase kAdjustCases[] = {
    {"ActionSpeedChange", "SpeedAdjust", "300", nullptr},
    {"ActionSpeedChange", "SpeedAdjust", "1", nullptr},
    {"ActionSpeedChange", "SpeedAdjust", "301", kSpeedTooLarge},
    {"ActionSpeedChange", "SpeedAdjust", "999", kSpeedTooLarge},
    {"ActionSpeedChange", "SpeedAdjust", "0", kSpeedTooSmall},
    {"ActionSpeedChange", "SpeedAdjust", "", kNoNumber},
    {"ActionPitchChange", "PitchAdjust", "10", nullptr},
    {"ActionPitchChange", "PitchAdjust", "300", nullptr},
    {"ActionPitchChange", "PitchAdjust", "9", kPitchOutside},
    {"ActionPitchChange", "PitchAdjust", "301", kPitchOutside},
    {"ActionPitchChange", "PitchAdjust", "0", kPitchOutside},
    {"ActionPitchChange", "PitchAdjust", "", kNoNumber},
};

// For each case, OK either accepts and stores the typed value, or shows exactly one error message,
// keeps the dialog open and returns focus to the box.
TEST_F(LevelFormsTest, OkClosesOnlyWithAnAcceptedValue) {
    for (const AdjustCase& c : kAdjustCases) {
        SCOPED_TRACE(std::string(c.action) + " '" + c.typed + "'");
        messages.clear();
        auto form = Open(c.action);
        QLineEdit* e = Edit(*form, c.row);
        Retype(e, c.typed);
        // Refused values must show a message. The scripted service is primed with an Ok answer,
        // and ExpectScriptsUsed fails if it goes unused.
        if (c.message) messages.Then(MessageAnswer::Ok);
        // Enter in the box presses the default button.
        form->ButtonOK->click();
        // The dialog stays open exactly when a message was expected.
        EXPECT_EQ(form->isVisible(), c.message != nullptr);
        if (!c.message) {
            EXPECT_EQ(form->result(), QDialog::Accepted);
            EXPECT_TRUE(messages.messages().isEmpty());
            form->StoreToSettings();
            EXPECT_EQ(c.row == QString("SpeedAdjust") ? vars.DefSpeedChange : vars.DefPitchChange,
                      QString(c.typed).toInt());
        } else {
            EXPECT_NE(form->result(), QDialog::Accepted);
            ASSERT_EQ(messages.messages().size(), 1);
            EXPECT_EQ(messages.messages()[0].message.text, c.message);
            EXPECT_EQ(messages.messages()[0].message.kind, sw::MessageKind::Error);
            EXPECT_EQ(messages.messages()[0].message.caption, sw::MessageCaption());
            // After the error the focus is back in the refused edit box, so the user can correct
            // it.
            EXPECT_EQ(form->focusWidget(), e);
        }
        ExpectScriptsUsed();
    }
    // vars is not reset between cases, so it holds the last accepted values: speed's accepted
    // cases are 300 then 1, and pitch's are 10 then 300.
    EXPECT_EQ(vars.DefSpeedChange, 1);
    EXPECT_EQ(vars.DefPitchChange, 300);
}

// Same cases as the OK test, but the check is triggered by leaving the box. The dialog never
// closes; only a refused value shows a message and pulls the focus back.
TEST_F(LevelFormsTest, LeavingTheBoxChecksItAndPutsTheFocusBack) {
    for (const AdjustCase& c : kAdjustCases) {
        SCOPED_TRACE(std::string(c.action) + " '" + c.typed + "'");
        messages.clear();
        auto form = Open(c.action);
        QLineEdit* e = Edit(*form, c.row);
        Retype(e, c.typed);
        if (c.message) messages.Then(MessageAnswer::Ok);
        // Tab-focusing the preset combo leaves the edit box, and that runs the exit check.
        form->ComboBoxPreset->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(form->isVisible());
        if (c.message) {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_EQ(form->focusWidget(), e);
        } else {
            EXPECT_TRUE(messages.messages().isEmpty());
            EXPECT_EQ(form->focusWidget(), form->ComboBoxPreset);
        }
        ExpectScriptsUsed();
    }
}

// Calls the exit handlers directly with text set via setText. Speed 301 and pitch 9 each give one
// message, while speed 300 adds none, so exactly two texts are recorded.
TEST_F(LevelFormsTest, NamedExitHandlersRunTheSameCheck) {
    auto speed = Open("ActionSpeedChange");
    auto* s = dynamic_cast<TSpeedChangeForm*>(speed.get());
    Edit(*speed, "SpeedAdjust")->setText("301");
    messages.Then(MessageAnswer::Ok);
    s->EditSpeedAdjustExit();
    Edit(*speed, "SpeedAdjust")->setText("300");
    s->EditSpeedAdjustExit();
    auto pitch = Open("ActionPitchChange");
    auto* p = dynamic_cast<TPitchChangeForm*>(pitch.get());
    Edit(*pitch, "PitchAdjust")->setText("9");
    messages.Then(MessageAnswer::Ok);
    p->EditPitchAdjustExit();
    EXPECT_EQ(messages.texts(), (QStringList{kSpeedTooLarge, kPitchOutside}));
    ExpectScriptsUsed();
}

// A refused value must not trap the user: Cancel (clicked or by its
// shortcut), Escape and the close box all close without a message.
TEST_F(LevelFormsTest, CancelEscapeAndCloseWithARefusedValueCloseQuietly) {
    // Each of the four ways to dismiss a dialog, tried on both the speed and the pitch dialog.
    enum Way { kCancelClick, kCancelShortcut, kEscape, kCloseBox };
    for (const char* action : {"ActionSpeedChange", "ActionPitchChange"}) {
        for (Way way : {kCancelClick, kCancelShortcut, kEscape, kCloseBox}) {
            SCOPED_TRACE(std::string(action) + " " + std::to_string(way));
            // Reset each pass so the check below shows a dismissed dialog stored nothing. Both
            // defaults are 100 in a fresh TGlobalVars.
            vars = TGlobalVars();
            auto form = Open(action);
            // The speed and pitch dialogs have one row each, so the front row is the adjust box.
            QLineEdit* e = form->Rows().front().Edit;
            Retype(e, "301");
            // Retype leaves the focus in the box, so each way of closing starts from a refused
            // value that still has the focus.
            ASSERT_EQ(form->focusWidget(), e);
            switch (way) {
            case kCancelClick:
                // A mouse press gives the button the focus before it clicks.
                form->ButtonCancel->setFocus(Qt::MouseFocusReason);
                form->ButtonCancel->click();
                break;
            case kCancelShortcut:
                form->ButtonCancel->setFocus(Qt::ShortcutFocusReason);
                form->ButtonCancel->click();
                break;
            case kEscape: Key(e, Qt::Key_Escape); break;
            case kCloseBox: form->close(); break;
            }
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->result(), QDialog::Rejected);
            EXPECT_TRUE(messages.messages().isEmpty());
            // Neither value changes, since a rejected dialog never reaches StoreToSettings.
            EXPECT_EQ(vars.DefSpeedChange, 100);
            EXPECT_EQ(vars.DefPitchChange, 100);
        }
    }
}

// Giving the OK button mouse focus before clicking leaves the box. The refusal must then be
// reported once, not once for leaving the box and again for OK.
TEST_F(LevelFormsTest, ClickingOkWithARefusedValueSaysSoOnce) {
    auto form = Open("ActionSpeedChange");
    QLineEdit* e = Edit(*form, "SpeedAdjust");
    Retype(e, "301");
    messages.Then(MessageAnswer::Ok);
    form->ButtonOK->setFocus(Qt::MouseFocusReason);
    form->ButtonOK->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(messages.texts(), QStringList{kSpeedTooLarge});
    EXPECT_EQ(form->focusWidget(), e);
    // Help is not held up by the check either.
    form->ButtonHelp->setFocus(Qt::MouseFocusReason);
    form->ButtonHelp->click();
    // The host records the help request, and the message count stays at one, showing Help
    // triggered no second check.
    EXPECT_EQ(host.calls, QStringList{"Help Effects"});
    EXPECT_EQ(messages.messages().size(), 1);
    ExpectScriptsUsed();
}

// ---- Effects on real documents ---------------------------------------------------


using SignalFn = std::function<float(int ch, SampleCount i)>;

// Level in dB of the mean square over [a, b): 10·log10(sum of x² / (b − a)). A sine of peak A
// reads about 20·log10(A) − 3 dB. The 1e-30 floor makes pure silence read −300 dB, not minus
// infinity.
double RmsDb(const std::vector<float>& s, SampleCount a, SampleCount b) {
    double sum = 0;
    for (SampleCount i = a; i < b; ++i) sum += double(s[std::size_t(i)]) * s[std::size_t(i)];
    return 10 * std::log10(std::max(sum / double(b - a), 1e-30));
}

// The frequency of a steady tone from its rising zero crossings, the first
// and last located between samples.
double Frequency(const std::vector<float>& s, SampleCount a, SampleCount b, int rate) {
    // first and last hold the interpolated positions of the first and latest rising crossings.
    // crossings counts the crossings after the first, which is the number of whole periods between
    // first and last.
    double first = -1, last = -1;
    int crossings = 0;
    for (SampleCount i = a + 1; i < b; ++i) {
        const float x0 = s[std::size_t(i - 1)], x1 = s[std::size_t(i)];
        if (x0 < 0 && x1 >= 0) {
            // Linear interpolation of where the line from x0 to x1 meets zero. For example, x0 =
            // −0.2 at sample 100 and x1 = 0.6 give t = 100 + 0.2/0.8 = 100.25.
            const double t = double(i - 1) + double(x0) / double(x0 - x1);
            if (first < 0) first = t;
            else ++crossings;
            last = t;
        }
    }
    // With fewer than two rising crossings there is no period to measure, so the result is 0.
    if (crossings == 0) return 0;
    // Periods per sample times the rate. For example, 10 periods spanning 441 samples at 44100 Hz
    // give 10 × 44100 / 441 = 1000 Hz.
    return crossings * double(rate) / (last - first);
}

// Fixture that drives a real main window in a temporary home folder. Message boxes and dialogs go
// through scripted services, so each test queues the answers its commands will ask for.
class LevelEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
        // The effect commands build their dialogs through this hook, so the commands open the
        // level forms defined in LevelForms.h.
        form->Effects().createForm = &CreateLevelForm;
    }
    // Replaces the document with a stereo one of the given length and rate, filled sample by
    // sample from fn, with no selection and the cursor at 0. It keeps rate, length and fn so
    // Expected can rebuild the same audio.
    void MakeDocument(double seconds, const SignalFn& fn, int rate = 44100) {
        rate_ = rate;
        seconds_ = seconds;
        signal_ = fn;
        // Cleared before creating and again after filling, so Modified() later reflects only what
        // the effect under test did.
        form->Document().SetModified(false);
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", rate, 2));
        // InsertSilence takes milliseconds, so for example 0.5 s becomes 500 ms, or 22050 samples
        // at 44100 Hz.
        Editor().Transform().InsertSilence(seconds * 1000);
        Editor().Transform().ApplyInPlace([&](int ch, float* s, SampleCount n, SampleCount offset) {
            for (SampleCount i = 0; i < n; ++i) s[i] = fn(ch, offset + i);
        });
        form->Document().SetModified(false);
        Editor().Position().SetHasSelection(false);
        Editor().Position().SetCurrentPosition(0);
        // Snapshot of both channels before any effect, used by ExpectUnchanged and by the exact
        // comparisons.
        original = ReadAll(Editor());
        // Refreshes which commands are enabled for the new document, which Run depends on.
        form->UpdateCommandStates();
    }
    sw::TAudioEditor2& Editor() { return form->Editor(); }
    TEffectCommands& Effects() { return form->Effects(); }
    TGlobalVars& Vars() { return form->Vars(); }
    SampleCount Length() { return Editor().Position().Length(); }
    // Triggers a main window command as the menu would. It first asserts that the action exists
    // and is enabled, so a command that is greyed out for this selection fails rather than doing
    // nothing.
    void Run(const char* action) {
        form->UpdateCommandStates();
        QAction* a = form->Action(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // The next dialog picks the preset by name and is confirmed with OK.
    void ThenPreset(const QString& preset) {
        // The queued handler picks the preset by its text and clicks OK. The findText result must
        // be above 0, meaning a real preset and not the "Select Preset" entry at index 0.
        dialogs.ThenDialog([preset](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>("ComboBoxPreset");
            const int i = combo ? combo->findText(preset) : -1;
            EXPECT_GT(i, 0) << preset.toStdString();
            combo->setCurrentIndex(i);
            d.findChild<QPushButton*>("ButtonOK")->click();
            return -1;
        });
    }
    // The document MakeDocument made as the engine call on its own makes it
    // (b <= a: without a selection).
    Samples Expected(SampleCount a, SampleCount b, const std::function<void(sw::IAudioEditor2Transform&)>& call) {
        // A separate editor built exactly as MakeDocument builds the document, so the engine call
        // can be applied without going through any dialog or command.
        sw::TAudioEditor2 e;
        e.CreateNew(rate_, 2);
        e.Transform().InsertSilence(seconds_ * 1000);
        e.Transform().ApplyInPlace([&](int ch, float* s, SampleCount n, SampleCount offset) {
            for (SampleCount i = 0; i < n; ++i) s[i] = signal_(ch, offset + i);
        });
        // Confirms the rebuild matches the snapshot, so any difference after the call comes from
        // the effect itself.
        EXPECT_TRUE(ReadAll(e) == original);
        if (b > a) Select(e, a, b);
        else e.Position().SetHasSelection(false);
        call(e.Transform());
        return ReadAll(e);
    }
    // Exact sample-for-sample comparison with the snapshot, across both channels.
    void ExpectUnchanged() { EXPECT_TRUE(ReadAll(Editor()) == original) << "the document changed"; }
    // Fails if any queued message answer or dialog script was left unused.
    void ExpectScriptsUsed() { ExpectAllScriptsUsed(messages, dialogs); }

    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
    Samples original;
    int rate_ = 44100;
    double seconds_ = 0;
    SignalFn signal_;
};

// Same value on both channels at every sample, so any gain curve can be read straight off the
// samples.
SignalFn Constant(float v) {
    return [v](int, SampleCount) { return v; };
}

// Left 440 Hz, right 660 Hz at different levels: every sample of the two
// channels tells which channel it came from.
SignalFn TwoTones(int rate) {
    // The 440 Hz left tone has peak 0.5; the 660 Hz right tone has peak 0.3 and a phase offset of
    // 1 rad.
    return [rate](int ch, SampleCount i) {
        const double t = double(i) / rate;
        return ch == 0 ? float(0.5 * std::sin(2 * M_PI * 440 * t)) : float(0.3 * std::sin(2 * M_PI * 660 * t + 1));
    };
}

// Same tone on both channels. Amplitude is the peak value and hz the frequency, with i counted at
// the given rate.
SignalFn Tone(double hz, double amplitude, int rate) {
    return [=](int, SampleCount i) { return float(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)); };
}

// On a constant 0.5 with samples 3000 to 13000 selected, the fade-in command must ramp from 0 at
// the first selected sample to 0.5 at the last one, leaving every sample outside the selection
// untouched.
TEST_F(LevelEffectsTest, FadeInRisesLinearlyOverTheSelectionOnly) {
    MakeDocument(0.5, Constant(0.5f));
    const SampleCount a = 3000, b = 13000, n = b - a;
    Select(Editor(), a, b);
    Run("ActionFadeIn");
    Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (SampleCount i = 0; i < Length(); ++i) {
            const float v = got[std::size_t(ch)][std::size_t(i)];
            // The ramp divides by n − 1, so sample a is 0 and sample b − 1 is exactly 0.5. For
            // example, the midpoint 8000 gives 0.5 × 5000/9999 ≈ 0.25.
            if (i < a || i >= b) ASSERT_EQ(v, 0.5f) << ch << " " << i;
            else ASSERT_NEAR(v, 0.5 * double(i - a) / double(n - 1), 1e-6) << ch << " " << i;
        }
    EXPECT_TRUE(form->Document().Modified());

    // Without a selection the routine fades the whole document (the menu
    // command needs a selection).
    MakeDocument(0.25, Constant(0.5f));
    // Calls the routine directly, since Run would fail on the disabled menu command. It must then
    // fade the whole document, so the last sample reaches 0.5.
    Effects().ActionFadeInExecute();
    got = ReadAll(Editor());
    const SampleCount all = Length();
    for (SampleCount i = 0; i < all; ++i) ASSERT_NEAR(got[1][std::size_t(i)], 0.5 * double(i) / double(all - 1), 1e-6);
    ExpectScriptsUsed();
}

// The "Soft Fade Out 50%" preset stores 100 and 50 and fades the constant 0.5 from full level at
// the first selected sample to half level at the last one, leaving the sample just after the
// selection at 0.5.
TEST_F(LevelEffectsTest, CrossFadePresetSoftFadeOutEndsAtHalfLevel) {
    MakeDocument(0.5, Constant(0.5f));
    const SampleCount a = 2000, b = 12000;
    Select(Editor(), a, b);
    ThenPreset("Soft Fade Out 50%");
    Effects().ActionFadeExecute();
    EXPECT_EQ(Vars().DefFadeInt, 100);
    EXPECT_EQ(Vars().DefFadeFin, 50);
    EXPECT_EQ(Vars().PreviewOperationTypes, 7);
    const Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_NEAR(got[std::size_t(ch)][std::size_t(a)], 0.5, 1e-6);
        EXPECT_NEAR(got[std::size_t(ch)][std::size_t(b - 1)], 0.25, 1e-6);
        // Halfway along a 100% to 50% fade the gain is 75%, and 0.75 × 0.5 = 0.375. The looser
        // 1e-3 allows for the integer midpoint not being exactly halfway.
        EXPECT_NEAR(got[std::size_t(ch)][std::size_t((a + b) / 2)], 0.375, 1e-3);
        EXPECT_EQ(got[std::size_t(ch)][std::size_t(b)], 0.5f);
    }
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

// Fade Out and Trim fades the selection to silence and drops everything after it. A single Undo
// must restore both the samples and the length, and Redo must bring back the trimmed result.
TEST_F(LevelEffectsTest, FadeOutAndTrimIsOneUndoStep) {
    MakeDocument(1.0, TwoTones(44100));
    const SampleCount a = 10000, b = 30000;
    Select(Editor(), a, b);
    // The editor's state serial before the command. After Undo it must return to exactly this
    // value.
    const std::uint64_t serial = Editor().StateSerial();
    Run("ActionFadeOutAndTrim");
    // A length of b means all audio after the selection end was removed.
    ASSERT_EQ(Length(), b);
    const Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(got[std::size_t(ch)][std::size_t(b - 1)], 0.0f);
        // The sample just before the selection keeps its original value, so the fade starts at a.
        EXPECT_EQ(got[std::size_t(ch)][std::size_t(a - 1)], original[std::size_t(ch)][std::size_t(a - 1)]);
    }
    EXPECT_TRUE(form->Document().Modified());

    Run("ActionUndo");
    ExpectUnchanged();
    EXPECT_EQ(Length(), SampleCount(original[0].size()));
    EXPECT_EQ(Editor().StateSerial(), serial);
    // The step before it is still the document's own making.
    Run("ActionRedo");
    EXPECT_EQ(Length(), b);
    ExpectScriptsUsed();
}

// Each channel-copy preset must store its four percentages and give channels that are bit-for-bit
// copies of the chosen original channels. The result must also match the engine's MixStereo called
// directly with the same values.
TEST_F(LevelEffectsTest, MixPresetsSwapAndCopyTheChannelsExactly) {
    struct Case {
        const char* preset;
        int ll, lr, rl, rr;
        int leftFrom, rightFrom;   // the old channel each new one is
    };
    const Case cases[] = {{"Swap Channels", 0, 100, 100, 0, 1, 0},
                          {"Both = Left", 100, 0, 100, 0, 0, 0},
                          {"Both = Right", 0, 100, 0, 100, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        MakeDocument(0.5, TwoTones(44100));
        ThenPreset(c.preset);
        Effects().ActionMixStereoExecute();
        EXPECT_EQ(Vars().DefMixChanLL, c.ll);
        EXPECT_EQ(Vars().DefMixChanLR, c.lr);
        EXPECT_EQ(Vars().DefMixChanRL, c.rl);
        EXPECT_EQ(Vars().DefMixChanRR, c.rr);
        EXPECT_EQ(Vars().PreviewOperationTypes, 8);
        const Samples got = ReadAll(Editor());
        EXPECT_TRUE(got[0] == original[std::size_t(c.leftFrom)]);
        EXPECT_TRUE(got[1] == original[std::size_t(c.rightFrom)]);
        // Percent values are passed to MixStereo as floats; for example "Swap Channels" passes 0,
        // 100, 100, 0.
        EXPECT_TRUE(got == Expected(0, 0, [&](sw::IAudioEditor2Transform& t) {
                        t.MixStereo(float(c.ll), float(c.lr), float(c.rl), float(c.rr));
                    }));
    }
    ExpectScriptsUsed();
}

// With only the left channel enabled, Swap Channels writes the old right channel into the left,
// while the right channel stays as it was.
TEST_F(LevelEffectsTest, MixWithTheLeftChannelOnlyLeavesTheRightAlone) {
    MakeDocument(0.5, TwoTones(44100));
    auto& channel = Editor().Channel();
    // Channel 2 is selected and then disabled, leaving the left channel as the only one the effect
    // writes to.
    channel.SelectChannel(2);
    channel.SetChannelEnabled(false);
    ThenPreset("Swap Channels");
    Effects().ActionMixStereoExecute();
    channel.SetChannelEnabled(true);
    const Samples got = ReadAll(Editor());
    EXPECT_TRUE(got[1] == original[1]);
    EXPECT_TRUE(got[0] == original[1]);
    ExpectScriptsUsed();
}

// The "Expand -30dB" preset must silence a 1 kHz tone below its threshold while leaving one above
// it at the same level. Both are checked away from the switch and the ends, where the level
// detector settles.
TEST_F(LevelEffectsTest, ExpandPresetMutesAQuietToneAndKeepsALoudOne) {
    const int rate = 44100;
    const SampleCount half = 2 * rate;
    // -40 dB for two seconds, then -10 dB for two seconds (peak levels).
    const double quiet = std::pow(10.0, -40 / 20.0), loud = std::pow(10.0, -10 / 20.0);
    MakeDocument(4.0, [&](int, SampleCount i) {
        return float((i < half ? quiet : loud) * std::sin(2 * M_PI * 1000 * double(i) / rate));
    });
    ThenPreset("Expand -30dB");
    Effects().ActionNoiseReductionExecute();
    EXPECT_EQ(Vars().DefNoiseReductionThreshold, -30);
    EXPECT_EQ(Vars().DefNoiseReductionRate, 100);
    EXPECT_EQ(Vars().DefNoiseReductionRMSTime, 100);
    const Samples got = ReadAll(Editor());
    // The settled parts: half a second after each start, a tenth before each end.
    const SampleCount settle = rate / 2, margin = rate / 10;
    for (int ch = 0; ch < 2; ++ch) {
        const auto& s = got[std::size_t(ch)];
        const auto& o = original[std::size_t(ch)];
        // Below −90 dB RMS counts as muted. The untouched quiet tone would read about −43 dB.
        EXPECT_LT(RmsDb(s, settle, half - margin), -90) << "the quiet tone is not muted";
        EXPECT_NEAR(RmsDb(s, half + settle, 2 * half - margin), RmsDb(o, half + settle, 2 * half - margin), 0.1);
    }
    ExpectScriptsUsed();
}

// The one-click cassette command applies fixed values (−13 dB, 99 %, 55 ms) to the whole document.
// It must not touch the stored noise reduction values or the preview code.
TEST_F(LevelEffectsTest, OneClickNoiseReductionLeavesTheDialogValuesAlone) {
    MakeDocument(0.5, TwoTones(44100));
    Vars().DefNoiseReductionThreshold = -50;
    Vars().DefNoiseReductionRate = 20;
    Vars().DefNoiseReductionRMSTime = 300;
    Vars().PreviewOperationTypes = 3;
    Run("ActionCassetteNoiseReduction");
    EXPECT_EQ(Vars().DefNoiseReductionThreshold, -50);
    EXPECT_EQ(Vars().DefNoiseReductionRate, 20);
    EXPECT_EQ(Vars().DefNoiseReductionRMSTime, 300);
    EXPECT_EQ(Vars().PreviewOperationTypes, 3);
    EXPECT_TRUE(ReadAll(Editor()) ==
                Expected(0, 0, [](sw::IAudioEditor2Transform& t) { t.NoiseReduction(-13, 99, 55); }));
    ExpectScriptsUsed();
}

// "Double Speed" stores 200, halves the length exactly and keeps a 1 kHz tone at 1 kHz within 5
// Hz, measured half a second in from each end.
TEST_F(LevelEffectsTest, DoubleSpeedHalvesTheLengthAndKeepsThePitch) {
    const int rate = 44100;
    MakeDocument(10.0, Tone(1000, 0.5, rate));
    const SampleCount before = Length();
    ThenPreset("Double Speed");
    Effects().ActionSpeedChangeExecute();
    EXPECT_EQ(Vars().DefSpeedChange, 200);
    // 10 s at 44100 Hz is 441000 samples, which is even, so the expected halved length of 220500
    // is exact.
    ASSERT_EQ(before % 2, 0);
    ASSERT_EQ(Length(), before / 2);
    const Samples got = ReadAll(Editor());
    EXPECT_NEAR(Frequency(got[0], rate / 2, Length() - rate / 2, rate), 1000, 5);
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

// Onsets: a sample above the threshold after at least `gap` samples below it.
int Onsets(const std::vector<float>& s, float threshold, SampleCount gap) {
    int n = 0;
    SampleCount quiet = gap;
    for (float x : s) {
        if (std::fabs(x) > threshold) {
            if (quiet >= gap) ++n;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return n;
}

// Slowing to 70 % must stretch the length by 1/0.7 and keep each of the 40 clicks as a separate
// onset on both channels, none merged or lost.
TEST_F(LevelEffectsTest, SlowDownKeepsEveryClick) {
    const int rate = 44100;
    // spacing is 11025 samples and clickLength is 220, so 441000 samples hold 441000 / 11025 = 40
    // clicks. The onset gap of rate/20 = 2205 samples is far longer than a click and far shorter
    // than the silence between clicks.
    const SampleCount spacing = rate / 4, clickLength = rate / 200;   // 40 clicks of 5 ms in 10 s
    MakeDocument(10.0, [&](int, SampleCount i) {
        const SampleCount k = i % spacing;
        return k < clickLength ? float(0.8 * std::sin(2 * M_PI * 2000 * double(k) / rate)) : 0.0f;
    });
    ASSERT_EQ(Onsets(original[0], 0.1f, rate / 20), 40);
    ThenPreset("Slow Down");
    Effects().ActionSpeedChangeExecute();
    EXPECT_EQ(Vars().DefSpeedChange, 70);
    // For example, 441000 / 0.7 = 630000 samples, give or take 2.
    EXPECT_NEAR(double(Length()), double(original[0].size()) / 0.7, 2);
    const Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(Onsets(got[std::size_t(ch)], 0.1f, rate / 20), 40) << ch;
    ExpectScriptsUsed();
}

// Pitch presets change the frequency but not the length. The expected frequency divides by the
// percentage: Helium at 60 gives 220 / 0.6 ≈ 366.7 Hz and Bass at 170 gives 220 / 1.7 ≈ 129.4 Hz,
// each within 0.5 %.
TEST_F(LevelEffectsTest, PitchPresetsMoveTheToneAndKeepTheLength) {
    const int rate = 44100;
    const struct { const char* preset; int percent; double hz; } cases[] = {
        {"Helium", 60, 220 / 0.6},
        {"Bass", 170, 220 / 1.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        MakeDocument(3.0, Tone(220, 0.5, rate));
        ThenPreset(c.preset);
        Effects().ActionPitchChangeExecute();
        EXPECT_EQ(Vars().DefPitchChange, c.percent);
        ASSERT_EQ(Length(), SampleCount(original[0].size()));
        const Samples got = ReadAll(Editor());
        EXPECT_NEAR(Frequency(got[0], rate / 2, Length() - rate / 2, rate), c.hz, c.hz * 0.005);
    }
    ExpectScriptsUsed();
}

// Invert and Reverse each undo themselves: the first run must change the selection and the second
// must restore every sample exactly.
TEST_F(LevelEffectsTest, InvertAndReverseTwiceGiveTheInputBack) {
    MakeDocument(2.0, TwoTones(44100));
    Select(Editor(), 5000, 70000);
    for (const char* action : {"ActionInvert", "ActionReverse"}) {
        SCOPED_TRACE(action);
        Run(action);
        EXPECT_FALSE(ReadAll(Editor()) == original);
        Run(action);
        ExpectUnchanged();
    }
    ExpectScriptsUsed();
}

// A ramp that rises by a different slope per channel must come back reversed exactly, including
// where the reversal crosses storage block boundaries.
TEST_F(LevelEffectsTest, ReverseOfARisingRampIsTheFallingRamp) {
    // Long enough to span several storage blocks.
    MakeDocument(4.5, [](int ch, SampleCount i) { return float(ch + 1) * float(i) / 400000.0f; });
    const SampleCount n = Length();
    // 4.5 s is 198450 samples at 44100 Hz. The assertion guarantees the reversal crosses more than
    // three storage blocks.
    ASSERT_GT(n, 3 * sw::kBlockFrames);
    Run("ActionReverse");
    const Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (SampleCount i = 0; i < n; ++i)
            ASSERT_EQ(got[std::size_t(ch)][std::size_t(i)], float(ch + 1) * float(n - 1 - i) / 400000.0f) << i;
    ExpectScriptsUsed();
}

// A speed result the work folder cannot take: the engine's error, and the
// document stays as it was, Undo included.
TEST_F(LevelEffectsTest, ASpeedResultTheWorkFolderCannotTakeChangesNothing) {
    // Speed 50 over the whole 10 s document needs more work-folder space than the 4096-byte file
    // size limit allows. The engine must throw, and the document, its serial, Undo, Redo and
    // modified flag must all stay as before.
    MakeDocument(10.0, TwoTones(44100));
    Select(Editor(), 0, Length());
    const std::uint64_t serial = Editor().StateSerial();
    const bool couldUndo = Editor().CanUndo();
    Vars().DefSpeedChange = 50;
    dialogs.ThenAccept();

    // The old limit is saved so it can be put back even though the command throws; the catch below
    // keeps control here.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which would end the test process by default. Ignoring
    // it makes the oversized write fail with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        Effects().ActionSpeedChangeExecute();
    } catch (const sw::EngineError&) {
        threw = true;
    }
    // Limit and handler are restored before any expectation, so the rest of the test suite runs
    // with the normal limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(threw);
    ExpectUnchanged();
    EXPECT_EQ(Length(), SampleCount(original[0].size()));
    EXPECT_EQ(Editor().StateSerial(), serial);
    EXPECT_EQ(Editor().CanUndo(), couldUndo);
    EXPECT_FALSE(Editor().CanRedo());
    EXPECT_FALSE(form->Document().Modified());
    ExpectScriptsUsed();
}

// ---- Pictures ------------------------------------------------------------------------

TEST(LevelDialogShots, WritesTheFivePictures) {
    // Renders each level dialog to a PNG in a temporary folder and checks that all five files load
    // as images wider than 200 pixels.
    QTemporaryDir dir;
    RenderEffectDialogShots(dir.path(), nullptr);
    for (const char* f : {"effect_crossfade", "effect_mixstereo", "effect_noisereduction", "effect_speed",
                          "effect_pitch"}) {
        const QImage image(dir.filePath(QString(f) + ".png"));
        EXPECT_FALSE(image.isNull()) << f;
        EXPECT_GT(image.width(), 200) << f;
    }
}

}  // namespace
