// The recording console and New Record on a private sound server: pipe
// sources for exact content, the null sink's monitor for played tones.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTimeEdit>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>
#include <cmath>

#include "../core/PrivateMainForm.h"
#include "CaptureCommands.h"
#include "CaptureSupport.h"
#include "Document.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "MainForm.h"
#include "PulseServer.h"
#include "RecordControlForm.h"
#include "RecordingForms.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "capture/TAudioRecord2.h"
#include "codec/RecordingWave.h"
#include "editor/TAudioEditor2.h"

using namespace swtest;
using sw::SampleCount;

namespace {

// Compared character for character, including its \n\r break, against the notice shown when a
// stop-after timer ends a take, both on the clock-driven console and in the live timed take below.
const QString kCompleted =
    "The timed recording is completed.\n\rClick on the Keep button to open the recording in the sound editor.";

// Types text into a widget key by key, as the keyboard would.
void TypeKeys(QWidget* w, const QString& text) {
    // sendEvent delivers synchronously, so the widget already holds the typed text when this
    // returns, and its key handling and any beeps have already run.
    for (QChar c : text) {
        // Digits map to Qt::Key_0 plus their value, letters to Qt::Key_A plus their upper-case
        // offset, '-' and '.' to their own keys, and anything else to its code point; for example
        // '7' gives Qt::Key_7 and 'x' gives Qt::Key_A + 23, which is Qt::Key_X.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue()
                        : c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c == '-' ? Qt::Key_Minus : c == '.' ? Qt::Key_Period : int(c.unicode());
        // Both press and release are sent, and each carries the character as its text, so a widget
        // that reads the key code and one that reads the text both see the keystroke.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Chooses the console's device by its server name, as a user picks it.
bool ChooseDevice(TRecordControlForm& f, const QString& id) {
    // Each entry's item data is an int the recorder takes as a device choice, and selecting it is
    // how its server name is read back, so the recorder's selection moves through the entries
    // until one matches.
    for (int i = 0; i < f.ComboBoxDevice->count(); ++i) {
        f.Recorder().SelectDevice(f.ComboBoxDevice->itemData(i).toInt());
        if (QString::fromStdString(f.Recorder().DeviceId()) == id) {
            // On a match the combo is moved to that entry and the console's change handler is then
            // run, as a user's pick would run it.
            f.ComboBoxDevice->setCurrentIndex(i);
            f.ComboBoxDeviceChange();
            return true;
        }
    }
    // No entry carries that server name.
    return false;
}

// The document's samples of [from, from + count) as 16-bit interleaved.
std::vector<std::int16_t> DocumentSamples(sw::TAudioEditor2& e, SampleCount from, SampleCount count) {
    // Each channel is read on its own into a float buffer and written into every ch-th slot,
    // scaled by 32768 and rounded; for example 0.5 becomes 16384 and -0.25 becomes -8192. Frames
    // past what ReadChannel returns stay zero.
    const int ch = e.FileInfo().Channels();
    std::vector<std::int16_t> out(std::size_t(count * ch));
    std::vector<float> buf(static_cast<std::size_t>(count));
    for (int c = 0; c < ch; ++c) {
        const SampleCount got = e.ReadChannel(c, from, count, buf.data());
        for (SampleCount i = 0; i < got; ++i)
            out[std::size_t(i * ch + c)] = std::int16_t(std::lround(buf[std::size_t(i)] * 32768.0f));
    }
    return out;
}

// First channel only, trimmed to the number of frames ReadChannel actually returned, so a read
// near the end gives a shorter vector.
std::vector<float> DocumentFloats(sw::TAudioEditor2& e, SampleCount from, SampleCount count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    out.resize(std::size_t(e.ReadChannel(0, from, count, out.data())));
    return out;
}

// Each test gets its own private sound server and a main form rooted in a temporary home. Members
// are built in declaration order and destroyed in reverse, so the scripted message and dialog
// services are installed before the form exists and outlive it.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion in SetUp ends the test before its body runs, so no test touches a missing
        // server.
        ASSERT_TRUE(EnsurePrivatePulseServer()) << "pulseaudio could not be started";
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
    }
    void TearDown() override {
        // Guarded because SetUp may have failed before the form was made.
        if (form) form->StopTransport();
    }
    TCaptureCommands& Capture() { return form->Capture(); }
    // Runs New Record with `work` driving the console; returns what New
    // Record got back from it.
    void NewRecord(std::function<int(TRecordControlForm&)> work) {
        // Replaces how New Record runs its console: the console is shown and `work` drives it. A
        // return of zero or more becomes New Record's result; a negative return hands back
        // whatever result the console's own actions left. The tests below use 1 where the take is
        // to be kept and 2 where it is discarded.
        Capture().hooks.runConsole = [work](TRecordControlForm& f) {
            f.show();
            const int r = work(f);
            return r >= 0 ? r : f.result();
        };
        // Refreshes the enabled states from the current document, so the assertion below sees the
        // live state rather than a stale one.
        form->UpdateCommandStates();
        QAction* a = form->Action("ActionNewRecord");
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        // The tests check files and the document right after this returns, so the whole console
        // run, hook included, happens inside trigger.
        a->trigger();
    }
    // Waits until `frames` frames reached the file (the recorder delivered them).
    static bool WaitForFrames(TRecordControlForm& f, SampleCount frames) {
        // One 200 ms block in frames: the sample count for 200 ms divided by the channel count.
        // The wait succeeds once delivery is less than one block short; for instance, with a block
        // of 8820 frames and 88533 frames wanted, 79714 delivered frames are enough. It gives up
        // after 30 s.
        const int block = f.Recorder().BlockSizeForMs(200) / f.Channels();
        return WaitFor([&] { return f.Recorder().DeliveredFrames() + block > frames; }, 30000);
    }

    // Passed to the main form's options as its home; as the first member it is destroyed last,
    // after the form.
    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(RecordingTest, PipeSamplesComeBackExactAcrossPauseAndKeep) {
    constexpr int rate = 44100, ch = 2;
    PipeSource pipe("exact", rate, ch);
    ASSERT_TRUE(pipe.Loaded());
    ASSERT_TRUE(form->Document().CreateDocument("Untitled", rate, ch));
    auto& e = form->Editor();
    // The cursor is then set a quarter second (11025 frames) in, so the take must land at that
    // point and not at the end.
    e.Transform().InsertSilence(500);
    e.Position().SetCurrentPosition(rate / 4);
    const SampleCount before = e.Position().Length();
    // Two noise takes with different seeds and lengths that are not whole seconds, so the halves
    // can be told apart and need not fall on block edges.
    const auto a = Noise16(2 * rate + 333, ch, 11), b = Noise16(rate + 77, ch, 12);
    std::vector<std::int16_t> inFile;
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "exact"));
        // Nothing has been recorded yet, so Keep is off.
        EXPECT_FALSE(f.ActionKeep->isEnabled());
        f.ActionRecord->trigger();
        EXPECT_TRUE(f.Recording());
        EXPECT_EQ(f.LabelLabelStatus->text(), "[ Recording ]");
        pipe.Feed(a, 0);
        pipe.Wait();
        // All of `a` must have reached the file before pausing, or its tail would be lost to the
        // pause.
        EXPECT_TRUE(WaitForFrames(f, SampleCount(a.size()) / ch));
        f.ActionPause->trigger();
        EXPECT_TRUE(f.Paused());
        EXPECT_EQ(f.LabelLabelStatus->text(), "[ Paused ]");
        EXPECT_TRUE(f.ActionKeep->isEnabled());
        // The expected content below is only a then b, so any frame of this seed-13 noise in the
        // file fails the test.
        pipe.Write(Noise16(rate / 3, ch, 13));   // while paused: not kept
        // Gives the paused-over data time to arrive while still paused, so resuming does not pick
        // it up.
        Spin(300);
        f.ActionRecord->trigger();
        EXPECT_TRUE(f.Recording());
        pipe.Feed(b, 0);
        pipe.Wait();
        EXPECT_TRUE(WaitForFrames(f, SampleCount(a.size() + b.size()) / ch));
        // The file is read inside the hook because New Record deletes it once the take is
        // inserted.
        f.ActionKeep->trigger();
        EXPECT_TRUE(ReadWav16(Capture().RecordingFile(), inFile));
        return -1;
    });
    std::vector<std::int16_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    ASSERT_EQ(inFile.size(), expected.size());
    EXPECT_TRUE(inFile == expected);
    // Inserted at the cursor, the file deleted afterwards.
    const SampleCount frames = SampleCount(expected.size()) / ch;
    // The length grows by exactly the take's frames: the take is inserted, not written over
    // existing audio.
    ASSERT_EQ(e.Position().Length(), before + frames);
    // The document's copy, converted back to 16 bits at the cursor, matches the fed samples
    // exactly.
    EXPECT_TRUE(DocumentSamples(e, rate / 4, frames) == expected);
    EXPECT_TRUE(form->Document().Modified());
    EXPECT_FALSE(QFile::exists(Capture().RecordingFile()));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_F(RecordingTest, PlayedToneIsKeptAtItsFrequencyAndLevel) {
    // Document rate (0: none open) and the rate the console records at.
    struct Case { int documentRate; int recordRate; };
    // A 96000 Hz document records at 48000 but is kept at 96000, and with no document open the
    // 48000 Hz stereo defaults set below shape the new one.
    const Case cases[] = {{44100, 44100}, {96000, 48000}, {0, 48000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.documentRate);
        // Cleared first so that closing the previous case's document does not ask about unsaved
        // changes.
        form->Document().SetModified(false);
        form->Document().CloseFile();
        if (c.documentRate > 0) {
            ASSERT_TRUE(form->Document().CreateDocument("Untitled", c.documentRate, 2));
        } else {
            form->Vars().OP_DefSample = 48000;
            form->Vars().OP_DefChannel = 2;
        }
        // The tone plays into the null sink; its monitor is recorded.
        QTemporaryDir dir;
        const QString wav = dir.filePath("tone.wav");
        {
            // Eight seconds of 1 kHz at -6 dBFS, far longer than the wait and the 2.5 s take; the
            // inner scope ends the writer before paplay opens the file.
            sw::RecordingWaveWriter w(wav.toStdString(), 48000, 2);
            const auto tone = Sine16(8, 48000, 2, 1000, -6);
            w.WriteInterleaved(tone.data(), SampleCount(tone.size() / 2));
        }
        QProcess player;
        // Plays into the sink named "out"; the console records that sink's "out.monitor" source.
        player.start("paplay", {"-d", "out", wav});
        ASSERT_TRUE(player.waitForStarted(5000));
        int consoleRate = 0;
        NewRecord([&](TRecordControlForm& f) {
            consoleRate = f.Rate();
            EXPECT_TRUE(ChooseDevice(f, "out.monitor"));
            // Waits for the monitor to deliver anything, then a further half second, so the take
            // starts while the tone is already playing.
            EXPECT_TRUE(WaitFor([&] { return f.Recorder().CapturedFrames() > 0; }, 5000));
            Spin(500);
            f.ActionRecord->trigger();
            Spin(2500);
            f.ActionKeep->trigger();
            return -1;
        });
        // The tone outlasts the take, so the player is stopped here.
        player.kill();
        player.waitForFinished(5000);
        EXPECT_EQ(consoleRate, c.recordRate);
        auto& e = form->Editor();
        ASSERT_TRUE(e.IsOpen());
        const int docRate = e.FileInfo().SampleRate();
        EXPECT_EQ(docRate, c.documentRate > 0 ? c.documentRate : 48000);
        // The middle of the take (the start of the monitor may be silent).
        const SampleCount length = e.Position().Length();
        // The take must be longer than half a second, which at every case's rate is more than the
        // 8192-frame window read around its middle.
        ASSERT_GT(length, docRate / 2);
        const auto x = DocumentFloats(e, length / 2 - 4096, 8192);
        const PeakBin peak = SpectrumPeak(x, 1, docRate, 8192);
        // The peak must lie within one spectrum bin of 1 kHz and within 0.5 dB of -6 dBFS, so
        // conversion to the document's rate keeps both pitch and level.
        EXPECT_NEAR(peak.frequency, 1000, peak.binWidth);
        EXPECT_NEAR(peak.dbfs, -6.0, 0.5);
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("|").toStdString();
    }
}

