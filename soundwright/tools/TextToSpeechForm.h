#pragma once
// "Synthesize Speech": the text, the voice and the progress of turning the
// text into a WAV file. Closes with 1 once the file is complete, with 2 on
// Cancel (also mid-conversion, which stops the engine first). A failed
// conversion shows its error and returns to editing.
#include <QDialog>
#include <memory>

#include "speech/TTextToAudio2.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TTextToSpeechForm : public QDialog {
    Q_OBJECT
public:
    // Speech goes to `file` at `sampleRate` and `channels`.
    TTextToSpeechForm(int sampleRate, int channels, const QString& file, QWidget* parent = nullptr);
    ~TTextToSpeechForm() override;

    // False when no voice is installed (the dialog must not be shown).
    bool HasVoices() const;
    bool Converting() const;
    sw::TTextToAudio2& Speech() { return *tts_; }
    // The text handed to the engine: the memo's text without any "<".
    static QString SpeechText(const QString& memo);

    QGroupBox* GroupBoxText = nullptr;
    QPlainTextEdit* MemoInputString = nullptr;
    QLabel* LabelVoice = nullptr;
    QComboBox* ComboBoxVoice = nullptr;
    QLabel* LabelProgress = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* ButtonSynthesize = nullptr;
    QPushButton* ButtonCancel = nullptr;

    void ButtonSynthesizeClick();
    void ButtonCancelClick();
    void ComboBoxVoiceChange();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setEditing(bool editing);
    void endConvert(const std::string& error);

    int rate_, channels_;
    QString file_;
    std::unique_ptr<sw::TTextToAudio2> tts_;
};
