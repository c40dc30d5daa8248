// The batch converter's wizard: adding files, the steps, command rows and
// their settings, and whole runs with a failing file and a cancel click.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "EffectForm.h"
#include "GlobalVars.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "TestSupport.h"
#include "batch/BatchConverterForm.h"

using sw::MessageAnswer;

namespace {

// Each test gets its own temporary folder, settings object, scripted message and dialog services,
// and a form built from those settings with default encoder parameters. The scoped members are
// declared after the services they install, so they are built after them and destroyed before
// them. The form is declared last, so it is destroyed first, while both services are still
// installed.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        // The tone files and outputs all live in this folder, so a test cannot go on without it.
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TBatchConverterForm>(vars, sw::LameEncParams{});
    }
    void TearDown() override {
        // Each service's recorded failures are printed one per line, so a scripting mismatch names
        // its cause.
        EXPECT_FALSE(messages.scriptFailed()) << messages.failures().join("\n").toStdString();
        EXPECT_FALSE(dialogs.scriptFailed()) << dialogs.failures().join("\n").toStdString();
    }
    // Writes a stereo, 44100 Hz, 16-bit PCM tone of the given length into the test folder and
    // returns its path. A failed write is only an EXPECT, so the test continues and fails later on
    // the missing file.
    QString Tone(const QString& name, double seconds) {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(swtest::MakeTone(p, seconds, 44100, 2, {"-c:a", "pcm_s16le"}));
        return p;
    }
    QStringList Files() {
        QStringList s;
        // Column 0 holds the bare file name; column 1 holds the folder.
        for (int i = 0; i < form->ListViewFiles->topLevelItemCount(); ++i) s << form->ListViewFiles->topLevelItem(i)->text(0);
        return s;
    }
    // The run advances only while events are processed, so this pumps the event loop in 20 ms
    // slices. It gives up after 300000 ms (five minutes), and the final ASSERT stops the test if
    // the run is still going.
    void WaitForRunEnd() {
        QElapsedTimer t;
        t.start();
        while (form->Running() && t.elapsed() < 300000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(form->Running());
    }

    QTemporaryDir dir;
    TGlobalVars vars;
    sw::ScriptedMessageService messages;
    sw::ScriptedDialogService dialogs;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TBatchConverterForm> form;
};

}  // namespace

TEST_F(Wizard, AddingFilesAndTheSteps) {
    EXPECT_EQ(form->LabelStep->text(), "Step 1:");
    EXPECT_FALSE(form->ButtonNext->isEnabled());
    EXPECT_FALSE(form->ButtonBack->isEnabled());
    const QString a = Tone("a.wav", 0.2);
    QFile txt(dir.filePath("notes.txt"));
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.close();
    // Four paths are offered but only one row is added: the repeated a.wav, the empty notes.txt
    // and the missing file are not counted.
    EXPECT_EQ(form->AddPaths({a, a, dir.filePath("notes.txt"), dir.filePath("missing.wav")}), 1);
    QDir().mkpath(dir.filePath("sub/deeper"));
    Tone("sub/b.wav", 0.2);
    Tone("sub/deeper/c.wav", 0.2);
    // The sub folder holds b.wav and deeper/c.wav, yet the count is 1 because only the folder's
    // own files are taken.
    EXPECT_EQ(form->AddPaths({dir.filePath("sub")}), 1) << "no subfolders";
    EXPECT_EQ(Files(), (QStringList{"a.wav", "b.wav"}));
    // The folder column ends in a slash.
    EXPECT_EQ(form->ListViewFiles->topLevelItem(1)->text(1), dir.filePath("sub") + "/");
    EXPECT_TRUE(form->ButtonNext->isEnabled());
    // Next became enabled once the list was non-empty.
    form->ButtonNextClick();
    EXPECT_EQ(form->LabelStep->text(), "Step 2:");
    EXPECT_EQ(form->LabelStepHint->text(), "Click Add to select the commands you want to apply to files.");
    form->ButtonNextClick();
    EXPECT_EQ(form->LabelStep->text(), "Step 3:");
    // On the last step Next turns into Finish; the & marks the keyboard mnemonic.
    EXPECT_EQ(form->ButtonNext->text(), "&Finish");
    EXPECT_TRUE(form->ButtonBack->isEnabled());
    // The enabling rules follow the radio buttons and store at once.
    form->RadioButtonutputFormatConvertTo->click();
    EXPECT_TRUE(form->ComboBoxFormat->isEnabled());
    EXPECT_FALSE(vars.BatchFileFormatUseTheSame);
    EXPECT_FALSE(form->EditFolder->isEnabled());
    // The combo index is written into the settings at once, with no Finish needed.
    form->ComboBoxFormat->setCurrentIndex(2);
    EXPECT_EQ(vars.BatchFileFormatIndex, 2);
    // Two Back clicks lead from step 3 to step 1, where the file list is.
    form->ButtonBackClick();
    form->ButtonBackClick();
    // Removing selects the row at the lowest removed index.
    form->ListViewFiles->topLevelItem(0)->setSelected(true);
    // Only a.wav, at row 0, is selected, so b.wav moves up to row 0 and becomes current.
    form->ActionRemoveFileExecute();
    EXPECT_EQ(Files(), QStringList{"b.wav"});
    EXPECT_EQ(form->ListViewFiles->currentItem(), form->ListViewFiles->topLevelItem(0));
}

