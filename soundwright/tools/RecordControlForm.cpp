/*
 * A dialog that records from an input device into the 16-bit WAV file named by the caller. The
 * constructor builds the widgets, the actions and four timers, and hands the recorder its block,
 * device-loss and level callbacks. Each show lists the devices and lines and starts level
 * monitoring. Record opens the file and starts capture, or resumes a paused take. onBlock appends
 * each captured block; Pause stops capture but keeps the file open; reset closes the file. The
 * flags recording_, paused_, nothingToKeep_, fileOpen_ and the two timer arms decide what
 * UpdateActions enables, and each action runs UpdateActions after its handler. Keep ends the
 * dialog with 1; Discard, and a close with result 0, end it with 2.
 */
#include "RecordControlForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QShowEvent>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "Companions.h"
#include "DialogConventions.h"
#include "DialogService.h"
#include "GlobalVars.h"
#include "Help.h"
#include "ImageSlider.h"
#include "MessageService.h"
#include "RecordingForms.h"
#include "WaitCursor.h"
#include "capture/TAudioRecord2.h"
#include "codec/RecordingWave.h"
#include "codec/TAudioFile2.h"

namespace {

// The idle text of LabelTime: hours, minutes, seconds and milliseconds.
const char* const kTimeZero = "00:00:00:000";

// Negative times show as zero, and milliseconds are dropped; for example, 3723500 ms gives
// "01:02:03".
QString StopsAfterText(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms);
    return QString::asprintf("Recording stops after: %.2d:%.2d:%.2d", int(s / 3600000), int(s / 60000 % 60),
                             int(s / 1000 % 60));
}

}  // namespace

// The elapsed timer is shared by every copy of the lambda, so copies of this clock keep one
// origin. monotonicMs counts from construction.
TRecordClock::TRecordClock() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    monotonicMs = [timer] { return timer->elapsed(); };
}

// The shared duration starts at 30 s. Accepting the timer dialog overwrites it, so the next form
// starts with the last chosen duration.
QTime& TRecordControlForm::DefaultStopAfter() {
    static QTime duration(0, 0, 30);
    return duration;
}

// A rate in the table is kept; any other becomes 44100, and the result is capped at 48000. For
// example, 96000 gives 48000, 37800 gives 44100 and 8000 stays 8000. Channel counts other than 1
// or 2 become 2.
void RecordingFormatFor(int documentRate, int documentChannels, int& rate, int& channels) {
    static const int known[] = {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000};
    rate = std::find(std::begin(known), std::end(known), documentRate) != std::end(known) ? documentRate : 44100;
    rate = std::min(rate, 48000);
    channels = documentChannels == 1 || documentChannels == 2 ? documentChannels : 2;
}

