// The envelope command on the real engine: the dialog opens over the
// selection (the whole document when there is none), and on OK the drawn
// curve scales the selected samples; Cancel leaves the document alone.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

#include "Document.h"
#include "EffectCommands.h"
#include "EnvelopeForm.h"
#include "GlobalVars.h"
#include "MainForm.h"
#include "../core/PrivateMainForm.h"
#include "../core/ScriptChecks.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "TAudioTransformDisplay2.h"
#include "editor/TAudioEditor2.h"

namespace {

using sw::SampleCount;
using Samples = std::vector<std::vector<float>>;

class EnvelopeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        form->Vars().OP_PromptNewFile = false;
        // The dialog as the command makes it, with the curve `points` drawn.
        form->Effects().createEnvelope = [this](QWidget* parent) {
            ++made;
            auto d = std::make_unique<TEnvelopeForm>(parent);
            d->TD->SetPoints(points);
            return d;
        };
    }
    // One second of stereo; `level` on every sample, or a varying signal
    // when level is 0.
    void MakeDocument(float level) {
        form->Document().SetModified(false);
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 2));
        Editor().Transform().InsertSilence(1000);
        Editor().Transform().ApplyInPlace([level](int ch, float* s, SampleCount n, SampleCount offset) {
            for (SampleCount i = 0; i < n; ++i)
                s[i] = level != 0 ? level : float(0.5 * std::sin(0.01 * double(offset + i) + ch));
        });
        form->Document().SetModified(false);
        Editor().Position().SetHasSelection(false);
        original = ReadAll();
    }
    void Select(SampleCount a, SampleCount b) {
        auto& p = Editor().Position();
        p.SetHasSelection(true);
        p.SetSelStart(a);
        p.SetSelEnd(b);
    }
    Samples ReadAll() {
        const SampleCount n = Editor().Position().Length();
        Samples out(2, std::vector<float>(std::size_t(n)));
        for (int ch = 0; ch < 2; ++ch) EXPECT_EQ(Editor().ReadChannel(ch, 0, n, out[std::size_t(ch)].data()), n);
        return out;
    }
    // The next dialog: checks it shows the selection's range, then clicks
    // `button`.
    void ScriptDialog(const char* button, SampleCount start, SampleCount end) {
        dialogs.ThenDialog([=](QDialog& d) {
            EXPECT_EQ(d.objectName(), "EnvelopeForm");
            EXPECT_EQ(d.windowTitle(), "Envelope");
            auto* td = d.findChild<TAudioTransformDisplay2*>("TD");
            EXPECT_TRUE(td && td->ScaleXMin() == start && td->ScaleXMax() == end);
            d.findChild<QPushButton*>(button)->click();
            return -1;
        });
    }
    sw::TAudioEditor2& Editor() { return form->Editor(); }

    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
    QVector<QPointF> points;
    int made = 0;
    Samples original;
};

TEST_F(EnvelopeCommandTest, MiddlePointAtPlus20LiftsTheSignalTenfoldThere) {
    MakeDocument(0.05f);
    // 30001 frames: the curve's third falls on frame 10000 of the selection.
    const SampleCount a = 4410, b = a + 30001;
    Select(a, b);
    points = {{0, 0}, {1.0 / 3, 20}, {1, 0}};
    ScriptDialog("ButtonOK", a, b);
    form->Effects().ActionEnvelopeExecute();
    EXPECT_EQ(made, 1);
    const Samples now = ReadAll();
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& s = now[std::size_t(ch)];
        EXPECT_NEAR(s[std::size_t(a + 10000)], 0.5f, 1e-5f) << "channel " << ch;
        // The selection's ends keep their level, nothing rises above the
        // point, and the samples outside are untouched.
        EXPECT_NEAR(s[std::size_t(a)], 0.05f, 1e-6f);
        EXPECT_NEAR(s[std::size_t(b - 1)], 0.05f, 1e-6f);
        for (SampleCount i = a; i < b; ++i) ASSERT_LE(s[std::size_t(i)], 0.5f + 1e-5f) << i;
        for (SampleCount i = 0; i < a; ++i) ASSERT_EQ(s[std::size_t(i)], 0.05f) << i;
        for (SampleCount i = b; i < SampleCount(s.size()); ++i) ASSERT_EQ(s[std::size_t(i)], 0.05f) << i;
    }
    EXPECT_TRUE(form->Document().Modified());
    EXPECT_EQ(Editor().Position().SelStart(), a);
    EXPECT_EQ(Editor().Position().SelEnd(), b);
    ExpectAllScriptsUsed(messages, dialogs);
}

TEST_F(EnvelopeCommandTest, EndsAtMinus20ScaleTheWholeDocumentByATenth) {
    MakeDocument(0);
    points = {{0, -20}, {1, -20}};
    const SampleCount length = Editor().Position().Length();
    // No selection: the whole document is selected before the dialog opens.
    ScriptDialog("ButtonOK", 0, length);
    form->Effects().ActionEnvelopeExecute();
    const Samples now = ReadAll();
    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < now[0].size(); ++i)
            ASSERT_NEAR(now[std::size_t(ch)][i], original[std::size_t(ch)][i] * 0.1f, 1e-7f) << ch << " " << i;
    EXPECT_TRUE(form->Document().Modified());
    EXPECT_EQ(Editor().Position().SelStart(), 0);
    EXPECT_EQ(Editor().Position().SelEnd(), length);
    ExpectAllScriptsUsed(messages, dialogs);
}

TEST_F(EnvelopeCommandTest, CancelChangesNothing) {
    MakeDocument(0);
    Select(1000, 20000);
    points = {{0, -20}, {0.5, 20}, {1, -20}};
    const std::uint64_t serial = Editor().StateSerial();
    ScriptDialog("ButtonCancel", 1000, 20000);
    form->Effects().ActionEnvelopeExecute();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(ReadAll() == original);
    EXPECT_EQ(Editor().StateSerial(), serial);
    EXPECT_FALSE(form->Document().Modified());
    ExpectAllScriptsUsed(messages, dialogs);
}

}  // namespace
