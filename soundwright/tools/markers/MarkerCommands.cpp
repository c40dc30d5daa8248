/*
 * Connects the bookmark and region list windows to the editor's markers. SetBookmark and AddRegion
 * add a marker and a matching row, and each row stores that marker's 1-based index so later
 * actions can select the marker again. The row actions are wired in the constructor through a
 * wrapper that turns a thrown std::exception into an error message and redraws the view
 * afterwards. Deleting a marker shifts the stored indexes of the rows after it, and RefreshTimes
 * rereads positions from the markers. Region export reserves every output name first, then selects
 * and saves each region in turn through the editor.
 */
#include "MarkerCommands.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include "DialogService.h"
#include "Document.h"
#include "GlobalVars.h"
#include "Help.h"
#include "MarkerForms.h"
#include "MessageService.h"
#include "OutputFormats.h"
#include "OutputNames.h"
#include "TimeText.h"
#include "editor/TAudioEditor2.h"

namespace {

// Re-enables a list window when the export ends, also by an error.
struct EnableAgain {
    QWidget* w;
    // Runs on every exit from ExportSelectedRegions, an exception from SaveFile included, so the
    // region list does not stay disabled; a null pointer is skipped.
    ~EnableAgain() {
        if (w) w->setEnabled(true);
    }
};

}  // namespace

// Both list windows are created once, parented to the main window; each OnClosed stores the
// window's last geometry in vars_, which OpenBookmarkList and OpenRegionList read to reopen it in
// the same place.
TMarkerCommands::TMarkerCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars,
                                 QWidget* mainWindow)
    : editor_(editor), document_(document), vars_(vars), main_(mainWindow) {
    bookmarks_ = new TBookmarkForm(mainWindow);
    regions_ = new TRegionForm(mainWindow);
    bookmarks_->OnClosed = [this](const QRect& g) {
        vars_.BookmarkFormLeft = g.left();
        vars_.BookmarkFormTop = g.top();
        vars_.BookmarkFormWidth = g.width();
        vars_.BookmarkFormHeight = g.height();
    };
    regions_->OnClosed = [this](const QRect& g) {
        vars_.RegionFormLeft = g.left();
        vars_.RegionFormTop = g.top();
        vars_.RegionFormWidth = g.width();
        vars_.RegionFormHeight = g.height();
    };
    // Wraps a member function into a slot: a std::exception it throws is shown as an error on the
    // main window instead of leaving the slot, and refresh runs afterwards whether or not it
    // threw. Exceptions of other types are not caught here.
    auto guarded = [this](void (TMarkerCommands::*f)()) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (const std::exception& e) {
                sw::ShowError(QString::fromUtf8(e.what()), main_);
            }
            if (hooks.refresh) hooks.refresh();
        };
    };
    TBookmarkForm& b = *bookmarks_;
    // Each form is the context object of its connections, so they end when that window is
    // destroyed.
    QObject::connect(b.ActionGotoBookmark, &QAction::triggered, &b, guarded(&TMarkerCommands::GotoBookmark));
    QObject::connect(b.ActionSelectToBookmark, &QAction::triggered, &b,
                     guarded(&TMarkerCommands::SelectToBookmark));
    QObject::connect(b.ActionRename, &QAction::triggered, &b, guarded(&TMarkerCommands::RenameBookmark));
    QObject::connect(b.ActionDelete, &QAction::triggered, &b, guarded(&TMarkerCommands::DeleteBookmarks));
    QObject::connect(b.ActionHelp, &QAction::triggered, &b,
                     [this] { sw::ShowHelpTopicGuarded(bookmarks_, "BookmarksandRegions"); });
    TRegionForm& r = *regions_;
    QObject::connect(r.ActionSelect, &QAction::triggered, &r, guarded(&TMarkerCommands::SelectRegion));
    QObject::connect(r.ActionRename, &QAction::triggered, &r, guarded(&TMarkerCommands::RenameRegion));
    QObject::connect(r.ActionSave, &QAction::triggered, &r, guarded(&TMarkerCommands::SaveRegion));
    QObject::connect(r.ActionCopyToNew, &QAction::triggered, &r, guarded(&TMarkerCommands::CopyRegionToNew));
    QObject::connect(r.ActionDelete, &QAction::triggered, &r, guarded(&TMarkerCommands::DeleteRegions));
    QObject::connect(r.ActionExport, &QAction::triggered, &r, guarded(&TMarkerCommands::ExportRegions));
    QObject::connect(r.ActionHelp, &QAction::triggered, &r,
                     [this] { sw::ShowHelpTopicGuarded(regions_, "BookmarksandRegions"); });
}

