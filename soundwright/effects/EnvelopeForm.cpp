/*
 * Lays out the envelope dialog at fixed pixel positions around TD and turns TD's line array into
 * linear gain factors for the command. The command calls SetSelectionRange before showing.
 * FormShow then sets the array size, so EnvelopeFactors is read after that size is kCurvePoints.
 * Help goes to the host when one was given, otherwise to showHelp.
 */
#include "EnvelopeForm.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QPushButton>
#include <QShowEvent>
#include <cmath>

#include "DialogConventions.h"
#include "EffectHost.h"
#include "TAudioTransformDisplay2.h"

namespace {

constexpr int kCurveLeft = 8;
constexpr int kCurveWidth = 545;
constexpr int kCurveHeight = 200;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// Passed to SetLineArraySize on each non-spontaneous show.
constexpr int kCurvePoints = 100000;

}  // namespace

TEnvelopeForm::TEnvelopeForm(QWidget* parent) : QDialog(parent) { Build(); }

TEnvelopeForm::TEnvelopeForm(TEffectHost& host, QWidget* parent) : QDialog(parent), host_(&host) { Build(); }

TEnvelopeForm::~TEnvelopeForm() = default;

void TEnvelopeForm::Build() {
    setObjectName("EnvelopeForm");
    setWindowTitle("Envelope");
    // A fixed single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont("Tahoma", font().pointSize()));

    // The curve editor as designed: -20 to 20 dB, cardinal spline of
    // steepness 32, grid and both scales.
    TD = new TAudioTransformDisplay2(this);
    TD->setObjectName("TD");
    TD->setGeometry(kCurveLeft, 0, kCurveWidth, kCurveHeight);
    TD->SetScaleYMin(-20);
    TD->SetScaleYMax(20);
    TD->SetScaleYCaption("dB");
    TD->SetSplineType(TAudioTransformDisplay2::SplineCardinal);
    TD->SetSplineSteepness(32);
    TD->SetGridVisible(true);
    TD->SetScaleXVisible(true);
    TD->SetScaleYVisible(true);
    TD->SetFlat();

    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(name);
        // With auto-default off, only OK, made default below, answers the Enter key.
        b->setAutoDefault(false);
        return b;
    };
    ButtonSetFlat = button("ButtonSetFlat", "Set &Flat");
    ButtonOK = button("ButtonOK", "&OK");
    ButtonCancel = button("ButtonCancel", "&Cancel");
    ButtonHelp = button("ButtonHelp", "&Help");
    ButtonOK->setDefault(true);
    ButtonSetFlat->hide();

    // The buttons under the curve, OK, Cancel and Help at its right end.
    const int top = kCurveHeight + 10;
    const int right = kCurveLeft + kCurveWidth;
    // With right = 8 + 545 = 553, Help sits at x 478, Cancel at 395 and OK at 312, 8 pixels apart.
    // The dialog is fixed at 561 by 245.
    ButtonHelp->setGeometry(right - kButtonWidth, top, kButtonWidth, kButtonHeight);
    ButtonCancel->setGeometry(right - 2 * kButtonWidth - 8, top, kButtonWidth, kButtonHeight);
    ButtonOK->setGeometry(right - 3 * kButtonWidth - 16, top, kButtonWidth, kButtonHeight);
    ButtonSetFlat->setGeometry(kCurveLeft, top, kButtonWidth, kButtonHeight);
    setFixedSize(right + kCurveLeft, top + kButtonHeight + 10);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(ButtonSetFlat, &QPushButton::clicked, this, [this] { ButtonSetFlatClick(); });
}

void TEnvelopeForm::SetSelectionRange(qint64 start, qint64 end) {
    TD->SetScaleXMin(start);
    TD->SetScaleXMax(end);
}

std::vector<float> TEnvelopeForm::EnvelopeFactors() const {
    std::vector<float> k = TD->GetLineArray();
    // Each value read as decibels becomes 10^(dB/20): 0 dB gives 1.0, -20 dB gives 0.1, +20 dB
    // gives 10, and -6 dB gives about 0.5.
    for (float& v : k) v = float(std::pow(10.0, double(v) / 20.0));
    return k;
}

void TEnvelopeForm::showEvent(QShowEvent* event) {
    // A spontaneous show, such as the window system restoring the dialog, skips FormShow; every
    // show() call runs it again.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TEnvelopeForm::FormShow() {
    sw::ApplyHintFont(this);
    TD->SetAxisFont(QFont("Tahoma", 7));
    // $F8DCA8: blue in the high byte.
    TD->SetAxisFontColor(QColor(0xA8, 0xDC, 0xF8));
    TD->SetGridVisible(true);
    TD->SetScaleXCaption("smpl");
    TD->SetLineArraySize(kCurvePoints);
}

void TEnvelopeForm::ButtonHelpClick() {
    // With neither a host nor showHelp, the click does nothing.
    if (host_)
        host_->ShowHelpTopic("Effects");
    else if (showHelp)
        showHelp("Effects");
}

void TEnvelopeForm::ButtonSetFlatClick() {}

void RenderEnvelopeDialogShot(const QString& outDir, QWidget* owner) {
    QDir().mkpath(outDir);
    TEnvelopeForm form(owner);
    // 441000 samples label the horizontal scale, and the three points put a -12 point between two
    // 0 points.
    form.SetSelectionRange(0, 441000);
    form.TD->SetPoints({{0.0, 0.0}, {0.45, -12.0}, {1.0, 0.0}});
    if (owner) sw::PlaceCentredOver(&form, owner);
    form.show();
    // Lets the shown dialog lay out and paint before grab copies it.
    QApplication::processEvents();
    form.grab().save(QDir(outDir).filePath("effect_envelope.png"));
    form.hide();
}
