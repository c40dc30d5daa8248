/*
 * Builds five effect dialogs on TEffectForm. Each constructor passes Build its title, object name
 * and rows bound to TGlobalVars fields, plus named presets and a preview code. Each preset's
 * values follow the row order. TPercentAdjustForm adds a range check on its first row: eventFilter
 * runs it when the box loses the focus, and ButtonOKClick runs it before accepting. The checking_
 * and closing_ flags keep the check from running again while its message box is up or while the
 * dialog closes. A table maps action names to constructors for CreateLevelForm.
 */
#include "LevelForms.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "DialogConventions.h"
#include "EditCommands.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "MessageService.h"

namespace {

// Preview operation types.
enum PreviewCode {
    kCodeFade = 7,
    kCodeMixStereo = 8,
    kCodeNoiseReduction = 9,
    kCodeSpeedChange = 10,
    kCodePitchChange = 11,
};

// Returns a modified copy, so the row helpers can be wrapped inline; group is the caption and
// groupName the object name.
TParamRowDef Grouped(TParamRowDef s, const char* group, const char* groupName) {
    s.group = group;
    s.groupName = groupName;
    return s;
}

}  // namespace

// ---- Cross fade -------------------------------------------------------------------

TCossFadeForm::TCossFadeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // Presets list {Initial, Final}: "Soft Fade In 80%" {20, 100} starts at 20% and ends at 100%.
    Build("Cross Fade", "CossFadeForm",
          {PercentRow("Initial", "Initial &Amplification:", &vars.DefFadeInt),
           PercentRow("Final", "&Final Amplification:", &vars.DefFadeFin)},
          {{"Full Fade In", {0, 100}},
           {"Soft Fade In 80%", {20, 100}},
           {"Soft Fade In 50%", {50, 100}},
           {"Full Fade Out", {100, 0}},
           {"Soft Fade Out 50%", {100, 50}},
           {"Soft Fade Out 80%", {100, 20}}},
          kCodeFade);
}

// ---- Stereo channel mix -----------------------------------------------------------

TMixStereoForm::TMixStereoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                               QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    // Each caption and group name is shared by two rows, so the four rows form two pairs.
    const char* newLeft = "New &Left Channel:";
    const char* newRight = "New &Right Channel:";
    // Preset values follow the enum order LL, LR, RL, RR: "Swap Channels" {0, 100, 100, 0} makes
    // the new left all old right and the new right all old left.
    Build("Mix Stereo Channels", "MixStereoForm",
          {Grouped(PercentRow("NewLeftChannelLeft", "&Left:", &vars.DefMixChanLL), newLeft, "GroupBoxNewLeftChannel"),
           Grouped(PercentRow("NewLeftChannelRight", "&R&ight:", &vars.DefMixChanLR), newLeft, "GroupBoxNewLeftChannel"),
           Grouped(PercentRow("NewRightChannelLeft", "&Left:", &vars.DefMixChanRL), newRight,
                   "GroupBoxNewRightChannel"),
           Grouped(PercentRow("NewRightChannelRight", "&R&ight:", &vars.DefMixChanRR), newRight,
                   "GroupBoxNewRightChannel")},
          {{"50/50 Mixing", {50, 50, 50, 50}},
           {"Both = Left", {100, 0, 100, 0}},
           {"Both = Right", {0, 100, 0, 100}},
           {"Full Mix", {100, 100, 100, 100}},
           {"Less Stereo -20%", {80, 20, 20, 80}},
           {"Less Stereo -30%", {70, 30, 30, 70}},
           {"Swap Channels", {0, 100, 100, 0}}},
          kCodeMixStereo);
}

// ---- Noise reduction --------------------------------------------------------------

TNoiseReductionForm::TNoiseReductionForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                         QWidget* parent)
    : TEffectForm(vars, runtime, host, parent) {
    TParamRowDef threshold =
        RangedRow("Threshold", "&Threshold:", 4, -96, 10, "-96 dB", "10 dB", &vars.DefNoiseReductionThreshold);
    // Threshold is the only row here whose range runs below zero, and the only one marked signed.
    threshold.isSigned = true;
    // Presets are {threshold dB, rate %, RMS time ms}: "Voice Breath Reduce" is -30 dB, 25 % and
    // 30 ms.
    Build("Noise Reduction", "NoiseReductionForm",
          {threshold, RangedRow("Rate", "&Rate:", 3, 1, 100, "1 %", "100 %", &vars.DefNoiseReductionRate),
           RangedRow("RMSTime", "&Root-Mean-Square Time:", 4, 0, 1000, "0 ms", "1000 ms",
                  &vars.DefNoiseReductionRMSTime)},
          {{"Cassette Noise Reduce", {-13, 99, 55}},
           {"Expand for Music", {-12, 40, 100}},
           {"Expand -30dB", {-30, 100, 100}},
           {"Expand -40dB", {-40, 100, 100}},
           {"Expand -50dB", {-50, 100, 100}},
           {"Soft Expand for Music", {-15, 20, 100}},
           {"Voice Breath Reduce", {-30, 25, 30}}},
          kCodeNoiseReduction);
}

