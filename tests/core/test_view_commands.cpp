// Zoom arithmetic on the real engine and the view commands of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <cmath>

#include "Document.h"
#include "IniFile.h"
#include "MainForm.h"
#include "PrivateMainForm.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"
#include "Spectrum.h"
#include "TestSupport.h"
#include "ViewCommands.h"
#include "WaveformView.h"
#include "editor/TAudioEditor2.h"

namespace {

using namespace view_commands;

// Builds the expected view span as the same pair type that Shown() returns, so EXPECT_EQ compares
// like with like.
std::pair<std::int64_t, std::int64_t> Span(std::int64_t s, std::int64_t e) { return {s, e}; }

// Runs against a mono document of 10000 samples at 1000 Hz, so every position is both a sample
// index and a millisecond.
class ZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.CreateNew(1000, 1);   // 1000 Hz: one sample per millisecond
        // Asks for 10000 ms of silence; at 1000 Hz that is 10000 samples, which the assert
        // confirms before any case runs.
        editor.Transform().InsertSilence(10000);
        ASSERT_EQ(p().Length(), 10000);
    }
    sw::IAudioEditor2Position& p() { return editor.Position(); }
    // Sets the visible range through SetView first and then places the cursor that the zoom
    // commands work around.
    void View(std::int64_t s, std::int64_t e, std::int64_t c) {
        SetView(p(), s, e);
        p().SetCurrentPosition(c);
    }
    // Turns the selection on before setting its bounds, so a test can make a selection with one
    // call.
    void Select(std::int64_t s, std::int64_t e) {
        p().SetHasSelection(true);
        p().SetSelStart(s);
        p().SetSelEnd(e);
    }
    std::pair<std::int64_t, std::int64_t> Shown() { return {p().ViewStart(), p().ViewEnd()}; }
    sw::TAudioEditor2 editor;
};

TEST_F(ZoomTest, ZoomInHalvesAroundTheCursor) {
    struct Case { std::int64_t s, e, c, s2, e2; };
    // Each case is view start, end and cursor, then the expected span. The view halves and the
    // cursor keeps its relative place: 0..1000 with the cursor at 100 becomes 100-50=50 to
    // 100+450=550. A cursor on an edge keeps that edge. The odd width 101 around 150 gives
    // 125..176. The one-sample view 7..8 does not shrink.
    const Case cases[] = {{0, 1000, 100, 50, 550},   {0, 1000, 0, 0, 500},     {0, 1000, 1000, 500, 1000},
                          {100, 201, 150, 125, 176}, {0, 10000, 5000, 2500, 7500}, {7, 8, 7, 7, 8}};
    for (const Case& c : cases) {
        View(c.s, c.e, c.c);
        ZoomIn(p());
        // Streams the input case into the failure message, so a failing row can be found among the
        // cases.
        EXPECT_EQ(Shown(), std::make_pair(c.s2, c.e2)) << c.s << ".." << c.e << " @" << c.c;
    }
}

TEST_F(ZoomTest, ZoomToLeftRightSelectionFullAndOut) {
    Select(200, 600);
    View(0, 1000, 400);
    ZoomToRight(p());   // between ViewStart 0 and SelEnd 600 around 400
    // The range 0..600 is halved around 400: 400-200=200 and 400+100=500.
    EXPECT_EQ(Shown(), Span(200, 500));
    View(0, 1000, 400);
    ZoomToLeft(p());    // between SelStart 200 and ViewEnd 1000 around 400
    // The range 200..1000 is halved around 400: 400-100=300 and 400+300=700.
    EXPECT_EQ(Shown(), Span(300, 700));
    ZoomToSelection(p());
    EXPECT_EQ(Shown(), Span(200, 600));
    ZoomToSelection(p());   // already the selection: unchanged
    EXPECT_EQ(Shown(), Span(200, 600));
    // The distances from the cursor at 400 are doubled, giving 400-400=0 and 400+400=800.
    ZoomOut(p());
    EXPECT_EQ(Shown(), Span(0, 800));
    View(9000, 9800, 9500);
    ZoomOut(p());           // kept inside the document
    // Doubling around 9500 gives 8500..10100, which overruns the 10000 samples. The span keeps its
    // width of 1600 and slides back by 100 to 8400..10000.
    EXPECT_EQ(Shown(), Span(8400, 10000));
    View(0, 8000, 0);
    ZoomOut(p());
    // Doubling around 0 asks for 0..16000, more than the document holds, so the view becomes the
    // whole document.
    EXPECT_EQ(Shown(), Span(0, 10000));
    View(300, 400, 0);
    // ZoomFull ignores the current view and cursor and shows 0..10000.
    ZoomFull(p());
    EXPECT_EQ(Shown(), Span(0, 10000));
}

