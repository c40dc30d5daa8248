/*
 * Carries out the edit commands on the audio editor: clipboard, selection, structural edits,
 * silence, repeat, mixing, channel scope and cursor moves. Commands that change audio first stop
 * the transport through a hook, then mark the document modified, and some of them play afterwards
 * when the option asks for it. Undo and Redo work out the modified flag from editor state serials.
 * ModifiedChanged records those serials, and the document's flag changes feed it through the main
 * window's modified-panel hook. Cut and Copy note the clipped length in samples, and Paste Mix
 * later uses it as the length of the mixed audio.
 */
#include "EditCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <stdexcept>

#include "DialogService.h"
#include "Document.h"
#include "EditForms.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "WaitCursor.h"
#include "editor/TAudioEditor2.h"
#include "editor/TAudioInformation2.h"

// Point sizes in ascending order. FitClockFontSize relies on this order: it keeps the last size
// that fits, which is then the largest.
const int kClockFontSizes[17] = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

namespace {
// Samples moved by one rewind or forward step. RewindStep takes a cursor at 5000 to 3000, and one
// at 1500 to 0.
constexpr sw::SampleCount kStep = 2000;
}

// Parses decimal text after trimming spaces, so " 42 " gives 42. Empty text or "4.5" throws
// runtime_error, which the main window's run wrapper shows as an error box; the command stops at
// that point.
int StrToInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) throw std::runtime_error(QString("'%1' is not a valid integer value").arg(text).toStdString());
    return v;
}

// Tries every size in the table and keeps the last one whose single-line text fits the box in both
// width and height. If even the first size does not fit, that first size is returned. For a 100×20
// box where 12 points fits and 14 is too tall, the result is 12.
int FitClockFontSize(const QFont& font, const QString& text, const QSize& box) {
    int best = kClockFontSizes[0];
    for (int size : kClockFontSizes) {
        QFont f(font);
        f.setPointSize(size);
        const QSize need = QFontMetrics(f).size(Qt::TextSingleLine, text);
        if (need.width() <= box.width() && need.height() <= box.height()) best = size;
    }
    return best;
}

TEditCommands::TEditCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars, QWidget* owner)
    : editor_(editor), document_(document), vars_(vars), owner_(owner) {}

// Does nothing while the main window has not set the hook.
void TEditCommands::stop() {
    if (hooks.stopTransport) hooks.stopTransport();
}

void TEditCommands::modified() { document_.SetModified(true); }

// Plays only when the play-after-edit option is on and the hook is set.
void TEditCommands::playAfterEdit() {
    if (vars_.OP_PlayAfterEdit && hooks.play) hooks.play();
}

// ---- Saved state ----------------------------------------------------------

void TEditCommands::ModifiedChanged(bool flag) {
    // While setModifiedFromHistory sets the flag, this call comes back through the document's
    // modified-panel hook. Returning here keeps an undo or redo step from moving the saved mark.
    if (historyStep_) return;
    const std::uint64_t serial = editor_.StateSerial();
    // A cleared flag means the document now equals its file, after a save or an open. The current
    // serial then becomes the saved mark.
    if (!flag) savedSerial_ = serial;
    // A change that made no new undo state (the tags) cannot be undone:
    // from now on no state of the history equals the file.
    else if (serial == notedSerial_) savedSerial_ = 0;
    // Remembered so the next change can tell whether the editor made a new state in between.
    notedSerial_ = serial;
}

// The document is modified unless a saved mark exists and the editor's serial after the step
// equals it. With saved mark 7, an Undo that leaves the editor at serial 7 clears the flag; any
// other serial sets it. A mark of 0 keeps the flag set.
void TEditCommands::setModifiedFromHistory() {
    historyStep_ = true;
    notedSerial_ = editor_.StateSerial();
    document_.SetModified(savedSerial_ == 0 || notedSerial_ != savedSerial_);
    historyStep_ = false;
}

// Stops the transport first; the flag is recomputed from the serial the editor reaches after its
// step.
void TEditCommands::Undo() {
    stop();
    editor_.Undo();
    setModifiedFromHistory();
}

void TEditCommands::Redo() {
    stop();
    editor_.Redo();
    setModifiedFromHistory();
}

// ---- Clipboard ------------------------------------------------------------

void TEditCommands::Cut() {
    stop();
    auto& p = editor_.Position();
    // Cut and Copy both set the clip flag, which UpdateCommandStates reads for the paste commands.
    // Both also record the selection's length in samples for Paste Mix; Cut takes it before the
    // selection is removed.
    clip_ = true;
    clippedLength_ = p.SelEnd() - p.SelStart();
    editor_.Cut();
    modified();
    playAfterEdit();
}

