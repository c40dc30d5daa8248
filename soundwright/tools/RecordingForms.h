#pragma once
// The two settings dialogs of the recording console: the recording timer
// (a start moment and a stop-after duration) and the silence detector.
#include <QDateTime>
#include <QDialog>
#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
struct TGlobalVars;

class TRecordingTimerForm : public QDialog {
    Q_OBJECT
public:
    // `now` gives the time the start moment is checked against.
    explicit TRecordingTimerForm(std::function<QDateTime()> now, QWidget* parent = nullptr);

    // Preparation: recording, the armed start moment (when armed), whether
    // stop after is armed, and the default duration.
    void Prepare(bool recording, bool autoStartArmed, const QDateTime& armedMoment, bool stopAfterArmed,
                 const QTime& duration);
    void ButtonOKClick();

    // The results after OK.
    bool Automatically() const;
    QDateTime StartMoment() const;
    bool StopAfter() const;
    QTime Duration() const;

    QRadioButton* RadioButtonManually = nullptr;
    QRadioButton* RadioButtonAutomatically = nullptr;
    QDateEdit* DateTimePickerAutomaticallyData = nullptr;
    QTimeEdit* DateTimePickerAutomaticallyTime = nullptr;
    QCheckBox* CheckBoxStopAfter = nullptr;
    QTimeEdit* DateTimePickerWhenRecordingTime = nullptr;
    QLabel* LabelDuration = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

private:
    void updateEnabling();
    std::function<QDateTime()> now_;
    bool recording_ = false;
};

class TRecordingWithoutSilenceForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecordingWithoutSilenceForm(TGlobalVars& vars, QWidget* parent = nullptr);
    // Checks the levels and stores the four values; stays open on a fault.
    void ButtonOKClick();

    QLineEdit* EditAttackTime = nullptr;
    QLineEdit* EditAttackLevel = nullptr;
    QLineEdit* EditReleaseTime = nullptr;
    QLineEdit* EditReleaseLevel = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGlobalVars& vars_;
};