// QPointer reads null if a form was already destroyed along with the main window, and deleting
// null does nothing.
TMarkerCommands::~TMarkerCommands() {
    delete bookmarks_.data();
    delete regions_.data();
}

QString TMarkerCommands::TimeTextOf(qint64 samples) const {
    // The editor's position object turns samples into milliseconds; the result is truncated to
    // whole milliseconds before formatting.
    return FormatTimeText(qint64(editor_.Position().SamplesToMs(samples)));
}

// Each of the nine characters is replaced on its own, e.g. "Intro: A/B" becomes "Intro_ A_B"; all
// other characters, and an empty name, pass through unchanged.
QString TMarkerCommands::SafeFileName(const QString& name) {
    QString s = name;
    for (QChar c : QStringLiteral("\\/:*?\"<>|")) s.replace(c, '_');
    return s;
}

// Both the document and the editor must be open and the audio must not be empty; the commands that
// create markers silently do nothing otherwise.
bool TMarkerCommands::hasAudio() const {
    return document_.IsOpen() && editor_.IsOpen() && editor_.Position().Length() > 0;
}

// The proposed names begin with the document's file name without its folder.
QString TMarkerCommands::proposalPrefix() const { return QFileInfo(document_.FileName()).fileName(); }

void TMarkerCommands::focusMain() {
    if (hooks.focusMain) hooks.focusMain();
}

// `name` is both the proposal shown and, after OK, the trimmed result; on any other dialog result
// it is left as it was and false is returned.
bool TMarkerCommands::askName(const QString& prompt, QString& name, QWidget* owner) {
    TAddRegionOrBookmarkForm form(prompt, name, owner);
    if (sw::ExecDialog(form, owner) != 1) return false;
    name = form.Name();
    return true;
}

// The bookmark goes at the selection start when there is a selection, otherwise at the cursor; the
// transport is stopped before the name is asked.
void TMarkerCommands::SetBookmark() {
    if (!hasAudio()) return;
    if (hooks.stopTransport) hooks.stopTransport();
    auto& pos = editor_.Position();
    const qint64 at = pos.HasSelection() ? pos.SelStart() : pos.CurrentPosition();
    QString name = QString("%1@%2").arg(proposalPrefix(), TimeTextOf(at));
    if (askName("Enter Bookmark Name", name, main_)) {
        auto& m = editor_.Markers();
        // A bookmark is a marker of length 0. The marker with the highest index is then selected,
        // and the row takes its name, position and index back from the editor, so the row shows
        // what the marker list holds.
        m.AddMarker(at, 0, name.toStdString(), "Bookmark");
        m.SelectMarker(m.MarkerCount());
        TBookmark b;
        b.Name = QString::fromStdString(m.MarkerName());
        b.Position = m.MarkerPosition();
        b.TimeText = TimeTextOf(b.Position);
        b.MarkerIndex = m.CurrentIndex();
        bookmarks_->AddRow(b);
        if (hooks.refresh) hooks.refresh();
    }
    // The list is opened even when the name was cancelled.
    if (!bookmarks_->isVisible()) OpenBookmarkList();
}

void TMarkerCommands::AddRegion() {
    if (!hasAudio()) return;
    auto& pos = editor_.Position();
    const qint64 start = pos.SelStart(), end = pos.SelEnd();
    // A region needs a selection with end after start; otherwise the command ends before the
    // transport is stopped.
    if (end <= start) return;
    if (hooks.stopTransport) hooks.stopTransport();
    QString name = QString("%1@%2-%3").arg(proposalPrefix(), TimeTextOf(start), TimeTextOf(end));
    if (askName("Enter Region Name", name, main_)) {
        auto& m = editor_.Markers();
        // The length is end minus start, e.g. a selection of 1000..5000 gives length 4000, and the
        // row's EndSample is again position plus length, 5000.
        m.AddMarker(start, end - start, name.toStdString(), "Region");
        m.SelectMarker(m.MarkerCount());
        TRegion r;
        r.Name = QString::fromStdString(m.MarkerName());
        r.StartSample = m.MarkerPosition();
        r.EndSample = m.MarkerPosition() + m.MarkerLength();
        r.TimeText = QString("%1-%2").arg(TimeTextOf(r.StartSample), TimeTextOf(r.EndSample));
        r.FileName = proposalPrefix();
        r.MarkerIndex = m.CurrentIndex();
        regions_->AddRow(r);
        if (hooks.refresh) hooks.refresh();
    }
    if (!regions_->isVisible()) OpenRegionList();
}

