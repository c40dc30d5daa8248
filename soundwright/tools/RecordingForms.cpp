/*
 * Builds and runs the two option dialogs of the recording console. The timer dialog is filled by
 * Prepare from the console's state. It enables its start pickers and duration picker to match the
 * radio buttons, the stop-after box and whether a take is running. On OK it checks the start
 * moment against the injected clock before accepting, and the caller then reads Automatically,
 * StartMoment, StopAfter and Duration. The silence dialog loads four attack and release values
 * from the shared global variables, filters keys typed into its level fields, and writes all four
 * back only when both levels pass the range check.
 */
#include "RecordingForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "DialogButtonRow.h"
#include "DialogConventions.h"
#include "EditCommands.h"
#include "GlobalVars.h"
#include "Help.h"
#include "MessageService.h"

TRecordingTimerForm::TRecordingTimerForm(std::function<QDateTime()> now, QWidget* parent)
    : QDialog(parent), now_(std::move(now)) {
    setObjectName("RecordingTimerForm");
    setWindowTitle("Recording Timer ");
    auto* column = new QVBoxLayout(this);
    auto* start = new QGroupBox("Start", this);
    auto* sg = new QGridLayout(start);
    RadioButtonManually = new QRadioButton("&Manually", start);
    RadioButtonManually->setObjectName("RadioButtonManually");
    RadioButtonAutomatically = new QRadioButton("&Automatically On:", start);
    RadioButtonAutomatically->setObjectName("RadioButtonAutomatically");
    DateTimePickerAutomaticallyData = new QDateEdit(start);
    DateTimePickerAutomaticallyData->setObjectName("DateTimePickerAutomaticallyData");
    DateTimePickerAutomaticallyData->setCalendarPopup(true);
    DateTimePickerAutomaticallyData->setDisplayFormat("yyyy-MM-dd");
    DateTimePickerAutomaticallyTime = new QTimeEdit(start);
    DateTimePickerAutomaticallyTime->setObjectName("DateTimePickerAutomaticallyTime");
    DateTimePickerAutomaticallyTime->setDisplayFormat("HH:mm:ss");
    sg->addWidget(RadioButtonManually, 0, 0, 1, 3);
    sg->addWidget(RadioButtonAutomatically, 1, 0);
    sg->addWidget(DateTimePickerAutomaticallyData, 1, 1);
    sg->addWidget(DateTimePickerAutomaticallyTime, 1, 2);
    column->addWidget(start);
    auto* stop = new QGroupBox("Stop", this);
    auto* tg = new QGridLayout(stop);
    CheckBoxStopAfter = new QCheckBox("&Stop After", stop);
    CheckBoxStopAfter->setObjectName("CheckBoxStopAfter");
    DateTimePickerWhenRecordingTime = new QTimeEdit(stop);
    DateTimePickerWhenRecordingTime->setObjectName("DateTimePickerWhenRecordingTime");
    DateTimePickerWhenRecordingTime->setDisplayFormat("HH:mm:ss");
    LabelDuration = new QLabel("hours : minutes : seconds", stop);
    LabelDuration->setObjectName("LabelDuration");
    tg->addWidget(CheckBoxStopAfter, 0, 0);
    tg->addWidget(DateTimePickerWhenRecordingTime, 0, 1);
    tg->addWidget(LabelDuration, 1, 1);
    column->addWidget(stop);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ButtonOK = new QPushButton("&Start Timer Record", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("&Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    row->addWidget(ButtonOK);
    row->addWidget(ButtonCancel);
    column->addLayout(row);
    connect(ButtonOK, &QPushButton::clicked, this, &TRecordingTimerForm::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each toggle of either radio or the stop-after box re-runs updateEnabling, so the pickers
    // follow the user's clicks.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(RadioButtonManually),
                               static_cast<QAbstractButton*>(RadioButtonAutomatically),
                               static_cast<QAbstractButton*>(CheckBoxStopAfter)})
        connect(b, &QAbstractButton::toggled, this, [this] { updateEnabling(); });
    // Manual start is the default until Prepare says otherwise. The explicit call below also
    // disables the duration picker, because the stop-after box starts unchecked and so never emits
    // toggled.
    RadioButtonManually->setChecked(true);
    updateEnabling();
    sw::ApplyHintFont(this);
}

void TRecordingTimerForm::Prepare(bool recording, bool autoStartArmed, const QDateTime& armedMoment,
                                  bool stopAfterArmed, const QTime& duration) {
    recording_ = recording;
    const QDateTime now = now_();
    // The pickers first show the current moment, so a fresh automatic start defaults to now; an
    // armed start moment overrides them below.
    DateTimePickerAutomaticallyData->setDate(now.date());
    DateTimePickerAutomaticallyTime->setTime(now.time());
    // While a take runs, the start can no longer be scheduled, so manual is forced and
    // updateEnabling disables both radios.
    if (recording) {
        RadioButtonManually->setChecked(true);
    } else if (autoStartArmed) {
        RadioButtonAutomatically->setChecked(true);
        DateTimePickerAutomaticallyData->setDate(armedMoment.date());
        DateTimePickerAutomaticallyTime->setTime(armedMoment.time());
    } else {
        RadioButtonManually->setChecked(true);
    }
    CheckBoxStopAfter->setChecked(stopAfterArmed);
    // The duration is restored even when stop after is off, so re-ticking the box shows the last
    // value.
    DateTimePickerWhenRecordingTime->setTime(duration);
    updateEnabling();
}

void TRecordingTimerForm::updateEnabling() {
    // recording_ comes from the last Prepare; before any Prepare it is false, so the start
    // controls follow the radio alone.
    RadioButtonManually->setEnabled(!recording_);
    RadioButtonAutomatically->setEnabled(!recording_);
    const bool automatic = !recording_ && RadioButtonAutomatically->isChecked();
    DateTimePickerAutomaticallyData->setEnabled(automatic);
    DateTimePickerAutomaticallyTime->setEnabled(automatic);
    DateTimePickerWhenRecordingTime->setEnabled(CheckBoxStopAfter->isChecked());
    LabelDuration->setEnabled(CheckBoxStopAfter->isChecked());
}

QDateTime TRecordingTimerForm::StartMoment() const {
    // Joins the separate date and time pickers into the one moment that ButtonOKClick compares
    // with now_.
    return QDateTime(DateTimePickerAutomaticallyData->date(), DateTimePickerAutomaticallyTime->time());
}

bool TRecordingTimerForm::Automatically() const { return RadioButtonAutomatically->isChecked(); }
bool TRecordingTimerForm::StopAfter() const { return CheckBoxStopAfter->isChecked(); }
QTime TRecordingTimerForm::Duration() const { return DateTimePickerWhenRecordingTime->time(); }

void TRecordingTimerForm::ButtonOKClick() {
    // Only an automatic start is checked. A moment equal to now passes; an earlier one keeps the
    // dialog open with focus on the time picker.
    if (Automatically() && StartMoment() < now_()) {
        sw::ShowError("The entered starting date and time has already passed.", this);
        DateTimePickerAutomaticallyTime->setFocus();
        return;
    }
    // A zero duration becomes 10 seconds before accepting, whether or not stop after is ticked, so
    // Duration never reports 00:00:00 after OK.
    if (DateTimePickerWhenRecordingTime->time() == QTime(0, 0, 0))
        DateTimePickerWhenRecordingTime->setTime(QTime(0, 0, 10));
    accept();
}

TRecordingWithoutSilenceForm::TRecordingWithoutSilenceForm(TGlobalVars& vars, QWidget* parent)
    : QDialog(parent), vars_(vars) {
    setObjectName("RecordingWithoutSilenceForm");
    setWindowTitle("Recording without silence");
    auto* column = new QVBoxLayout(this);
    // makeGroup builds one titled group and hands the new edits back through the reference
    // parameters, so the two calls fill the four member pointers. Time fields take digits only,
    // through the validator; level fields may need a sign, so they go through eventFilter instead.
    // Both are capped at three characters, enough for "-90".
    auto makeGroup = [this, column](const QString& title, QLineEdit*& time, const char* timeName, QLineEdit*& level,
                                    const char* levelName) {
        auto* g = new QGroupBox(title, this);
        auto* grid = new QGridLayout(g);
        time = new QLineEdit(g);
        time->setObjectName(timeName);
        time->setMaxLength(3);
        time->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), time));
        level = new QLineEdit(g);
        level->setObjectName(levelName);
        level->setMaxLength(3);
        level->installEventFilter(this);
        grid->addWidget(new QLabel("Time:", g), 0, 0);
        grid->addWidget(time, 0, 1);
        grid->addWidget(new QLabel("ms", g), 0, 2);
        grid->addWidget(new QLabel("Level:", g), 1, 0);
        grid->addWidget(level, 1, 1);
        grid->addWidget(new QLabel("dB", g), 1, 2);
        column->addWidget(g);
    };
    makeGroup("Attack", EditAttackTime, "EditAttackTime", EditAttackLevel, "EditAttackLevel");
    makeGroup("Release", EditReleaseTime, "EditReleaseTime", EditReleaseLevel, "EditReleaseLevel");
    column->addLayout(sw::DialogButtonRow(this, &ButtonOK, &ButtonCancel, &ButtonHelp));
    // Any std::exception escaping ButtonOKClick is shown as an error, and the dialog stays open
    // because accept is never reached.
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        try {
            ButtonOKClick();
        } catch (const std::exception& e) {
            sw::ShowError(QString::fromUtf8(e.what()), this);
        }
    });
    connect(ButtonHelp, &QPushButton::clicked, this,
            [this] { sw::ShowHelpTopicGuarded(this, "AdvancedRecordingOptions"); });
    // The fields start from the values in the global variables, so the dialog shows the last
    // accepted settings.
    EditAttackTime->setText(QString::number(vars_.AccuAttackTime));
    EditAttackLevel->setText(QString::number(vars_.AccuAttackLevel));
    EditReleaseTime->setText(QString::number(vars_.AccuReleaseTime));
    EditReleaseLevel->setText(QString::number(vars_.AccuReleaseLevel));
    sw::ApplyHintFont(this);
}

