// The envelope dialog and its curve editor: the curve as decibels and as
// gain factors, the rules that keep points in place, the spline's shape, the
// mouse, and what the dialog sets when it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectHost.h"
#include "EnvelopeForm.h"
#include "TAudioTransformDisplay2.h"

namespace {

// Index i of the line array sits at x = i / (kPoints - 1), so index 33333 is exactly 33333/99999 =
// 1/3. This is also the size the dialog sets when shown.
constexpr int kPoints = 100000;

// Records each help topic it is asked for; the preview members report no preview and no transform.
class THelpHost : public TEffectHost {
public:
    bool StartPreview() override { return false; }
    void StopPreview() override {}
    bool PreviewActive() const override { return false; }
    bool TransformRunning() const override { return false; }
    void ShowHelpTopic(const QString& topic) override { topics.append(topic); }
    QStringList topics;
};

// ---- Gain factors ---------------------------------------------------------------

struct FactorCase {
    // Used by the name generator as the test-name suffix.
    const char* name;
    // Curve points as (position 0..1, decibels).
    QVector<QPointF> points;
    int index;        // where to look
    float expected;   // the factor there
    bool everywhere;  // the same factor at every index
};

class EnvelopeFactors : public ::testing::TestWithParam<FactorCase> {};

// Each decibel value d becomes the amplitude factor 10^(d/20): 0 dB gives 1, -20 gives 0.1 and +20
// gives 10.
TEST_P(EnvelopeFactors, DecibelsBecomeLinearFactors) {
    const FactorCase& c = GetParam();
    TEnvelopeForm form;
    form.TD->SetLineArraySize(kPoints);
    form.TD->SetPoints(c.points);
    const std::vector<float> k = form.EnvelopeFactors();
    ASSERT_EQ(k.size(), std::size_t(kPoints));
    EXPECT_FLOAT_EQ(k[std::size_t(c.index)], c.expected);
    // The tolerance is relative: for an expected 0.1 it is 1e-8.
    if (c.everywhere) {
        for (std::size_t i = 0; i < k.size(); ++i)
            if (!(std::abs(k[i] - c.expected) <= 1e-7f * c.expected)) FAIL() << "factor " << k[i] << " at " << i;
    }
}

// Index 33333 of 100000 lies at exactly a third of the selection.
INSTANTIATE_TEST_SUITE_P(
    Curves, EnvelopeFactors,
    ::testing::Values(FactorCase{"flat", {{0, 0}, {1, 0}}, 0, 1.0f, true},
                      FactorCase{"ends_at_minus_20", {{0, -20}, {1, -20}}, 50000, 0.1f, true},
                      FactorCase{"peak_plus_20", {{0, 0}, {1.0 / 3, 20}, {1, 0}}, 33333, 10.0f, false},
                      FactorCase{"dip_minus_20", {{0, 0}, {1.0 / 3, -20}, {1, 0}}, 33333, 0.1f, false},
                      FactorCase{"last_end_plus_20", {{0, 0}, {1, 20}}, kPoints - 1, 10.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The default curve is flat at 0 dB, and 10^0 is exact, so every factor must equal 1.0 exactly,
// not just be close.
TEST(EnvelopeFactorsFlat, AreExactlyOne) {
    TEnvelopeForm form;
    form.TD->SetLineArraySize(kPoints);
    const std::vector<float> k = form.EnvelopeFactors();
    ASSERT_EQ(k.size(), std::size_t(kPoints));
    EXPECT_TRUE(std::all_of(k.begin(), k.end(), [](float v) { return v == 1.0f; }));
}

// ---- The curve ---------------------------------------------------------------------

class Curve : public ::testing::Test {
protected:
    // The size is set so that index positions match kPoints in the tests below.
    Curve() { td.SetLineArraySize(kPoints); }
    TAudioTransformDisplay2 td;
};

TEST_F(Curve, StartsFlatWithTwoEnds) {
    const QVector<QPointF> p = td.Points();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0], QPointF(0, 0));
    EXPECT_EQ(p[1], QPointF(1, 0));
    EXPECT_EQ(td.ScaleYMin(), -20);
    EXPECT_EQ(td.ScaleYMax(), 20);
    EXPECT_EQ(td.SplineType(), 1);
    EXPECT_DOUBLE_EQ(td.Tension(), 0.32);
}

// The first and last values equal the end points' y exactly, whatever the array size, even 7.
TEST_F(Curve, LineArrayRunsFromFirstPointToLast) {
    td.SetPoints({{0, -7.5}, {0.3, 12}, {0.7, -3}, {1, 4.25}});
    std::vector<float> a = td.GetLineArray();
    ASSERT_EQ(a.size(), std::size_t(kPoints));
    EXPECT_EQ(a.front(), -7.5f);
    EXPECT_EQ(a.back(), 4.25f);

    td.SetLineArraySize(7);
    a = td.GetLineArray();
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a.front(), -7.5f);
    EXPECT_EQ(a.back(), 4.25f);
}

// The points are sorted by x, giving 0.1, 0.2, 0.5, 0.9. The first moves to x 0 and the last to x
// 1, and y is clamped to -20..20. So (0.2,-50) becomes (0.2,-20) and (0.5,35) becomes (0.5,20).
TEST_F(Curve, SetPointsClampsAndPinsTheEnds) {
    td.SetPoints({{0.5, 35}, {0.2, -50}, {0.1, 3}, {0.9, 2}});
    const QVector<QPointF> p = td.Points();
    ASSERT_EQ(p.size(), 4);
    // Sorted; the outermost become the ends at 0 and 1.
    EXPECT_EQ(p[0], QPointF(0, 3));
    EXPECT_EQ(p[1], QPointF(0.2, -20));
    EXPECT_EQ(p[2], QPointF(0.5, 20));
    EXPECT_EQ(p[3], QPointF(1, 2));
}

// Each move starts from four flat points at 0, 0.3, 0.6 and 1. A point moved past a neighbour
// stays strictly between its neighbours, and an end keeps its x.
TEST_F(Curve, PointsStayInsideTheScaleAndBetweenNeighbours) {
    struct Move {
        const char* name;
        int index;
        double x, y;
        double minX, maxX;   // where the point may end up
        double expectY;
    } moves[] = {
        {"up past the top", 1, 0.3, 40, 0.3, 0.3, 20},
        {"down past the bottom", 2, 0.6, -40, 0.6, 0.6, -20},
        {"right past its neighbour", 1, 0.9, 5, 0.3, 0.6, 5},
        {"left past its neighbour", 2, 0.1, -5, 0.3, 0.6, -5},
        {"first end sideways", 0, 0.5, 7, 0, 0, 7},
        {"last end sideways and too low", 3, 0.2, -99, 1, 1, -20},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        td.SetPoints({{0, 0}, {0.3, 0}, {0.6, 0}, {1, 0}});
        td.MovePoint(m.index, m.x, m.y);
        const QVector<QPointF> p = td.Points();
        ASSERT_EQ(p.size(), 4);
        EXPECT_EQ(p[m.index].y(), m.expectY);
        EXPECT_GE(p[m.index].x(), m.minX);
        EXPECT_LE(p[m.index].x(), m.maxX);
        // The x values must stay strictly increasing after every move.
        for (int i = 1; i < p.size(); ++i) EXPECT_LT(p[i - 1].x(), p[i].x()) << "points " << i - 1 << ", " << i;
        EXPECT_EQ(p.front().x(), 0);
        EXPECT_EQ(p.back().x(), 1);
    }
}

// Neither end can be removed. AddPoint returns -1 at x 0, at x 1 or on an existing x. Otherwise it
// returns the sorted index, with y clamped: 30 becomes 20.
TEST_F(Curve, EndsCannotBeRemovedNorPointsAddedOutsideThem) {
    td.SetPoints({{0, 0}, {0.5, 6}, {1, 0}});
    EXPECT_FALSE(td.RemovePoint(0));
    EXPECT_FALSE(td.RemovePoint(2));
    EXPECT_EQ(td.AddPoint(0.0, 3), -1);
    EXPECT_EQ(td.AddPoint(1.0, 3), -1);
    EXPECT_EQ(td.AddPoint(0.5, 3), -1);   // on an existing point
    EXPECT_EQ(td.Points().size(), 3);
    EXPECT_EQ(td.AddPoint(0.75, 30), 2);
    EXPECT_EQ(td.Points()[2], QPointF(0.75, 20));
    // Removing the inner point at 0.5 leaves the ends and the new point at 0.75.
    EXPECT_TRUE(td.RemovePoint(1));
    EXPECT_EQ(td.Points().size(), 3);
}

// The spline must hit each point exactly and stay monotone between them, so it never rises above
// 18 or dips below -20.
TEST_F(Curve, SplinePassesThroughEveryPointWithoutOvershoot) {
    // Rising from 0 to 0.5, falling to 0.55, level after.
    const QVector<QPointF> pts = {{0, -20}, {0.1, -18}, {0.2, 15}, {0.5, 18}, {0.55, -10}, {1, -10}};
    td.SetPoints(pts);
    for (const QPointF& p : pts) EXPECT_NEAR(td.ValueAt(p.x()), p.y(), 1e-9) << "at x " << p.x();

    // Samples k and k - 1 both inside a run, for the runs' ends.
    const std::vector<float> a = td.GetLineArray();
    // below and above give the array index at or before, and at or after, x. For 0.5, 0.5 * 99999
    // = 49999.5, giving 49999 and 50000.
    auto below = [](double x) { return std::size_t(std::floor(x * (kPoints - 1))); };
    auto above = [](double x) { return std::size_t(std::ceil(x * (kPoints - 1))); };
    for (std::size_t i = 1; i <= below(0.5); ++i)
        ASSERT_GE(a[i], a[i - 1]) << "falls at " << i << " on the rising run";
    // This runs from 50001 to floor(0.55 * 99999) = 54999, so both samples in each step lie
    // between the two points.
    for (std::size_t i = above(0.5) + 1; i <= below(0.55); ++i)
        ASSERT_LE(a[i], a[i - 1]) << "rises at " << i << " on the falling run";
    // From ceil(54999.45) = 55000 on, both remaining points are -10, so the curve must be exactly
    // level.
    for (std::size_t i = above(0.55); i < a.size(); ++i) ASSERT_EQ(a[i], -10.0f) << "not level at " << i;
    const float top = *std::max_element(a.begin(), a.end());
    EXPECT_LE(top, 18.0f);
    // The peak may fall short of 18, because the sample nearest 0.5 lies half a step away, but by
    // no more than 0.01.
    EXPECT_NEAR(top, 18.0f, 0.01f);
    EXPECT_EQ(*std::min_element(a.begin(), a.end()), -20.0f);
}

// One-sided difference quotients with h = 1e-6 must agree within 0.1 percent on both sides of 0.4.
TEST_F(Curve, SplineIsSmoothAndNotAPolyline) {
    td.SetPoints({{0, -10}, {0.4, 0}, {1, 12}});
    // Same slope on both sides of the inner point.
    const double h = 1e-6;
    const double left = (td.ValueAt(0.4) - td.ValueAt(0.4 - h)) / h;
    const double right = (td.ValueAt(0.4 + h) - td.ValueAt(0.4)) / h;
    EXPECT_NEAR(left, right, 1e-3 * std::max(1.0, std::abs(left)));
    // A polyline would have the two chords' slopes, 25 and 20 dB per unit.
    EXPECT_GT(std::abs(left - 25), 1.0);
    EXPECT_GT(std::abs(right - 20), 1.0);
}

// ---- The mouse ------------------------------------------------------------------------

class CurveMouse : public Curve {
protected:
    // This matches the size the dialog gives its curve widget.
    CurveMouse() { td.resize(545, 200); }

