/*
 * Draws and edits a gain curve over a selection. points_ holds x as a 0..1 fraction and y clamped
 * to the scale, with ends at x 0 and 1 and inner points in x order at least kMinGap apart. Every
 * edit ends in Changed, which repaints and emits PointsChanged. Slopes and Evaluate give the curve
 * as straight pieces or as a limited cardinal spline, and ValueAt, GetLineArray and paintEvent all
 * sample it the same way. The mouse handlers hit-test through ToPixel and FromPixel to add, drag
 * and remove points.
 */
#include "TAudioTransformDisplay2.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// Closest two points may come, as a fraction of the selection.
constexpr double kMinGap = 1e-3;
// Handle radius and how far from a handle or the curve a click still counts
// (pixels).
constexpr double kHandleRadius = 4.0;
// A handle counts as hit within this many pixels. kCurveHitDistance is the vertical tolerance for
// a click that adds a point on the curve.
constexpr double kHitDistance = 6.0;
constexpr double kCurveHitDistance = 8.0;
// The pixel inset between the plot frame and the ends of the y scale, used by ValueRect.
constexpr double kValueInset = 6.0;

const QColor kBackTop(0x26, 0x2B, 0x32);
const QColor kBackBottom(0x1B, 0x1F, 0x24);
const QColor kPlotBack(0x12, 0x16, 0x1B);
const QColor kPlotFrame(0x3C, 0x46, 0x52);
const QColor kGrid(0x24, 0x2D, 0x37);
const QColor kZeroLine(0x3F, 0x50, 0x60);
const QColor kCurve(0xF2, 0xB8, 0x4B);
const QColor kHandleEdge(0x0C, 0x0F, 0x12);

}  // namespace

// Mouse tracking lets hover highlighting work without a button held. The opaque attribute holds
// because paintEvent fills the whole rect.
TAudioTransformDisplay2::TAudioTransformDisplay2(QWidget* parent) : QWidget(parent) {
    resize(545, 200);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    axisFont_ = QFont("Tahoma", 7);
    SetFlat();
}

// ---- Properties ----------------------------------------------------------------

void TAudioTransformDisplay2::SetScaleYMin(double v) {
    // The current points are passed back through SetPoints, so every y is clamped into the new
    // range. This also emits PointsChanged.
    yMin_ = v;
    SetPoints(points_);
}

void TAudioTransformDisplay2::SetScaleYMax(double v) {
    yMax_ = v;
    SetPoints(points_);
}

void TAudioTransformDisplay2::SetScaleYCaption(const QString& c) {
    yCaption_ = c;
    update();
}

// The x scale only affects labels, never the points, so a repaint is enough.
void TAudioTransformDisplay2::SetScaleXMin(qint64 v) {
    xMin_ = v;
    update();
}

void TAudioTransformDisplay2::SetScaleXMax(qint64 v) {
    xMax_ = v;
    update();
}

void TAudioTransformDisplay2::SetScaleXCaption(const QString& c) {
    xCaption_ = c;
    update();
}

void TAudioTransformDisplay2::SetGridVisible(bool v) {
    grid_ = v;
    update();
}

void TAudioTransformDisplay2::SetScaleXVisible(bool v) {
    xVisible_ = v;
    update();
}

void TAudioTransformDisplay2::SetScaleYVisible(bool v) {
    yVisible_ = v;
    update();
}

// Only sets the sample count for GetLineArray. Negative values become 0, and no repaint is needed.
void TAudioTransformDisplay2::SetLineArraySize(int n) { lineArraySize_ = std::max(0, n); }

void TAudioTransformDisplay2::SetSplineType(int t) {
    splineType_ = t;
    update();
}

void TAudioTransformDisplay2::SetSplineSteepness(int s) {
    steepness_ = std::clamp(s, 0, 100);
    update();
}

void TAudioTransformDisplay2::SetAxisFont(const QFont& f) {
    axisFont_ = f;
    update();
}

void TAudioTransformDisplay2::SetAxisFontColor(const QColor& c) {
    axisColor_ = c;
    update();
}