// The rate is capped at 48000, and any channel count other than 1 becomes 2.
TRecordControlForm::TRecordControlForm(TGlobalVars& vars, const QString& fileName, int rate, int channels,
                                       QWidget* parent, TRecordClock clock)
    : QDialog(parent),
      vars_(vars),
      fileName_(fileName),
      rate_(std::min(rate, 48000)),
      channels_(channels == 1 ? 1 : 2),
      clock_(std::move(clock)),
      recorder_(std::make_unique<sw::TAudioRecord2>()),
      file_(std::make_unique<sw::TAudioFile2>()) {
    setObjectName("RecordControlForm");
    setWindowTitle("Recording");
    // Each action runs its handler and then UpdateActions, so handlers only change state and leave
    // the buttons to UpdateActions.
    auto action = [this](QAction*& a, const char* name, const QString& caption, void (TRecordControlForm::*h)()) {
        a = new QAction(caption, this);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, h] {
            (this->*h)();
            UpdateActions();
        });
        addAction(a);
    };
    action(ActionRecord, "ActionRecord", "Record", &TRecordControlForm::ActionRecordExecute);
    action(ActionPause, "ActionPause", "Pause", &TRecordControlForm::ActionPauseExecute);
    action(ActionDelete, "ActionDelete", "Delete", &TRecordControlForm::ActionDeleteExecute);
    action(ActionTimerRecord, "ActionTimerRecord", "Timer Record", &TRecordControlForm::ActionTimerRecordExecute);
    action(ActionMixer, "ActionMixer", "Windows Mixer", &TRecordControlForm::ActionMixerExecute);
    action(ActionRWSSettings, "ActionRWSSettings", "Settings", &TRecordControlForm::ActionRWSSettingsExecute);
    action(ActionKeep, "ActionKeep", "&Keep", &TRecordControlForm::ActionKeepExecute);
    action(ActionDiscard, "ActionDiscard", "&Discard", &TRecordControlForm::ActionDiscardExecute);
    // Help is wired separately, so UpdateActions does not run after it.
    ActionHelp = new QAction("&Help", this);
    ActionHelp->setObjectName("ActionHelp");
    connect(ActionHelp, &QAction::triggered, this, [this] { sw::ShowHelpTopicGuarded(this, "RecordControl"); });
    auto button = [this](QAction* a, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(84);
        return b;
    };

    auto* root = new QHBoxLayout(this);
    // Left: source, volume and meters.
    auto* left = new QVBoxLayout;
    auto* source = new QGroupBox("Source", this);
    auto* sg = new QGridLayout(source);
    ComboBoxDevice = new QComboBox(source);
    ComboBoxDevice->setObjectName("ComboBoxDevice");
    ComboBoxDevice->setMinimumWidth(240);
    ComboBoxMixer = new QComboBox(source);
    ComboBoxMixer->setObjectName("ComboBoxMixer");
    sg->addWidget(new QLabel("Device:", source), 0, 0);
    sg->addWidget(ComboBoxDevice, 0, 1);
    sg->addWidget(new QLabel("Line In:", source), 1, 0);
    sg->addWidget(ComboBoxMixer, 1, 1);
    CheckRecordingWithoutSilence = new QCheckBox("Recording without silence", source);
    CheckRecordingWithoutSilence->setObjectName("CheckRecordingWithoutSilence");
    sg->addWidget(CheckRecordingWithoutSilence, 2, 0, 1, 2);
    LabelAdjustInVista = new QLabel("Adjust audio source in Vista/Win7", source);
    LabelAdjustInVista->setObjectName("LabelAdjustInVista");
    // Sources and ports are chosen here or in the desktop's sound settings.
    LabelAdjustInVista->setVisible(false);
    sg->addWidget(LabelAdjustInVista, 3, 0, 1, 2);
    left->addWidget(source);

    auto* meters = new QHBoxLayout;
    auto* volumeBox = new QVBoxLayout;
    ImageSliderVolume = new TImageSlider(this);
    ImageSliderVolume->setObjectName("ImageSliderVolume");
    ImageSliderVolume->setOrientation(Qt::Vertical);
    // The line volume uses 0..65535; a step of 655 is about one percent.
    ImageSliderVolume->SetRange(0, 65535);
    ImageSliderVolume->SetIncrement(655);
    ImageSliderVolume->SetOptions(TImageSlider::soSmooth);
    ImageSliderVolume->setMinimumHeight(140);
    LabelCurrent = new QLabel("0 %", this);
    LabelCurrent->setObjectName("LabelCurrent");
    LabelCurrent->setAlignment(Qt::AlignCenter);
    volumeBox->addWidget(new QLabel("Volume", this), 0, Qt::AlignHCenter);
    volumeBox->addWidget(ImageSliderVolume, 1, Qt::AlignHCenter);
    volumeBox->addWidget(LabelCurrent);
    meters->addLayout(volumeBox);
    // Both meters share the scale 0..kGaugeMax. Higher levels are clipped on the bar but still
    // raise LabelHigh through peak_.
    auto gauge = [this](const char* name) {
        auto* g = new QProgressBar(this);
        g->setObjectName(name);
        g->setOrientation(Qt::Vertical);
        g->setRange(0, kGaugeMax);
        g->setValue(0);
        g->setTextVisible(false);
        g->setFixedWidth(18);
        g->setStyleSheet("QProgressBar { border: 1px solid rgb(70, 70, 80); background: rgb(20, 22, 28); }"
                         "QProgressBar::chunk { background: qlineargradient(x1:0, y1:1, x2:0, y2:0, "
                         "stop:0 rgb(0, 190, 60), stop:0.7 rgb(230, 220, 0), stop:1 rgb(230, 30, 0)); }");
        return g;
    };
    spSkinGaugeLeft = gauge("spSkinGaugeLeft");
    spSkinGaugeRight = gauge("spSkinGaugeRight");
    auto* levelBox = new QVBoxLayout;
    auto* bars = new QHBoxLayout;
    bars->addWidget(spSkinGaugeLeft);
    bars->addWidget(spSkinGaugeRight);
    levelBox->addWidget(new QLabel("Level", this), 0, Qt::AlignHCenter);
    levelBox->addLayout(bars, 1);
    auto* lr = new QLabel("L   R", this);
    levelBox->addWidget(lr, 0, Qt::AlignHCenter);
    meters->addLayout(levelBox);
    meters->addStretch(1);
    left->addLayout(meters, 1);
    LabelHigh = new QLabel("Volume is too high!", this);
    LabelHigh->setObjectName("LabelHigh");
    LabelHigh->setStyleSheet("color: rgb(220, 0, 0); font-weight: bold;");
    LabelHigh->setVisible(false);
    left->addWidget(LabelHigh);
    root->addLayout(left, 1);

    // Right: time, status, actions.
    auto* right = new QVBoxLayout;
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelTime");
    panel->setAutoFillBackground(true);
    panel->setStyleSheet("#PanelTime { background: rgb(24, 28, 36); border-radius: 4px; }");
    auto* pl = new QVBoxLayout(panel);
    LabelTime = new QLabel(kTimeZero, panel);
    LabelTime->setObjectName("LabelTime");
    QFont tf = LabelTime->font();
    tf.setPointSize(22);
    tf.setBold(true);
    LabelTime->setFont(tf);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelLabelStatus = new QLabel("[ Ready ]", panel);
    LabelLabelStatus->setObjectName("LabelLabelStatus");
    LabelLabelStatus->setAlignment(Qt::AlignCenter);
    LabelLabelStatus->setStyleSheet("color: rgb(200, 210, 220);");
    LabelRecordingStops = new QLabel(panel);
    LabelRecordingStops->setObjectName("LabelRecordingStops");
    LabelRecordingStops->setStyleSheet("color: rgb(255, 200, 120);");
    LabelRecordingStops->setAlignment(Qt::AlignCenter);
    LabelRecordingStops->setVisible(false);
    LabelRecordingTimer = new QLabel(panel);
    LabelRecordingTimer->setObjectName("LabelRecordingTimer");
    LabelRecordingTimer->setStyleSheet("color: rgb(255, 200, 120);");
    LabelRecordingTimer->setAlignment(Qt::AlignCenter);
    LabelRecordingTimer->setVisible(false);
    pl->addWidget(LabelTime);
    pl->addWidget(LabelLabelStatus);
    pl->addWidget(LabelRecordingStops);
    pl->addWidget(LabelRecordingTimer);
    right->addWidget(panel);
    auto* transport = new QHBoxLayout;
    // The transport buttons are kept in a list so UpdateActions can hide them together with their
    // actions.
    for (auto [a, name] : {std::pair{ActionRecord, "ButtonRecord"}, std::pair{ActionPause, "ButtonPause"},
                           std::pair{ActionDelete, "ButtonDelete"}}) {
        transportButtons_ << button(a, name);
        transport->addWidget(transportButtons_.back());
    }
    right->addLayout(transport);
    auto* extras = new QHBoxLayout;
    extras->addWidget(button(ActionTimerRecord, "ButtonTimerRecord"));
    extras->addWidget(button(ActionRWSSettings, "ButtonRWSSettings"));
    extras->addWidget(button(ActionMixer, "ButtonMixer"));
    right->addLayout(extras);
    right->addStretch(1);
    auto* closing = new QHBoxLayout;
    closing->addWidget(button(ActionHelp, "ButtonHelp"));
    closing->addStretch(1);
    closing->addWidget(button(ActionKeep, "ButtonKeep"));
    closing->addWidget(button(ActionDiscard, "ButtonDiscard"));
    right->addLayout(closing);
    root->addLayout(right);
    setTimeColour(false);

    // The time display updates every 40 ms, and auto-stop and auto-start poll every 50 ms. Only
    // the 5 ms level decay runs from construction.
    auto timer = [this](QTimer*& t, const char* name, int ms, void (TRecordControlForm::*h)()) {
        t = new QTimer(this);
        t->setObjectName(name);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, h);
    };
    timer(TimerTimeDisplay, "TimerTimeDisplay", 40, &TRecordControlForm::TimerTimeDisplayTimer);
    timer(TimerAutoStop, "TimerAutoStop", 50, &TRecordControlForm::TimerAutoStopTimer);
    timer(TimerAutoStart, "TimerAutoStart", 50, &TRecordControlForm::TimerAutoStartTimer);
    timer(TimerDeLevel, "TimerDeLevel", 5, &TRecordControlForm::TimerDeLevelTimer);
    TimerDeLevel->start();

    // activated fires only on a user's choice, so the index set in FormShow does not call these
    // handlers.
    connect(ComboBoxDevice, &QComboBox::activated, this, [this] { ComboBoxDeviceChange(); });
    connect(ComboBoxMixer, &QComboBox::activated, this, [this] { ComboBoxMixerChange(); });
    connect(ImageSliderVolume, &TImageSlider::Change, this, &TRecordControlForm::ImageSliderVolumeChange);
    connect(CheckRecordingWithoutSilence, &QCheckBox::clicked, this,
            [this] { CheckRecordingWithoutSilenceClick(); });

    // The callbacks capture this, which is why the destructor clears them before reset.
    recorder_->OnEndArrayRecord = [this] { onBlock(); };
    recorder_->OnDeviceLost = [this] { onDeviceLost(); };
    // Each report sets both the shown level and the peak. TimerDeLevel decays only the level, so
    // the peak stays until the next report.
    recorder_->OnLevels = [this](int l, int r) {
        level_[0] = peak_[0] = l;
        level_[1] = peak_[1] = r;
        spSkinGaugeLeft->setValue(std::min(l, kGaugeMax));
        spSkinGaugeRight->setValue(std::min(r, kGaugeMax));
    };
    sw::ApplyHintFont(this);
}

