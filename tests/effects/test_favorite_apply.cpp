// Favourites applied on the real main window and engine: every effect name
// gives what its command gives with the same values typed into its dialog,
// leaves the stored values alone and is one Undo step; "Show Dialog" opens
// the dialog with the favourite's values; faulty favourites are refused
// with a message before anything changes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>

#include "Document.h"
#include "EffectCommands.h"
#include "EffectFormTestSupport.h"
#include "FavoriteEffects.h"
#include "Favorites.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "MainForm.h"
#include "ShortcutCommands.h"
#include "../core/PrivateMainForm.h"
#include "ShortcutTestSupport.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"

namespace {

using fxtest::ReadAll;
using fxtest::Samples;
using sw::SampleCount;

// Two seconds of stereo: a different tone on each channel plus a little
// noise, loud at first and quieter later (for the level detectors).
void FillSignal(sw::TAudioEditor2& e) {
    // The time t below is taken from the document's own rate, which is 44100 for the documents
    // made by MakeDocument.
    const int rate = e.FileInfo().SampleRate();
    // Silence is inserted first, so that ApplyInPlace has samples to overwrite.
    e.Transform().InsertSilence(2000);
    // The seed is built from the channel and the block offset. So the noise is the same on every
    // run and differs between the two channels.
    e.Transform().ApplyInPlace([rate](int ch, float* s, SampleCount n, SampleCount offset) {
        std::uint32_t seed = 12345u + 977u * std::uint32_t(ch) + std::uint32_t(offset);
        for (SampleCount i = 0; i < n; ++i) {
            const double t = double(offset + i) / rate;
            // This is a 32-bit linear congruential step. Unsigned overflow wraps modulo 2^32,
            // which the language defines.
            seed = seed * 1664525u + 1013904223u;
            // seed >> 8 keeps 24 bits, and dividing by 2^24 gives [0, 1). After subtracting 0.5
            // and scaling by 0.05, the noise lies within ±0.025.
            const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.05;
            // The first half second is loud (0.6) and the rest is quiet (0.1). For example, t =
            // 0.25 gives 0.6 and t = 1.0 gives 0.1, so the peak stays below 0.625.
            const double level = t < 0.5 ? 0.6 : 0.1;
            // Channel 0 carries 440 Hz and channel 1 carries 1250 Hz. A step that swaps or mixes
            // the channels therefore changes the result.
            s[i] = float(level * std::sin(2 * M_PI * (ch == 0 ? 440.0 : 1250.0) * t) + noise);
        }
    });
}

// name is the effect name that a favourite stores, text is its comma-separated values, and action
// is the object name used to look up the main window's command.
struct EffectCase {
    const char* name;
    const char* text;    // distinct values: a wrong order shows
    const char* action;
};

// There is one row per effect. Invert and Reverse take no values, so their text is empty and the
// dialog steps below are skipped for them.
const EffectCase kCases[] = {
    {"Echo", "300,40,20", "ActionEcho"},
    {"Vibrato", "30,7,45", "ActionVibrato"},
    {"Reverb", "40,50,30,20,8000,5", "ActionReverb"},
    {"Amplify", "70", "ActionAmplify"},
    {"Fade", "20,90", "ActionFade"},
    {"Normalize", "60", "ActionNormalize"},
    {"Compressor", "-20,70", "ActionCompressor"},
    {"Chorus", "12,30,40,20,15,60", "ActionChorus"},
    {"Flanger", "20,40,30,50,10,80", "ActionFlanger"},
    {"Phaser", "250,40,35", "ActionPhaser"},
    {"Speed Change", "150", "ActionSpeedChange"},
    {"Pitch Change", "120", "ActionPitchChange"},
    {"PeakEQ", "3000,60,12", "ActionPeakEQ"},
    {"Notch Filter", "2000,40", "ActionNotchFilter"},
    {"Band Pass", "1500,30", "ActionBandPass"},
    {"Low Pass", "2500,45", "ActionLowPass"},
    {"High Pass", "1200", "ActionHighPass"},
    {"Low Shelf", "800,35,-8", "ActionLowShelf"},
    {"High Shelf", "4000,55,6", "ActionHighShelf"},
    {"Mix Stereo", "80,10,30,60", "ActionMixStereo"},
    {"Invert", "", "ActionInvert"},
    {"Reverse", "", "ActionReverse"},
    {"Noise Reduction", "-10,60,40", "ActionNoiseReduction"},
};

// The empty case returns early because splitting an empty QString yields one empty part, which
// toInt would turn into a single 0. For example, "300,40,20" gives {300, 40, 20}.
std::vector<int> Values(const QString& text) {
    std::vector<int> v;
    if (text.isEmpty()) return v;
    for (const QString& p : text.split(',')) v.push_back(p.toInt());
    return v;
}

// The fixture runs on a real TMainForm. The dialogs and messages it scripts are members inherited
// from sctest::ScriptedTest.
class FavoriteApplyTest : public sctest::ScriptedTest {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
        form->Vars().OP_PlayAfterEdit = false;
        // ApplyFavorite is reached through the form's TShortcutCommands child. The ASSERT ends
        // SetUp when there is none, so no test dereferences a null pointer.
        commands = form->findChild<TShortcutCommands*>();
        ASSERT_NE(commands, nullptr);
    }
    // Modified is reset again after FillSignal, so the later Modified checks see only what an
    // effect changed. original is read after NoSelection, from the filled and unselected document.
    void MakeDocument() {
        form->Document().SetModified(false);
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
        FillSignal(Editor());
        form->Document().SetModified(false);
        NoSelection();
        original = ReadAll(Editor());
    }
    void NoSelection() {
        Editor().Position().SetHasSelection(false);
        Editor().Position().SetCurrentPosition(0);
        form->UpdateCommandStates();
    }
    sw::TAudioEditor2& Editor() { return form->Editor(); }
    // This collects the stored value of every row of the effect plus PreviewOperationTypes.
    // Comparing two snapshots shows whether applying a favourite wrote back any default or the
    // preview setting.
    std::vector<int> Stored(const QString& effect) {
        std::vector<int> v;
        for (const TFavoriteRow& r : FavoriteEffectRows(effect, form->Vars(), form->Effects().RuntimeValues()))
            v.push_back(r.stored);
        v.push_back(form->Vars().PreviewOperationTypes);
        return v;
    }
    TShortcutCommands* commands = nullptr;
    Samples original;
};

