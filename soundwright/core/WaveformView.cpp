/*
 * Draws the editor's document as one lane per channel, either as a waveform from peak summaries or
 * as a cached spectrogram, with selection, markers, cursor and axes. Every position goes through
 * view(), which gives the visible sample range, and WaveArea(), the rectangle left after the axis
 * strips and border. SampleAt and XOf convert between the two. xTicks and yTicks choose the labels
 * both for painting and for the label queries. Mouse presses and drags set the cursor or the
 * selection in the editor's position, around anchor_.
 */
#include "WaveformView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Spectrum.h"
#include "editor/TAudioEditor2.h"

namespace {

// Axis strips are dark in both colour sets so the axis text stays readable.
const QColor kScaleBackground(0x26, 0x2c, 0x38);
const QColor kBookmarkColour(0xff, 0xb0, 0x30);
const QColor kRegionColour(0x40, 0xc0, 0xff);
// Frames per min/max summary entry of the engine's blocks, and per coarse
// entry (16 summary entries).
constexpr std::int64_t kSummaryGrain = 256;
constexpr std::int64_t kCoarseGrain = 16 * kSummaryGrain;
// Frames per block of a file read in one go: its blocks' own extremes are
// kept in the document's tree.
constexpr std::int64_t kBlockGrain = 65536;

// The smallest value of the 1-2-5 series (times `unit`) that is at least x.
double NiceStep(double x, double unit = 1) {
    // Takes the power of ten at or below x/unit and tries 1, 2 and 5 times it. x = 37 returns 50,
    // and x = 0.003 with unit 0.0001 returns 0.005. The last return covers rounding in log10.
    if (x <= unit) return unit;
    const double exp10 = std::pow(10.0, std::floor(std::log10(x / unit)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * exp10 * unit >= x) return m * exp10 * unit;
    return 10 * exp10 * unit;
}

// Seconds between time labels: decimal fractions down to 0.1 ms, then
// whole seconds and minutes.
double NiceSeconds(double x) {
    // Under a second, the step comes from the 1-2-5 series in 0.1 ms units, capped at 1 s. Up to
    // an hour it is the first listed value that fits, and beyond that it is hours in the 1-2-5
    // series.
    if (x < 1) return std::min(1.0, NiceStep(x, 0.0001));
    for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0})
        if (s >= x) return s;
    return NiceStep(x, 3600);
}

}  // namespace

// Format 1 is the raw sample number. Any other format is minutes:seconds.fraction, with minutes
// never wrapped. At 44100 Hz, sample 66150 gives units = (661500000 + 22050) / 44100 = 15000,
// which prints as 0:01.5000.
QString ScaleXText(std::int64_t sample, int sampleRate, int format) {
    if (format == 1) return QString::number(sample);
    if (sampleRate <= 0) sampleRate = 44100;
    // Tenths of a millisecond, rounded.
    const std::int64_t units = (sample * 10000 + sampleRate / 2) / sampleRate;
    const std::int64_t minutes = units / 600000;
    const std::int64_t seconds = units / 10000 % 60;
    const std::int64_t frac = units % 10000;
    return QString::asprintf("%lld:%02lld.%04lld", static_cast<long long>(minutes), static_cast<long long>(seconds),
                             static_cast<long long>(frac));
}

QString ScaleYText(double amplitude, int format) {
    switch (format) {
    // Format 1 gives 16-bit values, and format 2 gives decimals, with three places for small
    // non-zero values. Any other format gives decibels of the magnitude, so ±0.5 both show -6 and
    // values under 1e-9 show -inf.
    case 1: return QString::number(std::llround(amplitude * 32768.0));
    case 2: {
        const QString t = QString::number(amplitude, 'f', std::abs(amplitude) < 0.1 && amplitude != 0 ? 3 : 2);
        return t == "-0.00" ? QString("0.00") : t;
    }
    default: {
        const double a = std::abs(amplitude);
        if (a < 1e-9) return "-inf";
        const long long db = std::llround(20 * std::log10(a));
        return QString::number(db == 0 ? 0 : db);
    }
    }
}

