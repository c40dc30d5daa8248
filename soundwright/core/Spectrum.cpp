/*
 * Draws a spectrogram of one channel over a sample range into an image. Each pixel column gets the
 * averaged power of Hann-windowed FFTs of the samples under it, turned into decibels and then into
 * a colour from a ramp built by SpectrumColour. Rows map to frequency bins, with the highest
 * frequency at the top.
 */
#include "Spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "FftPlans.h"
#include "editor/TAudioEditor2.h"

// Clamps the level to 0..1, finds the first stop at or above it and mixes it linearly with the
// stop before it, truncating each channel. In the dark set, 0.4 lies between the stops at 0.3 and
// 0.55, so t = 0.1 / 0.25 = 0.4.
QRgb SpectrumColour(double level, bool dark) {
    level = std::clamp(level, 0.0, 1.0);
    // Dark: black -> blue -> green -> yellow -> white. Light: white -> blue -> dark red.
    struct Stop { double at; int r, g, b; };
    static const Stop darkStops[] = {{0, 0, 0, 0}, {0.3, 0, 0, 140}, {0.55, 0, 170, 90}, {0.8, 240, 230, 0}, {1, 255, 255, 255}};
    static const Stop lightStops[] = {{0, 255, 255, 255}, {0.35, 150, 180, 255}, {0.65, 40, 40, 200}, {1, 120, 0, 0}};
    const Stop* stops = dark ? darkStops : lightStops;
    // n must match the number of entries in the chosen stop table.
    const int n = dark ? 5 : 4;
    for (int i = 1; i < n; ++i) {
        if (level <= stops[i].at) {
            const double t = (level - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            auto mix = [t](int a, int b) { return int(a + (b - a) * t); };
            return qRgb(mix(stops[i - 1].r, stops[i].r), mix(stops[i - 1].g, stops[i].g), mix(stops[i - 1].b, stops[i].b));
        }
    }
    return qRgb(stops[n - 1].r, stops[n - 1].g, stops[n - 1].b);
}

QImage RenderSpectrum(sw::TAudioEditor2& editor, int ch, std::int64_t viewStart, std::int64_t viewEnd,
                      QSize size, bool dark) {
    // The image is at least 1x1, so w and h are never zero and the per-pixel and per-row divisions
    // stay defined. An empty view or document returns the image in the zero-level colour.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(SpectrumColour(0, dark));
    const int w = image.width(), h = image.height();
    const std::int64_t length = editor.Position().Length();
    if (viewEnd <= viewStart || length <= 0) return image;
    constexpr int N = kSpectrumWindow;
    constexpr int bins = N / 2;
    static const std::vector<float> hann = [] {
        std::vector<float> v(N);
        for (int i = 0; i < N; ++i) v[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / (N - 1)));
        return v;
    }();
    const sw::FftPlan& plan = sw::FftPlanFor(N);
    sw::FftBuffers fft(N);
    std::vector<float> block(N);
    std::vector<float> column(bins);
    const double perPixel = double(viewEnd - viewStart) / w;
    // Rows to bins: bin of row y (row 0 at the top = highest frequency).
    std::vector<int> rowBin(h);
    // Row y reads bin floor((h-1-y)·bins/h). With h = 4 and bins = 8, row 0 reads bin 6 and row 3
    // reads bin 0.
    for (int y = 0; y < h; ++y) rowBin[y] = std::clamp(int((h - 1 - y) * double(bins) / h), 0, bins - 1);
    // A column stands for all the samples under it: the power of up to
    // kMaxWindows windows spread over its span is averaged, so short sounds
    // between two columns' centres still show.
    constexpr int kMaxWindows = 32;
    QRgb ramp[256];
    // A pixel then costs a table lookup instead of a stop search.
    for (int i = 0; i < 256; ++i) ramp[i] = SpectrumColour(i / 255.0, dark);
    std::vector<float> span;
    std::vector<double> power(bins);
    // Reads N samples from `from` (zeros outside the document) into block.
    auto readWindow = [&](std::int64_t from, const float* cached, std::int64_t cachedFrom, std::int64_t cachedCount) {
        std::fill(block.begin(), block.end(), 0.0f);
        const std::int64_t readFrom = std::max<std::int64_t>(0, from);
        const std::int64_t skip = readFrom - from;
        const std::int64_t count = std::min<std::int64_t>(N - skip, length - readFrom);
        if (count <= 0) return;
        if (cached && readFrom >= cachedFrom && readFrom + count <= cachedFrom + cachedCount)
            std::copy(cached + (readFrom - cachedFrom), cached + (readFrom - cachedFrom) + count, block.data() + skip);
        else
            editor.ReadChannel(ch, readFrom, count, block.data() + skip);
    };
    for (int x = 0; x < w; ++x) {
        const std::int64_t colStart = viewStart + std::int64_t(x * perPixel);
        const std::int64_t colEnd = std::max(colStart + 1, viewStart + std::int64_t((x + 1) * perPixel));
        if (colStart >= length) break;
        const std::int64_t width = colEnd - colStart;
        std::fill(power.begin(), power.end(), 0.0);
        int windows = 1;
        const float* cached = nullptr;
        std::int64_t cachedFrom = 0, cachedCount = 0;
        // A column wider than one window gets ceil(width/N) windows, capped at kMaxWindows. Below
        // the cap they cover the whole column, so it is read once. cachedCount keeps what
        // ReadChannel returned, so a short read sends windows back to direct reads.
        if (width > N) {
            windows = int(std::min<std::int64_t>((width + N - 1) / N, kMaxWindows));
            if (std::int64_t(windows) * N >= width) {
                // The windows cover the column: read it once.
                cachedFrom = colStart;
                cachedCount = std::min(width, length - colStart);
                span.resize(std::size_t(cachedCount));
                cachedCount = editor.ReadChannel(ch, cachedFrom, cachedCount, span.data());
                cached = span.data();
            }
        }
        for (int j = 0; j < windows; ++j) {
            // A single window is centred on the column. Several windows are spread evenly from
            // colStart to colEnd - N: with width 2.5N, three windows start 0.75N apart and
            // overlap.
            const std::int64_t from = windows == 1 ? colStart + width / 2 - N / 2
                                                   : colStart + (width - N) * j / (windows - 1);
            readWindow(from, cached, cachedFrom, cachedCount);
            for (int i = 0; i < N; ++i) fft.in[i] = block[i] * hann[i];
            plan.Execute(fft);
            for (int b = 0; b < bins; ++b) {
                const double re = fft.out[b][0], im = fft.out[b][1];
                power[b] += re * re + im * im;
            }
        }
        for (int b = 0; b < bins; ++b) {
            // Power is averaged before the root. 4/N undoes the Hann gain of one half and the
            // one-sided halving. Then -120..0 dB maps to 0..1, so -60 dB gives 0.5.
            const double mag = std::sqrt(power[b] / windows) * 4.0 / N;   // full-scale sine ~ 1
            const double db = mag > 0 ? 20 * std::log10(mag) : -200;
            column[b] = float(std::clamp((db + 120.0) / 120.0, 0.0, 1.0));
        }
        // Pixels go straight into the RGB32 buffer, with the stride counted in QRgb units. The
        // +0.5 rounds the level to the nearest ramp entry.
        auto* line = reinterpret_cast<QRgb*>(image.bits());
        const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
        for (int y = 0; y < h; ++y) line[y * stride + x] = ramp[std::size_t(column[rowBin[y]] * 255.0f + 0.5f)];
    }
    return image;
}
