#pragma once
// The envelope dialog: a gain curve in decibels drawn over the selection with
// the curve editor TD. It has no presets, no preview and keeps no values; the
// command reads the confirmed curve as linear gain factors (EnvelopeFactors).
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QPushButton;
class QShowEvent;
class TAudioTransformDisplay2;
class TEffectHost;

class TEnvelopeForm : public QDialog {
    Q_OBJECT
public:
    // Help goes to the host's help viewer, or to `showHelp` when there is no
    // host.
    explicit TEnvelopeForm(QWidget* parent = nullptr);
    explicit TEnvelopeForm(TEffectHost& host, QWidget* parent = nullptr);
    ~TEnvelopeForm() override;

    TAudioTransformDisplay2* TD = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonSetFlat = nullptr;   // hidden

    std::function<void(const QString& topic)> showHelp;

    // The selection's start and end sample positions label the curve's
    // horizontal scale; called before the dialog is shown.
    void SetSelectionRange(qint64 start, qint64 end);

    // The curve as LineArraySize linear gain factors, 10^(dB / 20).
    std::vector<float> EnvelopeFactors() const;

    // Handlers.
    void FormShow();
    void ButtonHelpClick();
    void ButtonSetFlatClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    TEffectHost* host_ = nullptr;
};

// Review picture of the envelope dialog with a three-point curve, saved as
// "<outDir>/effect_envelope.png"; placed over `owner` when given.
void RenderEnvelopeDialogShot(const QString& outDir, QWidget* owner = nullptr);
