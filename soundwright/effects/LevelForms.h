#pragma once
// The parameter dialogs of the level and time effects: cross fade, stereo
// channel mix, noise reduction, speed change and pitch change. Each loads its
// rows from the stored effect values and, after OK, StoreToSettings puts the
// confirmed values back for the caller to apply.
#include <QString>
#include <memory>

#include "EffectForm.h"

class TCossFadeForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kInitial, kFinal };
    TCossFadeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(Initial, kInitial)
    SW_EFFECT_ROW_HANDLERS(Final, kFinal)
};

// The shares, in percent, of the old left and right channel in the new left
// and the new right channel.
class TMixStereoForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kNewLeftChannelLeft, kNewLeftChannelRight, kNewRightChannelLeft, kNewRightChannelRight };
    TMixStereoForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(NewLeftChannelLeft, kNewLeftChannelLeft)
    SW_EFFECT_ROW_HANDLERS(NewLeftChannelRight, kNewLeftChannelRight)
    SW_EFFECT_ROW_HANDLERS(NewRightChannelLeft, kNewRightChannelLeft)
    SW_EFFECT_ROW_HANDLERS(NewRightChannelRight, kNewRightChannelRight)
};

class TNoiseReductionForm : public TEffectForm {
    Q_OBJECT
public:
    enum { kThreshold, kRate, kRMSTime };
    TNoiseReductionForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                        QWidget* parent = nullptr);
    SW_EFFECT_ROW_HANDLERS(Threshold, kThreshold)
    SW_EFFECT_ROW_HANDLERS(Rate, kRate)
    SW_EFFECT_ROW_HANDLERS(RMSTime, kRMSTime)
    bool EditThresholdKeyPress(QKeyEvent* key) { return EditKeyPress(kThreshold, key); }
};

// A dialog with one percent box and no slider whose value must lie in a
// range: leaving the box with a value outside it (or one that is no number)
// says so and puts the focus back; OK closes only with an accepted value.
// Closing with Cancel, Escape or the close box runs no check, and neither
// does a click on one of the buttons (OK checks by itself).
class TPercentAdjustForm : public TEffectForm {
    Q_OBJECT
public:
    using TEffectForm::TEffectForm;
    // The box's value checked; false after the message was shown and the
    // box got the focus back.
    bool CheckAdjust();
    void ButtonOKClick() override;
    void done(int result) override;
    std::pair<int, int> AcceptedRange(int) const override { return {min_, max_}; }

protected:
    // The row, its accepted range and the messages for values above and
    // below it.
    void SetAdjustRule(int min, int max, const QString& tooLarge, const QString& tooSmall);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int min_ = 0, max_ = 0;
    QString tooLarge_, tooSmall_;
    bool checking_ = false;
    bool closing_ = false;
};

class TSpeedChangeForm : public TPercentAdjustForm {
    Q_OBJECT
public:
    enum { kSpeedAdjust };
    TSpeedChangeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                     QWidget* parent = nullptr);
    void EditSpeedAdjustExit() { CheckAdjust(); }
};

class TPitchChangeForm : public TPercentAdjustForm {
    Q_OBJECT
public:
    enum { kPitchAdjust };
    TPitchChangeForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                     QWidget* parent = nullptr);
    void EditPitchAdjustExit() { CheckAdjust(); }
};

// The dialog of one of these effect commands by its action name
// ("ActionFade", "ActionMixStereo", "ActionNoiseReduction",
// "ActionSpeedChange", "ActionPitchChange"); null for any other action.
std::unique_ptr<TEffectForm> CreateLevelForm(const QString& actionName, TGlobalVars& vars,
                                             TEffectRuntimeValues& runtime, TEffectHost& host,
                                             QWidget* parent = nullptr);