TEST_F(RecordingTest, VolumeSliderSetsTheSourceVolume) {
    PipeSource pipe("vol", 44100, 2);
    ASSERT_TRUE(pipe.Loaded());
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "vol"));
        EXPECT_TRUE(f.ImageSliderVolume->isEnabled());
        // Full scale on the slider is 65535 and shows as "100 %".
        EXPECT_EQ(f.ImageSliderVolume->Value(), 65535);
        EXPECT_EQ(f.LabelCurrent->text(), "100 %");
        // 32768 of 65535 is 50.0008 %, shown as "50 %".
        f.ImageSliderVolume->SetValue(32768);
        EXPECT_EQ(f.LabelCurrent->text(), "50 %");
        QString out;
        // The server's own report must show the source itself set to 50 %, not only the label.
        EXPECT_TRUE(Pactl({"get-source-volume", "vol"}, &out));
        EXPECT_TRUE(out.contains(" 50%")) << out.toStdString();
        return 2;
    });
}

TEST_F(RecordingTest, SilenceSkippingTable) {
    constexpr int rate = 44100, ch = 2;
    const auto tone = Sine16(2, rate, ch, 1000, -6);
    const std::vector<std::int16_t> zeros(std::size_t(3 * rate * ch), 0);
    // Two seconds of tone, three of digital silence, two of tone: seven seconds in all.
    const auto main = Concat({tone, zeros, tone});
    struct Case {
        const char* name;
        bool skip;
        std::vector<std::int16_t> feed;
        double seconds;
        bool exact;
    };
    // With defaults most of the three-second gap is dropped, leaving about 4.3 s; with skipping
    // off every sample is kept exactly. A -50 dBFS tone stays below the attack level the form
    // defaults to (-45) and a 50 ms burst is shorter than its default attack time (100), so
    // neither starts a take.
    const Case cases[] = {
        {"defaults", true, main, 4.3, false},
        {"skipping off", false, main, 7.0, true},
        {"-50 dBFS tone", true, Sine16(3, rate, ch, 1000, -50), 0.0, false},
        {"50 ms burst", true, Concat({zeros, Sine16(0.05, rate, ch, 1000, -6), zeros}), 0.0, false},
    };
    PipeSource pipe("quiet", rate, ch);
    ASSERT_TRUE(pipe.Loaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> got;
        NewRecord([&](TRecordControlForm& f) {
            EXPECT_TRUE(ChooseDevice(f, "quiet"));
            // Clicked rather than set, so the box's handler runs and updates AccuEnabled, which
            // the next line checks.
            if (f.CheckRecordingWithoutSilence->isChecked() != c.skip) f.CheckRecordingWithoutSilence->click();
            EXPECT_EQ(form->Vars().AccuEnabled, c.skip);
            f.ActionRecord->trigger();
            // Paced: the detector sees the feed as it comes.
            pipe.Feed(c.feed, 20);
            pipe.Wait();
            Spin(500);
            f.ActionKeep->trigger();
            EXPECT_TRUE(ReadWav16(Capture().RecordingFile(), got));
            return 2;   // discarded after the look
        });
        // Length in seconds is samples over channels over rate, within 20 ms of the expected
        // value.
        EXPECT_NEAR(double(got.size()) / ch / rate, c.seconds, 0.02);
        if (c.exact) {
            EXPECT_TRUE(got == c.feed);
        }
        // For the longer takes the first and last seconds (rate * ch interleaved samples each)
        // must still peak at 1 kHz, within 6 Hz: both tone parts survived.
        if (c.seconds > 4) {
            std::vector<float> x(got.begin(), got.end());
            for (float& v : x) v /= 32768.0f;
            const std::vector<float> first(x.begin(), x.begin() + rate * ch);
            const std::vector<float> last(x.end() - rate * ch, x.end());
            for (const auto* part : {&first, &last}) EXPECT_NEAR(SpectrumPeak(*part, ch, rate).frequency, 1000, 6);
        }
        // A discarded take leaves no file behind.
        EXPECT_FALSE(QFile::exists(Capture().RecordingFile()));
    }
}

