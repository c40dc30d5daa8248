/*
 * Draws one block of audio as a waveform, a linear spectrum line, or log-spaced spectrum bars in
 * several styles. ShowArray stores the frames and calls compute. compute averages the channels
 * into the trace, turns a three-window Hann FFT into per-bin decibels, and then calls makeBars,
 * which groups those bins into bars sized to the current plot width. PlotArea, PointFor, XValueAt
 * and LevelAt share one mapping between values and pixels. paintEvent uses it to draw, and
 * mouseMoveEvent uses it to report the value under the pointer.
 */
#include "TAudioVisualization2.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "FftPlans.h"

namespace {

// The margins leave room outside the plot for the level scale on the left and the frequency or
// sample labels below.
constexpr int kLeftMargin = 34;
constexpr int kBottomMargin = 16;
constexpr int kTopMargin = 6;
constexpr int kRightMargin = 8;
constexpr int kBarPitch = 6;   // pixels per bar, gap included

// Example: 12500 gives "12.5k" and 62.4 gives "62"; the 'g' format drops trailing zeros, so 2000
// gives "2k".
QString FrequencyText(double hz) {
    return hz >= 1000 ? QString::number(hz / 1000.0, 'g', 3) + "k" : QString::number(int(std::lround(hz)));
}

}  // namespace

TAudioVisualization2::TAudioVisualization2(QWidget* parent) : QWidget(parent) {
    setObjectName("AudioVisualization");
    // Mouse tracking makes mouseMoveEvent fire without a pressed button, so OnMouseMove follows
    // the pointer continuously.
    setMouseTracking(true);
    setMinimumSize(200, 100);
    scaleFont_ = font();
}

void TAudioVisualization2::SetVisType(int type) {
    // Out-of-range types are clamped to 0..5 rather than rejected, and the bars are rebuilt for
    // the new type.
    visType_ = std::clamp(type, 0, 5);
    makeBars();
    update();
}

void TAudioVisualization2::SetWindowArraySize(int n) {
    // An equal size returns early with no recompute; otherwise the spectrum is recomputed only
    // when data is held.
    n = std::clamp(n, 16, 65536);
    if (n == size_) return;
    size_ = n;
    if (hasData_) compute();
    update();
}

void TAudioVisualization2::SetScaleFont(const QFont& font) {
    scaleFont_ = font;
    update();
}

void TAudioVisualization2::Clear() {
    hasData_ = false;
    frames_ = {};
    // The bins are refilled at the floor for the current size, n/2+1 entries, so the bar levels
    // stay defined after clearing.
    bins_.assign(std::size_t(size_ / 2 + 1), kFloorDb);
    trace_.clear();
    makeBars();
    update();
}

void TAudioVisualization2::ShowArray(const sw::PlanarBuffer& frames) {
    frames_ = frames;
    // A missing or non-positive rate falls back to 44100, so the frequency axes never divide by
    // zero.
    rate_ = frames.sampleRate > 0 ? frames.sampleRate : 44100;
    hasData_ = frames.channelCount() > 0;
    compute();
    update();
}

