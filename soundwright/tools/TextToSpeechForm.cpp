/*
 * Builds the speech dialog in code and drives a text-to-audio engine from it. At construction the
 * voice list is read from the engine. Synthesize hands the memo's text to the engine's file
 * conversion while the inputs are locked. The engine's progress and end callbacks then move the
 * progress bar and either close the dialog with 1 or return it to editing. Cancel, Escape and the
 * close button all take one path, which stops the engine and closes with 2.
 */
#include "TextToSpeechForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogConventions.h"
#include "MessageService.h"
#include "WaitCursor.h"

TTextToSpeechForm::TTextToSpeechForm(int sampleRate, int channels, const QString& file, QWidget* parent)
    : QDialog(parent), rate_(sampleRate), channels_(channels), file_(file),
      tts_(std::make_unique<sw::TTextToAudio2>()) {
    setObjectName("TextToSpeechForm");
    setWindowTitle("Synthesize Speech");
    auto* column = new QVBoxLayout(this);

    GroupBoxText = new QGroupBox("&Text of Speech to Synthesize", this);
    GroupBoxText->setObjectName("GroupBoxText");
    auto* group = new QVBoxLayout(GroupBoxText);
    MemoInputString = new QPlainTextEdit(GroupBoxText);
    MemoInputString->setObjectName("MemoInputString");
    MemoInputString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoInputString->setTabChangesFocus(true);
    group->addWidget(MemoInputString, 1);

    auto* grid = new QGridLayout;
    LabelVoice = new QLabel("&Voice or Speech Engine:", GroupBoxText);
    LabelVoice->setObjectName("LabelVoice");
    ComboBoxVoice = new QComboBox(GroupBoxText);
    ComboBoxVoice->setObjectName("ComboBoxVoice");
    LabelVoice->setBuddy(ComboBoxVoice);
    LabelProgress = new QLabel("&Progress:", GroupBoxText);
    LabelProgress->setObjectName("LabelProgress");
    ProgressBar = new QProgressBar(GroupBoxText);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    LabelProgress->setBuddy(ProgressBar);
    grid->addWidget(LabelVoice, 0, 0);
    grid->addWidget(ComboBoxVoice, 0, 1);
    grid->addWidget(LabelProgress, 1, 0);
    grid->addWidget(ProgressBar, 1, 1);
    grid->setColumnStretch(1, 1);
    group->addLayout(grid);
    column->addWidget(GroupBoxText, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonSynthesize = new QPushButton("Synthesize Speech", this);
    ButtonSynthesize->setObjectName("ButtonSynthesize");
    ButtonSynthesize->setDefault(true);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    buttons->addWidget(ButtonSynthesize);
    buttons->addWidget(ButtonCancel);
    column->addLayout(buttons);
    resize(460, 340);

    // Every voice by name (each selected by index to read it), then voice 0.
    const int count = tts_->VoiceCount();
    for (int i = 0; i < count; ++i) {
        tts_->SelectVoiceIndex(i);
        ComboBoxVoice->addItem(QString::fromStdString(tts_->VoiceName()));
    }
    // With no voices the combo stays empty and nothing is reselected, and HasVoices then reports
    // false.
    if (count > 0) {
        tts_->SelectVoiceIndex(0);
        ComboBoxVoice->setCurrentIndex(0);
    }

    connect(ButtonSynthesize, &QPushButton::clicked, this, &TTextToSpeechForm::ButtonSynthesizeClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TTextToSpeechForm::ButtonCancelClick);
    connect(ComboBoxVoice, &QComboBox::activated, this, &TTextToSpeechForm::ComboBoxVoiceChange);
    // Engine percentages are clamped before they reach the bar, so 105 shows as 100 and -3 as 0.
    // Both callbacks reach the widgets through this.
    tts_->OnConvertBlock = [this](int percent) { ProgressBar->setValue(qBound(0, percent, 100)); };
    tts_->OnEndConvert = [this](const std::string& error) { endConvert(error); };
    sw::ApplyHintFont(this);
}

// Stops any running conversion before the widgets that the callbacks use are destroyed.
TTextToSpeechForm::~TTextToSpeechForm() { tts_->StopConvert(); }

bool TTextToSpeechForm::HasVoices() const { return tts_->VoiceCount() > 0; }

bool TTextToSpeechForm::Converting() const { return tts_->Converting(); }

QString TTextToSpeechForm::SpeechText(const QString& memo) {
    // Works on a copy and removes every '<' wherever it stands, so "a <b> c" becomes "a b> c".
    return QString(memo).remove('<');
}

void TTextToSpeechForm::showEvent(QShowEvent* event) {
    // Reapplies the hint font every time the dialog is shown, not only once in the constructor.
    sw::ApplyHintFont(this);
    QDialog::showEvent(event);
}

// Locks the text, voice and Synthesize controls during a conversion. Cancel stays enabled so a
// running conversion can still be stopped.
void TTextToSpeechForm::setEditing(bool editing) {
    MemoInputString->setEnabled(editing);
    LabelVoice->setEnabled(editing);
    ComboBoxVoice->setEnabled(editing);
    ButtonSynthesize->setEnabled(editing);
}

void TTextToSpeechForm::ComboBoxVoiceChange() {
    try {
        // Selects by the visible name, which the constructor read from the engine in index order.
        // A rejected name only raises a message, and the dialog stays open.
        tts_->SelectVoiceName(ComboBoxVoice->currentText().toStdString());
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), this);
    }
}

void TTextToSpeechForm::ButtonSynthesizeClick() {
    // The emptiness check is made on the raw memo text, before SpeechText strips any '<'.
    if (MemoInputString->toPlainText().isEmpty()) {
        sw::ShowError("No Text of Speech to Synthesize.", this);
        return;
    }
    try {
        // The engine settings are applied on every attempt, so a retry after a failure starts
        // again from this format, rate 0 and volume 100.
        tts_->SetFormat(rate_, channels_);
        tts_->SetRate(0);
        tts_->SetVolume(100);
        tts_->SetPlainText(true);
        ProgressBar->setValue(0);
        // The wait cursor lasts until this try block is left, whether normally or by an exception.
        sw::WaitCursor wait;
        setEditing(false);
        tts_->ConvertToFile(SpeechText(MemoInputString->toPlainText()).toStdString(), file_.toStdString(), 16);
    } catch (const std::exception& e) {
        // Any throw, during setup or while starting the conversion, re-enables editing so the user
        // can change the text or the voice and try again.
        setEditing(true);
        sw::ShowError(QString::fromUtf8(e.what()), this);
    }
}

void TTextToSpeechForm::endConvert(const std::string& error) {
    setEditing(true);
    // An empty error string means success, and the dialog closes with result 1.
    if (error.empty()) {
        done(1);
        return;
    }
    // The file is gone; the user may try again, with another voice or text.
    ProgressBar->setValue(0);
    sw::ShowError(QString::fromStdString(error), this);
}

void TTextToSpeechForm::ButtonCancelClick() {
    // Stops the engine before closing with 2. This runs even when nothing is converting.
    tts_->StopConvert();
    setEditing(true);
    done(2);
}

// Escape and the window's close button land here too, so they stop a conversion just as Cancel
// does.
void TTextToSpeechForm::reject() { ButtonCancelClick(); }
