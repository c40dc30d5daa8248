// The effect preview through the echo dialog on a private sound server's
// null sink: "&Stop", OK and Cancel end a running preview at once, a failing
// buffer transform plays nothing; and the commands that need the editor
// playing (the Effects tree while playing, play after edit).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>

#include "../core/PrivateMainForm.h"
#include "../core/ScriptChecks.h"
#include "Document.h"
#include "EffectCommands.h"
#include "GlobalVars.h"
#include "MainForm.h"
#include "PulseServer.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"
#include "playback/PlaybackEngine.h"
#include "playback/TAudioPlayer2.h"

namespace {

using sw::SampleCount;
// One second of frames at the 44100 Hz rate the fixture's document is created with, so 2 * kSecond
// is 88200 frames.
constexpr SampleCount kSecond = 44100;

// Each test gets a fresh main form. Its stereo document holds a 440 Hz sine at half amplitude, and
// its first two seconds are selected. The scripted message and dialog services stay installed for
// the form's whole life.
class EffectPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These cases need sound: without a server they fail.
        ASSERT_TRUE(swtest::EnsurePulseServer()) << "no sound server could be started";
        // If either assertion fails, SetUp stops before the form is built, so form stays null and
        // TearDown returns early.
        ASSERT_TRUE(sw::PlaybackEngine::DeviceAvailable()) << "no output device on the sound server";
        // home is declared before form, so the temporary directory is destroyed after the form
        // that keeps its settings there.
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
        auto& e = form->Editor();
        // The silence must reach past the two-second selection set below; ApplyInPlace then
        // overwrites it with the tone.
        e.Transform().InsertSilence(3000);
        e.Transform().ApplyInPlace([](int, float* s, SampleCount n, SampleCount offset) {
            // offset + i is the absolute frame, so the phase runs on across the blocks the
            // transform hands over; the channel argument is ignored, so both channels get the same
            // values.
            for (SampleCount i = 0; i < n; ++i) s[i] = float(0.5 * std::sin(2 * M_PI * 440 * double(offset + i) / 44100));
        });
        // The edits above would otherwise count, and the tests read Modified() as the mark of the
        // effect alone.
        form->Document().SetModified(false);
        e.Position().SetHasSelection(true);
        e.Position().SetSelStart(0);
        e.Position().SetSelEnd(2 * kSecond);
        // Action enablement depends on the document and selection just set.
        form->UpdateCommandStates();
    }
    // Stops a preview or playback that a failed expectation left running, before the form is
    // destroyed.
    void TearDown() override {
        if (!form) return;
        form->StopPreview();
        form->StopTransport();
    }
    // States are refreshed first, because enablement follows the current play and selection state.
    // Triggering a disabled QAction does nothing, so the assertion turns that silent no-op into a
    // failure.
    void Run(const char* action) {
        form->UpdateCommandStates();
        QAction* a = form->Action(action);
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    // Previewing needs both the preview flag and the player. Silent needs neither, so a preview
    // flag left behind after playback ends counts as neither.
    bool Previewing() { return form->PreviewActive() && form->Player().Playing(); }
    bool Silent() { return !form->PreviewActive() && !form->Player().Playing(); }

    QTemporaryDir home;
    // The scoped services are declared before form, so they are installed before it is built and
    // removed after it is gone.
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
};