// ---- Points ---------------------------------------------------------------------

double TAudioTransformDisplay2::ClampY(double y) const {
    // The range ends may come in either order. A NaN y becomes 0 clamped into the range, so a
    // range of -40..-6 turns NaN into -6.
    const double lo = std::min(yMin_, yMax_), hi = std::max(yMin_, yMax_);
    if (std::isnan(y)) return std::clamp(0.0, lo, hi);
    return std::clamp(y, lo, hi);
}

void TAudioTransformDisplay2::SetPoints(const QVector<QPointF>& points) {
    // Fewer than two points give a flat line.
    if (points.size() < 2) {
        SetFlat();
        return;
    }
    QVector<QPointF> sorted = points;
    // stable_sort keeps points that share an x in their given order, so among such duplicates the
    // first one is kept.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    QVector<QPointF> kept;
    // The first and last sorted points become the ends at x 0 and x 1 whatever their own x; only
    // their y is kept.
    kept.append({0.0, ClampY(sorted.front().y())});
    for (int i = 1; i + 1 < sorted.size(); ++i) {
        const double x = sorted[i].x();
        // The negated comparisons also reject a NaN x. Example: x = 0.0005 is dropped because it
        // is less than 0 + kMinGap.
        if (!(x >= kept.back().x() + kMinGap) || !(x <= 1.0 - kMinGap)) continue;
        kept.append({x, ClampY(sorted[i].y())});
    }
    kept.append({1.0, ClampY(sorted.back().y())});
    points_ = kept;
    Changed();
}

void TAudioTransformDisplay2::SetFlat() {
    points_ = {{0.0, ClampY(0.0)}, {1.0, ClampY(0.0)}};
    Changed();
}

// Inserts before the first point lying right of x. x must be at least kMinGap from both
// neighbours, else -1 is returned; an x at or below 0, at or past 1, or NaN also gives -1.
// Example: with points at 0 and 1, AddPoint(0.5, y) inserts at index 1 and returns 1.
int TAudioTransformDisplay2::AddPoint(double x, double y) {
    for (int i = 1; i < points_.size(); ++i) {
        if (x < points_[i].x()) {
            if (!(x >= points_[i - 1].x() + kMinGap) || !(x <= points_[i].x() - kMinGap)) return -1;
            points_.insert(i, QPointF(x, ClampY(y)));
            Changed();
            return i;
        }
    }
    return -1;
}

void TAudioTransformDisplay2::MovePoint(int index, double x, double y) {
    if (index < 0 || index >= points_.size()) return;
    QPointF& p = points_[index];
    p.setY(ClampY(y));
    // The ends keep x 0 and 1 and move only vertically. An inner point is clamped between its
    // neighbours with kMinGap to spare. If the neighbours are too close for that, it sits midway
    // between lo and hi. A NaN x leaves x unchanged.
    if (index > 0 && index + 1 < points_.size()) {
        const double lo = points_[index - 1].x() + kMinGap;
        const double hi = points_[index + 1].x() - kMinGap;
        if (!std::isnan(x)) p.setX(lo <= hi ? std::clamp(x, lo, hi) : (lo + hi) / 2);
    }
    Changed();
}

bool TAudioTransformDisplay2::RemovePoint(int index) {
    // The two ends cannot be removed.
    if (index <= 0 || index + 1 >= points_.size()) return false;
    points_.removeAt(index);
    // hover_ is cleared and is found again on the next mouse move.
    if (dragging_ == index) dragging_ = -1;
    hover_ = -1;
    Changed();
    return true;
}

void TAudioTransformDisplay2::Changed() {
    update();
    emit PointsChanged();
}

// ---- The curve --------------------------------------------------------------------