void TMarkerCommands::OpenBookmarkList() {
    bookmarks_->Open(QRect(vars_.BookmarkFormLeft, vars_.BookmarkFormTop, vars_.BookmarkFormWidth,
                           vars_.BookmarkFormHeight));
}

void TMarkerCommands::OpenRegionList() {
    regions_->Open(QRect(vars_.RegionFormLeft, vars_.RegionFormTop, vars_.RegionFormWidth, vars_.RegionFormHeight));
}

void TMarkerCommands::ClearLists() {
    bookmarks_->Clear();
    regions_->Clear();
}

void TMarkerCommands::RefreshTimes() {
    auto& m = editor_.Markers();
    // With the editor closed the count is 0, so every row keeps its old values; rows whose index
    // lies outside 1..count are likewise left alone. A row is rewritten only when its position or
    // text changed.
    const int count = editor_.IsOpen() ? m.MarkerCount() : 0;
    for (int i = 0; i < bookmarks_->RowCount(); ++i) {
        auto* item = TBookmarkForm::ItemOf(bookmarks_->Row(i));
        TBookmark b = item->Get();
        if (b.MarkerIndex < 1 || b.MarkerIndex > count) continue;
        b.Position = m.MarkerAt(b.MarkerIndex).position;
        b.TimeText = TimeTextOf(b.Position);
        if (b.Position != item->Get().Position || b.TimeText != item->Get().TimeText) item->SetRecord(b);
    }
    for (int i = 0; i < regions_->RowCount(); ++i) {
        auto* item = TRegionForm::ItemOf(regions_->Row(i));
        TRegion r = item->Get();
        if (r.MarkerIndex < 1 || r.MarkerIndex > count) continue;
        const auto info = m.MarkerAt(r.MarkerIndex);
        r.StartSample = info.position;
        r.EndSample = info.position + info.length;
        r.TimeText = QString("%1-%2").arg(TimeTextOf(r.StartSample), TimeTextOf(r.EndSample));
        const TRegion& old = item->Get();
        if (r.StartSample != old.StartSample || r.EndSample != old.EndSample || r.TimeText != old.TimeText)
            item->SetRecord(r);
    }
}

void TMarkerCommands::GotoBookmark() {
    // Any selection is cleared and the cursor is moved to the bookmark; playback follows only when
    // the option is on and a play hook is set.
    QTreeWidgetItem* row = bookmarks_->FocusedRow();
    if (!row || !editor_.IsOpen()) return;
    focusMain();
    auto& m = editor_.Markers();
    m.SelectMarker(TBookmarkForm::ItemOf(row)->Get().MarkerIndex);
    auto& pos = editor_.Position();
    pos.SetHasSelection(false);
    pos.SetCurrentPosition(m.MarkerPosition());
    if (vars_.OP_PlayAfterBookmark && hooks.play) hooks.play();
}

void TMarkerCommands::SelectToBookmark() {
    QTreeWidgetItem* focused = bookmarks_->FocusedRow();
    if (!focused || !editor_.IsOpen()) return;
    QList<TBookmarkItem*> others;
    QStringList names;
    // The focused row is left out, so `names` and `others` line up one to one and the combo box
    // index maps straight to others[chosen].
    for (int i = 0; i < bookmarks_->RowCount(); ++i) {
        QTreeWidgetItem* row = bookmarks_->Row(i);
        if (row == focused) continue;
        others << TBookmarkForm::ItemOf(row);
        names << others.last()->Get().Name;
    }
    TSelectToBookmarkForm form(names, main_);
    if (sw::ExecDialog(form, main_) != 1) return;
    const int chosen = form.ComboBoxBookmark->currentIndex();
    // An empty list leaves the combo box at -1, which ends the command here.
    if (chosen < 0 || chosen >= others.size()) return;
    auto& m = editor_.Markers();
    m.SelectMarker(TBookmarkForm::ItemOf(focused)->Get().MarkerIndex);
    const qint64 a = m.MarkerPosition();
    m.SelectMarker(others[chosen]->Get().MarkerIndex);
    const qint64 c = m.MarkerPosition();
    auto& pos = editor_.Position();
    pos.SetHasSelection(false);
    // The cursor goes to the focused bookmark and the selection spans both positions in ascending
    // order, e.g. focused at 8000 and chosen at 2000 select 2000..8000 with the cursor at 8000.
    pos.SetCurrentPosition(a);
    pos.SetHasSelection(true);
    pos.SetSelStart(std::min(a, c));
    pos.SetSelEnd(std::max(a, c));
}

