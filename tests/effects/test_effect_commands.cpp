// The main window's effect commands on the real engine: the dialog road with
// the real dialogs run through the scripted dialog service, the engine calls
// and their argument orders, the effects without dialog, the preview's
// buffer transform, the Effects tree and the batch converter's command
// picker.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <vector>

#include "AddCommandForm.h"
#include "Document.h"
#include "EditCommands.h"
#include "EffectCommands.h"
#include "EffectFormTestSupport.h"
#include "EffectForm.h"
#include "EffectTree.h"
#include "FormProgress.h"
#include "GlobalVars.h"
#include "Help.h"
#include "HelpWindow.h"
#include "ImageSlider.h"
#include "MainForm.h"
#include "../core/PrivateMainForm.h"
#include "../core/ScriptChecks.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "TestSupport.h"
#include "editor/TAudioEditor2.h"
#include "effects/TAudioTransform2.h"

namespace {

using sw::SampleCount;
using fxtest::ReadAll;
using fxtest::Samples;
using fxtest::Select;

// A test signal that every effect changes: two tones per channel, loud in
// the first quarter second and quiet afterwards (for the level detectors), with
// different content on the two channels (for the stereo mix).
float Signal(int ch, SampleCount i, int rate) {
    // Time in seconds. The level is 0.6 for the first quarter second and 0.02 afterwards. Because
    // the weights 0.7 and 0.3 add up to 1, samples never exceed the level.
    const double t = double(i) / rate;
    const double level = t < 0.25 ? 0.6 : 0.02;
    const double f = ch == 0 ? 440.0 : 660.0;
    // The 3100 Hz partial is offset by ch radians, so the two channels differ in their high
    // partial as well as in the 440 or 660 Hz tone.
    return float(level * (0.7 * std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * 3100.0 * t + ch)));
}

// Makes room with silence first and then overwrites it. The callback gets chunks of n samples
// starting at offset, so offset + i is the absolute sample index Signal needs.
void FillSignal(sw::TAudioEditor2& e, double seconds) {
    const int rate = e.FileInfo().SampleRate();
    // InsertSilence takes milliseconds, hence seconds * 1000.
    e.Transform().InsertSilence(seconds * 1000);
    e.Transform().ApplyInPlace([rate](int ch, float* s, SampleCount n, SampleCount offset) {
        for (SampleCount i = 0; i < n; ++i) s[i] = Signal(ch, offset + i, rate);
    });
}


// What a document of `seconds` at `rate` holds after `call` runs directly on
// the engine over the selection [a, b) (b <= a: the whole document).
Samples Reference(int rate, double seconds, SampleCount a, SampleCount b,
                  const std::function<void(sw::IAudioEditor2Transform&)>& call) {
    // Builds a separate stereo document with the same content, so the engine call runs on
    // identical input outside the main window.
    sw::TAudioEditor2 e;
    e.CreateNew(rate, 2);
    FillSignal(e, seconds);
    // A reversed or empty range means no selection, which makes the engine work on the whole
    // document.
    if (b > a) Select(e, a, b);
    else e.Position().SetHasSelection(false);
    call(e.Transform());
    return ReadAll(e);
}

// A dialog without rows for the commands whose own dialog is not in this
// build: confirms the stored values as they are.
class PlainForm : public TEffectForm {
public:
    using TEffectForm::TEffectForm;
};

// Each test gets a main window on its own temporary settings folder, with message boxes and
// dialogs answered from scripts.
class EffectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
    }
    void MakeDocument(int rate = 44100, double seconds = 1.0) {
        rate_ = rate;
        seconds_ = seconds;
        // Clears the modified flag before replacing the document, so creating a new one does not
        // ask about the old one.
        form->Document().SetModified(false);   // a fresh document without asking
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", rate, 2));
        FillSignal(Editor(), seconds);
        // Cleared again after filling, so a later Modified() reports only what the command under
        // test did.
        form->Document().SetModified(false);
        Editor().Position().SetHasSelection(false);
        Editor().Position().SetCurrentPosition(0);
        // Snapshots every sample so that tests can check exact equality or exact change against
        // it.
        original = ReadAll(Editor());
        // Recomputes which actions are enabled now that a document exists.
        form->UpdateCommandStates();
    }
    sw::TAudioEditor2& Editor() { return form->Editor(); }
    // The document as `call` on the engine makes it from the one MakeDocument made.
    Samples Expected(SampleCount a, SampleCount b, const std::function<void(sw::IAudioEditor2Transform&)>& call) {
        // Uses the rate and length remembered by MakeDocument, so the reference document matches
        // the one in the window sample for sample.
        return Reference(rate_, seconds_, a, b, call);
    }
    TEffectCommands& Effects() { return form->Effects(); }
    TGlobalVars& Vars() { return form->Vars(); }
    SampleCount Length() { return Editor().Position().Length(); }
    void Run(const char* action) {
        // Enabled states depend on the document and selection the test just set, so they are
        // refreshed before the assert. A disabled action then fails the test instead of triggering
        // nothing.
        form->UpdateCommandStates();
        QAction* a = form->Action(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    QTreeWidget* Tree() { return form->findChild<QTreeWidget*>("TreeViewEffects"); }
    // Finds a group by caption and then a child by caption. An empty node name returns the group
    // itself. A missing node is a test failure and yields nullptr.
    QTreeWidgetItem* Node(const QString& group, const QString& node = QString()) {
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = Tree()->topLevelItem(i);
            if (top->text(0) != group) continue;
            if (node.isEmpty()) return top;
            for (int k = 0; k < top->childCount(); ++k)
                if (top->child(k)->text(0) == node) return top->child(k);
        }
        ADD_FAILURE() << "no node " << group.toStdString() << " / " << node.toStdString();
        return nullptr;
    }
    // Selects the node and double-clicks it as the tree reports it.
    void DoubleClick(QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        // The node is made current before the signal is emitted. The double-click handler looks at
        // the selected node, as the test below shows by clearing the selection.
        Tree()->setCurrentItem(item);
        emit Tree()->itemDoubleClicked(item, 0);
    }
    // Compares every sample of both channels exactly with the snapshot taken by MakeDocument.
    void ExpectUnchanged() { EXPECT_TRUE(ReadAll(Editor()) == original) << "the document changed"; }
    void ExpectScriptsUsed() { ExpectAllScriptsUsed(messages, dialogs); }

    // Members are destroyed in reverse order. The window therefore goes first, while the scripted
    // services are still installed and the settings folder still exists, and each scoped installer
    // is removed before the service it points to.
    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
    Samples original;
    int rate_ = 44100;
    double seconds_ = 1.0;
};

