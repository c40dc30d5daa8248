/*
 * Renders the review pictures of the recording console, its two settings dialogs and the analysis
 * window into PNG files in one pass. Message boxes are answered quietly, and each dialog an action
 * opens is answered by a scripted handler queued just before that action. Every picture is grabbed
 * after a short event pump, so that layouts and timers have caught up. Both console forms use one
 * temporary WAV path, which is removed once both forms are gone.
 */
#include "CaptureShots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QPushButton>
#include <cmath>

#include "FreAnalysisForm.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "RecordControlForm.h"
#include "RecordingForms.h"
#include "ScriptedDialogService.h"
#include "TAudioVisualization2.h"
#include "capture/TAudioRecord2.h"

namespace {

// Messages of the pictures' run (no sound server, for example) are not shown.
class QuietMessages : public sw::MessageService {
public:
    sw::MessageAnswer Show(const sw::Message& m, QWidget*) override { return sw::CancelMostAnswer(m.buttons); }
    void Beep() override {}
};

// Pumps events for at least `ms` milliseconds; the do-while makes one pass even when `ms` is 0.
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    do QApplication::processEvents(QEventLoop::AllEvents, 20);
    while (t.elapsed() < ms);
}

// Waits 50 ms for pending repaints, then writes the grab: the name "console_ready" becomes
// "<outDir>/capture_console_ready.png".
void Save(QWidget& w, const QString& outDir, const QString& name) {
    Settle(50);
    w.grab().save(QDir(outDir).filePath("capture_" + name + ".png"));
}

// The console's level bars as a steady tone would leave them.
void ShowLevels(TRecordControlForm& f) {
    // With the level timer stopped and the recorder's level callback detached, nothing can
    // overwrite the fixed gauge values before the grab.
    f.TimerDeLevel->stop();
    f.Recorder().OnLevels = nullptr;
    f.spSkinGaugeLeft->setValue(21000);
    f.spSkinGaugeRight->setValue(17500);
}

sw::ScriptedDialogService::Handler ArmTimer(bool automatically, const QDateTime& moment, bool stopAfter,
                                            const QTime& duration) {
    // The handler fills the timer dialog with the given choices and presses OK itself; the
    // automatic-start radio button is only set when asked for and is otherwise left as it is.
    return [=](QDialog& d) {
        auto& t = static_cast<TRecordingTimerForm&>(d);
        if (automatically) t.RadioButtonAutomatically->setChecked(true);
        t.DateTimePickerAutomaticallyData->setDate(moment.date());
        t.DateTimePickerAutomaticallyTime->setTime(moment.time());
        t.CheckBoxStopAfter->setChecked(stopAfter);
        t.DateTimePickerWhenRecordingTime->setTime(duration);
        t.ButtonOK->click();
        return -1;
    };
}

}  // namespace

void RenderCaptureShots(const QString& outDir) {
    QDir().mkpath(outDir);
    QuietMessages quiet;
    sw::ScopedMessageService scopedMessages(quiet);
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs(dialogs);
    QTemporaryDir temp;
    TGlobalVars vars;
    const QString file = temp.filePath("Recording.wav");
    {
        TRecordControlForm f(vars, file, 44100, 2);
        f.show();
        Save(f, outDir, "console_ready");
        f.ActionRecord->trigger();
        Settle(1300);
        ShowLevels(f);
        Save(f, outDir, "console_recording");
        f.ActionPause->trigger();
        // Queued before the trigger so that the scripted service answers the timer dialog
        // ActionTimerRecord opens; here it arms a stop after 5 minutes, starting now.
        dialogs.ThenDialog(ArmTimer(false, QDateTime::currentDateTime(), true, QTime(0, 5, 0)));
        f.ActionTimerRecord->trigger();
        f.UpdateActions();
        Save(f, outDir, "console_paused_stop_armed");
        f.ActionDiscardExecute();
    }
    {
        TRecordControlForm f(vars, file, 44100, 2);
        f.show();
        const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
        // An automatic start one hour ahead, cut to whole minutes by dropping the seconds, with a
        // 30-minute stop.
        dialogs.ThenDialog(ArmTimer(true, QDateTime(later.date(), QTime(later.time().hour(), later.time().minute())),
                                    true, QTime(0, 30, 0)));
        f.ActionTimerRecord->trigger();
        f.UpdateActions();
        Save(f, outDir, "console_start_armed");
        f.ActionDiscardExecute();
    }
    QFile::remove(file);
    {
        TRecordingTimerForm t([] { return QDateTime::currentDateTime(); });
        t.Prepare(false, false, {}, true, QTime(0, 0, 30));
        t.adjustSize();
        t.show();
        Save(t, outDir, "dialog_RecordingTimerForm");
        TRecordingWithoutSilenceForm s(vars);
        s.adjustSize();
        s.show();
        Save(s, outDir, "dialog_RecordingWithoutSilenceForm");
    }
    // The analysis window over a chord with a little noise.
    TFreAnalysisForm a(vars, nullptr);
    a.resize(550, 300);
    a.show();
    sw::PlanarBuffer chord;
    chord.sampleRate = 44100;
    chord.resize(2, 8192);
    // A fixed seed gives the same noise, and so the same pictures, on each run; the seed runs on
    // across both channels, so their noise differs.
    unsigned seed = 1;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i) {
            // In the noise term, (seed >> 16) % 1000 is 0..999, so /500 - 1 spans -1 to 0.998
            // before the 0.002 scale; the tones are 440, 1320 and 5500 Hz at 0.35, 0.2 and 0.1.
            seed = seed * 1103515245u + 12345u;
            const double t = i / 44100.0;
            chord.channels[std::size_t(c)][std::size_t(i)] =
                float(0.35 * std::sin(2 * M_PI * 440 * t) + 0.2 * std::sin(2 * M_PI * 1320 * t) +
                      0.1 * std::sin(2 * M_PI * 5500 * t) + 0.002 * ((seed >> 16) % 1000 / 500.0 - 1.0));
        }
    for (int view = 0; view < a.ComboBoxViewType->count(); ++view) {
        a.ComboBoxViewType->setCurrentIndex(view);
        // The first view type gets the first FFT size entry and every other view the third; each
        // picture is named after the view text, for example "capture_analysis_Fire.png".
        a.ComboBoxFFTSize->setCurrentIndex(view == 0 ? 0 : 2);
        a.ApplyChoices();
        // ShowArray comes after ApplyChoices, so the chord is drawn with the view type and size
        // that were just set.
        a.AudioVisualization->ShowArray(chord);
        Save(a, outDir, "analysis_" + a.ComboBoxViewType->currentText());
    }
    a.hide();
}