// Each of the 23 effects goes through three rounds on the same document. First the favourite is
// applied at once. Then the command is run on a full selection, with the same values typed in.
// Then the favourite is applied with "Show Dialog" and cancelled. Each round ends back at
// original, so every comparison starts from the same samples.
TEST_F(FavoriteApplyTest, EveryEffectNameGivesWhatItsCommandGivesWithTheSameValues) {
    MakeDocument();
    for (const EffectCase& c : kCases) {
        // The effect's name is added to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        const std::vector<int> values = Values(c.text);
        const std::vector<int> storedBefore = Stored(c.name);

        // The favourite, applied at once.
        commands->ApplyFavorite({"Test", "", c.text, c.name, false});
        // The favourite has the name "Test", no key, the case's values and the effect name, and
        // "Show Dialog" is off.
        const Samples byFavorite = ReadAll(Editor());
        EXPECT_FALSE(byFavorite == original);
        EXPECT_TRUE(form->Document().Modified());
        EXPECT_EQ(Stored(c.name), storedBefore);
        // One Undo gives the input back.
        ASSERT_TRUE(Editor().CanUndo());
        Editor().Undo();
        EXPECT_TRUE(ReadAll(Editor()) == original);

        // The command with the values typed into its dialog.
        NoSelection();
        // The favourite ran with no selection, and the command is run on a selection of the whole
        // document, so both work on the same samples.
        fxtest::Select(Editor(), 0, Editor().Position().Length());
        form->UpdateCommandStates();
        if (!values.empty()) {
            // Row i receives values[i], typed as a user would (focus, select all, insert). The
            // case's value order must therefore match the dialog's row order.
            dialogs.ThenDialog([&](QDialog& d) {
                auto& f = static_cast<TEffectForm&>(d);
                for (size_t i = 0; i < f.Rows().size(); ++i) {
                    QLineEdit* e = f.Rows()[i].Edit;
                    e->setFocus();
                    e->selectAll();
                    e->insert(QString::number(values[i]));
                }
                f.ButtonOK->click();
                return -1;
            });
        }
        QAction* a = form->Action(c.action);
        ASSERT_TRUE(a && a->isEnabled());
        // The trigger opens the effect's dialog, and the script queued above answers it.
        a->trigger();
        // The result must be the same samples exactly, not just close.
        EXPECT_TRUE(ReadAll(Editor()) == byFavorite) << "not bit-identical to the command";
        Editor().Undo();
        // This must hold before the "Show Dialog" round, which expects original after Cancel.
        ASSERT_TRUE(ReadAll(Editor()) == original);
        NoSelection();

        // With "Show Dialog" the dialog opens with the favourite's values;
        // Cancel applies nothing.
        if (!values.empty()) {
            // A row with a slider is read from the slider, and any other row from its edit's text.
            dialogs.ThenDialog([&](QDialog& d) {
                auto& f = static_cast<TEffectForm&>(d);
                for (size_t i = 0; i < f.Rows().size(); ++i) {
                    const TEffectForm::TParamRow& r = f.Rows()[i];
                    EXPECT_EQ(r.Slider ? r.Slider->Value() : r.Edit->text().toInt(), values[i]) << i;
                }
                f.ButtonCancel->click();
                return -1;
            });
            // The last field is true here, so the dialog opens. Because it is cancelled, the
            // document must stay unchanged.
            commands->ApplyFavorite({"Test", "", c.text, c.name, true});
            EXPECT_TRUE(ReadAll(Editor()) == original);
        }
        NoSelection();
        form->Document().SetModified(false);
    }
    ExpectScriptsUsed();
    // None of the 23 effects may raise a message box.
    EXPECT_TRUE(messages.messages().isEmpty());
}