void TAudioVisualization2::compute() {
    const int n = size_;
    // Each channel contributes 2n samples: shorter input is zero-padded and longer input is
    // truncated. Example: n = 1024 uses 2048 samples.
    const std::size_t total = std::size_t(2 * n);
    const int channels = frames_.channelCount();
    trace_.assign(total, 0.0f);
    std::vector<double> power(std::size_t(n / 2 + 1), 0.0);
    if (channels > 0) {
        const sw::FftPlan& plan = sw::FftPlanFor(n);
        sw::FftBuffers fft(n);
        std::vector<float> padded(total);
        // The Hann window is cached and rebuilt only when the size changes.
        if (hann_.size() != std::size_t(n)) {
            hann_.resize(std::size_t(n));
            for (int i = 0; i < n; ++i) hann_[std::size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / n));
        }
        const std::vector<float>& hann = hann_;
        for (int c = 0; c < channels; ++c) {
            const auto& src = frames_.channels[std::size_t(c)];
            std::fill(padded.begin(), padded.end(), 0.0f);
            std::copy_n(src.begin(), std::min(src.size(), total), padded.begin());
            // trace_ is the average of the channels over the same 2n samples, and the Analog view
            // draws it.
            for (std::size_t i = 0; i < total; ++i) trace_[i] += padded[i] / float(channels);
            // Three windows, each overlapping the next by half.
            for (int w = 0; w < 3; ++w) {
                // The windows start at 0, n/2 and n. With n = 1024 they cover 0-1023, 512-1535 and
                // 1024-2047, which is the whole padded span.
                const float* from = padded.data() + std::size_t(w) * std::size_t(n / 2);
                for (int i = 0; i < n; ++i) fft.in[i] = from[i] * hann[std::size_t(i)];
                plan.Execute(fft);
                for (int b = 0; b <= n / 2; ++b)
                    power[std::size_t(b)] += double(fft.out[b][0]) * fft.out[b][0] + double(fft.out[b][1]) * fft.out[b][1];
            }
        }
    }
    // A sine of amplitude A gives |X| = A * n / 4 under a Hann window.
    const double fullScale = double(n) * n / 16.0;
    bins_.resize(power.size());
    for (std::size_t b = 0; b < power.size(); ++b) {
        // Dividing by three windows times the channel count averages the summed power, and
        // dividing by fullScale maps a full-scale sine to 0 dB. Zero power or no channels gives
        // the floor.
        const double p = channels > 0 ? power[b] / (3.0 * channels) / fullScale : 0.0;
        bins_[b] = p > 0 ? std::max(kFloorDb, 10.0 * std::log10(p)) : kFloorDb;
    }
    makeBars();
}

// The lowest plotted frequency is one bin width or 20 Hz, whichever is higher; with 44100 Hz and n
// = 1024 the bin width is about 43.07 Hz.
double TAudioVisualization2::minFrequency() const { return std::max(20.0, double(rate_) / size_); }

void TAudioVisualization2::makeBars() {
    bars_.clear();
    if (visType_ < Normal) return;
    // There are at least 8 bars, otherwise one per 6 pixels of plot width; resizeEvent calls this
    // again so the count follows the widget.
    const int count = std::max(8, int(PlotArea().width()) / kBarPitch);
    const double lo = minFrequency(), hi = rate_ / 2.0;
    // The bars are spaced evenly in log frequency: each edge is the previous one times ratio, so
    // the last bar ends at the Nyquist frequency.
    const double ratio = std::pow(hi / lo, 1.0 / count);
    bars_.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        Bar& bar = bars_[std::size_t(i)];
        bar.low = lo * std::pow(ratio, i);
        bar.high = bar.low * ratio;
        bar.centre = std::sqrt(bar.low * bar.high);
        if (bins_.empty()) continue;
        const double binWidth = double(rate_) / size_;
        // first and last select the bins whose centre frequency b * binWidth lies in [low, high),
        // and the bar takes the loudest of them.
        const int first = int(std::ceil(bar.low / binWidth));
        const int last = std::min(int(bins_.size()) - 1, int(std::ceil(bar.high / binWidth)) - 1);
        if (first <= last) {
            bar.level = *std::max_element(bins_.begin() + first, bins_.begin() + last + 1);
        } else {
            // Narrower than a bin: the bin under its centre.
            const int b = std::clamp(int(std::lround(bar.centre / binWidth)), 0, int(bins_.size()) - 1);
            bar.level = bins_[std::size_t(b)];
        }
    }
}

QRectF TAudioVisualization2::PlotArea() const {
    // Width and height never drop below 1, so divisions by the plot size stay finite on a tiny
    // widget.
    return QRectF(kLeftMargin, kTopMargin, std::max(1, width() - kLeftMargin - kRightMargin),
                  std::max(1, height() - kTopMargin - kBottomMargin));
}

double TAudioVisualization2::XValueAt(double px) const {
    const QRectF a = PlotArea();
    // Positions outside the plot clamp to its edges. Analog spans sample indices 0..2n-1, Linear
    // spans 0..Nyquist Hz, and the other types run logarithmically from minFrequency to Nyquist.
    const double t = std::clamp((px - a.left()) / a.width(), 0.0, 1.0);
    if (visType_ == Analog) return t * (2.0 * size_ - 1);
    if (visType_ == Linear) return t * rate_ / 2.0;
    const double lo = minFrequency(), hi = rate_ / 2.0;
    return lo * std::pow(hi / lo, t);
}