// The callbacks are dropped first so capture stopped in reset cannot call back into a form being
// destroyed.
TRecordControlForm::~TRecordControlForm() {
    recorder_->OnEndArrayRecord = nullptr;
    recorder_->OnDeviceLost = nullptr;
    recorder_->OnLevels = nullptr;
    reset();
}

void TRecordControlForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as a window system restoring the window, skip FormShow, so a running
    // take is not reset.
    if (!event->spontaneous()) FormShow();
}

void TRecordControlForm::FormShow() {
    sw::ApplyHintFont(this);
    // Devices.
    ComboBoxDevice->clear();
    // Devices are numbered from 1, and only those that can record are listed, each with its number
    // as item data. When the default device cannot record, d moves on by one: with count 3 and
    // default 2 unable to record, d becomes 3. A d beyond the count becomes 0.
    const int count = recorder_->DeviceCount();
    int d = recorder_->DefaultDevice();
    for (int i = 1; i <= count; ++i) {
        recorder_->SelectDevice(i);
        if (recorder_->DeviceCanRecord())
            ComboBoxDevice->addItem(QString::fromStdString(recorder_->DeviceName()), i);
        else if (i == d)
            ++d;
    }
    if (count < d) d = 0;
    recorder_->SelectDevice(d);
    ComboBoxDevice->setCurrentIndex(d - 1);
    fillLines();
    applyLine();
    recorder_->SetFormat(rate_, channels_);
    recorder_->StartMonitor();
    // State.
    recording_ = paused_ = false;
    nothingToKeep_ = true;
    startMs_ = pauseMs_ = pausedTotalMs_ = 0;
    autoStartArmed_ = stopAfterArmed_ = false;
    stopDuration_ = DefaultStopAfter();
    TimerAutoStop->stop();
    TimerAutoStart->stop();
    TimerTimeDisplay->stop();
    CheckRecordingWithoutSilence->setChecked(vars_.AccuEnabled);
    UpdateActions();
}