TEST_F(RecordingTest, DeleteDiscardAndKeepLeaveTheRightFilesAndDocument) {
    PipeSource pipe("take", 22050, 1);
    ASSERT_TRUE(pipe.Loaded());
    ASSERT_TRUE(form->Document().CreateDocument("Untitled", 22050, 1));
    form->Editor().Transform().InsertSilence(1000);
    // Cleared after the silence is inserted, so Modified() later shows whether the take changed
    // the document.
    form->Document().SetModified(false);
    const SampleCount length = form->Editor().Position().Length();
    bool stoppedBeforeClose = false;
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "take"));
        f.ActionRecord->trigger();
        pipe.Write(Noise16(22050, 1, 3));
        WaitForFrames(f, 22050);
        // Delete throws the take away but keeps the console open and ready for a new one.
        f.ActionDelete->trigger();
        EXPECT_FALSE(QFile::exists(Capture().RecordingFile()));
        EXPECT_FALSE(f.ActionKeep->isEnabled());
        EXPECT_FALSE(f.Recording());
        EXPECT_EQ(f.LabelTime->text(), "00:00:00:000");
        // Discard while recording: capture stops before the caller deletes.
        f.ActionRecord->trigger();
        pipe.Write(Noise16(22050, 1, 4));
        WaitForFrames(f, 22050);
        f.ActionDiscard->trigger();
        // Read before the hook returns, while the console and its recorder still exist.
        stoppedBeforeClose = !f.Recorder().Recording() && !f.Recorder().MonitorRunning();
        return -1;
    });
    EXPECT_TRUE(stoppedBeforeClose);
    EXPECT_FALSE(QFile::exists(Capture().RecordingFile()));
    // Neither Discard nor a deleted take touches the document: same length, still unmodified.
    EXPECT_EQ(form->Editor().Position().Length(), length);
    EXPECT_FALSE(form->Document().Modified());
    // Closing the window while recording does the same.
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "take"));
        f.ActionRecord->trigger();
        pipe.Write(Noise16(11025, 1, 5));
        WaitForFrames(f, 11025);
        // Closing the window while recording is handled like Discard.
        f.close();
        return -1;
    });
    EXPECT_FALSE(QFile::exists(Capture().RecordingFile()));
    EXPECT_EQ(form->Editor().Position().Length(), length);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_F(RecordingTest, KeepWithoutDocumentOrFileStopsAfterTheNotice) {
    // Keep is requested without anything recorded and, as the name says, without a document open.
    NewRecord([](TRecordControlForm&) { return 1; });
    // Exactly one notice, with this text, is shown.
    ASSERT_EQ(messages.texts(), QStringList{"not"});
    EXPECT_TRUE(form->Document().IsOpen());
    // A document is open afterwards but holds nothing.
    EXPECT_EQ(form->Editor().Position().Length(), 0);
}