WaveformView::WaveformView(sw::TAudioEditor2& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
    setObjectName("AudioEditor");
    setMinimumSize(200, 120);
    setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    scaleFont_ = font();
    scaleFont_.setPointSize(7);
}

void WaveformView::SetDarkColours(bool dark) {
    dark_ = dark;
    update();
}

// Windows colour values are blue in the high byte: $66FF66 and $640000.
QColor WaveformView::BackgroundColour() const { return dark_ ? QColor(0, 0, 0) : QColor(0xFF, 0xFF, 0xFF); }
QColor WaveformView::WaveColour() const { return dark_ ? QColor(0x66, 0xFF, 0x66) : QColor(0x00, 0x00, 0x64); }

void WaveformView::SetVerticalZoom(int percent) {
    verticalZoom_ = percent;
    update();
}

// The percent is the amplitude, as a share of full scale, that reaches the lane edge, floored at
// kMinVerticalSpan. At 50, half-scale peaks touch the edges.
double WaveformView::VisibleAmplitude() const { return std::max(verticalZoom_, kMinVerticalSpan) / 100.0; }

void WaveformView::SetTypeView(int type) {
    // Only 1 selects the spectrum; any other value gives the waveform.
    typeView_ = type == 1 ? 1 : 0;
    update();
}

void WaveformView::SetScaleXFormat(int format) {
    // Any value but 1 (samples) becomes 2 (time). For Y, anything but 1 or 2 becomes 3 (decibels).
    scaleX_.ScaleFormat = format == 1 ? 1 : 2;
    update();
}

void WaveformView::SetScaleYFormat(int format) {
    scaleY_.ScaleFormat = format == 1 || format == 2 ? format : 3;
    update();
}

void WaveformView::SetScaleXVisible(bool visible) {
    scaleX_.ScaleVisible = visible;
    update();
}

void WaveformView::SetScaleYVisible(bool visible) {
    scaleY_.ScaleVisible = visible;
    update();
}

void WaveformView::SetScaleFont(const QFont& font, const QColor& colour) {
    scaleFont_ = font;
    scaleColour_ = colour;
    update();
}

void WaveformView::SetTypeBorder(int border) {
    typeBorder_ = std::clamp(border, 0, 32);
    update();
}

QRect WaveformView::ScaleYArea() const {
    if (!scaleY_.ScaleVisible) return {};
    const QFontMetrics fm(scaleFont_);
    // The width is that of the label -32768 plus a margin. ScaleXArea repeats it for its left
    // edge, so the two must change together.
    const int w = fm.horizontalAdvance("-32768") + 8;
    return QRect(0, 0, w, height() - ScaleXArea().height());
}

QRect WaveformView::ScaleXArea() const {
    if (!scaleX_.ScaleVisible) return {};
    const QFontMetrics fm(scaleFont_);
    const int h = fm.height() + 6;
    const int left = scaleY_.ScaleVisible ? QFontMetrics(scaleFont_).horizontalAdvance("-32768") + 8 : 0;
    return QRect(left, height() - h, width() - left, h);
}

// The area is kept at least 1x1, so that the per-pixel divisions elsewhere never divide by zero.
QRect WaveformView::WaveArea() const {
    const int left = ScaleYArea().width();
    const int bottom = ScaleXArea().height();
    QRect r(left, 0, width() - left, height() - bottom);
    r.adjust(typeBorder_, typeBorder_, -typeBorder_, -typeBorder_);
    if (r.width() < 1) r.setWidth(1);
    if (r.height() < 1) r.setHeight(1);
    return r;
}

void WaveformView::view(std::int64_t& start, std::int64_t& end) const {
    auto& pos = editor_.Position();
    start = pos.ViewStart();
    end = pos.ViewEnd();
    // An empty or inverted view falls back to the whole document, at least one sample long.
    if (end <= start) {
        start = 0;
        end = std::max<std::int64_t>(1, pos.Length());
    }
}