void TEditCommands::Copy() {
    stop();
    auto& p = editor_.Position();
    clip_ = true;
    clippedLength_ = p.SelEnd() - p.SelStart();
    editor_.Copy();
}

void TEditCommands::Paste() {
    stop();
    editor_.Paste();
    modified();
    playAfterEdit();
}

void TEditCommands::Delete() {
    stop();
    editor_.DeleteSelection();
    modified();
    playAfterEdit();
}

// ---- Selection ------------------------------------------------------------

void TEditCommands::SelectAll() {
    // Selects the whole file, from sample 0 to its length.
    auto& p = editor_.Position();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(p.Length());
}

// Keeps 0 as the start and moves the end to the cursor plus the old selection's length, clamped to
// 0..Length. With selection 100..300 and the cursor at 500, the new selection is 0..700.
void TEditCommands::SelectToStart() {
    auto& p = editor_.Position();
    const sw::SampleCount s = p.SelStart(), e = p.SelEnd(), c = p.CurrentPosition();
    p.SetHasSelection(true);
    p.SetSelStart(0);
    p.SetSelEnd(qBound<sw::SampleCount>(0, e - s + c, p.Length()));
}

// Mirror of SelectToStart: the start becomes the cursor plus the old selection's length, clamped,
// and the end becomes the file's length. With 100..300, the cursor at 500 and a length of 1000,
// the result is 700..1000.
void TEditCommands::SelectToEnd() {
    auto& p = editor_.Position();
    const sw::SampleCount s = p.SelStart(), e = p.SelEnd(), c = p.CurrentPosition();
    p.SetHasSelection(true);
    p.SetSelStart(qBound<sw::SampleCount>(0, e - s + c, p.Length()));
    p.SetSelEnd(p.Length());
}

// Repeat and the effect commands use this hook so that an empty selection stands for the whole
// file.
void TEditCommands::SelectAllIfEmpty() {
    auto& p = editor_.Position();
    if (p.SelEnd() == p.SelStart()) SelectAll();
}

// Selection bounds and file length in whole milliseconds, truncated from the position object's
// double conversion.
qint64 TEditCommands::SelStartMs() const {
    return qint64(const_cast<sw::TAudioEditor2&>(editor_).Position().SamplesToMs(
        const_cast<sw::TAudioEditor2&>(editor_).Position().SelStart()));
}
qint64 TEditCommands::SelEndMs() const {
    auto& p = const_cast<sw::TAudioEditor2&>(editor_).Position();
    return qint64(p.SamplesToMs(p.SelEnd()));
}
qint64 TEditCommands::LengthMs() const {
    auto& p = const_cast<sw::TAudioEditor2&>(editor_).Position();
    return qint64(p.SamplesToMs(p.Length()));
}

// The dialog edits milliseconds within the file's length. A cancel leaves the selection untouched.
void TEditCommands::SelectSpecifiedTime() {
    stop();
    qint64 start = SelStartMs(), end = SelEndMs();
    if (!edit_dialogs::AskSelection(owner_, start, end, LengthMs())) return;
    auto& p = editor_.Position();
    p.SetHasSelection(true);
    p.SetSelStart(p.MsToSamples(double(start)));
    p.SetSelEnd(p.MsToSamples(double(end)));
}

// Returns false and leaves the selection alone when ParseTimeText returns a negative value.
// Otherwise ApplyTypedTime adjusts start and end for the typed field within the file's length. If
// start and end come out equal, no selection remains.
bool TEditCommands::ApplyTimeField(TimeField field, const QString& text) {
    const qint64 c = ParseTimeText(text);
    if (c < 0) return false;
    qint64 start = SelStartMs(), end = SelEndMs();
    ApplyTypedTime(field, c, LengthMs(), start, end);
    auto& p = editor_.Position();
    p.SetHasSelection(true);
    p.SetSelStart(p.MsToSamples(double(start)));
    p.SetSelEnd(p.MsToSamples(double(end)));
    if (start == end) p.SetHasSelection(false);
    return true;
}

// ---- Structural edits -----------------------------------------------------

void TEditCommands::Crop() {
    stop();
    auto& p = editor_.Position();
    // An empty selection is refused with a message and nothing is edited.
    if (p.SelEnd() == p.SelStart()) {
        sw::ShowError("You must select an audio part before this operstion.", owner_);
        return;
    }
    // The audio after and then before the selection goes: markers inside
    // the selection keep their places, a region reaching outside is clipped.
    editor_.BeginEdit();
    try {
        // All three bounds are read before any deletion changes them.
        const sw::SampleCount start = p.SelStart(), end = p.SelEnd(), length = p.Length();
        p.SetHasSelection(true);
        // The tail is deleted first so the head keeps its indices and `start` still marks the same
        // sample. With a selection of 1000..3000 in a file of 10000 samples, 3000..10000 goes,
        // then 0..1000, which leaves 2000 samples.
        if (end < length) {
            p.SetSelStart(end);
            p.SetSelEnd(length);
            editor_.DeleteSelection();
        }
        if (start > 0) {
            p.SetHasSelection(true);
            p.SetSelStart(0);
            p.SetSelEnd(start);
            editor_.DeleteSelection();
        }
        p.SetHasSelection(false);
        p.SetCurrentPosition(0);
    } catch (...) {
        editor_.EndEdit();
        throw;
    }
    editor_.EndEdit();
    modified();
}

