/*
 * Implements the capture commands. New Record takes its format from the open document, or from the
 * defaults when there is none, optionally asking the user for them. It then runs the recording
 * console on a fixed file in the temporary folder; a kept take is inserted into the editor, with
 * an untitled document created first when none was open. From the moment the console is set up,
 * the recording hook hears the file name and later an empty string, even if the code leaves early.
 * The analysis window is created with the commands and refreshed from the editor.
 */
#include "CaptureCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DialogConventions.h"
#include "DialogService.h"
#include "Document.h"
#include "FreAnalysisForm.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "RecordControlForm.h"
#include "editor/TAudioEditor2.h"

TCaptureCommands::TCaptureCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars,
                                   QString temporaryFolder, QWidget* owner)
    : editor_(editor), document_(document), vars_(vars), temp_(std::move(temporaryFolder)), owner_(owner) {
    // The analysis window lives as long as its owner.
    analysis_ = new TFreAnalysisForm(vars_, owner_);
    // The form calls back through OnRefresh; the destructor clears it so the form cannot call into
    // destroyed commands.
    analysis_->OnRefresh = [this] { RefreshAnalysis(); };
}

TCaptureCommands::~TCaptureCommands() {
    // analysis_ is a QPointer, so it is null if the owner already deleted the form, and the check
    // skips it.
    if (analysis_) analysis_->OnRefresh = nullptr;
}

QString TCaptureCommands::RecordingFile() const { return QDir(temp_).filePath("Recording.wav"); }

void TCaptureCommands::NewRecord() {
    if (hooks.stopTransport) hooks.stopTransport();
    // Both the document and the editor must be open to count as an existing document whose format
    // the take follows.
    const bool hadDocument = document_.IsOpen() && editor_.IsOpen();
    int rate = 44100, channels = 2;
    if (hadDocument) {
        RecordingFormatFor(editor_.FileInfo().SampleRate(), editor_.FileInfo().Channels(), rate, channels);
    } else {
        rate = vars_.OP_DefSample;
        channels = vars_.OP_DefChannel == 1 ? 1 : 2;
        if (vars_.OP_PromptNewFile) {
            int index = vars_.DefNewFileSampleRate;
            int button = vars_.DefNewFileChannels;
            if (!document_dialogs::AskNewFile(owner_, index, button)) return;
            // qBound keeps the index inside the twelve entries read from kNewFileRates, whatever
            // the stored default holds.
            rate = kNewFileRates[qBound(0, index, 11)];
            channels = button == 1 ? 1 : 2;
        }
        // New documents are capped at 48000 Hz; a take into an open document keeps the format
        // RecordingFormatFor gives.
        rate = std::min(rate, 48000);
    }
    QDir().mkpath(temp_);
    const QString file = RecordingFile();
    // Removing any earlier take means keep never inserts stale audio if the console writes
    // nothing.
    QFile::remove(file);
    int result = 2;
    int keptRate = rate, keptChannels = channels;
    if (hooks.recording) hooks.recording(file);
    // The destructor runs on every way out of NewRecord after this point, so the hook is told ""
    // even if the console or keep throws.
    struct RecordingEnds {
        std::function<void(const QString&)>& hook;
        ~RecordingEnds() {
            if (hook) hook(QString());
        }
    } recordingEnds{hooks.recording};
    {
        TRecordControlForm console(vars_, file, rate, channels, owner_);
        sw::PlaceCentredOver(&console, owner_);
        result = hooks.runConsole ? hooks.runConsole(console) : sw::ExecDialog(console, owner_);
        keptRate = console.Rate();
        keptChannels = console.Channels();
    }
    // Only result 1 keeps the take; any other result, including the default 2 when nothing sets
    // it, deletes the recording file.
    if (result == 1) keep(hadDocument, keptRate, keptChannels);
    else QFile::remove(file);
}

void TCaptureCommands::keep(bool hadDocument, int rate, int channels) {
    const QString file = RecordingFile();
    // With no document, an untitled one is created in the console's format; if creation fails, the
    // file stays on disk.
    if (!hadDocument) {
        if (!document_.CreateDocument("Untitled", rate, channels)) return;
        if (!QFileInfo::exists(file)) {
            // Nothing was recorded into a file: there is nothing to insert.
            sw::ShowInformation("not", owner_);
            return;
        }
    }
    try {
        editor_.InsertFile(file.toStdString());
    } catch (const std::exception& e) {
        // On failure the file is left in place and its path is shown, so the take is not lost.
        sw::ShowError(QString::fromUtf8(e.what()) + "\nThe recording is kept in \"" + QDir::toNativeSeparators(file) +
                          "\".",
                      owner_);
        return;
    }
    // Only a successful insert marks the document modified and deletes the recording file.
    document_.SetModified(true);
    QFile::remove(file);
}

void TCaptureCommands::FrequencyAnalysis() {
    analysis_->ShowWindow();
}

void TCaptureCommands::RefreshAnalysis() {
    if (!analysis_ || !analysis_->isVisible()) return;
    if (!document_.IsOpen() || !editor_.IsOpen()) {
        analysis_->Clear();
        return;
    }
    // While playing, the play position; otherwise the selection start.
    auto& p = editor_.Position();
    // Play state 1 counts as playing; any other state uses the selection start.
    const bool playing = editor_.PlayState() == 1;
    const sw::SampleCount from = playing ? p.CurrentPosition() : p.SelStart();
    analysis_->ShowFrom(editor_, from);
}