// Recorder lines are numbered from 1 and combo rows from 0. The line the recorder reports as
// selected becomes current, otherwise the first. With no lines, an error is shown and the combo
// stays empty, and applyLine then disables the slider.
void TRecordControlForm::fillLines() {
    ComboBoxMixer->clear();
    const int n = recorder_->LineCount();
    if (n <= 0) {
        sw::ShowError("No Line In detected. Please check the audio device.", this);
        return;
    }
    int chosen = 0;
    for (int b = 1; b <= n; ++b) {
        recorder_->SelectLine(b);
        ComboBoxMixer->addItem(QString::fromStdString(recorder_->LineName()));
        if (recorder_->LineSelected()) chosen = b - 1;
    }
    ComboBoxMixer->setCurrentIndex(chosen);
}

void TRecordControlForm::applyLine() {
    if (ComboBoxMixer->count() == 0) {
        ImageSliderVolume->setEnabled(false);
        return;
    }
    recorder_->SelectLine(ComboBoxMixer->currentIndex() + 1);
    recorder_->SetLineSelected(true);
    ImageSliderVolume->setEnabled(recorder_->LineHasVolume());
    const int v = recorder_->LineVolume();
    // With signals blocked, SetValue does not emit Change, so the volume just read is not written
    // back through ImageSliderVolumeChange.
    ImageSliderVolume->blockSignals(true);
    ImageSliderVolume->SetValue(v);
    ImageSliderVolume->blockSignals(false);
    // For example, a volume of 32768 shows "50 %".
    LabelCurrent->setText(QString::number(qint64(v) * 100 / 65535) + " %");
}