void TEditCommands::TrimStart() {
    stop();
    // Deletes exactly what SelectToStart selects: from 0 to the cursor plus the old selection's
    // length.
    SelectToStart();
    editor_.DeleteSelection();
    modified();
}

void TEditCommands::TrimEnd() {
    stop();
    // Deletes what SelectToEnd selects, up to the file's end.
    SelectToEnd();
    editor_.DeleteSelection();
    modified();
}

void TEditCommands::SilenceSel() {
    stop();
    editor_.Transform().SilenceSelection();
    modified();
}

void TEditCommands::InsertSilence(Where where) {
    stop();
    QString text;
    // The dialog starts from the last amount used. The typed number is stored back even when it is
    // 0, and 0 then ends the command without an edit. The value goes to Transform().InsertSilence,
    // the same call askMixAndPad gives a millisecond amount.
    if (!edit_dialogs::AskInsertSilence(owner_, vars_.InsertSilenceTime, text)) return;
    const int n = StrToInt(text);
    vars_.InsertSilenceTime = n;
    if (n == 0) return;
    auto& p = editor_.Position();
    // The selection is dropped so the silence goes in at the cursor. For Begin and End the cursor
    // is first moved to 0 or to the file's length.
    p.SetHasSelection(false);
    if (where == Where::Begin) p.SetCurrentPosition(0);
    else if (where == Where::End) p.SetCurrentPosition(p.Length());
    editor_.Transform().InsertSilence(n);
    modified();
    playAfterEdit();
}

void TEditCommands::Repeat() {
    stop();
    QString text;
    // The count is asked before the selection is widened, so a cancel leaves the selection as it
    // was. An empty selection then becomes the whole file.
    if (!edit_dialogs::AskRepeat(owner_, text)) return;
    SelectAllIfEmpty();
    const int n = StrToInt(text);
    if (n == 0) return;
    auto& p = editor_.Position();
    const sw::SampleCount len = p.SelEnd() - p.SelStart();
    // One copy of the selection is taken up front and pasted once per pass. Each pass first moves
    // the cursor forward by the selection's length. A count of 0 returns above, before any edit
    // starts.
    const sw::AudioClip copy = editor_.CopyToArray(len);
    editor_.BeginEdit();
    try {
        for (int i = 0; i < n; ++i) {
            p.SetCurrentPosition(p.CurrentPosition() + len);
            editor_.PasteArray(copy);
        }
    } catch (...) {
        editor_.EndEdit();
        throw;
    }
    editor_.EndEdit();
    modified();
    playAfterEdit();
}

// Shared by Mix File and Paste Mix. It shows the paste-mix dialog filled from the settings, stores
// the confirmed values, and pads a selection that is too short. mixLength is called only after the
// user confirms, so Mix File reads the file's length only then. Returns false on cancel, with
// nothing stored.
bool TEditCommands::askMixAndPad(const std::function<qint64()>& mixLength, const QString& file) {
    auto& p = editor_.Position();
    const sw::SampleCount s = p.SelStart(), e = p.SelEnd();
    edit_dialogs::PasteMixValues v;
    v.selectPart = QString::number(vars_.SelectePartPercent);
    v.audioInBuffer = QString::number(vars_.AudioInBufferPercent);
    // An empty document cannot extend its selection, so the option is switched off and its box
    // disabled.
    if (p.Length() == 0) {
        vars_.IncreaseSelection = false;
        v.increaseEnabled = false;
    }
    v.increaseSelection = vars_.IncreaseSelection;
    if (!edit_dialogs::AskPasteMix(owner_, v)) return false;
    // The folder of the mixed file becomes the next Open folder, ending in a separator.
    if (!file.isEmpty()) vars_.LastOpenDir = QDir::toNativeSeparators(QFileInfo(file).absolutePath()) + "/";
    vars_.SelectePartPercent = StrToInt(v.selectPart);
    vars_.AudioInBufferPercent = StrToInt(v.audioInBuffer);
    vars_.IncreaseSelection = v.increaseSelection;
    const qint64 f = mixLength();
    // When the selection may not grow and is shorter than the audio being mixed, silence fills the
    // gap at its end. With selection 1000..3000 and 5000 samples to mix, 3000 samples' worth of
    // milliseconds is inserted and 1000..6000 is selected.
    if (!vars_.IncreaseSelection && e - s < f) {
        // Pads the selection with silence to the mixed audio's length.
        p.SetHasSelection(false);
        p.SetCurrentPosition(p.SelEnd());
        editor_.Transform().InsertSilence(p.SamplesToMs(f + s - e));
        p.SetHasSelection(true);
        p.SetSelStart(s);
        p.SetSelEnd(s + f);
    }
    return true;
}