TEST_F(RecordingTest, LostSourcePausesAndKeepsWhatCameBefore) {
    constexpr int rate = 22050;
    form->Vars().OP_DefSample = rate;
    form->Vars().OP_DefChannel = 1;
    // Held by pointer so it can be unloaded mid-take to pull the device away.
    auto pipe = std::make_unique<PipeSource>("unplug", rate, 1);
    ASSERT_TRUE(pipe->Loaded());
    // Queued answer for the notice that the device is gone.
    messages.Then(sw::MessageAnswer::Ok);
    const auto a = Noise16(rate, 1, 21);
    std::vector<std::int16_t> got;
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "unplug"));
        f.ActionRecord->trigger();
        pipe->Write(a);
        WaitForFrames(f, rate);
        pipe->Unload();
        // Losing the source pauses the take rather than ending the console, and Keep stays
        // available.
        EXPECT_TRUE(WaitFor([&] { return f.Paused(); }, 10000));
        EXPECT_TRUE(f.ActionKeep->isEnabled());
        f.ActionKeep->trigger();
        EXPECT_TRUE(ReadWav16(Capture().RecordingFile(), got));
        return 2;
    });
    EXPECT_EQ(messages.texts(),
              QStringList{"The recording device is no longer available. What was recorded so far is kept."});
    EXPECT_EQ(got.size(), a.size());
    // The file holds exactly what was fed before the source went away.
    EXPECT_TRUE(got == a);
}