// ---- Effects tree -------------------------------------------------------------

TEST_F(EffectCommandsTest, TreeHoldsTheGroupsAndNodesInOrderWithTheirCommands) {
    struct Node { QString caption, command; };
    struct Group { QString caption, command; QList<Node> nodes; };
    // Groups carry an empty command. Top-level entries without children carry their own command.
    // Some captions share a command, such as Delay and Echo, or the two Phaser entries.
    const QList<Group> expected = {
        {"Amplitude and Compression", "",
         {{"Amplify", "ActionAmplify"}, {"Fade", "ActionFade"}, {"Dynamic Compressor", "ActionCompressor"},
          {"Envelope", "ActionEnvelope"}, {"Normalize", "ActionNormalize"}}},
        {"Delay and Echo", "", {{"Delay", "ActionEcho"}, {"Echo", "ActionEcho"}}},
        {"Filters and EQ", "",
         {{"Band-Pass Filter", "ActionBandPass"}, {"High-Pass Filter", "ActionHighPass"},
          {"Low-Pass Filter", "ActionLowPass"}, {"High-Shelf Filter", "ActionHighShelf"},
          {"Low-Shelf Filter", "ActionLowShelf"}, {"Notch Filter", "ActionNotchFilter"},
          {"PeakEQ Filter", "ActionPeakEQ"}, {"Equalizer", "ActionEqualizer"}}},
        {"Modulation", "", {{"Chorus", "ActionChorus"}, {"Flanger", "ActionFlanger"}, {"Sweeping Phaser", "ActionPhaser"}}},
        {"Restoration", "", {{"Expander", "ActionNoiseReduction"}, {"Noise Reduction", "ActionCassetteNoiseReduction"}}},
        {"Special", "", {{"Phaser", "ActionPhaser"}, {"Reverb", "ActionReverb"}}},
        {"Stereo Imagery", "", {{"Channel Mixer", "ActionMixStereo"}}},
        {"Time and Pitch", "", {{"Change Pitch", "ActionPitchChange"}, {"Stretch", "ActionSpeedChange"}}},
        {"Generate", "", {{"Insert File", "ActionInsertFileCurrent"}, {"Silence", "ActionInsertSilenceCurrent"}}},
        {"Apply Invert", "ActionInvert", {}},
        {"Apply Reverse", "ActionReverse", {}},
        {"Apply Mute", "ActionSilenceSel", {}},
    };
    QTreeWidget* tree = Tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QTreeWidgetItem* top = tree->topLevelItem(i);
        SCOPED_TRACE(expected[i].caption.toStdString());
        EXPECT_EQ(top->text(0), expected[i].caption);
        EXPECT_EQ(EffectTreeCommand(top), expected[i].command);
        ASSERT_EQ(top->childCount(), expected[i].nodes.size());
        // Every group that has children must start expanded.
        EXPECT_TRUE(top->childCount() == 0 || top->isExpanded());
        for (int k = 0; k < top->childCount(); ++k) {
            EXPECT_EQ(top->child(k)->text(0), expected[i].nodes[k].caption);
            EXPECT_EQ(EffectTreeCommand(top->child(k)), expected[i].nodes[k].command);
            // Every node's command must name an action the window actually has.
            EXPECT_NE(form->Action(expected[i].nodes[k].command), nullptr);
        }
    }
}

