// Text To Speech: the command on the real editor and speech engine, with the
// real dialogs worked through the scripted dialog service.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "ChildProcess.h"
#include "DiscSpeechFixture.h"
#include "TestSupport.h"
#include "TextToSpeechForm.h"

namespace {

// A sentence long enough that its speech runs past one second at 96 kHz, which the insertion test
// requires.
const char kFox[] = "The quick brown fox jumps over the lazy dog.";

// Records a failure when the child is missing but still returns it, so a later dereference of null
// would crash the test.
template <class T> T* Find(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Pumps events for up to two minutes, since synthesis of long text can be slow. Unlike the disc
// tests' helper it returns nothing, so callers check their own condition afterwards.
void SpinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Frames, rate and channels of a WAV file (ffprobe's view).
struct WavFacts {
    qint64 frames = -1;
    int rate = 0, channels = 0;
};

// The rate and channel count come from ffprobe. Frames come from the file size less a 44-byte
// header at two bytes per sample: a stereo file of 176444 bytes gives 44100 frames. If the probe
// fails, frames stay at −1.
WavFacts Facts(const QString& path) {
    WavFacts f;
    const swtest::ProbeInfo p = swtest::Probe(path);
    if (!p.ok) return f;
    f.rate = p.sampleRate;
    f.channels = p.channels;
    f.frames = (QFileInfo(path).size() - 44) / (2 * p.channels);
    return f;
}

class TextToSpeech : public DiscSpeechTest {
protected:
    // A document of `seconds` of noise at `rate` and `channels`, not modified.
    void MakeDocument(int rate, int channels, double seconds) {
        // The modified flag is cleared before creating and again after the paste, so each loop
        // round starts from an unmodified document whatever the previous round left.
        doc->SetModified(false);
        ASSERT_TRUE(doc->CreateDocument("Untitled", rate, channels));
        // A fixed seed makes the noise the same on every run.
        std::mt19937 rng(7);
        editor.PasteArray(edtest::ClipOf(edtest::Random(channels, std::size_t(seconds * rate), rng), rate));
        doc->SetModified(false);
    }

    // Types `text`, synthesizes and waits for the dialog to close; the file's
    // facts are read while it exists.
    sw::ScriptedDialogService::Handler Synthesize(const QString& text, WavFacts* facts = nullptr) {
        // The speech file's facts are read inside the handler, after the dialog closes, because
        // the command deletes the file once it is inserted.
        return [this, text, facts](QDialog& d) {
            Find<QPlainTextEdit>(d, "MemoInputString")->setPlainText(text);
            Find<QPushButton>(d, "ButtonSynthesize")->click();
            SpinUntil([&] { return !d.isVisible(); });
            if (facts) *facts = Facts(commands->SpeechFile());
            return -1;
        };
    }
};

TEST_F(TextToSpeech, DialogControlsAndEmptyMemo) {
    MakeDocument(44100, 2, 1.0);
    // The editor's state serial taken here shows later that neither the empty-text attempt nor
    // Cancel touched the document.
    const auto before = editor.StateSerial();
    dialogs.ThenDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "TextToSpeechForm");
        EXPECT_EQ(d.windowTitle(), "Synthesize Speech");
        EXPECT_EQ(Find<QLabel>(d, "LabelVoice")->text(), "&Voice or Speech Engine:");
        EXPECT_EQ(Find<QLabel>(d, "LabelProgress")->text(), "&Progress:");
        EXPECT_EQ(Find<QPushButton>(d, "ButtonSynthesize")->text(), "Synthesize Speech");
        EXPECT_TRUE(Find<QPushButton>(d, "ButtonSynthesize")->isDefault());
        EXPECT_EQ(Find<QPushButton>(d, "ButtonCancel")->text(), "Cancel");
        auto* voices = Find<QComboBox>(d, "ComboBoxVoice");
        // A separate speech engine object supplies the expected voice count and the name of voice
        // 0, which the combo box must show first.
        sw::TTextToAudio2 tts;
        EXPECT_EQ(voices->count(), tts.VoiceCount());
        tts.SelectVoiceIndex(0);
        EXPECT_EQ(voices->currentText().toStdString(), tts.VoiceName());
        // An empty memo: the message, and the dialog stays for editing.
        Find<QPushButton>(d, "ButtonSynthesize")->click();
        EXPECT_EQ(messages.texts(), QStringList{"No Text of Speech to Synthesize."});
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(Find<QPushButton>(d, "ButtonSynthesize")->isEnabled());
        Find<QPushButton>(d, "ButtonCancel")->click();
        return -1;
    });
    commands->TextToSpeech();
    EXPECT_EQ(dialogs.remainingDialogs(), 0);
    EXPECT_EQ(editor.StateSerial(), before);
    EXPECT_FALSE(doc->Modified());
    EXPECT_EQ(messages.messages().first().message.kind, sw::MessageKind::Error);
}