// A cardinal spline taken as a function of x: at every inner point the slope
// is the tension times twice the central difference (tension 0.5 gives the
// Catmull-Rom slopes, 0 flat tops), at the ends the neighbouring chord's
// slope likewise. A gain curve must not bulge past the points it is drawn
// through, so the slopes are then limited the monotone way: flat at a peak or
// a dip and on a level piece, and at most three times the chord's slope, which
// keeps every piece between monotone points monotone.
std::vector<double> TAudioTransformDisplay2::Slopes() const {
    const int n = int(points_.size());
    std::vector<double> s(std::size_t(n), 0.0);
    // Straight-line mode returns all zeros; Evaluate never reads them in that mode.
    if (n < 2 || splineType_ != SplineCardinal) return s;
    std::vector<double> chord(std::size_t(n - 1));
    for (int i = 0; i + 1 < n; ++i)
        chord[i] = (points_[i + 1].y() - points_[i].y()) / (points_[i + 1].x() - points_[i].x());
    const double k = 2.0 * Tension();
    s[0] = k * chord[0];
    s[n - 1] = k * chord[n - 2];
    for (int i = 1; i + 1 < n; ++i) {
        // At a peak, a dip or beside a level chord, the slope stays 0. Example: (0,0), (0.5,-6),
        // (1,0) gives chords -12 and 12, so the middle slope is 0.
        if (chord[i - 1] * chord[i] <= 0) continue;
        s[i] = k * (points_[i + 1].y() - points_[i - 1].y()) / (points_[i + 1].x() - points_[i - 1].x());
    }
    // A level piece forces both end slopes to 0. Otherwise a slope more than three times its chord
    // is cut to 3 × chord: chord 2 with slope 9 has ratio 4.5, so the slope becomes 6. A slope
    // shared by two pieces may be cut by each in turn.
    for (int i = 0; i + 1 < n; ++i) {
        if (chord[i] == 0) {
            s[i] = s[i + 1] = 0;
            continue;
        }
        const double limit = 3.0 * chord[i];
        if (s[i] / chord[i] > 3.0) s[i] = limit;
        if (s[i + 1] / chord[i] > 3.0) s[i + 1] = limit;
    }
    return s;
}

double TAudioTransformDisplay2::Evaluate(const std::vector<double>& slopes, int i, double x) const {
    const QPointF& a = points_[i];
    const QPointF& b = points_[i + 1];
    const double h = b.x() - a.x();
    // u is the position inside piece i from 0 to 1. Callers pick i so that i + 1 is a valid index.
    const double u = std::clamp((x - a.x()) / h, 0.0, 1.0);
    if (u <= 0) return a.y();
    if (u >= 1) return b.y();
    if (splineType_ != SplineCardinal) return a.y() + (b.y() - a.y()) * u;
    // Cubic Hermite form, written so that a level piece stays exactly level.
    const double u2 = u * u, u3 = u2 * u;
    // Hermite basis with the h00 term folded into a.y. Example: u = 0.5 gives h01 = 0.5, h10 =
    // 0.125 and h11 = -0.125.
    const double h01 = 3 * u2 - 2 * u3;
    const double h10 = u3 - 2 * u2 + u;
    const double h11 = u3 - u2;
    return a.y() + (b.y() - a.y()) * h01 + h * (slopes[i] * h10 + slopes[i + 1] * h11);
}

double TAudioTransformDisplay2::ValueAt(double x) const {
    const std::vector<double> slopes = Slopes();
    x = std::clamp(x, 0.0, 1.0);
    int i = 0;
    while (i + 2 < points_.size() && x >= points_[i + 1].x()) ++i;
    // The result is held within the scale.
    return ClampY(Evaluate(slopes, i, x));
}

std::vector<float> TAudioTransformDisplay2::GetLineArray() const {
    const int n = lineArraySize_;
    std::vector<float> out(std::size_t(std::max(0, n)));
    if (n <= 0) return out;
    const std::vector<double> slopes = Slopes();
    int segment = 0;
    for (int k = 0; k < n; ++k) {
        // n evenly spaced x values from 0 to 1 inclusive: n = 5 gives 0, 0.25, 0.5, 0.75 and 1,
        // and n = 1 gives only 0. Slopes are computed once, and the piece index only moves forward
        // as x grows.
        const double x = n == 1 ? 0.0 : double(k) / double(n - 1);
        while (segment + 2 < points_.size() && x >= points_[segment + 1].x()) ++segment;
        out[std::size_t(k)] = float(ClampY(Evaluate(slopes, segment, x)));
    }
    return out;
}