void TRecordControlForm::ComboBoxDeviceChange() {
    // The item data holds the recorder's device number, which can differ from the combo row when a
    // device was skipped.
    recorder_->SelectDevice(ComboBoxDevice->currentData().toInt());
    fillLines();
    applyLine();
    // A running take keeps its source until the next Record or continue.
    if (!recording_) recorder_->StartMonitor();
}

void TRecordControlForm::ComboBoxMixerChange() { applyLine(); }

void TRecordControlForm::ImageSliderVolumeChange(int position) {
    recorder_->SelectLine(ComboBoxMixer->currentIndex() + 1);
    recorder_->SetLineVolume(position);
    LabelCurrent->setText(QString::number(qint64(position) * 100 / 65535) + " %");
}

void TRecordControlForm::CheckRecordingWithoutSilenceClick() {
    vars_.AccuEnabled = CheckRecordingWithoutSilence->isChecked();
}

void TRecordControlForm::setTimeColour(bool orange) {
    LabelTime->setStyleSheet(orange ? "color: rgb(255, 128, 64);" : "color: rgb(255, 255, 255);");
}

void TRecordControlForm::ActionRecordExecute() {
    if (recording_) return;
    // A paused take is resumed, otherwise a new take starts. The flags change only when that
    // succeeds.
    const bool ok = paused_ ? continueTake() : startTake();
    if (ok) {
        recording_ = true;
        paused_ = false;
    }
}