void TEditCommands::MixFile() {
    stop();
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Open;
    r.caption = "Open";
    r.directory = vars_.LastOpenDir;
    r.filter = sw::QtFilterFromPipes(kOpenDialogFilter);
    // An empty result means the dialog was cancelled.
    const QString file = sw::Dialogs().GetFile(r, owner_);
    if (file.isEmpty()) return;
    sw::TAudioInformation2 info(&editor_);
    // Reads the file's length under a wait cursor, and only when askMixAndPad calls it. `info`
    // lives in this call, so it outlasts the lambda's use.
    const auto length = [&]() -> qint64 {
        sw::WaitCursor wait;
        info.InfoOpen(file.toStdString());
        return info.InfoLength();
    };
    if (!askMixAndPad(length, file)) return;
    // The mix uses the percentages askMixAndPad has just stored in the settings.
    editor_.MixFile(file.toStdString(), vars_.AudioInBufferPercent, vars_.SelectePartPercent);
    modified();
    playAfterEdit();
}

void TEditCommands::PasteMix() {
    stop();
    // The mixed length is the selection length recorded by the last Cut or Copy.
    if (!askMixAndPad([this] { return clippedLength_; }, QString())) return;
    editor_.MixPaste(vars_.AudioInBufferPercent, vars_.SelectePartPercent);
    modified();
    playAfterEdit();
}

// ---- Channel scope --------------------------------------------------------

namespace {
// Selects channel 1 and then channel 2 and sets each one's enabled state; channel 2 is left
// selected.
void Scope(sw::TAudioEditor2& e, bool left, bool right) {
    auto& c = e.Channel();
    c.SelectChannel(1);
    c.SetChannelEnabled(left);
    c.SelectChannel(2);
    c.SetChannelEnabled(right);
}
}  // namespace

void TEditCommands::LeftChannel() { Scope(editor_, true, false); }
void TEditCommands::RightChannel() { Scope(editor_, false, true); }
void TEditCommands::BothChannels() { Scope(editor_, true, true); }

// ---- Positioning ----------------------------------------------------------

void TEditCommands::GoToStart() {
    // Drops the selection, then scrolls the view to the new cursor.
    stop();
    auto& p = editor_.Position();
    p.SetHasSelection(false);
    p.SetCurrentPosition(0);
    EnsureCursorVisible();
}

void TEditCommands::GoToEnd() {
    stop();
    auto& p = editor_.Position();
    p.SetHasSelection(false);
    p.SetCurrentPosition(p.Length());
    EnsureCursorVisible();
}

// Neither stops nor scrolls. The Rewind command stops the transport first, and the hold timer
// scrolls after each step.
void TEditCommands::RewindStep() {
    auto& p = editor_.Position();
    p.SetHasSelection(false);
    const sw::SampleCount c = p.CurrentPosition();
    p.SetCurrentPosition(c <= kStep ? 0 : c - kStep);
}

// Jumps straight to the end when within one step of it. In a file of 10000 samples, a cursor at
// 8500 goes to 10000 and one at 7000 to 9000.
void TEditCommands::ForwardStep() {
    auto& p = editor_.Position();
    p.SetHasSelection(false);
    const sw::SampleCount c = p.CurrentPosition();
    p.SetCurrentPosition(c > p.Length() - kStep ? p.Length() : c + kStep);
}

// Scrolls only when the cursor lies outside the view, and keeps the view's span. With view
// 1000..2000 and the cursor at 500, the view becomes 0..1000. With the cursor at 5000 in a
// 10000-sample file, it becomes 5000..6000. The refresh hook runs only after a scroll.
void TEditCommands::EnsureCursorVisible() {
    auto& p = editor_.Position();
    const sw::SampleCount s = p.ViewStart(), e = p.ViewEnd(), c = p.CurrentPosition();
    if (s <= c && c <= e) return;
    const sw::SampleCount span = e - s;
    if (c < s) {
        p.SetViewStart(c - span <= 0 ? 0 : c - span);
        p.SetViewEnd(p.ViewStart() + span);
    } else {
        p.SetViewEnd(c + span < p.Length() ? c + span : p.Length());
        p.SetViewStart(p.ViewEnd() - span);
    }
    if (hooks.refresh) hooks.refresh();
}