// Rounds to the nearest sample and clamps to 0..Length, so the position after the last sample is
// reachable. A view of 0..1000 over 500 pixels maps a point 250 pixels in to sample 500.
std::int64_t WaveformView::SampleAt(int x) const {
    if (!editor_.IsOpen()) return 0;
    std::int64_t s, e;
    view(s, e);
    const QRect a = WaveArea();
    const double perPixel = double(e - s) / a.width();
    const std::int64_t sample = s + std::llround((x - a.left()) * perPixel);
    return std::clamp<std::int64_t>(sample, 0, editor_.Position().Length());
}

int WaveformView::XOf(std::int64_t sample) const {
    std::int64_t s, e;
    view(s, e);
    const QRect a = WaveArea();
    const double perPixel = double(e - s) / a.width();
    const double x = (sample - s) / perPixel;
    // The clamp keeps samples far outside the view from overflowing int. Samples before the view
    // land left of the area, which callers test.
    return a.left() + int(std::clamp(std::floor(x), -1e6, 1e6));
}

QList<WaveformView::Tick> WaveformView::xTicks() const {
    QList<Tick> ticks;
    if (!editor_.IsOpen()) return ticks;
    std::int64_t s, e;
    view(s, e);
    const QRect a = WaveArea();
    const int rate = editor_.FileInfo().SampleRate();
    const QFontMetrics fm(scaleFont_);
    // Labels sit at least the width of the view-end label plus 16 pixels apart. For example, 10 s
    // at 44100 Hz over 1000 pixels is 441 samples per pixel, and a 60-pixel label needs 26460
    // samples (0.6 s). NiceSeconds raises that to 1 s, so ticks fall on multiples of 44100.
    const int labelWidth = fm.horizontalAdvance(ScaleXText(e, rate, scaleX_.ScaleFormat)) + 16;
    const double samplesPerPixel = double(e - s) / a.width();
    const double minSamples = samplesPerPixel * labelWidth;
    double step;
    if (scaleX_.ScaleFormat == 1) step = NiceStep(minSamples);
    else step = NiceSeconds(minSamples / std::max(1, rate)) * std::max(1, rate);
    if (step <= 0) return ticks;
    for (double t = std::ceil(s / step) * step; t <= e && ticks.size() < 1000; t += step) {
        const std::int64_t sample = std::llround(t);
        ticks << Tick{XOf(sample), ScaleXText(sample, rate, scaleX_.ScaleFormat)};
    }
    return ticks;
}