TEST_F(Wizard, CommandSettingsChangeTheRowOnly) {
    form->AddCommand(6);   // Echo
    form->AddCommand(12);  // Convert
    ASSERT_EQ(form->ListViewCommand->topLevelItemCount(), 2);
    EXPECT_EQ(form->ListViewCommand->topLevelItem(0)->text(0), "Echo");
    // A new row shows each parameter name with its default value.
    EXPECT_EQ(form->ListViewCommand->topLevelItem(0)->text(1),
              "Delay Time (ms) = 200, Mix Depth (%) = 70, Feedback Gain (%) = 40");
    EXPECT_EQ(form->ListViewCommand->topLevelItem(1)->text(1),
              "Convert Sample Rate = 44100, Convert Channel = Stereo");
    // These values are captured before the settings dialog so the test can prove that editing a
    // row leaves the stored defaults untouched.
    const int storedDelay = vars.DefEchoDelayTime, storedPreview = vars.PreviewOperationTypes;
    dialogs.ThenDialog([](QDialog& d) {
        // Answers the next dialog: it must be the effect form, with no visible preview. Values are
        // set for the selected row and the dialog is accepted.
        auto* f = dynamic_cast<TEffectForm*>(&d);
        EXPECT_TRUE(f);
        if (!f) return 0;
        EXPECT_TRUE(!f->ButtonPreview || !f->ButtonPreview->isVisibleTo(f));
        f->SetRowValues({500, 50, 20});
        return int(QDialog::Accepted);
    });
    // The settings action works on the selected row, here Echo.
    form->ListViewCommand->topLevelItem(0)->setSelected(true);
    form->ActionSettingsExecute();
    // The new values land in the row's record and its text, while the settings keep their earlier
    // values.
    EXPECT_EQ(form->CommandRecords()[0].Values, (std::vector<int>{500, 50, 20}));
    EXPECT_EQ(form->ListViewCommand->topLevelItem(0)->text(1),
              "Delay Time (ms) = 500, Mix Depth (%) = 50, Feedback Gain (%) = 20");
    EXPECT_EQ(vars.DefEchoDelayTime, storedDelay);
    EXPECT_EQ(vars.PreviewOperationTypes, storedPreview);
}