TEST_F(RecordingTest, MeterShowsLevelsAndTooHigh) {
    PipeSource pipe("meter", 44100, 2);
    ASSERT_TRUE(pipe.Loaded());
    std::vector<std::int16_t> square(44100 * 2);
    // Each frame's two samples share a value, which flips between full-scale extremes every 50
    // frames: a 441 Hz square wave at 44100 Hz that drives the meter to its top.
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 2 / 50) % 2 ? 32767 : -32768;
    NewRecord([&](TRecordControlForm& f) {
        // No record action is triggered: the meter reads the chosen source while the console only
        // monitors it.
        EXPECT_TRUE(ChooseDevice(f, "meter"));
        EXPECT_FALSE(f.LabelHigh->isVisible());
        // -6.0206 dBFS is an amplitude of one half, so the left gauge must read 16384 within 5 %
        // and the too-high label must stay hidden.
        pipe.Feed(Sine16(2, 44100, 2, 1000, -6.0206), 1.0);
        EXPECT_TRUE(WaitFor([&] {
            const int v = f.spSkinGaugeLeft->value();
            return v >= 16384 * 95 / 100 && v <= 16384 * 105 / 100 && !f.LabelHigh->isVisible();
        }, 5000));
        pipe.Wait();
        pipe.Feed(square, 1.0);
        EXPECT_TRUE(WaitFor([&] { return f.LabelHigh->isVisible(); }, 5000));
        pipe.Wait();
        // A second of zeros must bring both gauges to 0 and hide the too-high label again.
        pipe.Feed(std::vector<std::int16_t>(44100 * 2, 0), 1.0);
        EXPECT_TRUE(WaitFor([&] {
            return f.spSkinGaugeLeft->value() == 0 && f.spSkinGaugeRight->value() == 0 && !f.LabelHigh->isVisible();
        }, 5000));
        pipe.Wait();
        return 2;
    });
}

TEST(RecordingFormat, DocumentFormatsMapToTheConsoleFormat) {
    struct Case { int rate, channels, wantRate, wantChannels; };
    // As the cases show: 96000 and 88200 record at 48000, 37000 at 44100, while 48000, 44100, 8000
    // and 6000 stay; more than two channels record as two.
    const Case cases[] = {{96000, 2, 48000, 2}, {88200, 1, 48000, 1}, {48000, 2, 48000, 2}, {8000, 1, 8000, 1},
                          {44100, 3, 44100, 2}, {37000, 2, 44100, 2}, {6000, 6, 6000, 2}};
    for (const Case& c : cases) {
        int r = 0, ch = 0;
        RecordingFormatFor(c.rate, c.channels, r, ch);
        EXPECT_EQ(r, c.wantRate) << c.rate;
        EXPECT_EQ(ch, c.wantChannels) << c.channels;
    }
}

namespace {

// The console on its own with a clock the test moves.
class ConsoleTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnsurePrivatePulseServer()) << "pulseaudio could not be started";
        // Both clocks read fields the test sets, so time moves only when the test changes them and
        // calls a timer's handler directly.
        clock.now = [this] { return wall; };
        clock.monotonicMs = [this] { return monotonic; };
        // A console on its own, with no main form, recording 44100 Hz stereo into the temporary
        // directory.
        console = std::make_unique<TRecordControlForm>(vars, dir.filePath("Recording.wav"), 44100, 2, nullptr, clock);
        console->show();
    }
    // Arms the timer through its dialog.
    void Arm(bool automatically, const QDateTime& moment, bool stopAfter, const QTime& duration) {
        dialogs.ThenDialog([=](QDialog& d) {
            auto& t = static_cast<TRecordingTimerForm&>(d);
            (automatically ? static_cast<QAbstractButton*>(t.RadioButtonAutomatically)
                           : static_cast<QAbstractButton*>(t.RadioButtonManually))->setChecked(true);
            t.DateTimePickerAutomaticallyData->setDate(moment.date());
            t.DateTimePickerAutomaticallyTime->setTime(moment.time());
            t.CheckBoxStopAfter->setChecked(stopAfter);
            t.DateTimePickerWhenRecordingTime->setTime(duration);
            t.ButtonOK->click();
            return -1;
        });
        console->ActionTimerRecord->trigger();
    }

    QTemporaryDir dir;
    TGlobalVars vars;
    // Two seconds before midnight, so two seconds on the wall clock cross into the next day.
    QDateTime wall = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 58));
    qint64 monotonic = 1000;
    TRecordClock clock;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TRecordControlForm> console;
};

}  // namespace