// The recorder is set to the file's actual rate and channels once the file is open, so the samples
// match the header. The silence-skipping settings are copied from vars_ at each start, and capture
// is delivered in blocks of about 200 ms.
bool TRecordControlForm::startTake() {
    recorder_->SetFormat(rate_, channels_);
    file_->SetWaveFormat(rate_, channels_, 16);
    try {
        file_->OpenWrite(fileName_.toStdString(), 1);
    } catch (const std::exception&) {
        return startFailed("Error when start recording.");
    }
    fileOpen_ = true;
    recorder_->SetFormat(file_->SampleRate(), file_->Channels());
    recorder_->SkipSilence = vars_.AccuEnabled;
    recorder_->AttackLevel = vars_.AccuAttackLevel;
    recorder_->AttackTime = vars_.AccuAttackTime;
    recorder_->ReleaseLevel = vars_.AccuReleaseLevel;
    recorder_->ReleaseTime = vars_.AccuReleaseTime;
    blockSize_ = recorder_->BlockSizeForMs(200);
    recorder_->BlockSize(blockSize_);
    recorder_->StartRecord();
    if (recorder_->LastError() != 0) {
        return startFailed("Error when start recording.");
    }
    nothingToKeep_ = false;
    // startTime_ is wall-clock time; startMs_ is the monotonic origin that the time display counts
    // from.
    startTime_ = clock_.now();
    startMs_ = mono();
    TimerTimeDisplay->start();
    setTimeColour(true);
    armStopAfter();
    return true;
}

// reset closes any file opened so far, and false tells ActionRecordExecute to leave the flags
// down.
bool TRecordControlForm::startFailed(const QString& text) {
    sw::ShowError(text, this);
    reset();
    recording_ = paused_ = false;
    return false;
}

// The countdown is measured from now, so arming while recording or on a resume counts the full
// duration again.
void TRecordControlForm::armStopAfter() {
    if (!stopAfterArmed_) return;
    stopReferenceMs_ = mono();
    TimerAutoStop->start();
}

bool TRecordControlForm::continueTake() {
    if (!fileOpen_) {
        // The file failed earlier; nothing can be appended.
        return startFailed("Error when continue recording.");
    }
    recorder_->StartRecord();
    if (recorder_->LastError() != 0) {
        return startFailed("Error when continue recording.");
    }
    // Time spent paused is added to pausedTotalMs_ so the display leaves it out. With a start at
    // 0, a pause at 10000 and a resume at 15000, the total paused is 5000, and at 20000 the
    // display shows 00:00:15:000.
    pausedTotalMs_ += mono() - pauseMs_;
    TimerTimeDisplay->start();
    setTimeColour(false);
    armStopAfter();
    return true;
}

// The file stays open so the take can be resumed or kept. Stop-after is disarmed, so it runs again
// only if armed anew in the timer dialog.
void TRecordControlForm::pauseTake() {
    recorder_->StopRecord();
    pauseMs_ = mono();
    TimerTimeDisplay->stop();
    stopAfterArmed_ = false;
    TimerAutoStop->stop();
    recording_ = false;
    paused_ = true;
}

void TRecordControlForm::ActionPauseExecute() {
    if (recording_) pauseTake();
}

// Stops capture, closes the file at most once, and clears the times and the display. recording_
// and paused_ are left for the callers to set.
void TRecordControlForm::reset() {
    recorder_->StopRecord();
    if (fileOpen_) {
        fileOpen_ = false;
        try {
            file_->Close();
        } catch (const std::exception&) {
            // The file keeps what reached it; its header was made true.
        }
    }
    startMs_ = pauseMs_ = pausedTotalMs_ = 0;
    TimerTimeDisplay->stop();
    LabelTime->setText(kTimeZero);
    setTimeColour(false);
    stopAfterArmed_ = false;
    TimerAutoStop->stop();
}

