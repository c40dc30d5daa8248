// The frequency analysis window and its display: computed levels, the
// readouts under the mouse, what the window copies and when.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cmath>

#include "../core/PrivateMainForm.h"
#include "CaptureCommands.h"
#include "Document.h"
#include "FreAnalysisForm.h"
#include "GlobalVars.h"
#include "MainForm.h"
#include "PulseServer.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "TAudioVisualization2.h"
#include "editor/TAudioEditor2.h"

using sw::SampleCount;

namespace {

sw::PlanarBuffer Tone(SampleCount frames, int rate, int channels, double freq, double dbfs) {
    sw::PlanarBuffer b;
    b.sampleRate = rate;
    b.resize(channels, frames);
    const double amp = std::pow(10.0, dbfs / 20.0);
    for (auto& ch : b.channels)
        for (SampleCount i = 0; i < frames; ++i) ch[std::size_t(i)] = float(amp * std::sin(2 * M_PI * freq * double(i) / rate));
    return b;
}

void MoveMouse(QWidget* w, const QPointF& at) {
    QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The number at the start of a readout ("1001 hz" -> 1001).
int Number(const QLabel* l) { return l->text().section(' ', 0, 0).toInt(); }

}  // namespace

// Runs the first three sizes listed in the size box against view indexes 1 to 5, which gives 15
// cases; views[view - 1] only names each case in the trace, so the list must stay in the same
// order as the view box.
TEST(FrequencyAnalysis, SpectrumViewsPeakAtTheToneWithReadouts) {
    TGlobalVars vars;
    TFreAnalysisForm form(vars, nullptr);
    form.resize(550, 300);
    form.show();
    TAudioVisualization2* v = form.AudioVisualization;
    constexpr int rate = 44100;
    const char* const views[] = {"Linear", "Normal", "Fire", "Glass", "Kryptonite"};
    for (int sizeItem = 0; sizeItem < 3; ++sizeItem) {
        for (int view = 1; view <= 5; ++view) {
            // The size comes from the box's own text, so the test follows whatever sizes the box
            // lists instead of holding its own copy.
            const int n = form.ComboBoxFFTSize->itemText(sizeItem).toInt();
            SCOPED_TRACE(std::to_string(n) + " " + views[view - 1]);
            form.ComboBoxFFTSize->setCurrentIndex(sizeItem);
            form.ComboBoxViewType->setCurrentIndex(view);
            // The boxes alone do not reach the visualization; the two asserts below check that
            // ApplyChoices passed on both the size and the view.
            form.ApplyChoices();
            ASSERT_EQ(v->WindowArraySize(), n);
            ASSERT_EQ(v->VisType(), view);
            // Twice the window length of a 1 kHz stereo sine at -6 dBFS, so a full window is
            // always there to analyse.
            v->ShowArray(Tone(2 * n, rate, 2, 1000, -6));
            const auto& bins = v->BinLevels();
            // A real signal of n samples has n/2 + 1 bins, from DC up to half the rate; for n =
            // 1024 that is 513.
            ASSERT_EQ(int(bins.size()), n / 2 + 1);
            const int peak = int(std::max_element(bins.begin(), bins.end()) - bins.begin());
            // One bin spans rate / n, for example 44100 / 1024 ≈ 43.1 Hz, so the loudest bin may
            // sit up to a bin away from 1000.
            const double binWidth = double(rate) / n;
            EXPECT_NEAR(v->BinFrequency(peak), 1000, binWidth);
            // The levels are scaled so that a sine reads its own dBFS, so the peak must come out
            // near -6.
            EXPECT_NEAR(bins[std::size_t(peak)], -6, 0.5);
            QPointF top;
            double tolerance = binWidth;
            // Linear points at the peak bin itself; the other views group bins into bars, so the
            // mouse goes to the top of the loudest bar.
            if (view == TAudioVisualization2::Linear) {
                top = v->PointFor(v->BinFrequency(peak), bins[std::size_t(peak)]);
            } else {
                const auto& bars = v->Bars();
                ASSERT_FALSE(bars.empty());
                const auto best = std::max_element(bars.begin(), bars.end(),
                                                   [](const auto& a, const auto& b) { return a.level < b.level; });
                // The loudest bar's range from low to high must reach 1000 Hz, allowing one bin of
                // slack on each side.
                EXPECT_LE(best->low, 1000 + binWidth);
                EXPECT_GE(best->high, 1000 - binWidth);
                EXPECT_NEAR(best->level, -6, 0.5);
                top = v->PointFor(best->centre, best->level);
                // In a bar view the frequency readout can be off by as much as the bar's width, so
                // the tolerance widens to that width when it is more than one bin.
                tolerance = std::max(binWidth, best->high - best->low);
            }
            // The readouts are only updated by a mouse move; sendEvent delivers it at once, so the
            // labels can be read on the next line.
            MoveMouse(v, top);
            EXPECT_TRUE(form.LabelFreq->text().endsWith(" hz")) << form.LabelFreq->text().toStdString();
            EXPECT_NEAR(Number(form.LabelFreq), 1000, tolerance);
            EXPECT_TRUE(form.LabelValue->text().endsWith(" dB"));
            EXPECT_NEAR(Number(form.LabelValue), -6, 1);
        }
    }
}

// Analog with size 1024 is the state of a new window; the trace keeps one value per sample it was
// given, which is 2048 here.
TEST(FrequencyAnalysis, AnalogShowsTheTraceInSamples) {
    TGlobalVars vars;
    TFreAnalysisForm form(vars, nullptr);
    form.resize(550, 300);
    form.show();
    EXPECT_EQ(form.ComboBoxViewType->currentText(), "Analog");
    EXPECT_EQ(form.ComboBoxFFTSize->currentText(), "1024");
    TAudioVisualization2* v = form.AudioVisualization;
    v->ShowArray(Tone(2048, 44100, 1, 1000, -6));
    const auto& t = v->Trace();
    ASSERT_EQ(t.size(), 2048u);
    std::vector<double> rising;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i - 1] < 0 && t[i] >= 0) rising.push_back(double(i - 1) + t[i - 1] / (t[i - 1] - t[i]));
    ASSERT_GE(rising.size(), 10u);
    // At 1 kHz and 44100 Hz a period lasts 44.1 samples; the mean spacing from the first crossing
    // to the last, over count - 1 gaps, must give that.
    EXPECT_NEAR((rising.back() - rising.front()) / double(rising.size() - 1), 44.1, 0.5);
    // In Analog the x axis counts samples, so the frequency label shows "100 smpl" and not hertz.
    MoveMouse(v, v->PointFor(100, -6));
    EXPECT_EQ(form.LabelFreq->text(), "100 smpl");
    EXPECT_NEAR(Number(form.LabelValue), -6, 1);
}

