#pragma once
// The recording console: device and input line, input volume, level bars,
// elapsed time, pause and continue, delete, timed start and stop, recording
// without silence; the take goes into a WAV file the caller names and keeps
// (modal result 1) or discards.
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QTime>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;
class TImageSlider;
struct TGlobalVars;
namespace sw { class TAudioRecord2; class TAudioFile2; }

// Where the console reads the time: the wall clock for calendar moments,
// a monotonic millisecond count for durations. Tests replace both.
struct TRecordClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<qint64()> monotonicMs;   // default: a steady clock
    TRecordClock();
};

class TRecordControlForm : public QDialog {
    Q_OBJECT
public:
    // Records `rate` Hz (at most 48000), `channels` (1 or 2) into `fileName`.
    TRecordControlForm(TGlobalVars& vars, const QString& fileName, int rate, int channels,
                       QWidget* parent = nullptr, TRecordClock clock = {});
    ~TRecordControlForm() override;

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    bool Recording() const { return recording_; }
    bool Paused() const { return paused_; }
    bool NothingToKeep() const { return nothingToKeep_; }
    bool AutoStartArmed() const { return autoStartArmed_; }
    bool StopAfterArmed() const { return stopAfterArmed_; }
    sw::TAudioRecord2& Recorder() { return *recorder_; }

    // The run-wide default of the stop-after duration (30 s at start-up).
    static QTime& DefaultStopAfter();

    // Handlers.
    void FormShow();
    void ComboBoxDeviceChange();
    void ComboBoxMixerChange();
    void ImageSliderVolumeChange(int position);
    void CheckRecordingWithoutSilenceClick();
    void ActionRecordExecute();
    void ActionPauseExecute();
    void ActionDeleteExecute();
    void ActionKeepExecute();
    void ActionDiscardExecute();
    void ActionTimerRecordExecute();
    void ActionRWSSettingsExecute();
    void ActionMixerExecute();
    void TimerTimeDisplayTimer();
    void TimerAutoStopTimer();
    void TimerAutoStartTimer();
    void TimerDeLevelTimer();
    // Status and enabling from the state.
    void UpdateActions();

    QComboBox* ComboBoxDevice = nullptr;
    QComboBox* ComboBoxMixer = nullptr;
    TImageSlider* ImageSliderVolume = nullptr;
    QLabel* LabelCurrent = nullptr;
    QLabel* LabelTime = nullptr;
    QLabel* LabelLabelStatus = nullptr;
    QProgressBar* spSkinGaugeLeft = nullptr;
    QProgressBar* spSkinGaugeRight = nullptr;
    QLabel* LabelHigh = nullptr;
    QLabel* LabelRecordingStops = nullptr;
    QLabel* LabelRecordingTimer = nullptr;
    QCheckBox* CheckRecordingWithoutSilence = nullptr;
    QLabel* LabelAdjustInVista = nullptr;
    QAction* ActionRecord = nullptr;
    QAction* ActionPause = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionTimerRecord = nullptr;
    QAction* ActionMixer = nullptr;
    QAction* ActionRWSSettings = nullptr;
    QAction* ActionKeep = nullptr;
    QAction* ActionDiscard = nullptr;
    QAction* ActionHelp = nullptr;
    QTimer* TimerTimeDisplay = nullptr;
    QTimer* TimerAutoStop = nullptr;
    QTimer* TimerAutoStart = nullptr;
    QTimer* TimerDeLevel = nullptr;

    static constexpr int kGaugeMax = 32512;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillLines();
    void applyLine();
    bool startTake();
    bool continueTake();
    void pauseTake();
    // The start or continue failed: says so; the console is Ready.
    bool startFailed(const QString& text);
    // Starts counting the stop-after duration when it is armed.
    void armStopAfter();
    void reset();
    void onBlock();
    void onDeviceLost();
    void writeFailed(const QString& text);
    void setTimeColour(bool orange);
    qint64 mono() const { return clock_.monotonicMs(); }

    TGlobalVars& vars_;
    QString fileName_;
    int rate_, channels_;
    TRecordClock clock_;
    std::unique_ptr<sw::TAudioRecord2> recorder_;
    std::unique_ptr<sw::TAudioFile2> file_;
    bool fileOpen_ = false;

    bool recording_ = false, paused_ = false, nothingToKeep_ = true;
    QDateTime startTime_;
    qint64 startMs_ = 0, pauseMs_ = 0, pausedTotalMs_ = 0;
    bool autoStartArmed_ = false;
    QDateTime autoStartMoment_;
    bool stopAfterArmed_ = false;
    qint64 stopReferenceMs_ = 0;
    QTime stopDuration_;
    int blockSize_ = 0;
    QList<QToolButton*> transportButtons_;   // Record, Pause, Delete
    int level_[2] = {0, 0};
    int peak_[2] = {0, 0};
};

// The recording format for a document's rate and channels: the rate when
// it is a known one (else 44100), at most 48000; 1 or 2 channels (else 2).
void RecordingFormatFor(int documentRate, int documentChannels, int& rate, int& channels);