// Only key presses on line edits are judged, and only the level edits install this filter.
// Returning true swallows the key after a beep; returning false lets the edit handle it.
bool TRecordingWithoutSilenceForm::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Editing keys that type nothing pass.
    switch (key->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Delete:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Backspace: case Qt::Key_Return: case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    default: break;
    }
    // Control and Alt chords pass so shortcuts still work; text pasted this way is not filtered.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString t = key->text();
    if (t.size() == 1 && (t[0].isDigit() || t[0] == '.')) return false;
    // A minus is allowed only as the first character: either it replaces the whole selected text,
    // or the field has no minus yet and the cursor is at the start. Example: "12" with the cursor
    // at 0 becomes "-12", while a second minus in "-12" beeps.
    if (t == "-") {
        const bool wholeSelected = edit->hasSelectedText() && edit->selectedText() == edit->text();
        if (wholeSelected || (!edit->text().contains('-') && edit->cursorPosition() == 0)) return false;
    }
    sw::Beep();
    return true;
}

void TRecordingWithoutSilenceForm::ButtonOKClick() {
    // All four fields are read before any check, and nothing is stored until both levels pass, so
    // a rejected OK leaves the global variables untouched.
    const int attackTime = StrToInt(EditAttackTime->text());
    const int attackLevel = StrToInt(EditAttackLevel->text());
    const int releaseTime = StrToInt(EditReleaseTime->text());
    const int releaseLevel = StrToInt(EditReleaseLevel->text());
    // The accepted range is -90 to 0 inclusive; the times get no range check here.
    if (attackLevel < -90 || attackLevel > 0) {
        sw::ShowError("Attack Level must be less than 0 and more than -90. Please try again.", this);
        EditAttackLevel->setFocus();
        return;
    }
    if (releaseLevel < -90 || releaseLevel > 0) {
        sw::ShowError("Release Level must be less than 0 and more than -90. Please try again.", this);
        EditReleaseLevel->setFocus();
        return;
    }
    vars_.AccuAttackTime = attackTime;
    vars_.AccuAttackLevel = attackLevel;
    vars_.AccuReleaseTime = releaseTime;
    vars_.AccuReleaseLevel = releaseLevel;
    accept();
}