    void Send(QEvent::Type type, Qt::MouseButton button, QPointF at) {
        // Press and move keep the button held and release holds none. Qt expects NoButton as the
        // acting button of a move event.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, td.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(&td, &e);
    }
    void Click(Qt::MouseButton button, QPointF at) {
        Send(QEvent::MouseButtonPress, button, at);
        Send(QEvent::MouseButtonRelease, button, at);
    }
    // The drag passes through the midpoint before reaching the target.
    void Drag(QPointF from, QPointF to) {
        Send(QEvent::MouseButtonPress, Qt::LeftButton, from);
        Send(QEvent::MouseMove, Qt::LeftButton, (from + to) / 2);
        Send(QEvent::MouseMove, Qt::LeftButton, to);
        Send(QEvent::MouseButtonRelease, Qt::LeftButton, to);
    }
    // Uses the widget's own mapping, so the tests follow its margins and scale.
    QPointF Pixel(double x, double y) const { return td.ToPixel({x, y}); }
    // One pixel, in the units of a point.
    double PixelX() const { return 1.0 / td.ValueRect().width(); }
    double PixelY() const { return 40.0 / td.ValueRect().height(); }
};

TEST_F(CurveMouse, LeftClickOnTheCurveAddsAPointThere) {
    // Three pixels below the flat curve still counts as on it. The new point takes the curve's
    // value there, 0, not the click's height.
    Click(Qt::LeftButton, Pixel(0.4, 0) + QPointF(0, 3));
    const QVector<QPointF> p = td.Points();
    ASSERT_EQ(p.size(), 3);
    EXPECT_NEAR(p[1].x(), 0.4, PixelX());
    EXPECT_NEAR(p[1].y(), 0, 1e-9);   // on the curve, which stays as it was
}

TEST_F(CurveMouse, LeftClickAwayFromTheCurveAddsNothing) {
    // A click 12 dB above the curve is too far from it to add a point.
    Click(Qt::LeftButton, Pixel(0.4, 12));
    EXPECT_EQ(td.Points().size(), 2);
}

TEST_F(CurveMouse, DragMovesAPointWithinItsNeighbours) {
    td.SetPoints({{0, 0}, {0.3, 0}, {0.6, 0}, {1, 0}});
    Drag(Pixel(0.3, 0), Pixel(0.45, -10));
    QVector<QPointF> p = td.Points();
    ASSERT_EQ(p.size(), 4);
    EXPECT_NEAR(p[1].x(), 0.45, PixelX());
    EXPECT_NEAR(p[1].y(), -10, PixelY());

    // Past the right neighbour and below the scale.
    Drag(Pixel(p[1].x(), p[1].y()), Pixel(0.9, -20) + QPointF(0, 60));
    p = td.Points();
    EXPECT_GT(p[1].x(), 0.3);
    EXPECT_LT(p[1].x(), 0.6);
    EXPECT_EQ(p[1].y(), -20);
}

TEST_F(CurveMouse, DraggedEndMovesOnlyVertically) {
    // The last end is dragged left and up, but only its y changes.
    Drag(Pixel(1, 0), Pixel(0.7, 10));
    const QVector<QPointF> p = td.Points();
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[1].x(), 1);
    EXPECT_NEAR(p[1].y(), 10, PixelY());
}