double TAudioVisualization2::LevelAt(double py) const {
    const QRectF a = PlotArea();
    const double t = std::clamp((py - a.top()) / a.height(), 0.0, 1.0);
    if (visType_ == Analog) {
        // In Analog the centre line is silence and both edges are full scale, so the distance from
        // the centre is turned into dB. Elsewhere 0 dB is at the top and the floor is at the
        // bottom.
        const double amplitude = std::abs(1.0 - 2.0 * t);
        return amplitude > 0 ? std::max(kFloorDb, 20.0 * std::log10(amplitude)) : kFloorDb;
    }
    return t * kFloorDb;
}

QPointF TAudioVisualization2::PointFor(double xValue, double level) const {
    const QRectF a = PlotArea();
    double t = 0;
    // This is the inverse of XValueAt. In Analog the level is turned back into a positive
    // amplitude, so the point lies on or above the centre line, and level 0 maps to the top edge.
    if (visType_ == Analog) t = xValue / (2.0 * size_ - 1);
    else if (visType_ == Linear) t = xValue / (rate_ / 2.0);
    else t = std::log(xValue / minFrequency()) / std::log(rate_ / 2.0 / minFrequency());
    double y = 0;
    if (visType_ == Analog) y = 0.5 - 0.5 * std::pow(10.0, level / 20.0);
    else y = std::clamp(level, kFloorDb, 0.0) / kFloorDb;
    return QPointF(a.left() + std::clamp(t, 0.0, 1.0) * a.width(), a.top() + y * a.height());
}

void TAudioVisualization2::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    makeBars();
}

void TAudioVisualization2::mouseMoveEvent(QMouseEvent* event) {
    // The callback gets the value under the pointer in the current view's units: a sample index or
    // hertz, plus decibels.
    if (OnMouseMove) OnMouseMove(XValueAt(event->position().x()), LevelAt(event->position().y()));
    QWidget::mouseMoveEvent(event);
}