TEST_F(EffectCommandsTest, TreeDoubleClickNeedsADocumentAndASelectedCommandNode) {
    // No document: nothing opens.
    DoubleClick(Node("Delay and Echo", "Echo"));
    MakeDocument();
    // A group node and a double click without a selected node do nothing.
    DoubleClick(Node("Delay and Echo"));
    Tree()->clearSelection();
    // The signal names a command node, but nothing is selected in the tree, so the handler does
    // nothing.
    emit Tree()->itemDoubleClicked(Node("Delay and Echo", "Echo"), 0);
    // None of the three double clicks above reached the dialog service.
    EXPECT_TRUE(dialogs.dialogs().isEmpty());
    ExpectUnchanged();
    EXPECT_FALSE(form->Document().Modified());

    // A top-level node runs its command: the whole document inverted.
    DoubleClick(Node("Apply Invert"));
    const Samples now = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < now[0].size(); ++i)
            ASSERT_EQ(now[std::size_t(ch)][i], -original[std::size_t(ch)][i]) << ch << " " << i;
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

// ---- The dialog road ----------------------------------------------------------

TEST_F(EffectCommandsTest, EchoFromTheTreeSelectsAllAndCancelKeepsSelectionAndAudio) {
    MakeDocument();
    // Installs a help layer over the shipped help file, so the dialog's Help button has a window
    // to open.
    sw::HelpLayer help(swtest::SourceDir() + "/data/soundwright/soundwright.chm");
    sw::ScopedHelpLayer scopedHelp(help);
    // Copies the stored values, to prove afterwards that cancelling wrote nothing back.
    const TGlobalVars before = Vars();
    // The editor's state serial is compared after the dialog to show that no edit was recorded.
    const std::uint64_t serial = Editor().StateSerial();
    dialogs.ThenDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "EchoForm");
        EXPECT_EQ(d.windowTitle(), "Echo");
        // The whole document is selected before the dialog opens.
        EXPECT_EQ(Editor().Position().SelStart(), 0);
        EXPECT_EQ(Editor().Position().SelEnd(), Length());
        // Loaded from the stored values.
        EXPECT_EQ(d.findChild<TImageSlider*>("ImageSliderDelayTime")->Value(), Vars().DefEchoDelayTime);
        // Help opens the effects page.
        d.findChild<QPushButton*>("ButtonHelp")->click();
        EXPECT_TRUE(help.window() && help.window()->currentPage() == "effects.htm");
        // The slider is moved to 999 before Cancel, so a leaked value would show up in
        // DefEchoDelayTime.
        d.findChild<TImageSlider*>("ImageSliderDelayTime")->SetValue(999);
        d.findChild<QPushButton*>("ButtonCancel")->click();
        return -1;
    });
    DoubleClick(Node("Delay and Echo", "Echo"));
    EXPECT_EQ(dialogs.dialogs(), QStringList{"EchoForm"});
    // Selecting everything before the dialog is kept after Cancel, while the audio stays exactly
    // as it was.
    EXPECT_TRUE(Editor().Position().HasSelection());
    EXPECT_EQ(Editor().Position().SelStart(), 0);
    EXPECT_EQ(Editor().Position().SelEnd(), Length());
    ExpectUnchanged();
    EXPECT_EQ(Editor().StateSerial(), serial);
    EXPECT_FALSE(form->Document().Modified());
    EXPECT_EQ(Vars().DefEchoDelayTime, before.DefEchoDelayTime);
    // The preview type is left alone on Cancel. An accepted Echo sets it to 5 (next test), the
    // Echo code in the preview table below.
    EXPECT_EQ(Vars().PreviewOperationTypes, before.PreviewOperationTypes);
    if (help.window()) help.window()->close();
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, EchoOkAppliesTheConfirmedValuesToTheSelectionAsOneUndoStep) {
    MakeDocument();
    // Mix depth and feedback come only from the stored values. The dialog changes only the delay,
    // so the result must combine both sources.
    Vars().DefEchoMixDepth = 35;
    Vars().DefEchoFeedbackGain = 25;
    Select(Editor(), 4410, 30000);
    const std::uint64_t serial = Editor().StateSerial();
    dialogs.ThenDialog([](QDialog& d) {
        d.findChild<TImageSlider*>("ImageSliderDelayTime")->SetValue(120);
        d.findChild<QPushButton*>("ButtonOK")->click();
        return -1;
    });
    Run("ActionEcho");
    EXPECT_EQ(Vars().DefEchoDelayTime, 120);
    EXPECT_EQ(Vars().PreviewOperationTypes, 5);
    EXPECT_TRUE(form->Document().Modified());
    // The selection stays.
    EXPECT_EQ(Editor().Position().SelStart(), 4410);
    EXPECT_EQ(Editor().Position().SelEnd(), 30000);
    // The reference is the engine's Echo(delay 120, mix 35, feedback 25) over the same selection
    // 4410..30000.
    const Samples expected = Expected(4410, 30000, [](sw::IAudioEditor2Transform& t) { t.Echo(120, 35, 25); });
    EXPECT_TRUE(ReadAll(Editor()) == expected);
    EXPECT_FALSE(ReadAll(Editor()) == original);

    // One Undo gives back every sample.
    Run("ActionUndo");
    ExpectUnchanged();
    EXPECT_EQ(Editor().StateSerial(), serial);
    ExpectScriptsUsed();
}