TEST(TextToSpeechText, LessThanRemovedGreaterThanKept) {
    // SpeechText drops every '<' and keeps '>', so "<<d" becomes "d" and "<b>" becomes "b>".
    EXPECT_EQ(TTextToSpeechForm::SpeechText("a <b> c <<d"), "a b> c d");
    EXPECT_EQ(TTextToSpeechForm::SpeechText("x > y"), "x > y");
}

TEST_F(TextToSpeech, InsertsAtTheCursorAndUndoesInOneStep) {
    MakeDocument(96000, 2, 3.0);
    const edtest::Flat original = edtest::Read(editor);
    // The cursor is set one second into the three-second document, so the speech must split the
    // original at frame 96000.
    editor.Position().SetCurrentPosition(96000);
    WavFacts facts;
    dialogs.ThenDialog(Synthesize(kFox, &facts));
    commands->TextToSpeech();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(facts.rate, 96000);
    EXPECT_EQ(facts.channels, 2);
    ASSERT_GT(facts.frames, 96000);
    // The speech adds exactly its own frame count to the length, which shows it was converted to
    // the document's 96 kHz stereo format before insertion.
    EXPECT_EQ(editor.Position().Length(), 3 * 96000 + facts.frames);
    EXPECT_TRUE(doc->Modified());
    // The speech sits at the cursor; what was there follows it.
    const edtest::Flat now = edtest::Read(editor);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::equal(original[c].begin(), original[c].begin() + 96000, now[c].begin()));
        EXPECT_TRUE(std::equal(original[c].begin() + 96000, original[c].end(), now[c].begin() + 96000 + facts.frames));
    }
    EXPECT_FALSE(QFileInfo::exists(commands->SpeechFile()));
    // A single Undo has to restore the original samples, so the insertion counts as one step.
    editor.Undo();
    EXPECT_EQ(edtest::Read(editor), original);
}

TEST_F(TextToSpeech, OddDocumentFormatsGetCdSpeechConverted) {
    for (const auto& [rate, channels] : {std::pair{7000, 2}, std::pair{48000, 4}}) {
        SCOPED_TRACE(rate);
        MakeDocument(rate, channels, 1.0);
        WavFacts facts;
        dialogs.ThenDialog(Synthesize("Hello there.", &facts));
        commands->TextToSpeech();
        // In both cases the speech file is stereo. A 7000 Hz document gets speech at 44100 Hz and
        // a 48000 Hz document keeps its rate. The document itself keeps its own rate and channels,
        // and its new length in seconds is about 1 plus the speech length.
        EXPECT_EQ(facts.rate, rate == 48000 ? 48000 : 44100);
        EXPECT_EQ(facts.channels, 2);
        EXPECT_EQ(editor.FileInfo().SampleRate(), rate);
        EXPECT_EQ(editor.FileInfo().Channels(), channels);
        const double seconds = double(facts.frames) / facts.rate;
        EXPECT_NEAR(double(editor.Position().Length()) / rate, 1.0 + seconds, 0.01);
    }
}

TEST_F(TextToSpeech, WithoutDocumentAsksNewSampleAndKeepsNoChoice) {
    vars.OP_PromptNewFile = true;
    // These stored defaults are what the New Sample dialog opens with: the test expects "44,100"
    // and stereo. Afterwards they must still hold these values, because choices made for this
    // command are not saved.
    vars.DefNewFileSampleRate = 3;
    vars.DefNewFileChannels = 0;
    dialogs.ThenDialog([](QDialog& d) {
        auto* rate = Find<QComboBox>(d, "cbSampleRate");
        EXPECT_EQ(rate->currentText(), "44,100");
        EXPECT_TRUE(Find<QRadioButton>(d, "rbStereo")->isChecked());
        rate->setCurrentIndex(6);   // 22,050
        Find<QRadioButton>(d, "rbMono")->setChecked(true);
        return int(QDialog::Accepted);
    });
    WavFacts facts;
    dialogs.ThenDialog(Synthesize(kFox, &facts));
    commands->TextToSpeech();
    ASSERT_TRUE(doc->IsOpen());
    EXPECT_EQ(doc->FileName(), "Untitled");
    EXPECT_TRUE(doc->Modified());
    EXPECT_EQ(editor.FileInfo().SampleRate(), 22050);
    EXPECT_EQ(editor.FileInfo().Channels(), 1);
    EXPECT_EQ(facts.rate, 22050);
    // The new document holds only the speech, so its length equals the speech file's frame count.
    EXPECT_EQ(editor.Position().Length(), facts.frames);
    EXPECT_EQ(vars.DefNewFileSampleRate, 3);
    EXPECT_EQ(vars.DefNewFileChannels, 0);
    EXPECT_FALSE(QFileInfo::exists(commands->SpeechFile()));

    // Cancel at New Sample ends the command there.
    doc->SetModified(false);
    doc->CloseFile();
    dialogs.ThenReject();
    commands->TextToSpeech();
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_EQ(dialogs.remainingDialogs(), 0);
    // Three dialogs were shown in all: New Sample and the speech form in the first run, then the
    // New Sample that was rejected.
    EXPECT_EQ(dialogs.dialogs().size(), 3);
}

