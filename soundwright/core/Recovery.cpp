/*
 * Keeps a crash-recovery journal and offers journals left over from an earlier run.
 * DocumentChanged builds a journal state from the editor and the document and posts it to the
 * writer. OfferLeftDocuments runs at start. It asks about each folder that TempDirectory holds a
 * journal in, restores at most one document, and deletes only the folders the user rejects.
 * adoptedChangedAt_ lives only during a restore and links the two paths.
 */
#include "Recovery.h"

#include <QDateTime>
#include <chrono>

#include "Document.h"
#include "MessageService.h"
#include "editor/TAudioEditor2.h"

TRecovery::TRecovery(sw::TAudioEditor2& editor, TDocument& document, QWidget* owner)
    : editor_(editor), document_(document), owner_(owner) {}

void TRecovery::DocumentChanged() {
    sw::JournalState s;
    editor_.FillJournal(s);
    // The state counts as open only when the editor's journal says so and the document is also
    // open.
    s.open = s.open && document_.IsOpen();
    s.recordingFile = recording_.toStdString();
    // Nothing was ever journaled and there is no document: no folder needed.
    if (!s.open && !posted_) return;
    s.modified = document_.Modified();
    s.fileName = document_.FileName().toStdString();
    // While a recovered document is being adopted, the journal keeps its original change time;
    // otherwise it uses now, in milliseconds since the epoch.
    s.changedAt = adoptedChangedAt_.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
    posted_ = true;
    writer_.Post(std::move(s));
}

void TRecovery::SetRecordingFile(const QString& file) {
    recording_ = file;
    DocumentChanged();
}

namespace {

// Keeps or removes a folder whose journal cannot be used.
void AskAboutDamaged(const std::string& folder, const QString& problem, QWidget* owner) {
    const QString text =
        QString("%1\n\nDo you want to keep the folder \"%2\" for a later attempt? Yes or Cancel keeps it as it is, "
                "No deletes it.")
            .arg(problem, QString::fromStdString(folder));
    // Only the No answer deletes the folder; Yes, Cancel or any other answer leaves it on disk.
    if (sw::Messages().Show({sw::MessageKind::Warning, sw::MessageCaption(), text, sw::MessageButtons::YesNoCancel},
                            owner) == sw::MessageAnswer::No)
        sw::BlockStore::RemoveFolder(folder);
}

QString DamagedText(const sw::LeftJournal& left) {
    return QString("The unsaved document in the work folder \"%1\" cannot be recovered: %2.")
        .arg(QString::fromStdString(left.folder), QString::fromStdString(left.problem));
}

}  // namespace

bool TRecovery::OfferLeftDocuments() {
    const std::vector<sw::LeftJournal> left = sw::FindLeftJournals(editor_.TempDirectory());
    bool recovered = false;
    // Damaged folders are still asked about after a document was recovered; only the undamaged
    // ones are skipped.
    for (const auto& l : left) {
        if (l.damaged) {
            AskAboutDamaged(l.folder, DamagedText(l), owner_);
            continue;
        }
        if (recovered) continue;   // single document: the others wait for the next start
        const QString when = QLocale().toString(QDateTime::fromMSecsSinceEpoch(l.state.changedAt), QLocale::LongFormat);
        QString text = QString("The program was not closed properly. The unsaved changes to \"%1\" (last changed %2) "
                               "can be recovered.")
                           .arg(QString::fromStdString(l.state.fileName), when);
        if (!l.state.recordingFile.empty())
            text += QString("\n\nThe recording that was running is kept in \"%1\".")
                        .arg(QString::fromStdString(l.state.recordingFile));
        text += "\n\nDo you want to recover the document? No discards the changes, Cancel keeps them for the next "
                "start.";
        const sw::MessageAnswer a =
            sw::Messages().Show({sw::MessageKind::Question, sw::MessageCaption(), text, sw::MessageButtons::YesNoCancel},
                                owner_);
        if (a == sw::MessageAnswer::No) {
            sw::BlockStore::RemoveFolder(l.folder);
            continue;
        }
        // Cancel, or any answer other than Yes, leaves the folder untouched for the next start.
        if (a != sw::MessageAnswer::Yes) continue;
        try {
            const sw::JournalState s = sw::RebuildFromJournal(l.folder);
            editor_.RestoreFromJournal(s);
            // Set around AdoptRecovered so that any DocumentChanged it causes journals the
            // recovered time instead of now.
            adoptedChangedAt_ = s.changedAt;
            document_.AdoptRecovered(QString::fromStdString(s.fileName));
            adoptedChangedAt_.reset();
            recovered = true;
        } catch (const std::exception& e) {
            // Cleared on failure too, so later changes are stamped with the current time.
            adoptedChangedAt_.reset();
            AskAboutDamaged(l.folder, QString::fromUtf8(e.what()), owner_);
        }
    }
    return recovered;
}