// Each dialog command hands the confirmed values to the editor in the order
// of its operation: its own dialog confirms the stored values as they are.
TEST_F(EffectCommandsTest, DialogCommandsCallTheEditorWithTheStoredValuesInOrder) {
    using T = sw::IAudioEditor2Transform;
    struct Case {
        const char* action;
        std::function<void(TGlobalVars&, TEffectRuntimeValues&)> store;
        std::function<void(T&)> expected;
    };
    // The argument orders differ from the order of the stored fields. Normalize gets an extra -1,
    // and Compressor and HighPassFilter get a trailing 100.0f. LowShelfFilter and HighShelfFilter
    // take frequency, gain, steepness, while PeakEQFilter takes gain first.
    const QList<Case> cases = {
        {"ActionAmplify", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefAmplify = 150; },
         [](T& t) { t.Amplify(150); }},
        {"ActionNormalize", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefNormalize = 80; },
         [](T& t) { t.Normalize(80, -1); }},
        {"ActionCompressor",
         [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefCompressorThreshold = -25; v.DefCompressorRate = 60; },
         [](T& t) { t.Compressor(-25, 60, 100.0f); }},
        {"ActionEcho",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefEchoDelayTime = 90; v.DefEchoMixDepth = 45; v.DefEchoFeedbackGain = 15; },
         [](T& t) { t.Echo(90, 45, 15); }},
        {"ActionReverb",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefReverbDelayTime = 40; v.DefReverbMixDepth = 50; v.DefReverbFeedbackGain = 30;
             v.DefReverbGain = 20; v.DefReverbFrequency = 5000; v.DefReverbTaps = 4; },
         [](T& t) { t.Reverb(40, 50, 30, 20, 5000, 4); }},
        {"ActionChorus",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefChorusDelayRate = 20; v.DefChorusMixDepth = 30; v.DefChorusFeedbackGain = 40;
             v.DefChorusSweepDepth = 50; v.DefChorusSweepRate = 10; v.DefChorusSweepPhase = 120; },
         [](T& t) { t.Chorus(20, 30, 40, 50, 10, 120); }},
        {"ActionFlanger",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefFlangerDelayRate = 15; v.DefFlangerMixDepth = 45; v.DefFlangerFeedbackGain = 35;
             v.DefFlangerSweepDepth = 60; v.DefFlangerSweepRate = 20; v.DefFlangerSweepPhase = 200; },
         [](T& t) { t.Flanger(15, 45, 35, 60, 20, 200); }},
        {"ActionPhaser",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefPhaserDelayTime = 150; v.DefPhaserMixDepth = 40; v.DefPhaserFeedbackGain = 60; },
         [](T& t) { t.Phaser(150, 40, 60); }},
        {"ActionVibrato",
         [](TGlobalVars&, TEffectRuntimeValues& r) {
             r.VibratoSweepDepth = 30; r.VibratoSweepRate = 5; r.VibratoSweepPhase = 45; },
         [](T& t) { t.Vibrato(30, 5, 45); }},
        {"ActionEqualizer",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             // Band values are stored in hundredths: -180 becomes the gain -1.8f. The twelve band
             // frequencies are fixed, from 31.25 Hz to 16000 Hz.
             const int bands[12] = {-180, 90, 0, 30, -60, 120, 0, -90, 45, 0, 180, -30};
             std::copy(bands, bands + 12, v.EqualizerBuf); },
         [](T& t) {
             t.Equalizer({-1.8f, 0.9f, 0.0f, 0.3f, -0.6f, 1.2f, 0.0f, -0.9f, 0.45f, 0.0f, 1.8f, -0.3f},
                         {31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000}); }},
        {"ActionHighPass", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefHighPass = 500; },
         [](T& t) { t.HighPassFilter(500, 100.0f); }},
        {"ActionNotchFilter",
         [](TGlobalVars&, TEffectRuntimeValues& r) { r.NotchFrequency = 1000; r.NotchSteepness = 30; },
         [](T& t) { t.NotchFilter(1000, 30); }},
        {"ActionBandPass",
         [](TGlobalVars&, TEffectRuntimeValues& r) { r.BandPassFrequency = 2000; r.BandPassSteepness = 40; },
         [](T& t) { t.BandPassFilter(2000, 40); }},
        {"ActionLowPass",
         [](TGlobalVars&, TEffectRuntimeValues& r) { r.LowPassFrequency = 3000; r.LowPassSteepness = 60; },
         [](T& t) { t.LowPassFilter(3000, 60); }},
        {"ActionLowShelf",
         [](TGlobalVars&, TEffectRuntimeValues& r) {
             r.LowShelfFrequency = 300; r.LowShelfSteepness = 40; r.LowShelfGain = -6; },
         [](T& t) { t.LowShelfFilter(300, -6, 40); }},
        {"ActionHighShelf",
         [](TGlobalVars&, TEffectRuntimeValues& r) {
             r.HighShelfFrequency = 4000; r.HighShelfSteepness = 60; r.HighShelfGain = 8; },
         [](T& t) { t.HighShelfFilter(4000, 8, 60); }},
        {"ActionPeakEQ",
         [](TGlobalVars&, TEffectRuntimeValues& r) {
             r.PeakEQFrequency = 1500; r.PeakEQSteepness = 50; r.PeakEQGain = 9; },
         [](T& t) { t.PeakEQFilter(9, 1500, 50); }},
        {"ActionFade", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefFadeInt = 20; v.DefFadeFin = 90; },
         [](T& t) { t.Fade(20, 90); }},
        {"ActionMixStereo",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefMixChanLL = 80; v.DefMixChanLR = 20; v.DefMixChanRL = 30; v.DefMixChanRR = 70; },
         [](T& t) { t.MixStereo(80, 20, 30, 70); }},
        {"ActionNoiseReduction",
         [](TGlobalVars& v, TEffectRuntimeValues&) {
             v.DefNoiseReductionThreshold = -30; v.DefNoiseReductionRate = 60; v.DefNoiseReductionRMSTime = 40; },
         [](T& t) { t.NoiseReduction(-30, 60, 40); }},
        {"ActionSpeedChange", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefSpeedChange = 150; },
         [](T& t) { t.SpeedChange(150); }},
        {"ActionPitchChange", [](TGlobalVars& v, TEffectRuntimeValues&) { v.DefPitchChange = 120; },
         [](T& t) { t.PitchChange(120); }},
    };
    QStringList requested;
    // Wraps the window's dialog factory so each request is recorded, while the real dialog is
    // still built and shown.
    const TEffectCommands::FormFactory real = Effects().createForm;
    Effects().createForm = [&](const QString& action, TGlobalVars& v, TEffectRuntimeValues& r, TEffectHost& h,
                               QWidget* p) -> std::unique_ptr<TEffectForm> {
        requested << action;
        return real(action, v, r, h, p);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const TEffectCommands::Command* command = nullptr;
        for (const auto& k : TEffectCommands::Commands())
            if (QString(k.action) == c.action) command = &k;
        ASSERT_NE(command, nullptr);
        // A new 0.8 s document (35280 samples) for each case, so cases do not act on each other's
        // output. The selection 2000..30000 lies inside it.
        MakeDocument(44100, 0.8);
        Select(Editor(), 2000, 30000);
        c.store(Vars(), Effects().RuntimeValues());
        // The dialog is accepted as loaded, so the result depends only on the values the case
        // stored.
        dialogs.ThenAccept();
        requested.clear();
        Run(c.action);
        EXPECT_EQ(requested, QStringList{c.action});
        EXPECT_TRUE(form->Document().Modified());
        EXPECT_EQ(Editor().Position().SelStart(), 2000);
        const Samples got = ReadAll(Editor());
        EXPECT_FALSE(got == original) << "nothing changed";
        // Compares with the engine call made directly with the same values. Arguments passed in
        // the wrong order produce different samples.
        EXPECT_TRUE(got == Expected(2000, 30000, c.expected)) << "not the engine call with the values in order";
    }
    EXPECT_TRUE(messages.messages().isEmpty());
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, ACommandWhoseEngineCallFailsLeavesTheDocumentUnmodified) {
    MakeDocument();
    // Every command now gets a dialog without rows, so accepting it confirms the stored values
    // unchanged.
    Effects().createForm = [](const QString&, TGlobalVars& v, TEffectRuntimeValues& r, TEffectHost& h, QWidget* p) {
        return std::unique_ptr<TEffectForm>(std::make_unique<PlainForm>(v, r, h, p));
    };
    // A speed change of 0 makes the engine throw EngineError. The document must then be neither
    // marked modified nor changed.
    Vars().DefSpeedChange = 0;
    dialogs.ThenAccept();
    EXPECT_THROW(Effects().ActionSpeedChangeExecute(), sw::EngineError);
    EXPECT_FALSE(form->Document().Modified());
    ExpectUnchanged();
    ExpectScriptsUsed();
}