namespace {

// A whole main form on a private PulseAudio server, holding one mono 44100 Hz document; the tests
// treat it as 88200 frames, 1 kHz up to frame 44100 and 3 kHz after it.
class AnalysisWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(swtest::EnsurePrivatePulseServer()) << "pulseaudio could not be started";
        form = std::make_unique<TMainForm>(PrivateMainFormOptions(home));
        ASSERT_TRUE(form->Document().CreateDocument("Untitled", 44100, 1));
        auto& e = form->Editor();
        e.Transform().InsertSilence(2000);
        // 1 kHz for the first second, 3 kHz for the second.
        e.Transform().ApplyInPlace([](int, float* s, SampleCount n, SampleCount offset) {
            for (SampleCount i = 0; i < n; ++i) {
                const double f = offset + i < 44100 ? 1000 : 3000;
                s[i] = float(0.5 * std::sin(2 * M_PI * f * double(offset + i) / 44100));
            }
        });
        // No selection and the cursor at 0, so an analysis starts at the start of the document
        // until a test selects a range.
        e.Position().SetHasSelection(false);
        e.Position().SetCurrentPosition(0);
        form->UpdateCommandStates();
    }
    void TearDown() override {
        // Playback started by a test is stopped here while the form still exists.
        if (form) form->StopTransport();
    }
    // The analysis form exists before it is ever shown; the first test reads it while it is still
    // hidden.
    TFreAnalysisForm& Window() { return *form->Capture().AnalysisForm(); }
    // Frequency of the loudest bin in the last analysis.
    double PeakFrequency() {
        const auto& bins = Window().AudioVisualization->BinLevels();
        const int peak = int(std::max_element(bins.begin(), bins.end()) - bins.begin());
        return Window().AudioVisualization->BinFrequency(peak);
    }
    void Select(SampleCount a, SampleCount b) {
        auto& p = form->Editor().Position();
        p.SetHasSelection(true);
        p.SetSelStart(a);
        p.SetSelEnd(b);
        // UpdateSelectionDisplay is what the window follows; the tests read PeakFrequency right
        // after it.
        form->UpdateSelectionDisplay();
    }

    // form is declared last, so it is destroyed first, before the scoped services and the
    // temporary home it uses.
    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
};

}  // namespace