// The row is renamed in every case; the marker only when the editor is open and the stored index
// is within 1..MarkerCount().
void TMarkerCommands::RenameBookmark() {
    QTreeWidgetItem* row = bookmarks_->FocusedRow();
    if (!row) return;
    auto* item = TBookmarkForm::ItemOf(row);
    QString name = item->Get().Name;
    if (!askName("Enter Bookmark Name", name, bookmarks_)) return;
    TBookmark b = item->Get();
    b.Name = name;
    item->SetRecord(b);
    if (editor_.IsOpen() && b.MarkerIndex >= 1 && b.MarkerIndex <= editor_.Markers().MarkerCount()) {
        editor_.Markers().SelectMarker(b.MarkerIndex);
        editor_.Markers().RenameMarker(name.toStdString());
    }
}

void TMarkerCommands::RenameRegion() {
    QTreeWidgetItem* row = regions_->FocusedRow();
    if (!row) return;
    auto* item = TRegionForm::ItemOf(row);
    QString name = item->Get().Name;
    if (!askName("Enter Region Name", name, regions_)) return;
    TRegion r = item->Get();
    r.Name = name;
    item->SetRecord(r);
    if (editor_.IsOpen() && r.MarkerIndex >= 1 && r.MarkerIndex <= editor_.Markers().MarkerCount()) {
        editor_.Markers().SelectMarker(r.MarkerIndex);
        editor_.Markers().RenameMarker(name.toStdString());
    }
}

// After marker deletedIndex is removed the markers behind it move down one, so every row of both
// lists with a greater index is decremented, e.g. deleting 3 of 5 turns 4 and 5 into 3 and 4; rows
// at or below it stay.
void TMarkerCommands::renumber(int deletedIndex) {
    for (int i = 0; i < bookmarks_->RowCount(); ++i) {
        auto* item = TBookmarkForm::ItemOf(bookmarks_->Row(i));
        if (item->Get().MarkerIndex <= deletedIndex) continue;
        TBookmark b = item->Get();
        --b.MarkerIndex;
        item->SetRecord(b);
    }
    for (int i = 0; i < regions_->RowCount(); ++i) {
        auto* item = TRegionForm::ItemOf(regions_->Row(i));
        if (item->Get().MarkerIndex <= deletedIndex) continue;
        TRegion r = item->Get();
        --r.MarkerIndex;
        item->SetRecord(r);
    }
}

void TMarkerCommands::deleteRows(TMarkerListForm* list, const QString& question) {
    const QList<QTreeWidgetItem*> rows = list->SelectedRows();
    if (rows.isEmpty()) return;
    if (sw::AskYesNoCancel(question, list) != sw::MessageAnswer::Yes) return;
    // Selected rows are handled from the last to the first; each index is read just before its
    // marker is deleted, and renumber then shifts the remaining rows of both lists.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = rows[i];
        // Both record kinds keep the index in the last, hidden column.
        const int index = row->text(list->ListView->columnCount() - 1).toInt();
        // With the editor closed or an index out of range the row is still removed, and only the
        // marker deletion is skipped.
        if (editor_.IsOpen() && index >= 1 && index <= editor_.Markers().MarkerCount()) {
            editor_.Markers().SelectMarker(index);
            editor_.Markers().DeleteMarker();
        }
        delete row;
        renumber(index);
    }
    // The selection is gone now, so the actions that need selected rows are updated.
    list->UpdateActions();
}

void TMarkerCommands::DeleteBookmarks() { deleteRows(bookmarks_, "Delete the selected bookmark(s)?"); }
void TMarkerCommands::DeleteRegions() { deleteRows(regions_, "Delete the selected region(s)?"); }