// Each case resets the stored preview value to -1, so finding 5 afterwards shows the preview
// stored it again.
TEST_F(EffectPreviewTest, StopOkAndCancelEndARunningPreviewAtOnce) {
    enum class End { Stop, Ok, Cancel };
    struct Case { const char* name; End end; bool applied; };
    const Case cases[] = {{"&Stop", End::Stop, false}, {"OK", End::Ok, true}, {"Cancel", End::Cancel, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->Document().SetModified(false);
        form->Vars().PreviewOperationTypes = -1;
        dialogs.ThenDialog([&](QDialog& d) {
            auto* preview = d.findChild<QPushButton*>("ButtonPreview");
            preview->click();
            // Clicking Preview starts playback at once and relabels the button.
            EXPECT_TRUE(Previewing());
            EXPECT_EQ(preview->text(), "&Stop");
            // The whole two-second selection is previewed.
            EXPECT_EQ(form->PreviewLength(), 2 * kSecond);
            // The previewed values are stored at once.
            EXPECT_EQ(form->Vars().PreviewOperationTypes, 5);
            // The monitor gives the controls back once the transform is done.
            EXPECT_TRUE(swtest::WaitFor([&] { return preview->isEnabled(); }, 5000));
            // Getting the controls back does not end the preview.
            EXPECT_TRUE(Previewing());
            switch (c.end) {
            case End::Stop:
                // A second click on the same button stops playback immediately, with no wait; the
                // dialog then still has to be closed.
                preview->click();
                EXPECT_TRUE(Silent());
                d.findChild<QPushButton*>("ButtonCancel")->click();
                break;
            // OK both ends the preview and applies the echo, so Modified becomes true.
            case End::Ok: d.findChild<QPushButton*>("ButtonOK")->click(); break;
            case End::Cancel: d.findChild<QPushButton*>("ButtonCancel")->click(); break;
            }
            return -1;
        });
        Run("ActionEcho");
        EXPECT_TRUE(Silent());
        // Only the OK case edits the document, while the stored preview value survives Stop and
        // Cancel as well.
        EXPECT_EQ(form->Document().Modified(), c.applied);
        EXPECT_EQ(form->Vars().PreviewOperationTypes, 5);
    }
    // None of the three endings raised a message box.
    EXPECT_TRUE(messages.messages().isEmpty());
    ExpectAllScriptsUsed(messages, dialogs);
}

// With these stored settings the buffer transform fails. One error box is expected, answered by
// the scripted Ok, and nothing may be left playing or transforming.
TEST_F(EffectPreviewTest, AFailingBufferTransformPlaysNothing) {
    form->Vars().PreviewOperationTypes = 10;
    form->Vars().DefSpeedChange = 0;
    messages.Then(sw::MessageAnswer::Ok);
    EXPECT_FALSE(form->Effects().StartPreview());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].message.text, "Preview Transform Buffer error.");
    EXPECT_EQ(messages.messages()[0].message.kind, sw::MessageKind::Error);
    EXPECT_TRUE(Silent());
    // The failed transform leaves no transform running.
    EXPECT_FALSE(form->TransformRunning());

    // A stored speed the transform accepts plays.
    form->Vars().DefSpeedChange = 200;
    // The same operation with a speed of 200 starts playing.
    EXPECT_TRUE(form->Effects().StartPreview());
    EXPECT_TRUE(Previewing());
    form->StopPreview();
    ExpectAllScriptsUsed(messages, dialogs);
}

// While the editor plays, double-clicking an effect opens no dialog and playback keeps going.
TEST_F(EffectPreviewTest, TreeDoubleClickWhilePlayingDoesNothing) {
    Run("ActionPlay");
    ASSERT_EQ(form->Editor().PlayState(), 1);
    auto* tree = form->findChild<QTreeWidget*>("TreeViewEffects");
    // MatchRecursive searches child items too; value(0) yields null when nothing matches, hence
    // the assertion.
    QTreeWidgetItem* echo = tree->findItems("Echo", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(echo, nullptr);
    tree->setCurrentItem(echo);
    // The signal is emitted directly, so no mouse event is needed.
    emit tree->itemDoubleClicked(echo, 0);
    EXPECT_TRUE(dialogs.dialogs().isEmpty());
    EXPECT_EQ(form->Editor().PlayState(), 1);
    form->StopTransport();
    ExpectAllScriptsUsed(messages, dialogs);
}

// An effect run during playback stops it and edits the document; once OP_PlayAfterEdit is set,
// Reverse starts playback again afterwards.
TEST_F(EffectPreviewTest, EffectsStopPlaybackAndPlayAfterEditWhenSet) {
    Run("ActionPlay");
    ASSERT_EQ(form->Editor().PlayState(), 1);
    Run("ActionInvert");
    EXPECT_EQ(form->Editor().PlayState(), 0);
    EXPECT_TRUE(form->Document().Modified());

    form->Vars().OP_PlayAfterEdit = true;
    Run("ActionReverse");
    EXPECT_EQ(form->Editor().PlayState(), 1);
    form->StopTransport();
    ExpectAllScriptsUsed(messages, dialogs);
}

}  // namespace
