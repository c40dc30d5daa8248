#pragma once
// The display of the frequency analysis window: the spectrum (or the
// waveform) of an array of 2 x WindowArraySize frames.
//
// Spectrum: Welch's average of three half-overlapping Hann windows of
// WindowArraySize points over the array, the channels averaged in power,
// in dB below full scale (a full-scale sine reads 0 dB), shown from -120 to
// 0 dB. View types: 0 "Analog" (the frames as a trace, X in samples),
// 1 "Linear" (a line over a linear frequency axis up to half the sample
// rate), 2 "Normal", 3 "Fire", 4 "Glass", 5 "Kryptonite" (bars over a
// logarithmic frequency axis).
#include <QFont>
#include <QWidget>
#include <functional>
#include <vector>

#include "EngineTypes.h"

class TAudioVisualization2 : public QWidget {
    Q_OBJECT
public:
    enum ViewType { Analog = 0, Linear, Normal, Fire, Glass, Kryptonite };
    static constexpr double kFloorDb = -120.0;

    explicit TAudioVisualization2(QWidget* parent = nullptr);

    int VisType() const { return visType_; }
    void SetVisType(int type);
    int WindowFFTType() const { return fftType_; }
    void SetWindowFFTType(int type) { fftType_ = type; }   // 0: Hann (the only one)
    int WindowArraySize() const { return size_; }
    void SetWindowArraySize(int n);
    void SetScaleFont(const QFont& font);

    // Takes the frames to show (planar; shorter arrays are zero-padded to
    // 2 x WindowArraySize) at their sample rate.
    void ShowArray(const sw::PlanarBuffer& frames);
    // Nothing to show.
    void Clear();
    bool HasData() const { return hasData_; }

    // What is drawn, as numbers: the levels of the bins 0..n/2 (dB), the
    // bars of the bar views (dB and their centre frequencies), the trace.
    const std::vector<double>& BinLevels() const { return bins_; }
    double BinFrequency(int bin) const { return double(bin) * rate_ / size_; }
    struct Bar { double low = 0, high = 0, centre = 0, level = kFloorDb; };
    const std::vector<Bar>& Bars() const { return bars_; }
    const std::vector<float>& Trace() const { return trace_; }
    int SampleRate() const { return rate_; }

    // The plot area and its mapping: X value (sample index or Hz) and level
    // (dB; in "Analog" the amplitude in dB) at a point, and back.
    QRectF PlotArea() const;
    double XValueAt(double px) const;
    double LevelAt(double py) const;
    QPointF PointFor(double xValue, double level) const;

    // The X value and level under the mouse.
    std::function<void(double x, double level)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void compute();
    void makeBars();
    double minFrequency() const;

    int visType_ = Analog;
    int fftType_ = 0;
    int size_ = 1024;
    int rate_ = 44100;
    bool hasData_ = false;
    QFont scaleFont_;
    sw::PlanarBuffer frames_;
    std::vector<double> bins_;
    std::vector<Bar> bars_;
    std::vector<float> trace_;
    std::vector<float> hann_;   // the window of the current size
};
