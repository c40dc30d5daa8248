#pragma once
// The recording and frequency analysis commands of the main window: New
// Record runs the recording console and puts a kept take into the open
// document (or a new one); Frequency Analysis shows the analysis window,
// which follows the selection start or the play position.
#include <QPointer>

#include "FreAnalysisForm.h"
#include <QString>
#include <functional>

class QWidget;
class TDocument;
class TRecordControlForm;
struct TGlobalVars;
namespace sw { class TAudioEditor2; }

class TCaptureCommands {
public:
    struct Hooks {
        std::function<void()> stopTransport;   // StopTransport
        // Runs the console (tests drive it); default: the dialog service.
        std::function<int(TRecordControlForm&)> runConsole;
        // The recording file while the console runs, "" after it.
        std::function<void(const QString& file)> recording;
    };

    TCaptureCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars, QString temporaryFolder,
                     QWidget* owner);
    ~TCaptureCommands();

    Hooks hooks;

    // ActionNewRecord.
    void NewRecord();
    QString RecordingFile() const;

    // ActionFrequencyAnalysis.
    void FrequencyAnalysis();
    // After every change of the selection display or the play position.
    void RefreshAnalysis();
    TFreAnalysisForm* AnalysisForm() const { return analysis_; }

private:
    void keep(bool hadDocument, int rate, int channels);

    sw::TAudioEditor2& editor_;
    TDocument& document_;
    TGlobalVars& vars_;
    QString temp_;
    QWidget* owner_;
    QPointer<TFreAnalysisForm> analysis_;
};