void TRecordControlForm::ActionDeleteExecute() {
    reset();
    recording_ = paused_ = false;
    // The file is removed; the next Record creates a new one through startTake.
    QFile::remove(fileName_);
    nothingToKeep_ = true;
}

void TRecordControlForm::ActionKeepExecute() {
    // Keep does nothing until a take has been recorded, so an empty dialog cannot be accepted.
    if (nothingToKeep_) return;
    reset();
    recording_ = paused_ = false;
    nothingToKeep_ = true;
    done(1);
}

void TRecordControlForm::ActionDiscardExecute() { done(2); }

// QDialog::reject also ends here with 0, which becomes 2. Every way out therefore stops capture
// and monitoring first.
void TRecordControlForm::done(int result) {
    // Capture stops and the file is closed before the caller deletes it.
    reset();
    recording_ = paused_ = false;
    autoStartArmed_ = false;
    TimerAutoStart->stop();
    recorder_->StopMonitor();
    QDialog::done(result == 0 ? 2 : result);
}

// An empty block or a closed file is ignored. Hitting the WAV size limit pauses and keeps the file
// open; a full disk or any other write error closes the file through writeFailed.
void TRecordControlForm::onBlock() {
    const std::vector<std::int16_t> block = recorder_->GetBlock16();
    if (block.empty() || !fileOpen_) return;
    try {
        file_->WriteArray16(block);
    } catch (const sw::FileLimitError&) {
        pauseTake();
        UpdateActions();
        sw::ShowError("The recording has reached the largest size of a WAV file. Recording paused; what was "
                      "recorded so far is kept.",
                      this);
    } catch (const sw::DiskFullError&) {
        writeFailed("The disk is full. Recording stopped; what was recorded so far is kept.");
    } catch (const std::exception& e) {
        writeFailed(QString::fromUtf8(e.what()) + "\nRecording stopped; what was recorded so far is kept.");
    }
}

// reset closes the file, but nothingToKeep_ stays false so Keep remains available for the partial
// take.
void TRecordControlForm::writeFailed(const QString& text) {
    reset();
    recording_ = paused_ = false;
    // The file holds the take up to the failure: it can still be kept.
    nothingToKeep_ = false;
    UpdateActions();
    sw::ShowError(text, this);
}

// Losing the device matters only while recording. The take is paused rather than closed, so it can
// still be kept.
void TRecordControlForm::onDeviceLost() {
    if (!recording_) return;
    pauseTake();
    UpdateActions();
    sw::ShowError("The recording device is no longer available. What was recorded so far is kept.", this);
}

void TRecordControlForm::TimerTimeDisplayTimer() {
    // For example, 3723045 ms shows as "01:02:03:045".
    const qint64 e = std::max<qint64>(0, mono() - startMs_ - pausedTotalMs_);
    LabelTime->setText(QString::asprintf("%.2d:%.2d:%.2d:%.3d", int(e / 3600000), int(e / 60000 % 60),
                                         int(e / 1000 % 60), int(e % 1000)));
}

