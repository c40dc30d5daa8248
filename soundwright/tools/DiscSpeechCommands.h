#pragma once
// The commands that make a document from outside the file system: a track
// of an audio CD (Load CD) and typed text (Text To Speech). The main window
// only connects its actions and hooks to them.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;
class TDocument;
struct TGlobalVars;
namespace sw { class TAudioEditor2; }

class TDiscSpeechCommands : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> stopTransport;   // StopTransport
    };

    // `tempFolder` is the program's private temporary folder; `version` its
    // version label (the disc database's hello names it).
    TDiscSpeechCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars,
                        const QString& tempFolder, const QString& version, QWidget* owner);

    Hooks hooks;

    // The file the speech is written to before it is taken into the editor.
    QString SpeechFile() const;

    void LoadCD();
    void TextToSpeech();

private:
    void stop();
    // Runs the speech dialog; its modal result (1 once the file is complete).
    int runSpeechDialog(int rate, int channels);

    sw::TAudioEditor2& editor_;
    TDocument& document_;
    TGlobalVars& vars_;
    QString temp_;
    QString version_;
    QWidget* owner_;
};

// The rate and channels speech is made in for a document of `rate` and
// `channels`: its own when the editor offers them, else 44100 Hz and stereo.
int SpeechRateFor(int rate);
int SpeechChannelsFor(int channels);