// Uses a main window on a private settings folder, with message boxes and dialogs answered from
// scripts so that nothing modal blocks the test.
TEST(ViewCommandsWindow, VerticalZoomAndColourStyle) {
    QTemporaryDir home;
    const TMainFormOptions o = PrivateMainFormOptions(home);
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages(messages);
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs(dialogs);
    TMainForm form(o);
    ASSERT_TRUE(form.Document().CreateDocument("Untitled", 44100, 2));
    // Refreshes the enabled state of the actions after the document exists; otherwise the zoom
    // action could still be disabled.
    form.UpdateCommandStates();
    QList<int> seen;
    for (int i = 0; i < 5; ++i) {
        form.Action("ActionVerticalZoomIn")->trigger();
        seen << form.EditorView()->VerticalZoom();
    }
    // Five presses give 80 down to 0, so the view starts at 100 and each press subtracts 20.
    EXPECT_EQ(seen, (QList<int>{80, 60, 40, 20, 0}));
    form.Action("ActionVerticalZoomIn")->trigger();
    EXPECT_EQ(form.VerticalZoomValue(), -20);   // not bounded; the view shows its smallest span
    form.EditorView()->grab();                   // drawing with it must be fine

    EXPECT_TRUE(form.EditorView()->DarkColours());
    EXPECT_EQ(form.EditorView()->BackgroundColour(), QColor(Qt::black));
    EXPECT_EQ(form.EditorView()->WaveColour(), QColor(0x66, 0xFF, 0x66));
    // Switches from the default dark colours (black background, green wave) to white with a dark
    // blue wave.
    form.Action("ActionWorkplaceBlackWhiteStyle")->trigger();
    EXPECT_FALSE(form.EditorView()->DarkColours());
    EXPECT_EQ(form.EditorView()->BackgroundColour(), QColor(Qt::white));
    EXPECT_EQ(form.EditorView()->WaveColour(), QColor(0x00, 0x00, 0x64));
    // ReadBool defaults to true here, so reading false proves that the key was actually written as
    // false.
    EXPECT_FALSE(sw::IniFile(form.SettingsPath()).ReadBool("System", "BlackWhite", true));
    // A second window built from the same options must read the setting back, for both the view
    // and the menu check mark.
    TMainForm again(o);
    EXPECT_FALSE(again.EditorView()->DarkColours());
    EXPECT_FALSE(again.Action("ActionWorkplaceBlackWhiteStyle")->isChecked());
}