// The marker is found by its stored index, and its current position and length are used rather
// than the row's cached values. With the editor closed it returns false without a message; an
// empty refusal lets even a zero-length region be selected.
bool TMarkerCommands::selectRegion(const TRegion& r, bool play, const QString& refusal) {
    if (!editor_.IsOpen()) return false;
    focusMain();
    auto& m = editor_.Markers();
    m.SelectMarker(r.MarkerIndex);
    const qint64 start = m.MarkerPosition(), length = m.MarkerLength();
    if (length <= 0 && !refusal.isEmpty()) {
        // Cut away entirely: selecting it would give no selection, and a
        // selection-only save would write the whole document.
        sw::ShowError(refusal.arg(r.Name), main_);
        return false;
    }
    auto& pos = editor_.Position();
    pos.SetHasSelection(false);
    pos.SetCurrentPosition(start);
    pos.SetHasSelection(true);
    pos.SetSelStart(start);
    pos.SetSelEnd(start + length);
    if (play && vars_.OP_PlayAfterRegion && hooks.play) hooks.play();
    return true;
}

void TMarkerCommands::SelectRegion() {
    QTreeWidgetItem* row = regions_->FocusedRow();
    if (row) selectRegion(TRegionForm::ItemOf(row)->Get(), true, QString());
}

namespace {
// %1 receives the region's name through refusal.arg in selectRegion.
const char* const kRegionGone = "The region \"%1\" has no audio left (it was cut away); nothing was written.";
}

void TMarkerCommands::SaveRegion() {
    QTreeWidgetItem* row = regions_->FocusedRow();
    // Saves only after the region was selected, so the selection-only save writes just that
    // region; playback may start too, as play is passed as true.
    if (row && selectRegion(TRegionForm::ItemOf(row)->Get(), true, kRegionGone)) document_.SaveSelectionAs();
}

void TMarkerCommands::CopyRegionToNew() {
    QTreeWidgetItem* row = regions_->FocusedRow();
    if (row && selectRegion(TRegionForm::ItemOf(row)->Get(), true, kRegionGone)) document_.CopyToNew();
}

void TMarkerCommands::ExportRegions() {
    // The chosen folder and format are kept in vars_ before the export, so the dialog proposes
    // them the next time.
    if (regions_->SelectedRows().isEmpty()) return;
    TExportRegionForm form(vars_, main_);
    if (sw::ExecDialog(form, main_) != 1) return;
    vars_.ExportFolder = form.EditFolder->text();
    vars_.ExportFormat = form.ComboBoxFormat->currentIndex();
    ExportSelectedRegions(vars_.ExportFolder, vars_.ExportFormat);
}

// Returns an empty list when no row is selected or the editor is closed.
QStringList TMarkerCommands::ExportSelectedRegions(const QString& folder, int formatIndex) {
    QStringList written;
    const QList<QTreeWidgetItem*> rows = regions_->SelectedRows();
    if (rows.isEmpty() || !editor_.IsOpen()) return written;
    const QString ext = ExtensionOfIndex(formatIndex);
    const int code = FormatCodeOfIndex(formatIndex);
    // Names are chosen in list order before anything is written: two
    // regions whose names become equal get "name(n)" rather than one file.
    OutputNameReservations reserved;
    QStringList paths;
    for (QTreeWidgetItem* row : rows) {
        // The check passed to FreeOutputPath reports names already reserved in this export as
        // taken; a path that comes back empty makes that region be skipped when writing.
        const QString path = FreeOutputPath(folder, SafeFileName(TRegionForm::ItemOf(row)->Get().Name), ext,
                                            [&](const QString& p) { return reserved.Reserved(p); });
        reserved.Reserve(path);
        paths << path;
    }
    // The list stays disabled until `enable` leaves scope, whether the loop finishes or throws.
    regions_->setEnabled(false);
    EnableAgain enable{regions_};
    // The output format settings of the chosen code are applied once, before the first region is
    // written.
    ApplyOutputFormat(code, vars_, editor_.FileFormat(), document_.LameEnc());
    // Regions are written from the last selected to the first, and `written` lists the paths in
    // that order. Playback is off for each selection; a region cut away shows the refusal and is
    // skipped while the others go on.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const TRegion r = TRegionForm::ItemOf(rows[i])->Get();
        if (paths[i].isEmpty() || !selectRegion(r, false, kRegionGone)) continue;
        editor_.SaveFile(paths[i].toStdString(), true, code);
        written << paths[i];
    }
    return written;
}