// ---- Effects without dialog ---------------------------------------------------

TEST_F(EffectCommandsTest, FadeInWithoutSelectionFadesTheWholeDocument) {
    MakeDocument();
    // Called without a selection: the command selects the whole document and fades it from 0 to
    // 100.
    Effects().ActionFadeInExecute();
    EXPECT_EQ(Editor().Position().SelStart(), 0);
    EXPECT_EQ(Editor().Position().SelEnd(), Length());
    const Samples got = ReadAll(Editor());
    // The fade starts from silence, so the very first sample is exactly zero.
    EXPECT_EQ(got[0][0], 0.0f);
    EXPECT_TRUE(got == Expected(0, 0, [](sw::IAudioEditor2Transform& t) { t.Fade(0, 100); }));
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, InvertAndReverseChangeExactlyTheSelection) {
    MakeDocument();
    const SampleCount a = 1000, b = 20000;
    Select(Editor(), a, b);
    Run("ActionInvert");
    Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (SampleCount i = 0; i < Length(); ++i) {
            const float o = original[std::size_t(ch)][std::size_t(i)];
            // Only samples in [1000, 20000) are negated. Those outside must be bit-for-bit
            // unchanged.
            ASSERT_EQ(got[std::size_t(ch)][std::size_t(i)], i >= a && i < b ? -o : o) << ch << " " << i;
        }
    // Undo returns the audio to the original, and the selection is set again, so Reverse works on
    // the same range and the same input.
    Editor().Undo();
    Select(Editor(), a, b);
    Run("ActionReverse");
    got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (SampleCount i = 0; i < Length(); ++i) {
            // Inside the range, sample i takes the original from a+b-1-i. For example, i=1000
            // takes sample 19999, while samples outside stay in place.
            const SampleCount from = i >= a && i < b ? a + b - 1 - i : i;
            ASSERT_EQ(got[std::size_t(ch)][std::size_t(i)], original[std::size_t(ch)][std::size_t(from)]) << ch << " " << i;
        }
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, FadeOutAndTrimFadesTheSelectionAndCutsWhatFollows) {
    MakeDocument();
    const SampleCount a = 10000, b = 30000;
    Select(Editor(), a, b);
    // The reference keeps the full length. Only its first b samples are compared, because the
    // command also cuts everything from b on.
    const Samples faded = Expected(a, b, [](sw::IAudioEditor2Transform& t) { t.Fade(100, 0); });
    Run("ActionFadeOutAndTrim");
    // 30000 samples remain: the selection end becomes the document end.
    ASSERT_EQ(Length(), b);
    const Samples got = ReadAll(Editor());
    for (int ch = 0; ch < 2; ++ch)
        for (SampleCount i = 0; i < b; ++i)
            ASSERT_EQ(got[std::size_t(ch)][std::size_t(i)], faded[std::size_t(ch)][std::size_t(i)]) << ch << " " << i;
    // The fade-out starts near full level, so shortly after a the sample is not silent.
    EXPECT_NE(got[0][std::size_t(a + 100)], 0.0f);
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, OneClickNoiseReductionsUseTheirOwnValues) {
    struct Case { const char* action; float threshold, rate, time; };
    // Each one-click command applies its own threshold, rate and time, whatever the stored dialog
    // values are.
    const Case cases[] = {{"ActionCassetteNoiseReduction", -13, 99, 55},
                          {"ActionVoiceBreathNoiseReduction", -30, 25, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        MakeDocument();
        Run(c.action);
        const Samples got = ReadAll(Editor());
        EXPECT_FALSE(got == original);
        EXPECT_TRUE(got == Expected(0, 0, [&](sw::IAudioEditor2Transform& t) {
                        t.NoiseReduction(c.threshold, c.rate, c.time);
                    }));
        // The noise reduction dialog's values stay.
        EXPECT_EQ(Vars().DefNoiseReductionThreshold, -13);
        EXPECT_EQ(Vars().DefNoiseReductionRate, 99);
        EXPECT_EQ(Vars().DefNoiseReductionRMSTime, 55);
    }
    ExpectScriptsUsed();
}

// ---- The preview's buffer transform -------------------------------------------

TEST_F(EffectCommandsTest, TransformPreviewBufferPicksTheOperationOfTheStoredType) {
    using B = sw::TAudioTransform2;
    using P = sw::PlanarBuffer;
    // Values away from the defaults, so that arguments in the wrong order
    // give another result.
    TGlobalVars& v = Vars();
    // Every stored value is set away from its default, so a swapped argument or a wrong field
    // changes the output.
    v.DefCompressorThreshold = -30; v.DefCompressorRate = 70;
    v.DefAmplify = 60;
    v.DefHighPass = 900;
    const int bands[12] = {60, -120, 0, 90, 30, -30, 0, 150, -180, 20, 0, 40};
    std::copy(bands, bands + 12, v.EqualizerBuf);
    v.DefEchoDelayTime = 110; v.DefEchoMixDepth = 55; v.DefEchoFeedbackGain = 35;
    v.DefReverbDelayTime = 25; v.DefReverbMixDepth = 45; v.DefReverbFeedbackGain = 20;
    v.DefReverbGain = 70; v.DefReverbFrequency = 3000; v.DefReverbTaps = 3;
    v.DefFadeInt = 10; v.DefFadeFin = 80;
    v.DefMixChanLL = 90; v.DefMixChanLR = 10; v.DefMixChanRL = 40; v.DefMixChanRR = 60;
    v.DefNoiseReductionThreshold = -20; v.DefNoiseReductionRate = 80; v.DefNoiseReductionRMSTime = 10;
    v.DefSpeedChange = 130; v.DefPitchChange = 80;
    v.DefPhaserDelayTime = 200; v.DefPhaserMixDepth = 60; v.DefPhaserFeedbackGain = 30;
    v.DefFlangerDelayRate = 30; v.DefFlangerMixDepth = 40; v.DefFlangerFeedbackGain = 50;
    v.DefFlangerSweepDepth = 70; v.DefFlangerSweepRate = 25; v.DefFlangerSweepPhase = 100;
    v.DefChorusDelayRate = 12; v.DefChorusMixDepth = 35; v.DefChorusFeedbackGain = 45;
    v.DefChorusSweepDepth = 20; v.DefChorusSweepRate = 15; v.DefChorusSweepPhase = 300;
    TEffectRuntimeValues& r = Effects().RuntimeValues();
    r.NotchFrequency = 700; r.NotchSteepness = 20;
    r.BandPassFrequency = 1200; r.BandPassSteepness = 70;
    r.LowPassFrequency = 800; r.LowPassSteepness = 35;
    r.LowShelfFrequency = 200; r.LowShelfSteepness = 50; r.LowShelfGain = -10;
    r.HighShelfFrequency = 3000; r.HighShelfSteepness = 65; r.HighShelfGain = 12;
    r.PeakEQFrequency = 1000; r.PeakEQSteepness = 45; r.PeakEQGain = -15;
    r.VibratoSweepDepth = 60; r.VibratoSweepRate = 7; r.VibratoSweepPhase = 30;

    // The gains are the band values divided by 100 (60 becomes 0.6f). The frequencies are the same
    // twelve fixed bands as the editor's Equalizer.
    const std::vector<float> eqGains = {0.6f, -1.2f, 0.0f, 0.9f, 0.3f, -0.3f, 0.0f, 1.5f, -1.8f, 0.2f, 0.0f, 0.4f};
    const std::vector<float> eqFreqs = {31.25f, 62.5f, 125, 250, 500, 1000, 2000, 4000, 6000, 9000, 12000, 16000};
    // Code -> the buffer call in the buffer transform's order; none: unchanged.
    const std::vector<std::pair<int, std::function<bool(B&, P&)>>> cases = {
        {-1, nullptr}, {0, nullptr},
        {1, [](B& t, P& b) { return t.Compressor(b, -30, 70, 100.0f); }},
        {2, [](B& t, P& b) { return t.Amplify(b, 60); }},
        {3, [](B& t, P& b) { return t.HighPassFilter(b, 900, 100.0f); }},
        {4, [&](B& t, P& b) { return t.Equalizer(b, eqGains, eqFreqs); }},
        {5, [](B& t, P& b) { return t.Echo(b, 110, 55, 35); }},
        {6, [](B& t, P& b) { return t.Reverb(b, 25, 45, 20, 70, 3000, 3); }},
        {7, [](B& t, P& b) { return t.Fade(b, 10, 80); }},
        {8, [](B& t, P& b) { return t.MixStereo(b, 90, 10, 40, 60); }},
        {9, [](B& t, P& b) { return t.NoiseReduction(b, -20, 80, 10); }},
        {10, [](B& t, P& b) { return t.SpeedChange(b, 130); }},
        {11, [](B& t, P& b) { return t.PitchChange(b, 80); }},
        {12, [](B& t, P& b) { return t.Phaser(b, 200, 60, 30); }},
        {13, [](B& t, P& b) { return t.Flanger(b, 30, 40, 50, 70, 25, 100); }},
        {14, [](B& t, P& b) { return t.Chorus(b, 12, 35, 45, 20, 15, 300); }},
        {15, [](B& t, P& b) { return t.NotchFilter(b, 700, 20); }},
        {16, [](B& t, P& b) { return t.BandPassFilter(b, 1200, 70); }},
        {17, [](B& t, P& b) { return t.LowPassFilter(b, 800, 35); }},
        {18, [](B& t, P& b) { return t.LowShelfFilter(b, -10, 200, 50); }},
        {19, [](B& t, P& b) { return t.HighShelfFilter(b, 12, 3000, 65); }},
        {20, [](B& t, P& b) { return t.PeakEQFilter(b, -15, 1000, 45); }},
        {21, [](B& t, P& b) { return t.Vibrato(b, 60, 7, 30); }},
        {22, nullptr}, {99, nullptr},
    };

    // A document at another rate than the transform's default, long enough
    // for the transform to report progress.
    MakeDocument(22050, 4.0);
    P input;
    input.sampleRate = 22050;
    // The buffer is a planar copy of the document's channels at the document's rate.
    input.channels = original;
    // The progress window follows the transform; TransformRunning is set
    // while it reports.
    bool sawRunning = false;
    // Records whether the window reported a running transform at any moment while the progress bar
    // moved.
    QObject::connect(form->ProgressForm()->ProgressBar, &QProgressBar::valueChanged, form.get(),
                     [&] { sawRunning = sawRunning || form->TransformRunning(); });
    for (const auto& [code, call] : cases) {
        SCOPED_TRACE(code);
        v.PreviewOperationTypes = code;
        const std::optional<P> got = Effects().TransformPreviewBuffer(input);
        ASSERT_TRUE(got.has_value());
        // The running flag must be cleared again once the call returns.
        EXPECT_FALSE(form->TransformRunning());
        if (!call) {
            EXPECT_TRUE(got->channels == input.channels);
            continue;
        }
        B direct;
        // The direct transform is set to the same rate as the input. Rate-dependent effects would
        // otherwise give other samples.
        direct.SetSampleRate(22050);
        P expected = input;
        ASSERT_TRUE(call(direct, expected));
        // Every listed operation must actually change the signal, so equality with the expected
        // samples cannot pass trivially.
        EXPECT_FALSE(got->channels == input.channels) << "the array was not changed";
        EXPECT_TRUE(got->channels == expected.channels) << "not the operation of the type with its values in order";
    }
    // At least one progress step saw the transform running, and the progress window is hidden at
    // the end.
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(form->ProgressForm()->isVisible());
    EXPECT_TRUE(messages.messages().isEmpty());
    ExpectScriptsUsed();
}

TEST_F(EffectCommandsTest, AFailingBufferTransformSaysSoAndGivesNothing) {
    MakeDocument();
    // Code 10 is SpeedChange. With the stored speed set to 0 it fails.
    Vars().PreviewOperationTypes = 10;
    Vars().DefSpeedChange = 0;
    // The script answers the error box with Ok. Without an answer queued, the scripted service
    // would record a failure.
    messages.Then(sw::MessageAnswer::Ok);
    sw::PlanarBuffer input;
    input.channels = original;
    // A failed transform yields no buffer at all, not an unchanged one.
    EXPECT_FALSE(Effects().TransformPreviewBuffer(input).has_value());
    ASSERT_EQ(messages.messages().size(), 1);
    const sw::Message& m = messages.messages()[0].message;
    EXPECT_EQ(m.text, "Preview Transform Buffer error.");
    EXPECT_EQ(m.kind, sw::MessageKind::Error);
    EXPECT_EQ(m.caption, sw::MessageCaption());
    // After the failure neither the preview nor the transform is reported as still running.
    EXPECT_FALSE(form->PreviewActive());
    EXPECT_FALSE(form->TransformRunning());
    ExpectScriptsUsed();
}

// ---- The command picker -------------------------------------------------------

TEST(AddCommandForm, ListsTheCommandsAndAddsOnlyASelectedOne) {
    TAddCommandForm form;
    EXPECT_EQ(form.windowTitle(), "Add Command");
    EXPECT_EQ(form.findChild<QLabel*>("LabelCommand")->text(), "Select command(s) to add to the Command list.");
    auto* list = form.findChild<QListWidget*>("ListBoxCommand");
    ASSERT_NE(list, nullptr);
    const QStringList expected = {
        "Insert Silence At The Start", "Insert Silence At The End", "Amplify", "Normalize", "High-Pass Filter",
        "Equalizer", "Echo", "Reverb", "Noise Reduction", "Speed Change", "Pitch Change",
        "Dynamic Range Compressor", "Convert Sample Rate And Channel", "Mix Stereo Channels", "Phaser",
        "Flanger", "Chorus"};
    ASSERT_EQ(list->count(), expected.size());
    // The list has 17 entries in this order, each shown with two leading spaces.
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->text(), "  " + expected[i]);

    // Nothing selected: Add is disabled and does nothing.
    auto* add = form.findChild<QPushButton*>("ButtonAdd");
    EXPECT_EQ(add->text(), "Add");
    EXPECT_EQ(form.findChild<QPushButton*>("ButtonCancel")->text(), "Cancel");
    EXPECT_EQ(form.findChild<QPushButton*>("ButtonHelp")->text(), "Help");
    form.show();
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(form.ItemIndex(), -1);
    // Calling the Add handler directly with no row selected leaves the dialog open.
    form.ButtonAddClick();
    EXPECT_TRUE(form.isVisible());

    // Row 6 is Echo. Selecting it enables Add and sets ItemIndex.
    list->setCurrentRow(6);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(form.ItemIndex(), 6);
    add->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The chosen index survives the dialog closing, so the caller can read it afterwards.
    EXPECT_EQ(form.ItemIndex(), 6);

    // Selection cleared again: Add follows.
    list->clearSelection();
    // The Add button follows the selection in both directions.
    EXPECT_FALSE(add->isEnabled());
}