TEST(Spectrum, ToneLightsItsBandAndTheViewCachesThePicture) {
    sw::TAudioEditor2 editor;
    QTemporaryDir dir;
    // 1 s of a 5512.5 Hz tone at 44.1 kHz: a quarter of the way up.
    ASSERT_TRUE(swtest::MakeTone(dir.filePath("t.wav"), 1.0, 44100, 1, {}, 5512.5));
    editor.OpenFile(dir.filePath("t.wav").toStdString());
    // Renders the whole file, from 0 to its length, into a 100 by 200 picture.
    const QImage img = RenderSpectrum(editor, 0, 0, editor.Position().Length(), QSize(100, 200), true);
    ASSERT_EQ(img.size(), QSize(100, 200));
    auto level = [&](int y) { return qGray(img.pixel(50, y)); };
    // Row of a quarter of the band, counted from the bottom.
    const int toneRow = 200 - 1 - 50;
    // The tone's row must be at least 60 grey levels brighter than rows far above and far below
    // it, in the middle column.
    EXPECT_GT(level(toneRow), level(20) + 60);    // far above the tone
    EXPECT_GT(level(toneRow), level(190) + 60);   // far below it

    WaveformView view(editor);
    view.resize(300, 200);
    // Type 1 switches the view to the spectrum, which the two grabs then paint.
    view.SetTypeView(1);
    view.grab();
    view.grab();
    // The second grab reuses the cached picture because nothing that feeds it has changed.
    EXPECT_EQ(view.SpectrumRenders(), 1);   // same document, view and size
    // Moving the view start changes what is drawn, so the next grab must render the spectrum
    // again.
    editor.Position().SetViewStart(1000);
    view.grab();
    EXPECT_EQ(view.SpectrumRenders(), 2);
}

TEST(Spectrum, AColumnShowsEverythingUnderIt) {
    // 10 s of silence with a 30 ms burst at 0.1 s; ten columns of one second
    // each: the first column's centre (0.5 s) is far from the burst.
    sw::TAudioEditor2 editor;
    editor.CreateNew(44100, 1);
    editor.Transform().InsertSilence(10000);
    editor.Transform().ApplyInPlace([](int, float* s, sw::SampleCount n, sw::SampleCount offset) {
        for (sw::SampleCount i = 0; i < n; ++i) {
            const sw::SampleCount at = offset + i;
            // The burst starts at sample 4410 (0.1 s) and lasts 1323 samples (30 ms). Its tone is
            // the same quarter-band frequency as in the previous test.
            s[i] = at >= 4410 && at < 4410 + 1323 ? float(0.8 * std::sin(2 * M_PI * 5512.5 * double(at) / 44100)) : 0.f;
        }
    });
    const QImage img = RenderSpectrum(editor, 0, 0, editor.Position().Length(), QSize(10, 200), true);
    const int toneRow = 200 - 1 - 50;
    // Column 0 covers 0 to 1 s and so holds the burst even though its centre does not; column 5
    // covers only silence.
    EXPECT_GT(qGray(img.pixel(0, toneRow)), qGray(img.pixel(5, toneRow)) + 60);
    // Silence must give exactly the colour of level 0, not just something dark.
    EXPECT_EQ(img.pixel(5, toneRow), SpectrumColour(0, true));   // silence elsewhere
}

TEST(ViewCommandsWindow, DisplayModeIsWrittenAndRead) {
    QTemporaryDir home;
    const TMainFormOptions o = PrivateMainFormOptions(home);
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages(messages);
    TMainForm form(o);
    // A new window starts in waveform mode.
    EXPECT_TRUE(form.Action("ActionWaveformMode")->isChecked());
    ASSERT_TRUE(form.Document().CreateDocument("Untitled", 44100, 2));
    form.UpdateCommandStates();
    const bool leftBefore = form.Action("ActionOnTheLeft")->isChecked();
    form.Action("ActionSpectralMode")->trigger();
    EXPECT_EQ(form.EditorView()->TypeView(), 1);
    EXPECT_FALSE(form.Action("ActionWaveformMode")->isChecked());
    // The display-mode group and the group of the left-side action must not uncheck each other.
    EXPECT_EQ(form.Action("ActionOnTheLeft")->isChecked(), leftBefore);   // separate radio groups
    // The settings file stores spectral mode as 2, while the view's TypeView reports 1.
    EXPECT_EQ(sw::IniFile(form.SettingsPath()).ReadInteger("WaveMode", "Mode", 0), 2);
    // A window built from the same options restores spectral mode in both the view and the checked
    // action.
    TMainForm again(o);
    EXPECT_EQ(again.EditorView()->TypeView(), 1);
    EXPECT_TRUE(again.Action("ActionSpectralMode")->isChecked());
}

}  // namespace
