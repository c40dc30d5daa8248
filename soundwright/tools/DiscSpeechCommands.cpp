/*
 * Builds documents from an audio CD track or from synthesized speech. Text To Speech writes speech
 * to a fixed file in the temporary folder. It then inserts that file into the open document, or
 * into a new one made in the chosen format. Load CD lists the drives, runs the track dialog and
 * opens the chosen track with its tags. Both commands first stop the transport through the
 * stopTransport hook, when one is set.
 */
#include "DiscSpeechCommands.h"

#include <QDir>
#include <QFile>

#include "DialogConventions.h"
#include "DialogService.h"
#include "Document.h"
#include "GlobalVars.h"
#include "LoadCDForm.h"
#include "WaitCursor.h"
#include "MessageService.h"
#include "TextToSpeechForm.h"
#include "editor/TAudioEditor2.h"

namespace {

// Removes the file when it goes out of scope (also when a step throws).
struct RemoveFileLater {
    QString path;
    ~RemoveFileLater() { QFile::remove(path); }
};

}  // namespace

// Keeps a rate that is in the fixed list and falls back to 44100 otherwise: 22050 stays 22050,
// while 7000 becomes 44100.
int SpeechRateFor(int rate) {
    for (int r : {6000, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000})
        if (r == rate) return rate;
    return 44100;
}

// Mono and stereo stay as they are; any other count, such as 6 or 0, becomes 2.
int SpeechChannelsFor(int channels) { return channels == 1 || channels == 2 ? channels : 2; }

TDiscSpeechCommands::TDiscSpeechCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars,
                                         const QString& tempFolder, const QString& version, QWidget* owner)
    : QObject(owner), editor_(editor), document_(document), vars_(vars), temp_(tempFolder), version_(version),
      owner_(owner) {}

void TDiscSpeechCommands::stop() {
    if (hooks.stopTransport) hooks.stopTransport();
}

QString TDiscSpeechCommands::SpeechFile() const { return QDir(temp_).filePath("SynthesizeSpeech.wav"); }

int TDiscSpeechCommands::runSpeechDialog(int rate, int channels) {
    TTextToSpeechForm form(rate, channels, SpeechFile(), owner_);
    // Without voices, the error is shown and 2 is returned; callers treat that as not completed,
    // since only 1 counts.
    if (!form.HasVoices()) {
        sw::ShowError("No Speech Engine detected.", owner_);
        return 2;
    }
    sw::PlaceCentredOver(&form, owner_);
    return sw::ExecDialog(form, owner_);
}

void TDiscSpeechCommands::TextToSpeech() {
    stop();
    // Set up first so that the speech file is removed on every return path, including after it has
    // been inserted.
    const RemoveFileLater cleanup{SpeechFile()};
    if (document_.IsOpen()) {
        auto& info = editor_.FileInfo();
        // Removed first so that no file from an earlier run is left at the path the dialog writes
        // to.
        QFile::remove(SpeechFile());
        // With a document open, speech is made in that document's format, mapped through
        // SpeechRateFor and SpeechChannelsFor, and inserted into it.
        if (runSpeechDialog(SpeechRateFor(info.SampleRate()), SpeechChannelsFor(info.Channels())) != 1) return;
        editor_.InsertFile(SpeechFile().toStdString());
        document_.SetModified(true);
        return;
    }
    int rate = vars_.OP_DefSample;
    int channels = vars_.OP_DefChannel;
    if (vars_.OP_PromptNewFile) {
        // The dialog's own first choices; what the user picks here is not kept.
        int index = 3, button = 0;
        if (!document_dialogs::AskNewFile(owner_, index, button)) return;
        // The index is clamped to 0..11 before it picks from kNewFileRates; button 1 means mono
        // and any other button means stereo.
        rate = kNewFileRates[qBound(0, index, 11)];
        channels = button == 1 ? 1 : 2;
    }
    QFile::remove(SpeechFile());
    if (runSpeechDialog(rate, channels) != 1) return;
    // The new document is made only once the speech is complete, so a cancelled dialog leaves no
    // empty Untitled document behind.
    if (!document_.CreateDocument("Untitled", rate, channels)) return;
    editor_.InsertFile(SpeechFile().toStdString());
    document_.SetModified(true);
}

void TDiscSpeechCommands::LoadCD() {
    stop();
    std::optional<sw::WaitCursor> wait(std::in_place);
    const std::vector<std::string> drives = sw::cd::Drives();
    if (drives.empty()) {
        // The wait cursor is dropped before the message box is shown, so it does not hang over it.
        wait.reset();
        sw::ShowError("No CD-ROM drivres have been detected. If you do have a CD-ROM drive installed but see "
                      "this message please read the Help topic relating to Loading CD Tracks.",
                      owner_);
        return;
    }
    std::optional<TCDItem> item;
    std::optional<TDocument::TrackTags> tags;
    {
        TLoadCDForm form(drives, version_, owner_);
        sw::PlaceCentredOver(&form, owner_);
        // The hourglass is for finding the drives; the dialog is for the user.
        wait.reset();
        if (sw::ExecDialog(form, owner_) == 1) {
            // Item and tags are copied out while the form still exists, because the form is
            // destroyed at the end of this block.
            item = form.SelectedItem();
            tags = form.SelectedTags();
        }
    }
    // A track that vanished since it was listed fails to open with a message.
    if (item) document_.OpenTrack(item->Path, item->Title, tags ? &*tags : nullptr);
}