TEST_F(CurveMouse, RightClickRemovesInnerPointsOnly) {
    td.SetPoints({{0, 0}, {0.5, 8}, {1, 0}});
    // Right clicks on either end are ignored; only the inner point at 0.5 goes.
    Click(Qt::RightButton, Pixel(0, 0));
    Click(Qt::RightButton, Pixel(1, 0));
    EXPECT_EQ(td.Points().size(), 3);
    Click(Qt::RightButton, Pixel(0.5, 8));
    EXPECT_EQ(td.Points().size(), 2);
}

// ---- The dialog -----------------------------------------------------------------------

TEST(EnvelopeForm, LayoutAndButtons) {
    TEnvelopeForm form;
    EXPECT_EQ(form.windowTitle(), "Envelope");
    EXPECT_EQ(form.TD->objectName(), "TD");
    // The widget has a fixed geometry inside the dialog.
    EXPECT_EQ(form.TD->geometry(), QRect(8, 0, 545, 200));
    EXPECT_EQ(form.TD->ScaleYCaption(), "dB");
    EXPECT_EQ(form.TD->SplineSteepness(), 32);
    EXPECT_TRUE(form.TD->ScaleXVisible());
    EXPECT_TRUE(form.TD->ScaleYVisible());
    EXPECT_TRUE(form.ButtonOK->isDefault());
    EXPECT_EQ(form.ButtonSetFlat->text(), "Set &Flat");
    EXPECT_TRUE(form.ButtonSetFlat->isHidden());
    EXPECT_FALSE(form.ButtonOK->isHidden());
    EXPECT_FALSE(form.ButtonCancel->isHidden());
    EXPECT_FALSE(form.ButtonHelp->isHidden());
}