// ---- Geometry ------------------------------------------------------------------------

QRectF TAudioTransformDisplay2::PlotRect() const {
    const QFontMetrics fm(axisFont_);
    const int textHeight = fm.height();
    double left = 10, bottom = 8;
    if (yVisible_) {
        // The left margin fits the widest of the two range-end labels and both captions, since the
        // x caption is drawn in the same left column. Intermediate tick labels are not measured.
        const int labelWidth = std::max({fm.horizontalAdvance(QString::number(yMin_)),
                                         fm.horizontalAdvance(QString::number(yMax_)),
                                         fm.horizontalAdvance(yCaption_), fm.horizontalAdvance(xCaption_)});
        left = labelWidth + 12;
    }
    if (xVisible_) bottom = textHeight + 9;
    // With the y scale shown, half a text line is left on top so the top label is not cut.
    const double top = yVisible_ ? textHeight / 2.0 + 8 : 8;
    return QRectF(QPointF(left, top), QPointF(width() - 10, height() - bottom));
}

QRectF TAudioTransformDisplay2::ValueRect() const {
    // The scale's ends lie a little inside the frame, so that a curve along
    // them stays visible.
    return PlotRect().adjusted(0, kValueInset, 0, -kValueInset);
}

QPointF TAudioTransformDisplay2::ToPixel(const QPointF& p) const {
    const QRectF r = ValueRect();
    const double span = yMax_ - yMin_;
    // y maps with yMin_ at the bottom. Example: for range -40..0, y = -10 gives fy 0.75, three
    // quarters up. A zero span puts every y at mid-height.
    const double fy = span != 0 ? (p.y() - yMin_) / span : 0.5;
    return {r.left() + p.x() * r.width(), r.bottom() - fy * r.height()};
}

QPointF TAudioTransformDisplay2::FromPixel(const QPointF& pixel) const {
    const QRectF r = ValueRect();
    // Inverse of ToPixel. A degenerate rect gives 0 instead of dividing by zero. The results are
    // not clamped: MovePoint clamps them and mousePressEvent rejects out-of-range x.
    const double fx = r.width() > 0 ? (pixel.x() - r.left()) / r.width() : 0;
    const double fy = r.height() > 0 ? (r.bottom() - pixel.y()) / r.height() : 0;
    return {fx, yMin_ + fy * (yMax_ - yMin_)};
}

int TAudioTransformDisplay2::PointAt(const QPointF& pixel) const {
    int best = -1;
    double bestDistance = kHitDistance;
    for (int i = 0; i < points_.size(); ++i) {
        const QPointF d = ToPixel(points_[i]) - pixel;
        const double distance = std::hypot(d.x(), d.y());
        // The nearest handle within kHitDistance wins. With <=, ties go to the later point.
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString TAudioTransformDisplay2::XLabel(double fraction) const {
    // Example: xMin_ 0 and xMax_ 44100 at fraction 0.25 give "11025".
    return QString::number(xMin_ + qint64(std::llround(double(xMax_ - xMin_) * fraction)));
}

// ---- Mouse ---------------------------------------------------------------------------

void TAudioTransformDisplay2::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    const int hit = PointAt(pos);
    if (event->button() == Qt::RightButton) {
        // Right-click removes the handle under the cursor. RemovePoint refuses the two ends.
        if (hit >= 0) RemovePoint(hit);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (hit >= 0) {
        dragging_ = hit;
        update();
        return;
    }
    // A click on the curve (or close to it) puts a new point on it there.
    const QPointF at = FromPixel(pos);
    // Clicks at or beyond either end in x are ignored, and only the vertical distance to the curve
    // at that x counts.
    if (at.x() <= 0 || at.x() >= 1) return;
    // The new point takes the curve's value at x, not the click's y.
    const double y = ValueAt(at.x());
    if (std::abs(ToPixel({at.x(), y}).y() - pos.y()) > kCurveHitDistance) return;
    // AddPoint returns -1 too close to a neighbour, and then nothing happens. Otherwise the new
    // point is dragged at once, so one press both adds and moves it.
    const int added = AddPoint(at.x(), y);
    if (added >= 0) {
        dragging_ = added;
        hover_ = added;
        setCursor(Qt::SizeAllCursor);
    }
}

void TAudioTransformDisplay2::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // While dragging, every move goes to MovePoint and hover is not re-tested.
    if (dragging_ >= 0) {
        const QPointF p = FromPixel(pos);
        MovePoint(dragging_, p.x(), p.y());
        return;
    }
    const int hit = PointAt(pos);
    if (hit != hover_) {
        hover_ = hit;
        update();
    }
    // End handles show a vertical cursor because they move only up and down.
    if (hit < 0)
        unsetCursor();
    else
        setCursor(hit == 0 || hit + 1 == points_.size() ? Qt::SizeVerCursor : Qt::SizeAllCursor);
}

void TAudioTransformDisplay2::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing any other button leaves the drag running.
    if (event->button() == Qt::LeftButton && dragging_ >= 0) {
        dragging_ = -1;
        update();
    }
}