TEST_F(Wizard, RunWithAFailingFileReturnsToStepOneWithIt) {
    const QString a = Tone("a.wav", 0.3), c = Tone("c.wav", 0.3);
    QFile bad(dir.filePath("b.wav"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // b.wav has a .wav name but holds plain text, so converting it fails.
    bad.write("not audio at all");
    bad.close();
    form->AddPaths({a, dir.filePath("b.wav"), c});
    form->AddCommand(2);   // Amplify
    form->RadioButtonutputFormatConvertTo->click();
    form->ComboBoxFormat->setCurrentIndex(0);
    form->ButtonNextClick();
    form->ButtonNextClick();
    // One Ok is queued for each of the three messages the run raises: the transform error, the
    // follow-up error, and the summary.
    messages.Then(MessageAnswer::Ok).Then(MessageAnswer::Ok).Then(MessageAnswer::Ok);
    form->ButtonNextClick();   // Finish
    // While running, the processing group shows and Back is locked.
    EXPECT_TRUE(form->GroupBoxProcessing->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ButtonBack->isEnabled());
    WaitForRunEnd();
    const QStringList texts = messages.texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith("An error occurred while transforming file:"));
    EXPECT_TRUE(texts[1].startsWith("Something wasn't as expected!"));
    EXPECT_EQ(texts[2], "Encoding finished. 1 file(s) not been encoded.");
    // Files that converted are dropped from the list; the failed one stays, and the wizard returns
    // to step 1.
    EXPECT_EQ(Files(), QStringList{"b.wav"});
    EXPECT_EQ(form->PageControl->currentIndex(), 0);
    EXPECT_FALSE(form->GroupBoxProcessing->isVisibleTo(form.get()));
    EXPECT_EQ(form->LabelBatch->text(), "Batch = 0%");
    // The converted copies are written beside the inputs with a (1) added to the name, since a.wav
    // and c.wav are still there.
    EXPECT_TRUE(QFile::exists(dir.filePath("a(1).wav")));
    EXPECT_TRUE(QFile::exists(dir.filePath("c(1).wav")));
}

TEST_F(Wizard, CancelClickDuringTheSecondFile) {
    // b.wav is long, so that it is still converting when its turn comes,
    // though it started while a.wav encoded.
    const QStringList inputs = {Tone("a.wav", 2.0), Tone("b.wav", 90.0), Tone("c.wav", 2.0)};
    form->AddPaths(inputs);
    form->AddCommand(6);
    form->RadioButtonutputFormatConvertTo->click();
    // Index 1 gives MP3 output, as the *.mp3 check below shows.
    form->ComboBoxFormat->setCurrentIndex(1);
    form->ButtonNextClick();
    form->ButtonNextClick();
    // The click arrives as an event while the second file is converting.
    QTimer watch;
    bool clicked = false;
    // Polls every 5 ms and clicks Cancel once, when the label reads file 2 of 3 and the progress
    // bar has moved; the flag stops a second click.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clicked && form->LabelProcessFileName->text().startsWith("Working on file 2 of 3") &&
            form->ProgressBar->value() > 0) {
            clicked = true;
            form->ButtonCancelConverting->click();
        }
    });
    watch.start(5);
    // Yes confirms the stop; Ok dismisses the error that follows for b.wav.
    messages.Then(MessageAnswer::Yes).Then(MessageAnswer::Ok);
    form->ButtonNextClick();
    WaitForRunEnd();
    EXPECT_TRUE(clicked);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[0], "Really want to stop convertion?");
    EXPECT_EQ(messages.texts()[1], "Something wasn't as expected! At least one error occurred while processing file: \"" +
                                       dir.filePath("b.wav") + "\"");
    // After the cancel, the files that were not finished remain, c.wav first and then b.wav.
    EXPECT_EQ(Files(), (QStringList{"c.wav", "b.wav"}));
    // A cancelled run stays on step 3 (page index 2) and can be started again.
    EXPECT_EQ(form->PageControl->currentIndex(), 2);
    EXPECT_TRUE(form->ButtonNext->isEnabled());
    const QStringList outputs = QDir(dir.path()).entryList({"*.mp3"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(outputs, QStringList{"a.mp3"});
    // Three input wavs plus a.mp3 make 4. Counting hidden files shows that no partial output of
    // b.wav is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(Wizard, ClosingDuringARunAsksAndClosesOnceTheWorkerStopped) {
    QStringList inputs;
    for (const char* n : {"a.wav", "b.wav"}) inputs << Tone(n, 20.0);
    form->AddPaths(inputs);
    form->AddCommand(6);
    // The form is shown so that close() goes through the real close handling and visibility can be
    // checked.
    form->show();
    form->ButtonNextClick();
    form->ButtonNextClick();
    form->ButtonNextClick();   // Finish
    QElapsedTimer t;
    t.start();
    // Waits until the second-step progress appears, the run ends, or 60 s pass.
    while (form->ProgressBar->value() == 0 && form->Running() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(form->Running());
    // Answering No to the stop question keeps the window open and the run going.
    messages.Then(MessageAnswer::No);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Running());
    messages.Then(MessageAnswer::Yes).Then(MessageAnswer::Ok);
    form->close();
    // Yes asks the worker to stop, but the window stays up until Running() turns false.
    EXPECT_TRUE(form->isVisible()) << "open until the worker has stopped";
    WaitForRunEnd();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages.texts().first(), "Really want to stop convertion?");
    // A stopped run leaves no converted (1).wav copy in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*(1).wav"}, QDir::Files | QDir::Hidden).isEmpty());
}