TEST_F(ConsoleTimerTest, StopAfterPausesAtTheDurationWithItsMessage) {
    Arm(false, wall, true, QTime(0, 0, 3));
    EXPECT_TRUE(console->LabelRecordingStops->isVisible());
    EXPECT_EQ(console->LabelRecordingStops->text(), "Recording stops after: 00:00:03");
    console->ActionRecord->trigger();
    ASSERT_TRUE(console->Recording());
    // Past midnight the elapsed time keeps counting on.
    wall = wall.addSecs(2);
    // Elapsed time comes from the monotonic clock: 2400 ms shows as 00:00:02:400 even though the
    // wall clock has passed midnight.
    monotonic += 2400;
    console->TimerTimeDisplayTimer();
    EXPECT_EQ(console->LabelTime->text(), "00:00:02:400");
    console->TimerAutoStopTimer();
    EXPECT_TRUE(console->Recording());
    // 3 s minus 2.4 s leaves 0.6 s, shown as a whole second.
    EXPECT_EQ(console->LabelRecordingStops->text(), "Recording stops after: 00:00:01");   // 0.6 s rounded up
    // At 2.999 s the take must still be running.
    monotonic += 599;
    console->TimerAutoStopTimer();
    EXPECT_TRUE(console->Recording());   // not a second early
    monotonic += 1;
    messages.Then(sw::MessageAnswer::Ok);
    // At exactly 3.000 s the timer pauses the take, disarms itself and shows the Information
    // notice whose answer is queued above.
    console->TimerAutoStopTimer();
    EXPECT_TRUE(console->Paused());
    EXPECT_FALSE(console->StopAfterArmed());
    EXPECT_EQ(console->LabelRecordingStops->text(), "Recording stops after: 00:00:00");
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].message.text, kCompleted);
    EXPECT_EQ(messages.messages()[0].message.kind, sw::MessageKind::Information);
}

TEST_F(ConsoleTimerTest, ZeroDurationArmsTenSecondsAndPausingDisarms) {
    console->ActionRecord->trigger();
    ASSERT_TRUE(console->Recording());
    // Armed while already recording, with a zero duration.
    Arm(false, wall, true, QTime(0, 0, 0));
    // A zero duration falls back to this 10-second default.
    EXPECT_EQ(TRecordControlForm::DefaultStopAfter(), QTime(0, 0, 10));
    EXPECT_TRUE(console->StopAfterArmed());
    EXPECT_TRUE(console->TimerAutoStop->isActive());
    monotonic += 9000;
    // After 9 of the 10 seconds one second remains.
    console->TimerAutoStopTimer();
    EXPECT_EQ(console->LabelRecordingStops->text(), "Recording stops after: 00:00:01");
    // Pausing disarms stop-after and stops its timer; recording again does not re-arm it, even 60
    // s later.
    console->ActionPause->trigger();
    EXPECT_FALSE(console->StopAfterArmed());
    EXPECT_FALSE(console->TimerAutoStop->isActive());
    console->ActionRecord->trigger();
    monotonic += 60000;
    EXPECT_FALSE(console->TimerAutoStop->isActive());
    EXPECT_TRUE(console->Recording());
}

TEST_F(ConsoleTimerTest, AutoStartWithinTheSecondBeforeTheMomentOnly) {
    const QDateTime moment = wall.addSecs(5);
    Arm(true, moment, false, QTime(0, 0, 30));
    EXPECT_TRUE(console->AutoStartArmed());
    EXPECT_TRUE(console->LabelRecordingTimer->isVisible());
    EXPECT_FALSE(console->ActionRecord->isVisible());
    // The record button itself is also hidden while a start is armed.
    EXPECT_FALSE(console->findChild<QWidget*>("ButtonRecord")->isVisible());
    EXPECT_TRUE(console->TimerAutoStart->isActive());
    // Just over a second before the moment nothing starts.
    wall = moment.addMSecs(-1001);
    console->TimerAutoStartTimer();
    EXPECT_FALSE(console->Recording());
    // 990 ms before the moment the take starts and the armed state clears.
    wall = moment.addMSecs(-990);
    console->TimerAutoStartTimer();
    EXPECT_TRUE(console->Recording());
    EXPECT_FALSE(console->AutoStartArmed());
    EXPECT_TRUE(console->ActionRecord->isVisible());
}

TEST_F(ConsoleTimerTest, LaterDateAtTodaysTimeDoesNotStartAndPastMomentsAreRefused) {
    // The same time of day but one day later.
    Arm(true, wall.addDays(1), false, QTime(0, 0, 30));
    for (int s = 0; s < 5; ++s) {
        wall = wall.addSecs(1);
        console->TimerAutoStartTimer();
    }
    // Five ticks pass today's matching time without starting: the date counts as well as the time.
    EXPECT_FALSE(console->Recording());
    EXPECT_TRUE(console->AutoStartArmed());
    // A moment already passed: the dialog says so and stays open.
    messages.Then(sw::MessageAnswer::Ok);
    bool stayedOpen = false;
    dialogs.ThenDialog([&](QDialog& d) {
        auto& t = static_cast<TRecordingTimerForm&>(d);
        t.RadioButtonAutomatically->setChecked(true);
        const QDateTime past = wall.addSecs(-60);
        t.DateTimePickerAutomaticallyData->setDate(past.date());
        t.DateTimePickerAutomaticallyTime->setTime(past.time());
        t.ButtonOK->click();
        // Read right after OK is pressed, while the dialog is still shown: a refused moment leaves
        // it not accepted. The script then rejects it so the dialog closes.
        stayedOpen = d.result() != QDialog::Accepted;
        return int(QDialog::Rejected);
    });
    console->ActionTimerRecord->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages.texts(), QStringList{"The entered starting date and time has already passed."});
}