void TAudioVisualization2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF a = PlotArea();
    // Fire, Glass and Kryptonite draw on black with light ink; the other views use white inside
    // the plot and the window colour around it.
    const bool darkView = visType_ == Fire || visType_ == Glass || visType_ == Kryptonite;
    const QColor background = darkView ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor ink = darkView ? QColor(200, 200, 200) : QColor(40, 40, 40);
    const QColor grid = darkView ? QColor(50, 50, 60) : QColor(215, 215, 215);
    const QColor wave(0x00, 0x00, 0x64);
    p.fillRect(rect(), darkView ? QColor(20, 20, 24) : palette().window().color());
    p.fillRect(a, background);
    p.setFont(scaleFont_);
    const QFontMetrics fm(scaleFont_);

    // Level scale (or amplitude in Analog) on the left.
    if (visType_ == Analog) {
        for (double v : {1.0, 0.5, 0.0, -0.5, -1.0}) {
            const double y = a.top() + (0.5 - 0.5 * v) * a.height();
            p.setPen(grid);
            p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            p.setPen(ink);
            p.drawText(QRectF(0, y - fm.height() / 2.0, kLeftMargin - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v, 'g', 2));
        }
    } else {
        for (int db = 0; db >= -120; db -= 20) {
            const double y = a.top() + db / kFloorDb * a.height();
            p.setPen(grid);
            p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            p.setPen(ink);
            p.drawText(QRectF(0, y - fm.height() / 2.0, kLeftMargin - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(db));
        }
    }
    // X scale at the bottom.
    auto xLabel = [&](double value, const QString& text) {
        const double x = PointFor(value, 0).x();
        p.setPen(grid);
        p.drawLine(QPointF(x, a.top()), QPointF(x, a.bottom()));
        p.setPen(ink);
        const int w = fm.horizontalAdvance(text);
        // Each label is centred on its grid line but clamped so it never runs past either side of
        // the widget.
        p.drawText(QPointF(std::clamp(x - w / 2.0, 0.0, double(width() - w)), a.bottom() + fm.ascent() + 2), text);
    };
    if (visType_ == Analog) {
        // There are eight labels across the 2n samples: with n = 1024 they fall every 256 samples,
        // from 0 to 1792.
        const int step = std::max(1, 2 * size_ / 8);
        for (int s = 0; s < 2 * size_; s += step) xLabel(s, QString::number(s));
    } else if (visType_ == Linear) {
        const double nyq = rate_ / 2.0;
        // The step is a power of ten near a quarter of Nyquist, doubled when that would give more
        // than ten labels. Example: 44100 Hz gives Nyquist 22050 and step 1000, doubled to 2000,
        // so the labels run from 0 to 22k.
        const double step = std::pow(10.0, std::floor(std::log10(nyq / 4)));
        const double use = nyq / step > 10 ? step * 2 : step;
        for (double f = 0; f <= nyq; f += use) xLabel(f, FrequencyText(f));
    } else {
        // The marks are fixed, and each is drawn only when it lies inside the plotted range.
        for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
            if (f >= minFrequency() && f <= rate_ / 2.0) xLabel(f, FrequencyText(f));
    }

    p.save();
    p.setClipRect(a);
    // Antialiasing is on only for the line views; the bars stay on pixel edges.
    p.setRenderHint(QPainter::Antialiasing, visType_ == Analog || visType_ == Linear);
    if (visType_ == Analog && !trace_.empty()) {
        QPainterPath path;
        const std::size_t n = trace_.size();
        const double dx = a.width() / double(n - 1);
        // At most a few points per pixel: the extremes of each column.
        const std::size_t perColumn = std::max<std::size_t>(1, std::size_t(n / std::max(1.0, a.width())));
        bool first = true;
        for (std::size_t i = 0; i < n; i += perColumn) {
            const std::size_t end = std::min(n, i + perColumn);
            const auto [mn, mx] = std::minmax_element(trace_.begin() + long(i), trace_.begin() + long(end));
            for (float v : {*mn, *mx}) {
                const QPointF pt(a.left() + double(i) * dx, a.top() + (0.5 - 0.5 * double(v)) * a.height());
                if (first) path.moveTo(pt);
                else path.lineTo(pt);
                first = false;
                // With one sample per group the minimum and maximum are that same sample, so it is
                // added once.
                if (perColumn == 1) break;
            }
        }
        p.setPen(QPen(wave, 1.2));
        p.drawPath(path);
    } else if (visType_ == Linear && hasData_) {
        QPainterPath path;
        for (std::size_t b = 0; b < bins_.size(); ++b) {
            const QPointF pt = PointFor(BinFrequency(int(b)), bins_[b]);
            if (b == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        p.setPen(QPen(wave, 1.2));
        p.drawPath(path);
    } else if (visType_ >= Normal && hasData_) {
        for (const Bar& bar : bars_) {
            const double x0 = PointFor(bar.low, 0).x(), x1 = PointFor(bar.high, 0).x();
            const double top = PointFor(bar.centre, bar.level).y();
            // Each bar spans its frequency band less a pixel of gap, rises from the bottom to its
            // level at the centre frequency, and stays at least one pixel wide.
            const QRectF r(QPointF(x0 + 0.5, top), QPointF(std::max(x0 + 1.5, x1 - 1.0), a.bottom()));
            switch (visType_) {
            case Normal:
                p.fillRect(r, wave);
                break;
            case Fire: {
                QLinearGradient g(0, a.bottom(), 0, a.top());
                g.setColorAt(0, QColor(200, 0, 0));
                g.setColorAt(0.6, QColor(255, 140, 0));
                g.setColorAt(1, QColor(255, 255, 60));
                p.fillRect(r, g);
                break;
            }
            case Glass:
                p.fillRect(r, QColor(70, 140, 255, 110));
                p.fillRect(QRectF(r.left(), r.top(), r.width(), 2), QColor(170, 210, 255, 220));
                break;
            case Kryptonite: {
                // A faint glow slightly larger than the bar is painted first, then the gradient
                // over it.
                p.fillRect(r.adjusted(-1.5, -3, 1.5, 0), QColor(60, 255, 90, 50));
                QLinearGradient g(0, a.bottom(), 0, a.top());
                g.setColorAt(0, QColor(0, 90, 20));
                g.setColorAt(1, QColor(120, 255, 120));
                p.fillRect(r, g);
                break;
            }
            default: break;
            }
        }
    }
    // The frame is drawn after restore, so the clip to the plot does not cut it.
    p.restore();
    p.setPen(ink);
    p.drawRect(a.adjusted(0, 0, -1, -1));
}