QList<WaveformView::Tick> WaveformView::yTicks(int top, int height) const {
    QList<Tick> ticks;
    const int mid = top + height / 2;
    const int half = std::max(1, height / 2 - 2);
    constexpr int kMinGap = 12;
    if (typeView_ == 1) {
        // Frequency, low at the bottom.
        const int rate = editor_.IsOpen() ? editor_.FileInfo().SampleRate() : 44100;
        const double nyquist = rate / 2.0;
        // Gives about one label per 20 pixels. Prepending leaves the list ordered top first.
        const double step = NiceStep(nyquist * 20.0 / std::max(1, height));
        for (double f = 0; f <= nyquist && ticks.size() < 200; f += step) {
            const int y = top + height - 1 - int(f / nyquist * (height - 1));
            const QString text = f >= 1000 ? QString::number(f / 1000.0, 'g', 3) + "k" : QString::number(f);
            ticks.prepend(Tick{y, text});
        }
        return ticks;
    }
    const double range = VisibleAmplitude();
    auto yOf = [&](double amp) { return mid - int(std::lround(amp / range * half)); };
    QList<double> upper;   // amplitudes above the centre line, top first
    if (scaleY_.ScaleFormat == 3) {
        int lastY = -1000;
        for (double db : {0.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -8.0, -10.0, -12.0, -15.0, -18.0, -21.0, -24.0,
                          -30.0, -36.0, -42.0, -48.0, -60.0, -72.0, -90.0}) {
            const double amp = std::pow(10.0, db / 20);
            // A dB tick is skipped if it lies above the visible range (a small tolerance keeps 0
            // dB at 100%), or if it is within kMinGap pixels of the previous tick or the centre.
            if (amp > range * 1.0001) continue;
            const int y = yOf(amp);
            if (y - lastY < kMinGap || mid - y < kMinGap) continue;
            upper << amp;
            lastY = y;
        }
    } else {
        const double unit = scaleY_.ScaleFormat == 1 ? 1.0 / 32768 : 0.01;
        // Ticks are at least 1.5·kMinGap pixels apart. With range 1.0 and half 98 the minimum step
        // is 0.184, which rounds up to 0.2. Stopping above step/2 keeps rounding drift from adding
        // a second zero.
        const double step = NiceStep(range * kMinGap * 1.5 / half, unit);
        for (double amp = std::floor(range / step) * step; amp > step / 2; amp -= step) upper << amp;
    }
    // Upper ticks come first, then the centre, then the mirrored ticks, so the list runs from top
    // to bottom.
    for (double amp : upper) ticks << Tick{yOf(amp), ScaleYText(amp, scaleY_.ScaleFormat)};
    ticks << Tick{mid, ScaleYText(0, scaleY_.ScaleFormat)};
    for (auto it = upper.crbegin(); it != upper.crend(); ++it)
        ticks << Tick{yOf(-*it), ScaleYText(-*it, scaleY_.ScaleFormat)};
    return ticks;
}

QStringList WaveformView::ScaleXLabels() const {
    QStringList out;
    if (!scaleX_.ScaleVisible) return out;
    for (const Tick& t : xTicks()) out << t.text;
    return out;
}

QStringList WaveformView::ScaleYLabels() const {
    QStringList out;
    if (!scaleY_.ScaleVisible || !editor_.IsOpen()) return out;
    const int channels = std::max(1, editor_.FileInfo().Channels());
    const QRect a = WaveArea();
    const int lane = a.height() / channels;
    // All lanes have the same height, so the first lane's labels stand for every lane.
    for (const Tick& t : yTicks(a.top(), lane)) out << t.text;
    return out;
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kScaleBackground);
    const QRect area = WaveArea();
    p.fillRect(area, BackgroundColour());
    const int channels = editor_.IsOpen() ? editor_.FileInfo().Channels() : 0;
    if (channels > 0) {
        p.save();
        // Clipping keeps the lane drawing out of the axis strips. The clip is dropped again before
        // the scales are drawn.
        p.setClipRect(area);
        auto& pos = editor_.Position();
        const bool selected = pos.HasSelection() && pos.SelEnd() > pos.SelStart();
        auto selectionRect = [&] {
            const int x0 = std::clamp(XOf(pos.SelStart()), area.left(), area.right() + 1);
            const int x1 = std::clamp(XOf(pos.SelEnd()), area.left(), area.right() + 1);
            return QRect(x0, area.top(), std::max(1, x1 - x0), area.height());
        };
        if (typeView_ == 1) {
            drawSpectrum(p, area, channels);
            // The spectrum is opaque, so its selection is a translucent overlay drawn afterwards.
            // The waveform's selection is a solid fill drawn under the wave.
            if (selected) p.fillRect(selectionRect(), dark_ ? QColor(255, 255, 255, 60) : QColor(0, 0, 0x64, 50));
        } else {
            if (selected) p.fillRect(selectionRect(), dark_ ? QColor(0x2a, 0x40, 0x66) : QColor(0xc8, 0xd8, 0xf0));
            drawWave(p, area, channels);
        }
        drawMarkers(p, area);
        const int cx = XOf(pos.CurrentPosition());
        if (cx >= area.left() && cx <= area.right()) {
            p.setPen(dark_ ? QColor(0xff, 0xff, 0xff) : QColor(0xd0, 0x20, 0x20));
            p.drawLine(cx, area.top(), cx, area.bottom());
        }
        p.restore();
    }
    // With no document open, channels counts as 1 so that the lane height stays defined.
    drawScales(p, area, std::max(1, channels));
}