TEST(RecordingWithoutSilenceForm, LevelsAreCheckedAndStored) {
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scoped(messages);
    struct Case { const char* attack; const char* release; bool accepted; const char* message; };
    // -90 and 0 themselves pass; -91, 5 and a release of -99 are refused with the matching
    // message.
    const Case cases[] = {
        {"-90", "0", true, nullptr},
        {"0", "-45", true, nullptr},
        {"-91", "-45", false, "Attack Level must be less than 0 and more than -90. Please try again."},
        {"5", "-45", false, "Attack Level must be less than 0 and more than -90. Please try again."},
        {"-45", "-99", false, "Release Level must be less than 0 and more than -90. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attack) + " " + c.release);
        messages.clear();
        // A fresh set of variables for each case, so a refused case is checked against the
        // defaults.
        TGlobalVars vars;
        TRecordingWithoutSilenceForm f(vars);
        EXPECT_EQ(f.EditAttackTime->text(), "100");
        EXPECT_EQ(f.EditReleaseLevel->text(), "-45");
        f.EditAttackLevel->setText(c.attack);
        f.EditReleaseLevel->setText(c.release);
        f.EditAttackTime->setText("50");
        if (!c.accepted) messages.Then(sw::MessageAnswer::Ok);
        f.ButtonOK->click();
        EXPECT_EQ(f.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(vars.AccuAttackLevel, QString(c.attack).toInt());
            EXPECT_EQ(vars.AccuReleaseLevel, QString(c.release).toInt());
            EXPECT_EQ(vars.AccuAttackTime, 50);
        } else {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            // A refused entry stores nothing; the attack level keeps its default of -45.
            EXPECT_EQ(vars.AccuAttackLevel, -45);
        }
    }
    // Typing: "-100" stops at three characters; letters beep; "-" only first.
    TGlobalVars vars;
    TRecordingWithoutSilenceForm f(vars);
    f.show();
    // Selected first so typing replaces the text instead of appending to it.
    f.EditAttackLevel->selectAll();
    TypeKeys(f.EditAttackLevel, "-100");
    // The field takes three characters, so the last '0' is dropped.
    EXPECT_EQ(f.EditAttackLevel->text(), "-10");
    const int beeps = messages.Beeps();
    TypeKeys(f.EditAttackLevel, "x-");
    EXPECT_EQ(f.EditAttackLevel->text(), "-10");
    // Both 'x' and a second '-' are refused, one beep each.
    EXPECT_EQ(messages.Beeps(), beeps + 2);
    TypeKeys(f.EditAttackTime, "a-");
    // The attack time field refuses both a letter and a minus sign.
    EXPECT_EQ(f.EditAttackTime->text(), "100");
    // A text that is no number is an error, and the dialog stays open.
    messages.clear();
    messages.Then(sw::MessageAnswer::Ok);
    // A lone "." is not a number: one message, and the dialog is not accepted.
    f.EditReleaseLevel->setText(".");
    f.ButtonOK->click();
    EXPECT_NE(f.result(), QDialog::Accepted);
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(RecordingTest, StopAfterEndsATimedTakeOnTime) {
    messages.Then(sw::MessageAnswer::Ok);
    std::vector<std::int16_t> got;
    NewRecord([&](TRecordControlForm& f) {
        EXPECT_TRUE(ChooseDevice(f, "out.monitor"));
        // The monitor sends once the sink renders its next block.
        EXPECT_TRUE(WaitFor([&] { return f.Recorder().CapturedFrames() > 0; }, 5000));
        // Only stop-after is set; the start stays as the dialog shows it.
        dialogs.ThenDialog([](QDialog& d) {
            auto& t = static_cast<TRecordingTimerForm&>(d);
            t.CheckBoxStopAfter->setChecked(true);
            t.DateTimePickerWhenRecordingTime->setTime(QTime(0, 0, 3));
            t.ButtonOK->click();
            return -1;
        });
        f.ActionTimerRecord->trigger();
        f.ActionRecord->trigger();
        // The timer must pause the take on its own, within 10 s.
        EXPECT_TRUE(WaitFor([&] { return f.Paused(); }, 10000));
        EXPECT_EQ(f.LabelLabelStatus->text(), "[ Paused ]");
        f.ActionKeep->trigger();
        EXPECT_TRUE(ReadWav16(Capture().RecordingFile(), got));
        return 2;
    });
    EXPECT_EQ(messages.texts(), QStringList{kCompleted});
    // With no document open the console records 44100 Hz stereo, so three seconds is about 264600
    // samples.
    EXPECT_NEAR(double(got.size()) / 2 / 44100, 3.0, 0.2);   // one 200 ms block
}

namespace {

// The console on its own, recording into a file of the test's choosing.
class ConsoleFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(EnsurePrivatePulseServer()) << "pulseaudio could not be started"; }
    QTemporaryDir dir;
    TGlobalVars vars;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
};

long PeakRssKb() {
    // ru_maxrss is the peak resident size in kilobytes on Linux; it never falls, so a difference
    // of two readings is how far the peak grew.
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

TEST_F(ConsoleFileTest, FullDiskStopsWithAValidFileOfAllWritten) {
    const QString mountPoint = dir.filePath("small");
    QDir().mkpath(mountPoint);
    // Mounting needs privileges, so without them the test is skipped rather than failed.
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (not root)";
    const QString file = mountPoint + "/Recording.wav";
    std::vector<std::int16_t> got;
    bool keepable = false;
    {
        PipeSource pipe("full", 44100, 2);
        ASSERT_TRUE(pipe.Loaded());
        TRecordControlForm f(vars, file, 44100, 2);
        f.show();
        ASSERT_TRUE(ChooseDevice(f, "full"));
        messages.Then(sw::MessageAnswer::Ok);
        f.ActionRecord->trigger();
        // Five seconds of 44100 Hz stereo 16-bit noise is 882000 bytes, more than the 524288-byte
        // mount, so the disk fills mid-take.
        const auto feed = Noise16(44100 * 5, 2, 8);
        pipe.Feed(feed, 0);
        EXPECT_TRUE(WaitFor([&] { return !messages.messages().isEmpty(); }, 20000));
        pipe.Wait();
        EXPECT_FALSE(f.Recording());
        // Read inside the scope, before the console is destroyed.
        keepable = f.ActionKeep->isEnabled();
        EXPECT_TRUE(ReadWav16(file, got));
        EXPECT_GT(got.size(), 0u);
        // The file may be shorter than the feed, but every sample it holds must match the feed
        // from its start.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), feed.begin()));
    }
    ::umount(mountPoint.toLocal8Bit().constData());
    EXPECT_TRUE(keepable);
    EXPECT_EQ(messages.texts(), QStringList{"The disk is full. Recording stopped; what was recorded so far is kept."});
}

TEST_F(ConsoleFileTest, AnHourStreamsToDiskFrameCompleteInBoundedMemory) {
    constexpr int rate = 22050;
    // 79380000 frames; at two bytes a sample that is about 159 MB of audio.
    constexpr std::int64_t frames = std::int64_t(rate) * 3600;
    PipeSource pipe("hour", rate, 1);
    ASSERT_TRUE(pipe.Loaded());
    const QString file = dir.filePath("Recording.wav");
    const long before = PeakRssKb();
    {
        TRecordControlForm f(vars, file, rate, 1);
        f.show();
        ASSERT_TRUE(ChooseDevice(f, "hour"));
        f.ActionRecord->trigger();
        ASSERT_TRUE(f.Recording());
        pipe.FeedPattern(frames, 30);
        // Done once delivery is within 4410 frames (200 ms) of the full hour, with up to 500 s
        // allowed.
        EXPECT_TRUE(WaitFor([&] { return f.Recorder().DeliveredFrames() + rate / 5 > frames; }, 500000));
        pipe.Wait();
        f.ActionKeep->trigger();
        // No frame was lost to the recorder falling behind.
        EXPECT_EQ(f.Recorder().OverrunFrames(), 0);
    }
    // Measured before the file is read back below, because reading it holds the whole hour in
    // memory.
    const long grown = PeakRssKb() - before;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory in its quarantine (256 MB):
    // the bound is checked in the normal build.
    (void)grown;
#else
    // The peak may grow by less than 64 MB, well below the size of the hour's audio.
    EXPECT_LT(grown, 64 * 1024) << grown << " kB";
#endif
    std::vector<std::int16_t> got;
    ASSERT_TRUE(ReadWav16(file, got));
    ASSERT_EQ(std::int64_t(got.size()), frames);
    std::int64_t wrong = 0;
    // Every sample is compared with the pattern value for its index.
    for (std::int64_t i = 0; i < frames; ++i) wrong += got[std::size_t(i)] != PatternSample(i);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_F(RecordingTest, FailedInsertKeepsTheFileAndNamesIt) {
    ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
    form->Document().SetModified(false);
    messages.Then(sw::MessageAnswer::Ok);
    NewRecord([&](TRecordControlForm&) {
        // What is left in the file is no audio at all.
        QFile f(Capture().RecordingFile());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a wave file");
        return 1;
    });
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].message.kind, sw::MessageKind::Error);
    // The single error message names the file, and the file is left on disk.
    EXPECT_TRUE(messages.texts()[0].contains(Capture().RecordingFile())) << messages.texts()[0].toStdString();
    EXPECT_TRUE(QFile::exists(Capture().RecordingFile()));
    // The document is neither modified nor lengthened.
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(form->Editor().Position().Length(), 0);
}

TEST_F(ConsoleFileTest, NoSoundServerMeansNoLineAndNoStart) {
    const QByteArray before = qgetenv("PULSE_SERVER");
    // Points the client at a socket that does not exist, so no server is reachable.
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toLocal8Bit());
    // Two answers are queued: one for the missing device, one for the failed start.
    messages.Then(sw::MessageAnswer::Ok).Then(sw::MessageAnswer::Ok);
    {
        TRecordControlForm f(vars, dir.filePath("Recording.wav"), 44100, 2);
        f.show();
        EXPECT_EQ(f.ComboBoxDevice->count(), 0);
        EXPECT_EQ(f.ComboBoxMixer->count(), 0);
        EXPECT_FALSE(f.ImageSliderVolume->isEnabled());
        f.ActionRecord->trigger();
        EXPECT_FALSE(f.Recording());
        EXPECT_EQ(f.LabelLabelStatus->text(), "[ Ready ]");
        EXPECT_FALSE(f.ActionKeep->isEnabled());
    }
    // Restored after the console's scope ends, so later tests reach the private server again.
    qputenv("PULSE_SERVER", before);
    EXPECT_EQ(messages.texts(),
              (QStringList{"No Line In detected. Please check the audio device.", "Error when start recording."}));
}