// DefEchoDelayTime is set to 200 first, so a slider showing 500 comes from the favourite and not
// from the stored default. After OK, the confirmed values and PreviewOperationTypes are stored,
// unlike the plain apply in the test above.
TEST_F(FavoriteApplyTest, ShowDialogOkStoresTheConfirmedValuesAndApplies) {
    MakeDocument();
    form->Vars().DefEchoDelayTime = 200;
    dialogs.ThenDialog([](QDialog& d) {
        auto& f = static_cast<TEffectForm&>(d);
        EXPECT_EQ(f.Rows()[0].Slider->Value(), 500);
        f.ButtonOK->click();
        return -1;
    });
    commands->ApplyFavorite({"Many Echoes", "Ctrl+3", "500,50,70", "Echo", true});
    EXPECT_EQ(form->Vars().DefEchoDelayTime, 500);
    EXPECT_EQ(form->Vars().DefEchoMixDepth, 50);
    EXPECT_EQ(form->Vars().DefEchoFeedbackGain, 70);
    EXPECT_EQ(form->Vars().PreviewOperationTypes, 5);
    EXPECT_FALSE(ReadAll(Editor()) == original);
    EXPECT_TRUE(form->Document().Modified());
    ExpectScriptsUsed();
}

// The faults cover a wrong count of values, out-of-range numbers (including one far past the
// limit), an empty field, an unknown effect and the limits of several effects. Each must produce
// exactly one error box and no other change.
TEST_F(FavoriteApplyTest, FaultyFavoritesAreRefusedBeforeAnythingChanges) {
    MakeDocument();
    // A selection of part of the document, to see that nothing selects all.
    fxtest::Select(Editor(), 100, 200);
    // This snapshot is taken with the 100..200 selection in place and is compared after every
    // fault.
    const std::vector<int> stored = Stored("Echo");
    struct Fault { const char* text; const char* flag; const char* message; };
    const Fault faults[] = {
        {"500,50", "Echo", "The favorite \"Bad\" cannot be applied: Echo takes 3 values, \"500,50\" holds 2 values."},
        {"500,50,70,1", "Echo",
         "The favorite \"Bad\" cannot be applied: Echo takes 3 values, \"500,50,70,1\" holds 4 values."},
        {"6000,50,70", "Echo", "The favorite \"Bad\" cannot be applied: Delay Time 6000 is outside 0 to 5000 ms."},
        {"2000000000,50,70", "Echo",
         "The favorite \"Bad\" cannot be applied: Delay Time 2000000000 is outside 0 to 5000 ms."},
        {"5,,6", "Echo", "The favorite \"Bad\" cannot be applied: \"\" is not a whole number in \"5,,6\"."},
        {"500,50,70", "Echoo", "The favorite \"Bad\" cannot be applied: its effect \"Echoo\" is unknown."},
        {"", "Amplify", "The favorite \"Bad\" cannot be applied: Amplify takes 1 value, \"\" holds none."},
        {"1000", "Amplify", "The favorite \"Bad\" cannot be applied: Amplify Gain (%) 1000 is outside 0 to 999."},
        {"501", "Normalize",
         "The favorite \"Bad\" cannot be applied: Normalize Peak Level 501 is outside 0 to 500."},
        {"0", "Speed Change", "The favorite \"Bad\" cannot be applied: Speed Adjust (%) 0 is outside 1 to 300."},
        {"9", "Pitch Change", "The favorite \"Bad\" cannot be applied: Pitch Adjust (%) 9 is outside 10 to 300."},
        {"1000,50,91", "Low Shelf", "The favorite \"Bad\" cannot be applied: Gain (dB) 91 is outside -90 to 90 dB."},
    };
    for (const Fault& f : faults) {
        messages.clear();
        // One Ok is queued for each fault, to answer its error box.
        messages.Then(sw::MessageAnswer::Ok);
        commands->ApplyFavorite({"Bad", "", f.text, f.flag, false});
        // messages.clear() above makes this compare only the current fault's texts, and the list
        // must hold exactly one.
        ASSERT_EQ(messages.texts(), QStringList{f.message}) << f.text;
        EXPECT_EQ(messages.messages().first().message.kind, sw::MessageKind::Error);
        EXPECT_TRUE(ReadAll(Editor()) == original) << f.text;
        // The selection is still 100..200, so a refused favourite neither selects all nor moves
        // the cursor.
        EXPECT_EQ(Editor().Position().SelStart(), 100);
        EXPECT_EQ(Editor().Position().SelEnd(), 200);
        EXPECT_FALSE(form->Document().Modified());
        EXPECT_EQ(Stored("Echo"), stored);
    }
    ExpectScriptsUsed();
}

// Two Ok answers are queued up front, one for each call. The first call finds no document. The
// second finds a new document that FillSignal never filled.
TEST_F(FavoriteApplyTest, WithoutAnOpenOrNonEmptyDocumentTheFavoriteSaysSo) {
    messages.Then(sw::MessageAnswer::Ok).Then(sw::MessageAnswer::Ok);
    commands->ApplyFavorite({"Half Volume", "Ctrl+H", "50", "Amplify", false});
    ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
    commands->ApplyFavorite({"Half Volume", "Ctrl+H", "50", "Amplify", false});
    EXPECT_EQ(messages.texts(), (QStringList{"You must choose a file to apply this effect.",
                                             "Can not apply this effect. The file is empty."}));
    ExpectScriptsUsed();
}

}  // namespace