void TAudioTransformDisplay2::leaveEvent(QEvent* event) {
    // Hover is kept during a drag so the dragged handle stays highlighted.
    if (dragging_ < 0 && hover_ >= 0) {
        hover_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

// ---- Drawing -------------------------------------------------------------------------

void TAudioTransformDisplay2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient back(0, 0, 0, height());
    back.setColorAt(0, kBackTop);
    back.setColorAt(1, kBackBottom);
    p.fillRect(rect(), back);

    const QRectF plot = PlotRect();
    // A widget too small for a plot gets only its background.
    if (plot.width() < 4 || plot.height() < 4) return;
    p.fillRect(plot, kPlotBack);

    const QFontMetrics fm(axisFont_);
    p.setFont(axisFont_);
    const double ySpan = yMax_ - yMin_;
    // The grid step is 5 for a span of 20 or more; otherwise it is an eighth of the span but at
    // least 1. For example, a span of 12 gives 1.5.
    const double yStep = std::abs(ySpan) >= 20 ? 5.0 : std::max(1.0, std::abs(ySpan) / 8);

    // Horizontal lines and their decibel labels.
    const double first = std::ceil(std::min(yMin_, yMax_) / yStep) * yStep;
    for (double v = first; v <= std::max(yMin_, yMax_) + 1e-9; v += yStep) {
        const double y = std::round(ToPixel({0, v}).y()) + 0.5;
        // The zero line is drawn even when the grid is off.
        if (grid_ || v == 0) {
            p.setPen(QPen(v == 0 ? kZeroLine : kGrid, 1));
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        if (yVisible_) {
            p.setPen(axisColor_);
            const QRectF box(0, y - fm.height() / 2.0, plot.left() - 6, fm.height());
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        }
    }
    // Vertical lines at tenths, labelled as sample positions where they fit.
    // The end labels stand inside the ends of the scale and always show; the
    // others show when they keep clear of their neighbours.
    const int divisions = 10;
    auto labelBox = [&](int i, const QString& text) {
        const double x = std::round(plot.left() + double(i) / divisions * plot.width()) + 0.5;
        const double w = fm.horizontalAdvance(text) + 2;
        QRectF box(x - w / 2, plot.bottom() + 4, w, fm.height());
        // End labels are shifted inside the plot: the first aligns with its left edge, the last
        // with its right edge.
        if (i == 0) box.moveLeft(plot.left());
        if (i == divisions) box.moveRight(plot.right());
        return box;
    };
    // The last label is placed first so the middle labels can stay 8 px clear of it.
    const QRectF lastBox = labelBox(divisions, XLabel(1.0));
    double clearFrom = -1e9;
    for (int i = 0; i <= divisions; ++i) {
        const double f = double(i) / divisions;
        const double x = std::round(plot.left() + f * plot.width()) + 0.5;
        if (grid_ && i > 0 && i < divisions) {
            p.setPen(QPen(kGrid, 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        if (!xVisible_) continue;
        p.setPen(QPen(kPlotFrame, 1));
        p.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        const QString text = XLabel(f);
        const QRectF box = labelBox(i, text);
        // A middle label must start at least 8 px past the previous drawn label and end 8 px
        // before the last one.
        const bool fits = box.left() >= clearFrom && (i == divisions || box.right() + 8 <= lastBox.left());
        if (i == 0 || i == divisions || fits) {
            p.setPen(axisColor_);
            p.drawText(box, Qt::AlignCenter, text);
            clearFrom = box.right() + 8;
        }
    }
    // Axis captions in the corners beside the scales.
    p.setPen(axisColor_);
    if (yVisible_)
        p.drawText(QRectF(0, 0, plot.left() - 6, plot.top() - 1), Qt::AlignRight | Qt::AlignBottom, yCaption_);
    if (xVisible_)
        p.drawText(QRectF(0, plot.bottom() + 4, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   xCaption_);

    p.setPen(QPen(kPlotFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0.5, 0.5, -0.5, -0.5));

    // The curve, one sample per pixel column, with a soft fill beneath.
    p.setRenderHint(QPainter::Antialiasing);
    // Clipping keeps the curve and fill off the frame. It is lifted again before the handles are
    // drawn so that edge handles show whole.
    p.setClipRect(plot.adjusted(1, 1, -1, -1));
    const std::vector<double> slopes = Slopes();
    // One sample per pixel column plus one, and at least two, so x runs from 0 to 1 inclusive.
    const int columns = std::max(2, int(plot.width()) + 1);
    QPainterPath curve;
    int segment = 0;
    for (int c = 0; c < columns; ++c) {
        const double x = double(c) / (columns - 1);
        while (segment + 2 < points_.size() && x >= points_[segment + 1].x()) ++segment;
        const QPointF px = ToPixel({x, ClampY(Evaluate(slopes, segment, x))});
        if (c == 0)
            curve.moveTo(px);
        else
            curve.lineTo(px);
    }
    // The fill closes the curve down along the plot's bottom edge. Its gradient runs from alpha 80
    // at the top to 12 at the bottom.
    QPainterPath area = curve;
    area.lineTo(plot.right(), plot.bottom());
    area.lineTo(plot.left(), plot.bottom());
    area.closeSubpath();
    QLinearGradient fill(0, plot.top(), 0, plot.bottom());
    QColor strong = kCurve, faint = kCurve;
    strong.setAlpha(80);
    faint.setAlpha(12);
    fill.setColorAt(0, strong);
    fill.setColorAt(1, faint);
    p.fillPath(area, fill);
    p.setPen(QPen(kCurve, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    p.setClipping(false);

    // Handles: squares at the ends (they only go up and down), rounds between.
    for (int i = 0; i < points_.size(); ++i) {
        const QPointF c = ToPixel(points_[i]);
        const bool active = i == dragging_ || i == hover_;
        // A hovered or dragged handle is 1.5 px larger and white.
        const double r = active ? kHandleRadius + 1.5 : kHandleRadius;
        p.setPen(QPen(kHandleEdge, 1.2));
        p.setBrush(active ? QColor(Qt::white) : kCurve);
        const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
        if (i == 0 || i + 1 == points_.size())
            p.drawRect(box);
        else
            p.drawEllipse(box);
    }

    // While a point is dragged, its position reads in the plot's top corner.
    if (dragging_ >= 0 && dragging_ < points_.size()) {
        const QPointF pt = points_[dragging_];
        // With an empty x caption this reads like "-6.0 dB   22050", since the trailing spaces are
        // trimmed away.
        const QString text = QString("%1 dB   %2 %3")
                                 .arg(pt.y(), 0, 'f', 1)
                                 .arg(XLabel(pt.x()))
                                 .arg(xCaption_)
                                 .trimmed();
        const QRectF box(plot.left() + 6, plot.top() + 3, plot.width() - 12, fm.height());
        p.setPen(axisColor_);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
