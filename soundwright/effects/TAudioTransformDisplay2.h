#pragma once
// The curve editor of the envelope: a gain curve in decibels over the
// selection, drawn between a vertical decibel scale and a horizontal sample
// scale. The curve runs through its points as a cardinal spline; the user
// adds points by clicking on the curve, drags them and removes them with the
// right button. The first and last points stay at the selection's ends and
// move only up and down.
//
// Point positions are kept as (fraction of the selection 0..1, decibels); the
// horizontal scale (ScaleXMin..ScaleXMax) only labels the axis.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <vector>

class TAudioTransformDisplay2 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double ScaleYMin READ ScaleYMin WRITE SetScaleYMin)
    Q_PROPERTY(double ScaleYMax READ ScaleYMax WRITE SetScaleYMax)
    Q_PROPERTY(QString ScaleYCaption READ ScaleYCaption WRITE SetScaleYCaption)
    Q_PROPERTY(qint64 ScaleXMin READ ScaleXMin WRITE SetScaleXMin)
    Q_PROPERTY(qint64 ScaleXMax READ ScaleXMax WRITE SetScaleXMax)
    Q_PROPERTY(QString ScaleXCaption READ ScaleXCaption WRITE SetScaleXCaption)
    Q_PROPERTY(bool GridVisible READ GridVisible WRITE SetGridVisible)
    Q_PROPERTY(bool ScaleXVisible READ ScaleXVisible WRITE SetScaleXVisible)
    Q_PROPERTY(bool ScaleYVisible READ ScaleYVisible WRITE SetScaleYVisible)
    Q_PROPERTY(int LineArraySize READ LineArraySize WRITE SetLineArraySize)
    Q_PROPERTY(int SplineType READ SplineType WRITE SetSplineType)
    Q_PROPERTY(int SplineSteepness READ SplineSteepness WRITE SetSplineSteepness)
    Q_PROPERTY(QFont AxisFont READ AxisFont WRITE SetAxisFont)
    Q_PROPERTY(QColor AxisFontColor READ AxisFontColor WRITE SetAxisFontColor)

public:
    // Spline types: 0 straight lines between the points, 1 cardinal spline.
    enum { SplineLinear = 0, SplineCardinal = 1 };

    explicit TAudioTransformDisplay2(QWidget* parent = nullptr);

    double ScaleYMin() const { return yMin_; }
    double ScaleYMax() const { return yMax_; }
    void SetScaleYMin(double v);
    void SetScaleYMax(double v);
    QString ScaleYCaption() const { return yCaption_; }
    void SetScaleYCaption(const QString& c);
    qint64 ScaleXMin() const { return xMin_; }
    qint64 ScaleXMax() const { return xMax_; }
    void SetScaleXMin(qint64 v);
    void SetScaleXMax(qint64 v);
    QString ScaleXCaption() const { return xCaption_; }
    void SetScaleXCaption(const QString& c);
    bool GridVisible() const { return grid_; }
    void SetGridVisible(bool v);
    bool ScaleXVisible() const { return xVisible_; }
    void SetScaleXVisible(bool v);
    bool ScaleYVisible() const { return yVisible_; }
    void SetScaleYVisible(bool v);
    int LineArraySize() const { return lineArraySize_; }
    void SetLineArraySize(int n);
    int SplineType() const { return splineType_; }
    void SetSplineType(int t);
    // The cardinal spline's tension in hundredths.
    int SplineSteepness() const { return steepness_; }
    void SetSplineSteepness(int s);
    double Tension() const { return steepness_ / 100.0; }
    QFont AxisFont() const { return axisFont_; }
    void SetAxisFont(const QFont& f);
    QColor AxisFontColor() const { return axisColor_; }
    void SetAxisFontColor(const QColor& c);

    // The points, left to right: x the fraction of the selection (0..1), y in
    // decibels. SetPoints sorts them, pins the first to x 0 and the last to
    // x 1, clamps y to the vertical scale and drops points that would share
    // a position with a neighbour; fewer than two points give the flat line.
    QVector<QPointF> Points() const { return points_; }
    void SetPoints(const QVector<QPointF>& points);
    // The flat line at 0 dB (clamped to the scale) with its two end points.
    void SetFlat();

    // Adds a point between the ends; returns its index, -1 when x lies
    // outside the ends or on an existing point.
    int AddPoint(double x, double y);
    // Moves a point, kept inside the vertical scale and strictly between its
    // neighbours; end points take only the new y.
    void MovePoint(int index, double x, double y);
    // Removes an inner point; the end points stay. False when nothing went.
    bool RemovePoint(int index);

    // The curve's value in decibels at x (0..1), clamped to the scale.
    double ValueAt(double x) const;
    // LineArraySize values of the curve at equal steps from the first point
    // to the last, in decibels.
    std::vector<float> GetLineArray() const;

    // Where the curve is drawn, and the mapping between points and pixels.
    QRectF PlotRect() const;
    // The part of the plot the vertical scale spans.
    QRectF ValueRect() const;
    QPointF ToPixel(const QPointF& point) const;
    QPointF FromPixel(const QPointF& pixel) const;
    // The point whose handle lies under the pixel; -1 when none.
    int PointAt(const QPointF& pixel) const;

    QSize sizeHint() const override { return {545, 200}; }

signals:
    void PointsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double ClampY(double y) const;
    // Slopes (dB per unit of x) at the points for the current spline.
    std::vector<double> Slopes() const;
    double Evaluate(const std::vector<double>& slopes, int segment, double x) const;
    QString XLabel(double fraction) const;
    void Changed();

    double yMin_ = -20, yMax_ = 20;
    QString yCaption_ = "dB";
    qint64 xMin_ = 0, xMax_ = 0;
    QString xCaption_;
    bool grid_ = true, xVisible_ = true, yVisible_ = true;
    int lineArraySize_ = 100000;
    int splineType_ = SplineCardinal;
    int steepness_ = 32;
    QFont axisFont_;
    QColor axisColor_{0xA8, 0xDC, 0xF8};
    QVector<QPointF> points_;
    int dragging_ = -1;
    int hover_ = -1;
};
