#pragma once
// Crash recovery of the document: keeps the journal of the open document
// up to date (after every change, open, save and close), and at start-up
// offers the unsaved documents that runs which ended without closing left in
// the work folder, one question each, through the message service.
#include <QString>
#include <cstdint>
#include <optional>

#include "storage/DocumentJournal.h"

class QWidget;
class TDocument;
namespace sw { class TAudioEditor2; }

class TRecovery {
public:
    TRecovery(sw::TAudioEditor2& editor, TDocument& document, QWidget* owner);

    // The document changed (or was opened, saved, created or closed): the
    // journal gets its new state (written on the journal's own thread).
    void DocumentChanged();
    // A recording running into `file` ("" when it ended): named in the
    // journal, so that the recovery question can point to it.
    void SetRecordingFile(const QString& file);
    // Waits until the journal on disk holds the last state.
    void Flush() { writer_.Flush(); }
    sw::JournalWriter& Writer() { return writer_; }

    // Asks about each unsaved document left in the editor's work folder,
    // newest change first: Yes rebuilds it as the document (no other one
    // is offered after that; they stay for the next start), No removes its
    // folder, Cancel keeps it for the next start. A journal that cannot be
    // used gets a message naming its folder, which is removed only on No.
    // Returns whether a document was recovered.
    bool OfferLeftDocuments();

private:
    sw::TAudioEditor2& editor_;
    TDocument& document_;
    QWidget* owner_;
    bool posted_ = false;
    QString recording_;
    // While a recovered document is adopted: the time of its last change,
    // which the recovery itself is not.
    std::optional<std::int64_t> adoptedChangedAt_;
    sw::JournalWriter writer_;
};