TEST_F(TextToSpeech, WithoutPromptUsesTheDefaultFormat) {
    // With prompting off, the new document takes the default rate and channels, and no New Sample
    // dialog appears.
    vars.OP_PromptNewFile = false;
    vars.OP_DefSample = 16000;
    vars.OP_DefChannel = 1;
    dialogs.ThenDialog(Synthesize("One."));
    commands->TextToSpeech();
    ASSERT_TRUE(doc->IsOpen());
    EXPECT_EQ(editor.FileInfo().SampleRate(), 16000);
    EXPECT_EQ(editor.FileInfo().Channels(), 1);
    EXPECT_GT(editor.Position().Length(), 0);
}

// Stopping mid-way (Cancel or Esc) after the first progress of a long text.
TEST_F(TextToSpeech, StopMidwayChangesNothing) {
    QString words;
    // One thousand words with a full stop every tenth, long enough that progress can be seen above
    // 0 and below 100 before the stop.
    for (int i = 0; i < 1000; ++i) words += (i % 10 == 9) ? "sentence. " : "word ";
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc" : "Cancel");
        MakeDocument(44100, 2, 1.0);
        const auto serial = editor.StateSerial();
        const bool canUndo = editor.CanUndo();
        int progressSeen = -1;
        dialogs.ThenDialog([&](QDialog& d) {
            Find<QPlainTextEdit>(d, "MemoInputString")->setPlainText(words);
            Find<QPushButton>(d, "ButtonSynthesize")->click();
            auto* bar = Find<QProgressBar>(d, "ProgressBar");
            // While synthesis runs, the voice choice is disabled.
            EXPECT_FALSE(Find<QComboBox>(d, "ComboBoxVoice")->isEnabled());
            SpinUntil([&] { return bar->value() > 0 || !d.isVisible(); });
            progressSeen = bar->value();
            if (esc) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(&d, &key);
            } else {
                Find<QPushButton>(d, "ButtonCancel")->click();
            }
            EXPECT_FALSE(QFileInfo::exists(commands->SpeechFile()));
            return -1;
        });
        commands->TextToSpeech();
        EXPECT_GT(progressSeen, 0);
        EXPECT_LT(progressSeen, 100);
        // After the stop, the serial, undo availability, modified flag and one-second length must
        // all be unchanged, and the speech file must be gone.
        EXPECT_EQ(editor.StateSerial(), serial);
        EXPECT_EQ(editor.CanUndo(), canUndo);
        EXPECT_FALSE(doc->Modified());
        EXPECT_EQ(editor.Position().Length(), 44100);
        EXPECT_FALSE(QFileInfo::exists(commands->SpeechFile()));
    }
}

TEST_F(TextToSpeech, UnwritableTargetShowsErrorAndReturnsToEditing) {
    MakeDocument(44100, 2, 1.0);
    const auto serial = editor.StateSerial();
    // A directory created at the speech file's path makes writing the file fail. The dialog stays
    // open with its controls enabled, and the error names the file.
    ASSERT_TRUE(QDir().mkpath(commands->SpeechFile()));
    dialogs.ThenDialog([&](QDialog& d) {
        Find<QPlainTextEdit>(d, "MemoInputString")->setPlainText(kFox);
        Find<QPushButton>(d, "ButtonSynthesize")->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(Find<QPushButton>(d, "ButtonSynthesize")->isEnabled());
        EXPECT_TRUE(Find<QPlainTextEdit>(d, "MemoInputString")->isEnabled());
        Find<QPushButton>(d, "ButtonCancel")->click();
        return -1;
    });
    commands->TextToSpeech();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("SynthesizeSpeech.wav")) << messages.texts().first().toStdString();
    EXPECT_EQ(editor.StateSerial(), serial);
    EXPECT_FALSE(doc->Modified());
}