TEST_F(AnalysisWindowTest, CopiesOnlyWhileShownAndFollowsTheSelection) {
    Select(1000, 2000);
    EXPECT_FALSE(Window().isVisible());
    // While hidden, the window has copied no frames and shows nothing, even with a selection of
    // 1000 frames.
    EXPECT_EQ(Window().CopiedFrames(), 0);
    EXPECT_FALSE(Window().AudioVisualization->HasData());
    // The stored place is set before the window is shown; the close at the end checks that the
    // place is written back.
    form->Vars().FreAnalysisFormLeft = 40;
    form->Vars().FreAnalysisFormTop = 50;
    form->Action("ActionFrequencyAnalysis")->trigger();
    ASSERT_TRUE(Window().isVisible());
    EXPECT_EQ(Window().size(), QSize(550, 300));
    Window().ComboBoxFFTSize->setCurrentIndex(2);
    Window().ComboBoxViewType->setCurrentIndex(3);
    Window().ApplyChoices();
    // With the third size the window copies 8192 frames out of the selection at 1000 to 2000,
    // which lies in the 1 kHz part.
    EXPECT_EQ(Window().CopiedFrames(), 8192);
    EXPECT_NEAR(PeakFrequency(), 1000, 44100.0 / 4096);
    // A range in the second second moves the peak to 3 kHz with no call other than the selection
    // update.
    Select(50000, 60000);
    EXPECT_NEAR(PeakFrequency(), 3000, 44100.0 / 4096);
    // Near the end the array is padded: what is left is copied.
    Select(88200 - 1000, 88200);
    EXPECT_EQ(Window().CopiedFrames(), 1000);
    // Closing the file clears the display instead of copying.
    form->Document().SetModified(false);
    form->Document().CloseFile();
    form->RefreshAnalysis();
    EXPECT_FALSE(Window().AudioVisualization->HasData());
    EXPECT_EQ(Window().CopiedFrames(), 0);
    // Closing stores the place and size.
    Window().resize(600, 320);
    // A readout is set by hand so that the reset to "0 hz" on closing can be seen.
    Window().LabelFreq->setText("1000 hz");
    Window().close();
    EXPECT_EQ(Window().LabelFreq->text(), "0 hz");
    EXPECT_EQ(Window().LabelValue->text(), "0 dB");
    EXPECT_EQ(form->Vars().FreAnalysisFormWidth, 600);
    EXPECT_EQ(form->Vars().FreAnalysisFormHeight, 320);
    EXPECT_EQ(form->Vars().FreAnalysisFormLeft, Window().geometry().left());
    EXPECT_EQ(form->Vars().FreAnalysisFormTop, Window().geometry().top());
    // The whole sequence, closing included, must show no message box.
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_F(AnalysisWindowTest, PlayingFollowsThePlayPosition) {
    form->Action("ActionFrequencyAnalysis")->trigger();
    // Index 1 with the default size; the tolerance of 44100 / 1024 is one bin at size 1024.
    Window().ComboBoxViewType->setCurrentIndex(1);
    Window().ApplyChoices();
    Select(0, 88200);
    EXPECT_NEAR(PeakFrequency(), 1000, 44100.0 / 1024);
    form->UpdateCommandStates();
    form->Action("ActionPlay")->trigger();
    // PlayState 1 is the playing state here; on failure any message shown is printed, for example
    // why the audio device could not start.
    ASSERT_EQ(form->Editor().PlayState(), 1) << messages.texts().join("|").toStdString();
    // During playback the analysis follows the play position into the 3 kHz half within 5000 ms.
    EXPECT_TRUE(swtest::WaitFor([&] { return std::abs(PeakFrequency() - 3000) < 44100.0 / 1024; }, 5000));
    // The cursor has reached at least two windows of 1024 before the switch at 44100.
    EXPECT_GT(form->Editor().Position().CurrentPosition(), 44100 - 2048);
}