void WaveformView::drawWave(QPainter& p, const QRect& area, int channels) {
    std::int64_t viewStart, viewEnd;
    view(viewStart, viewEnd);
    const std::int64_t length = editor_.Position().Length();
    const int w = area.width();
    const double perPixel = double(viewEnd - viewStart) / w;
    const double range = VisibleAmplitude();
    // Integer division leaves any leftover pixels at the bottom blank.
    const int lane = area.height() / channels;
    std::vector<std::int64_t> bounds;
    std::vector<sw::MinMax> peaks;
    QVector<QLine> strokes;
    for (int ch = 0; ch < channels; ++ch) {
        const int top = area.top() + ch * lane;
        const int mid = top + lane / 2;
        const int half = std::max(1, lane / 2 - 2);
        if (ch > 0) {
            p.setPen(dark_ ? QColor(0x40, 0x48, 0x58) : QColor(0x90, 0x90, 0x90));
            p.drawLine(area.left(), top, area.right(), top);
        }
        p.setPen(dark_ ? QColor(0x30, 0x40, 0x58) : QColor(0xc0, 0xc0, 0xc0));
        p.drawLine(area.left(), mid, area.right(), mid);
        p.setPen(WaveColour());
        auto yOf = [&](double v) { return mid - int(std::clamp(v / range, -1.0, 1.0) * half); };
        if (perPixel >= 1) {
            // One vertical stroke per column from the block summaries. When
            // a column holds many summary steps, its edges are put on the
            // coarsest summary step that is at most half a column (a sample
            // moves by one column at most): few entries are read per column
            // and the cost of a redraw does not grow with the document's
            // length.
            // All columns come from one walk of the channel's block tree.
            const std::int64_t grain = perPixel >= 2 * kBlockGrain    ? kBlockGrain
                                       : perPixel >= 2 * kCoarseGrain  ? kCoarseGrain
                                       : perPixel >= 2 * kSummaryGrain ? kSummaryGrain
                                                                       : 1;
            // For example, 10000 frames per pixel is at least 2·4096 but below 2·65536, so the
            // edges snap down to multiples of 4096.
            auto snap = [grain](std::int64_t v) { return v / grain * grain; };
            int columns = 0;
            bounds.resize(std::size_t(w) + 1);
            for (int x = 0; x <= w; ++x) {
                const std::int64_t s = std::min({viewEnd, length, snap(viewStart + std::int64_t(x * perPixel))});
                // Edges are clamped to the view end and the document length and made strictly
                // increasing, so each column spans at least one frame. Only columns that start
                // before the end are counted and handed to PeakColumns.
                bounds[std::size_t(x)] = std::max<std::int64_t>(s, x > 0 ? bounds[std::size_t(x) - 1] + 1 : s);
                if (x < w && s < length) columns = x + 1;
            }
            peaks.resize(std::size_t(std::max(columns, 0)));
            editor_.PeakColumns(ch, bounds.data(), columns, peaks.data());
            strokes.clear();
            for (int x = 0; x < columns; ++x) {
                // Screen y grows downwards, so the maximum gives the upper end of the stroke. yOf
                // pins values beyond the zoom to the lane edge.
                const int y0 = yOf(peaks[std::size_t(x)].max), y1 = yOf(peaks[std::size_t(x)].min);
                strokes.append(QLine(area.left() + x, y0, area.left() + x, std::max(y0, y1)));
            }
            p.drawLines(strokes);
        } else {
            // Fewer samples than columns: a line through the samples, with
            // a dot on each when they are far apart.
            const std::int64_t first = std::max<std::int64_t>(0, viewStart);
            // The read runs through viewEnd inclusive, so the line reaches the right edge. A view
            // that lies past the document skips this channel.
            const std::int64_t count = std::min(length, viewEnd + 1) - first;
            if (count <= 0) continue;
            std::vector<float> samples(static_cast<std::size_t>(count));
            const std::int64_t got = editor_.ReadChannel(ch, first, count, samples.data());
            QPolygon line;
            for (std::int64_t i = 0; i < got; ++i)
                line << QPoint(area.left() + int(std::floor((first + i - viewStart) / perPixel)), yOf(samples[i]));
            p.drawPolyline(line);
            // Dots appear only when samples are more than six pixels apart.
            if (perPixel < 1.0 / 6) {
                p.setBrush(WaveColour());
                for (const QPoint& pt : line) p.drawEllipse(pt, 2, 2);
                p.setBrush(Qt::NoBrush);
            }
        }
    }
}

