/*
 * Builds the frequency analysis tool window. Two lists pick the FFT size and the view type, a
 * visualization widget draws the frames it is given, and two labels show the frequency and level
 * under the mouse. Choosing in a list, or a show the program asks for, calls ApplyChoices.
 * ApplyChoices reconfigures the visualization and asks the owner for new samples through
 * OnRefresh. ShowWindow takes the position and size from the settings, and closing the window
 * saves them back.
 */
#include "FreAnalysisForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

#include "DialogConventions.h"
#include "GlobalVars.h"
#include "TAudioVisualization2.h"
#include "editor/TAudioEditor2.h"

TFreAnalysisForm::TFreAnalysisForm(TGlobalVars& vars, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), vars_(vars) {
    setObjectName("FreAnalysisForm");
    setWindowTitle("Frequency Analysis");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    auto* top = new QHBoxLayout;
    auto* sizeLabel = new QLabel("FFT Size:", this);
    ComboBoxFFTSize = new QComboBox(this);
    ComboBoxFFTSize->setObjectName("ComboBoxFFTSize");
    // Index 1 (1024) is the starting size; ApplyChoices reads the number from the item text.
    ComboBoxFFTSize->addItems({"256", "1024", "4096"});
    ComboBoxFFTSize->setCurrentIndex(1);
    auto* typeLabel = new QLabel("Type:", this);
    ComboBoxViewType = new QComboBox(this);
    ComboBoxViewType->setObjectName("ComboBoxViewType");
    // The index of the view type is passed straight to SetVisType, so the order of these items
    // matters.
    ComboBoxViewType->addItems({"Analog", "Linear", "Normal", "Fire", "Glass", "Kryptonite"});
    ComboBoxViewType->setCurrentIndex(0);
    top->addWidget(sizeLabel);
    top->addWidget(ComboBoxFFTSize);
    top->addSpacing(12);
    top->addWidget(typeLabel);
    top->addWidget(ComboBoxViewType);
    top->addStretch(1);
    column->addLayout(top);
    AudioVisualization = new TAudioVisualization2(this);
    AudioVisualization->SetScaleFont(QFont("Tahoma", 7));
    column->addWidget(AudioVisualization, 1);
    auto* bottom = new QHBoxLayout;
    LabelFreq = new QLabel("0 Hz", this);
    LabelFreq->setObjectName("LabelFreq");
    LabelFreq->setMinimumWidth(90);
    LabelValue = new QLabel("0 dB", this);
    LabelValue->setObjectName("LabelValue");
    LabelValue->setMinimumWidth(90);
    bottom->addWidget(new QLabel("Freq:", this));
    bottom->addWidget(LabelFreq);
    bottom->addSpacing(12);
    bottom->addWidget(new QLabel("Value:", this));
    bottom->addWidget(LabelValue);
    bottom->addStretch(1);
    column->addLayout(bottom);
    // activated fires only on user choices and not on setCurrentIndex, so code that sets a list
    // must call ApplyChoices itself.
    connect(ComboBoxFFTSize, &QComboBox::activated, this, [this] { ApplyChoices(); });
    connect(ComboBoxViewType, &QComboBox::activated, this, [this] { ApplyChoices(); });
    // The level is rounded to whole dB, so -12.6 gives "-13 dB"; x reads as samples in view type 0
    // and as hertz in every other view.
    AudioVisualization->OnMouseMove = [this](double x, double level) {
        LabelValue->setText(QString::asprintf("%d dB", int(std::lround(level))));
        LabelFreq->setText(QString::asprintf(AudioVisualization->VisType() != 0 ? "%d hz" : "%d smpl",
                                             int(std::lround(x))));
    };
    sw::ApplyHintFont(this);
}

void TFreAnalysisForm::ShowWindow() {
    setGeometry(vars_.FreAnalysisFormLeft, vars_.FreAnalysisFormTop, vars_.FreAnalysisFormWidth,
                vars_.FreAnalysisFormHeight);
    show();
    raise();
}

void TFreAnalysisForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows that the program asks for apply the lists; a spontaneous show, such as a restore
    // by the window system, does not.
    if (!event->spontaneous()) ApplyChoices();
}

void TFreAnalysisForm::ApplyChoices() {
    AudioVisualization->SetVisType(ComboBoxViewType->currentIndex());
    AudioVisualization->SetWindowFFTType(0);
    AudioVisualization->SetWindowArraySize(ComboBoxFFTSize->currentText().toInt());
    if (OnRefresh) OnRefresh();
}

void TFreAnalysisForm::ShowFrom(sw::TAudioEditor2& editor, sw::SampleCount from) {
    const int n = AudioVisualization->WindowArraySize();
    // Twice the transform size is read, for example 2048 frames per channel for a size of 1024.
    const sw::SampleCount want = 2 * sw::SampleCount(n);
    sw::PlanarBuffer frames;
    frames.sampleRate = editor.FileInfo().SampleRate();
    const int channels = editor.FileInfo().Channels();
    frames.resize(channels, want);
    copied_ = 0;
    for (int c = 0; c < channels; ++c)
        copied_ = std::max(copied_, editor.ReadChannel(c, from, want, frames.channels[std::size_t(c)].data()));
    AudioVisualization->ShowArray(frames);
}

void TFreAnalysisForm::Clear() {
    copied_ = 0;
    AudioVisualization->Clear();
}

void TFreAnalysisForm::closeEvent(QCloseEvent* event) {
    // The readouts are reset, and the geometry is saved to the settings for the next ShowWindow.
    LabelFreq->setText("0 hz");
    LabelValue->setText("0 dB");
    const QRect g = geometry();
    vars_.FreAnalysisFormLeft = g.left();
    vars_.FreAnalysisFormTop = g.top();
    vars_.FreAnalysisFormWidth = g.width();
    vars_.FreAnalysisFormHeight = g.height();
    QWidget::closeEvent(event);
}