// Settings made before show are overridden when the dialog opens. The grid comes back on, the line
// array grows from 10 to 100000, and the x axis takes the range from SetSelectionRange.
TEST(EnvelopeForm, ShowSetsTheAxisAndCurveSize) {
    TEnvelopeForm form;
    form.TD->SetGridVisible(false);
    form.TD->SetLineArraySize(10);
    form.SetSelectionRange(1200, 88200);
    form.show();
    QApplication::processEvents();
    const QFont f = form.TD->AxisFont();
    EXPECT_EQ(f.family(), "Tahoma");
    EXPECT_EQ(f.pointSize(), 7);
    EXPECT_EQ(form.TD->AxisFontColor(), QColor(0xA8, 0xDC, 0xF8));
    EXPECT_TRUE(form.TD->GridVisible());
    EXPECT_EQ(form.TD->ScaleXCaption(), "smpl");
    EXPECT_EQ(form.TD->LineArraySize(), 100000);
    EXPECT_EQ(form.TD->ScaleXMin(), 1200);
    EXPECT_EQ(form.TD->ScaleXMax(), 88200);
    EXPECT_EQ(form.EnvelopeFactors().size(), 100000u);
    form.hide();
}

// Clicking the hidden Set Flat button leaves the curve as it was.
TEST(EnvelopeForm, SetFlatDoesNothing) {
    TEnvelopeForm form;
    form.TD->SetPoints({{0, 3}, {0.5, -6}, {1, 3}});
    form.ButtonSetFlat->click();
    EXPECT_EQ(form.TD->Points().size(), 3);
    EXPECT_EQ(form.TD->Points()[1], QPointF(0.5, -6));
}

// With a host, help goes through the host's ShowHelpTopic; without one, it goes through the
// showHelp callback. Both receive "Effects".
TEST(EnvelopeForm, HelpShowsTheEffectsTopic) {
    THelpHost host;
    TEnvelopeForm form(host);
    form.ButtonHelp->click();
    EXPECT_EQ(host.topics, QStringList{"Effects"});

    TEnvelopeForm loose;
    QStringList topics;
    loose.showHelp = [&](const QString& t) { topics.append(t); };
    loose.ButtonHelp->click();
    EXPECT_EQ(topics, QStringList{"Effects"});
}

TEST(EnvelopeForm, OkAndCancelCloseWithTheirResults) {
    for (bool ok : {true, false}) {
        TEnvelopeForm form;
        // exec blocks in its own event loop, so the click is queued with a zero-delay timer and
        // runs once that loop starts.
        QTimer::singleShot(0, &form, [&] { (ok ? form.ButtonOK : form.ButtonCancel)->click(); });
        EXPECT_EQ(form.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    }
}

}  // namespace