void WaveformView::drawSpectrum(QPainter& p, const QRect& area, int channels) {
    std::int64_t viewStart, viewEnd;
    view(viewStart, viewEnd);
    const int lane = area.height() / channels;
    const SpectrumKey key{editor_.StateSerial(), viewStart, viewEnd, QSize(area.width(), lane), dark_, channels};
    // Any change of document state, view, lane size, colour set or channel count re-renders every
    // channel; otherwise the stored images are reused.
    if (!(key == spectrumKey_) || spectrum_.size() != channels) {
        spectrum_.clear();
        for (int ch = 0; ch < channels; ++ch)
            spectrum_ << RenderSpectrum(editor_, ch, viewStart, viewEnd, QSize(area.width(), lane), dark_);
        spectrumKey_ = key;
        ++spectrumRenders_;
    }
    for (int ch = 0; ch < channels; ++ch) p.drawImage(area.left(), area.top() + ch * lane, spectrum_[ch]);
}

void WaveformView::drawMarkers(QPainter& p, const QRect& area) {
    auto& markers = editor_.Markers();
    const int count = markers.MarkerCount();
    if (count == 0) return;
    p.setFont(scaleFont_);
    const QFontMetrics fm(scaleFont_);
    const int strip = fm.height() + 2;
    // Markers are numbered from 1. A marker with a length is a region: a faint fill, a name strip
    // at the top and dashed edges. A marker without a length gets a line and a name flag at the
    // bottom, drawn only when inside the area.
    for (int i = 1; i <= count; ++i) {
        const auto m = markers.MarkerAt(i);
        const int x0 = XOf(m.position);
        const QString name = QString::fromStdString(m.name);
        if (m.length > 0) {
            const int x1 = XOf(m.position + m.length);
            if (x1 < area.left() || x0 > area.right()) continue;
            QColor fill = kRegionColour;
            fill.setAlpha(50);
            p.fillRect(QRect(x0, area.top(), std::max(1, x1 - x0), area.height()), fill);
            fill.setAlpha(150);
            p.fillRect(QRect(x0, area.top(), std::max(1, x1 - x0), strip), fill);
            p.setPen(QPen(kRegionColour, 1, Qt::DashLine));
            p.drawLine(x0, area.top(), x0, area.bottom());
            p.drawLine(x1, area.top(), x1, area.bottom());
            p.setPen(Qt::white);
            p.drawText(QRect(std::max(x0, area.left()) + 3, area.top(), std::max(0, x1 - std::max(x0, area.left()) - 4), strip),
                       Qt::AlignVCenter | Qt::AlignLeft, fm.elidedText(name, Qt::ElideRight, std::max(0, x1 - x0 - 4)));
        } else {
            if (x0 < area.left() || x0 > area.right()) continue;
            p.setPen(QPen(kBookmarkColour, 1, Qt::DashLine));
            p.drawLine(x0, area.top(), x0, area.bottom());
            const int tw = fm.horizontalAdvance(name) + 6;
            const QRect flag(x0, area.bottom() - strip + 1, tw, strip);
            p.fillRect(flag, kBookmarkColour);
            p.setPen(Qt::black);
            p.drawText(flag, Qt::AlignCenter, name);
        }
    }
}