// ---- One checked percent box ------------------------------------------------------

void TPercentAdjustForm::SetAdjustRule(int min, int max, const QString& tooLarge, const QString& tooSmall) {
    // CheckAdjust and AcceptedRange both read these; both bounds are inclusive.
    min_ = min;
    max_ = max;
    tooLarge_ = tooLarge;
    tooSmall_ = tooSmall;
}

bool TPercentAdjustForm::CheckAdjust() {
    // Checks only the first row and assumes Build has made at least one.
    QLineEdit* edit = Rows().front().Edit;
    QString message;
    try {
        // A text that is no number makes StrToInt throw, and its what() text becomes the message.
        // With the speed range 1..300, "301" gives tooLarge_, "0" gives tooSmall_, and 1 and 300
        // pass.
        const int v = StrToInt(edit->text());
        if (v > max_) message = tooLarge_;
        else if (v < min_) message = tooSmall_;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (message.isEmpty()) return true;
    // The message box takes the focus from the box while it is up; that is
    // no leaving of the box.
    checking_ = true;
    // The focus is set before the box opens, so it comes back to the edit once the message closes.
    edit->setFocus();
    sw::ShowError(message, this);
    checking_ = false;
    return false;
}

void TPercentAdjustForm::ButtonOKClick() {
    if (!CheckAdjust()) return;
    // Leaving the box for OK checks it once more and passes.
    ButtonOK->setFocus();
    accept();
}

void TPercentAdjustForm::done(int result) {
    // Focus leaves the edit while the dialog closes; this flag makes eventFilter skip the check
    // during Cancel, Escape or the close box.
    closing_ = true;
    TEffectForm::done(result);
    closing_ = false;
}

bool TPercentAdjustForm::eventFilter(QObject* watched, QEvent* event) {
    // Watches only the first row's edit, and only while the form is visible and no check or close
    // is under way.
    if (event->type() == QEvent::FocusOut && !Rows().empty() && watched == Rows().front().Edit && !checking_ &&
        !closing_ && isVisible()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // The focus is already where it goes. A click on (or the shortcut
        // of) Cancel or Help must not be held up by the check; OK runs the
        // same check itself.
        const QWidget* to = QApplication::focusWidget();
        // QApplication::focusWidget already names the widget getting the focus, so a click or
        // shortcut onto a dialog button can be told apart from leaving the box for another field.
        const bool pressedButton = (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) &&
                                   (to == ButtonOK || to == ButtonCancel || to == ButtonHelp);
        // Switching to another window or opening a popup runs no check; the focus comes back to
        // the box later.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !pressedButton) CheckAdjust();
    }
    // The event always goes on to the base filter, checked or not.
    return TEffectForm::eventFilter(watched, event);
}

// ---- Speed change -----------------------------------------------------------------

TSpeedChangeForm::TSpeedChangeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                   QWidget* parent)
    : TPercentAdjustForm(vars, runtime, host, parent) {
    // One plain row with no range text; presets are 200, 70 and 150 percent.
    Build("Speed Change", "SpeedChangeForm", {PlainRow("SpeedAdjust", "Speed Adjust (%)", &vars.DefSpeedChange)},
          {{"Double Speed", {200}}, {"Slow Down", {70}}, {"Speed Up", {150}}}, kCodeSpeedChange);
    // A speed of 0 would stop the audio altogether.
    SetAdjustRule(1, 300, "Speed Change Percent must be less than 300. Please try again.",
                  "Speed Change Percent must be more than 0. Please try again.");
}

// ---- Pitch change -----------------------------------------------------------------

TPitchChangeForm::TPitchChangeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                   QWidget* parent)
    : TPercentAdjustForm(vars, runtime, host, parent) {
    Build("Pitch Change", "PitchChangeForm", {PlainRow("PitchAdjust", "Pitch Adjust (%)", &vars.DefPitchChange)},
          {{"Alto", {140}}, {"Bass", {170}}, {"Helium", {60}}, {"Soprano", {80}}}, kCodePitchChange);
    // One message serves both directions, so values above 300 and below 10 read alike.
    const QString message = "Pitch Change Percent must be less than 300 and more than 10. Please try again.";
    SetAdjustRule(10, 300, message, message);
}

// ---- Factory and pictures ---------------------------------------------------------

namespace {

// Looked up by action name through MakeEffectFormFrom; each entry builds its form with the
// caller's vars, runtime, host and parent.
const TEffectFormEntry kLevelForms[] = {
    {"ActionFade", &MakeEffectForm<TCossFadeForm>},
    {"ActionMixStereo", &MakeEffectForm<TMixStereoForm>},
    {"ActionNoiseReduction", &MakeEffectForm<TNoiseReductionForm>},
    {"ActionSpeedChange", &MakeEffectForm<TSpeedChangeForm>},
    {"ActionPitchChange", &MakeEffectForm<TPitchChangeForm>},
};


}  // namespace

std::unique_ptr<TEffectForm> CreateLevelForm(const QString& actionName, TGlobalVars& vars,
                                             TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent) {
    return MakeEffectFormFrom(kLevelForms, actionName, vars, runtime, host, parent);
}