// The dialog is seeded with the current arms. Accepting it replaces them and the shared default
// duration. Afterwards, whether or not it was accepted, an armed stop-after restarts its countdown
// if recording and otherwise only updates its label. An armed start shows its moment and starts
// polling.
void TRecordControlForm::ActionTimerRecordExecute() {
    TRecordingTimerForm form(clock_.now, this);
    form.Prepare(recording_, autoStartArmed_, autoStartMoment_, stopAfterArmed_, DefaultStopAfter());
    sw::PlaceCentredOver(&form, this);
    if (sw::ExecDialog(form, this) == QDialog::Accepted) {
        autoStartArmed_ = form.Automatically();
        autoStartMoment_ = form.StartMoment();
        stopAfterArmed_ = form.StopAfter();
        stopDuration_ = form.Duration();
        DefaultStopAfter() = stopDuration_;
    }
    if (stopAfterArmed_) {
        if (recording_) {
            armStopAfter();
        } else {
            LabelRecordingStops->setText(StopsAfterText(QTime(0, 0).msecsTo(stopDuration_)));
        }
    }
    if (autoStartArmed_ && !recording_) {
        LabelRecordingTimer->setText(QString("Recording Timer...  [ %1 %2 ]")
                                         .arg(QLocale().toString(autoStartMoment_.date(), QLocale::ShortFormat),
                                              QLocale().toString(autoStartMoment_.time(), "HH:mm:ss")));
        TimerAutoStart->start();
    }
}

void TRecordControlForm::TimerAutoStartTimer() {
    if (!autoStartArmed_) {
        TimerAutoStart->stop();
        return;
    }
    // Record fires once the moment is less than 1 s away; a moment already past gives a negative
    // value and fires at once.
    if (clock_.now().msecsTo(autoStartMoment_) < 1000) {
        TimerAutoStart->stop();
        autoStartArmed_ = false;
        ActionRecordExecute();
        UpdateActions();
    }
}

void TRecordControlForm::TimerAutoStopTimer() {
    // For example, with a duration of 30 s and 12300 ms since arming, 17700 ms remain, which
    // rounds up to "00:00:18".
    const qint64 remaining = QTime(0, 0).msecsTo(stopDuration_) - (mono() - stopReferenceMs_);
    if (remaining > 0) {
        // Whole seconds still to go, rounded up: 0 shows only at the stop.
        LabelRecordingStops->setText(StopsAfterText((remaining + 999) / 1000 * 1000));
        return;
    }
    pauseTake();
    TimerAutoStop->stop();
    stopAfterArmed_ = false;
    LabelRecordingStops->setText("Recording stops after: 00:00:00");
    UpdateActions();
    sw::ShowInformation("The timed recording is completed.\n\rClick on the Keep button to open the recording in the "
                        "sound editor.",
                        this);
}

void TRecordControlForm::TimerDeLevelTimer() {
    // LabelHigh follows the last reported peak. Each 5 ms tick lowers the shown level by 500, down
    // to 0.
    LabelHigh->setVisible(std::max(peak_[0], peak_[1]) > kGaugeMax);
    for (int c = 0; c < 2; ++c) level_[c] = std::max(0, level_[c] - 500);
    spSkinGaugeLeft->setValue(std::min(level_[0], kGaugeMax));
    spSkinGaugeRight->setValue(std::min(level_[1], kGaugeMax));
}

void TRecordControlForm::ActionRWSSettingsExecute() {
    TRecordingWithoutSilenceForm form(vars_, this);
    sw::PlaceCentredOver(&form, this);
    sw::ExecDialog(form, this);
}

void TRecordControlForm::ActionMixerExecute() {
    sw::WaitCursor wait;
    StartMixer();
}

// Runs after every action handler and after the callbacks that pause or stop a take. While a timed
// start is armed, the transport controls are hidden.
void TRecordControlForm::UpdateActions() {
    ActionRecord->setEnabled(!recording_);
    ActionPause->setEnabled(recording_);
    LabelLabelStatus->setText(recording_ ? "[ Recording ]" : paused_ ? "[ Paused ]" : "[ Ready ]");
    LabelRecordingStops->setVisible(stopAfterArmed_);
    LabelRecordingTimer->setVisible(autoStartArmed_);
    for (QAction* a : {ActionRecord, ActionPause, ActionDelete}) a->setVisible(!autoStartArmed_);
    // A tool button does not follow its action's visibility.
    for (QToolButton* b : transportButtons_) b->setVisible(!autoStartArmed_);
    ActionKeep->setEnabled(!nothingToKeep_);
}