void WaveformView::drawScales(QPainter& p, const QRect& area, int channels) {
    p.setFont(scaleFont_);
    const QFontMetrics fm(scaleFont_);
    if (scaleX_.ScaleVisible) {
        const QRect r = ScaleXArea();
        p.setPen(scaleColour_);
        for (const Tick& t : xTicks()) {
            if (t.pos < area.left() || t.pos > area.right()) continue;
            p.drawLine(t.pos, r.top(), t.pos, r.top() + 3);
            const int tw = fm.horizontalAdvance(t.text);
            // Each label is centred on its tick but kept inside the strip.
            const int x = std::clamp(t.pos - tw / 2, r.left(), r.right() - tw);
            p.drawText(QPoint(x, r.top() + 3 + fm.ascent() + 1), t.text);
        }
    }
    if (scaleY_.ScaleVisible && editor_.IsOpen()) {
        const QRect r = ScaleYArea();
        const int lane = area.height() / channels;
        p.setPen(scaleColour_);
        for (int ch = 0; ch < channels; ++ch) {
            const int top = area.top() + ch * lane;
            for (const Tick& t : yTicks(top, lane)) {
                p.drawLine(r.right() - 3, t.pos, r.right(), t.pos);
                const int tw = fm.horizontalAdvance(t.text);
                // Each label is kept inside its own lane, so edge labels do not spill into the
                // next channel.
                const int y = std::clamp(t.pos + fm.ascent() / 2 - 1, top + fm.ascent(), top + lane - 1);
                p.drawText(QPoint(r.right() - 5 - tw, y), t.text);
            }
        }
    }
}

void WaveformView::selectTo(std::int64_t sample) {
    auto& pos = editor_.Position();
    const std::int64_t a = std::min(anchor_, sample), b = std::max(anchor_, sample);
    pos.SetHasSelection(true);
    pos.SetSelStart(a);
    pos.SetSelEnd(b);
}

void WaveformView::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // Clicks on an axis strip only emit its signal, with the global position, and never move the
    // cursor.
    if (ScaleXArea().contains(pt)) {
        if (e->button() == Qt::LeftButton) emit OnScaleXClick(e->globalPosition().toPoint());
        return;
    }
    if (ScaleYArea().contains(pt)) {
        if (e->button() == Qt::LeftButton) emit OnScaleYClick(e->globalPosition().toPoint());
        return;
    }
    if (e->button() != Qt::LeftButton || !editor_.IsOpen()) return;
    setFocus();
    auto& pos = editor_.Position();
    const std::int64_t sample = SampleAt(pt.x());
    if (e->modifiers() & Qt::ShiftModifier) {
        // Extend: the edge farther from the click stays put.
        if (pos.HasSelection() && pos.SelEnd() > pos.SelStart())
            anchor_ = std::abs(sample - pos.SelStart()) > std::abs(sample - pos.SelEnd()) ? pos.SelStart() : pos.SelEnd();
        else
            anchor_ = pos.CurrentPosition();
        selectTo(sample);
        dragMoved_ = true;
    } else {
        // A plain click places the cursor. It becomes a selection only once the mouse moves.
        anchor_ = sample;
        pos.SetHasSelection(false);
        pos.SetCurrentPosition(sample);
        dragMoved_ = false;
    }
    pressX_ = pt.x();
    dragging_ = true;
    update();
}

void WaveformView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_ || !(e->buttons() & Qt::LeftButton) || !editor_.IsOpen()) return;
    const int x = int(e->position().x());
    // Moves of under 3 pixels from the press are ignored, so a shaky click still just places the
    // cursor.
    if (!dragMoved_ && std::abs(x - pressX_) < 3) return;
    dragMoved_ = true;
    selectTo(SampleAt(x));
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
    QWidget::mouseReleaseEvent(e);
}