// The end event of a failed conversion (here the disk fills up) shows the
// error and returns to editing; the document stays as it was.
TEST_F(TextToSpeech, FailedConversionReturnsToEditing) {
    MakeDocument(44100, 2, 1.0);
    const auto serial = editor.StateSerial();
    dialogs.ThenDialog([&](QDialog& d) {
        // Linking the speech file to /dev/full makes writes fail with "No space left on device".
        // The text is long enough that the failure comes during conversion.
        EXPECT_TRUE(QFile::link("/dev/full", commands->SpeechFile()));
        Find<QPlainTextEdit>(d, "MemoInputString")->setPlainText(QString("Some words. ").repeated(50));
        Find<QPushButton>(d, "ButtonSynthesize")->click();
        SpinUntil([&] { return !messages.texts().isEmpty() || !d.isVisible(); });
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(Find<QPushButton>(d, "ButtonSynthesize")->isEnabled());
        // After the failure, the progress bar is back at 0 and Synthesize is enabled again.
        EXPECT_EQ(Find<QProgressBar>(d, "ProgressBar")->value(), 0);
        Find<QPushButton>(d, "ButtonCancel")->click();
        return -1;
    });
    commands->TextToSpeech();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains("No space left on device")) << messages.texts().first().toStdString();
    EXPECT_EQ(editor.StateSerial(), serial);
    EXPECT_FALSE(doc->Modified());
    // The link must be gone afterwards while /dev/full itself still exists, so cleanup removed
    // only the link.
    EXPECT_FALSE(QFileInfo(commands->SpeechFile()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists("/dev/full"));
}

TEST_F(TextToSpeech, VoiceChoiceReachesTheEngine) {
    MakeDocument(22050, 1, 0.5);
    dialogs.ThenDialog([&](QDialog& d) {
        auto& form = static_cast<TTextToSpeechForm&>(d);
        auto* voices = Find<QComboBox>(d, "ComboBoxVoice");
        const int german = voices->findText("German");
        EXPECT_GE(german, 0);
        voices->setCurrentIndex(german);
        // setCurrentIndex does not emit activated in Qt, so the signal is raised by hand to reach
        // the handler that selects the voice in the engine.
        emit voices->activated(german);
        EXPECT_EQ(form.Speech().VoiceName(), "German");
        Find<QPushButton>(d, "ButtonCancel")->click();
        return -1;
    });
    commands->TextToSpeech();
    EXPECT_EQ(dialogs.remainingDialogs(), 0);
}

// espeak-ng starts once per process: the missing-engine case runs in a child.
TEST(TextToSpeechEngine, NoEngineShowsMessageAndNoDialog) {
    // In the child the whole check runs against an engine that cannot start. In the parent the
    // same test is run in a child process with ESPEAK_DATA_PATH set to a folder that has an empty
    // espeak-ng-data directory.
    if (swtest::InChildProcess()) {
        QTemporaryDir dir;
        TGlobalVars vars;
        vars.Reset(dir.path() + "/", dir.path() + "/");
        sw::TAudioEditor2 editor;
        editor.SetTempDirectory(dir.path().toStdString());
        RecentFiles recent;
        TDocument doc(editor, vars, recent, IdentityFor(DefaultDisplayName()), nullptr);
        ASSERT_TRUE(doc.CreateDocument("Untitled", 44100, 2));
        TDiscSpeechCommands commands(editor, doc, vars, dir.path(), "1.0", nullptr);
        sw::ScriptedMessageService messages;
        sw::ScopedMessageService sm(messages);
        sw::ScriptedDialogService dialogs;
        sw::ScopedDialogService sd(dialogs);
        commands.TextToSpeech();
        // With no engine the command shows one message and opens no dialog, and the document stays
        // unmodified.
        EXPECT_EQ(messages.texts(), QStringList{"No Speech Engine detected."});
        EXPECT_TRUE(dialogs.dialogs().isEmpty());
        EXPECT_FALSE(doc.Modified());
        return;
    }
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkdir("espeak-ng-data"));
    QString out;
    EXPECT_TRUE(swtest::RunTestInChild("TextToSpeechEngine.NoEngineShowsMessageAndNoDialog",
                                       {{"ESPEAK_DATA_PATH", data.path()}}, &out))
        << out.toStdString();
}

}  // namespace
