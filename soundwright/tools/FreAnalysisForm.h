#pragma once
// The frequency analysis window: a tool window on top of the main window
// that shows the spectrum (or waveform) at the selection start or the play
// position, with its transform size, view type and the readouts under the
// mouse. Made once and only shown and hidden afterwards.
#include <QWidget>
#include <functional>

#include "EngineTypes.h"

class QComboBox;
class QLabel;
class TAudioVisualization2;
struct TGlobalVars;
namespace sw { class TAudioEditor2; }

class TFreAnalysisForm : public QWidget {
    Q_OBJECT
public:
    TFreAnalysisForm(TGlobalVars& vars, QWidget* parent);

    // Places the window from the settings and shows it.
    void ShowWindow();
    // Applies both lists to the display and asks for a refresh.
    void ApplyChoices();
    // Shows 2 x WindowArraySize frames of the document from `from`.
    void ShowFrom(sw::TAudioEditor2& editor, sw::SampleCount from);
    void Clear();
    // The frames the last ShowFrom copied.
    sw::SampleCount CopiedFrames() const { return copied_; }

    // Asks the owner for new samples (RefreshAnalysis).
    std::function<void()> OnRefresh;

    QComboBox* ComboBoxFFTSize = nullptr;
    QComboBox* ComboBoxViewType = nullptr;
    TAudioVisualization2* AudioVisualization = nullptr;
    QLabel* LabelFreq = nullptr;
    QLabel* LabelValue = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TGlobalVars& vars_;
    sw::SampleCount copied_ = 0;
};