TEST(AddCommandForm, DoubleClickAddsAndCancelCloses) {
    {
        TAddCommandForm form;
        form.show();
        auto* list = form.ListBoxCommand;
        // Row 16 is the last entry, Chorus. A double click accepts the dialog with that row.
        list->setCurrentRow(16);
        emit list->itemDoubleClicked(list->item(16));
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.ItemIndex(), 16);
    }
    {
        TAddCommandForm form;
        form.show();
        form.ListBoxCommand->setCurrentRow(2);
        // Cancel rejects the dialog even though a row is selected.
        form.ButtonCancel->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
}

TEST(AddCommandForm, HelpAndF1ShowTheEffectsTopic) {
    sw::HelpLayer help(swtest::SourceDir() + "/data/soundwright/soundwright.chm");
    sw::ScopedHelpLayer scoped(help);
    TAddCommandForm form;
    form.show();
    form.ButtonHelp->click();
    ASSERT_NE(help.window(), nullptr);
    EXPECT_EQ(help.window()->currentPage(), "effects.htm");
    // The help window is moved to another page first, so that F1 can be seen bringing back the
    // effects topic.
    help.window()->ShowPage("editing.htm");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // F1 is sent to the list. It must show the help topic without closing the dialog.
    QCoreApplication::sendEvent(form.ListBoxCommand, &f1);
    EXPECT_EQ(help.window()->currentPage(), "effects.htm");
    EXPECT_TRUE(form.isVisible());
    help.window()->close();
}

}  // namespace
