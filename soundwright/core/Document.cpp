/*
 * Ties the audio editor to the file-level commands: new, open, disc tracks, insert, save, close,
 * resample and tag editing. TDocument keeps the document's name and whether it is open, modified
 * or from a disc track, and reaches the rest of the window only through optional hooks, each
 * skipped when unset. Commands that could lose edits first go through ConfirmDiscard. Editor calls
 * run inside try blocks, so an exception becomes an error box and the command ends. Opening and
 * saving also update the start folder or the recent-files list.
 */
#include "Document.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "DialogService.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "RecentFiles.h"
#include "WaitCursor.h"
#include "editor/TAudioEditor2.h"

// The format settings dialogs and their application onto the editor.
bool RunOutputFormatDialog(int formatCode, TGlobalVars& vars, QWidget* owner);
void ApplyOutputFormat(int formatCode, const TGlobalVars& vars, sw::FileFormat& target,
                       sw::LameEncParams& lame);

// Pipe-separated pairs of description and patterns, turned into a Qt filter by QtFilterFromPipes;
// the extensions listed are the same as in kSupported.
const char* const kOpenDialogFilter =
    "All Supported Formats|*.wav;*.mp3;*.mp2;*.mpga;*.wma;*.ogg;*.cda;*.vox;*.raw;*.g721;*.g723;"
    "*.g726;*.aif;*.aiff;*.aifc;*.mpc|Wave Files (*.wav)|*.wav|MPEG Layer 3 Files "
    "(*.mp3;*.mp2;*.mpga)|*.mp3;*.mp2;*.mpga|Windows Media Audio Files (*.wma)|*.wma|OGG Vorbis "
    "Audio Files (*.ogg)|*.ogg|CD Audio Tracks (*.cda)|*.cda|Dialogic VOX Files (*.vox)|*.vox|RAW "
    "Audio Files (*.raw)|*.raw|G.72x Audio Files (*.g721;*.g723;*.g726)|*.g721;*.g723;*.g726|AIFF "
    "Apple Audio Files (*.aif;*.aiff;*.aifc)|*.aif;*.aiff;*.aifc|MPC Audio Files (*.mpc)|*.mpc";
const char* const kSaveDialogFilter =
    "Wave (*.wav)|*.wav|MPEG Layer-3  (*.mp3)|*.mp3|OGG Vorbis (*.ogg)|*.ogg|Windows Media Audio "
    "(*.wma)|*.wma";

// Rates in the order of the new-file dialog's rows; NewFile clamps the chosen row to 0..11 before
// indexing.
const int kNewFileRates[12] = {96000, 88200, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  6000};
const int kResampleRates[10] = {96000, 88200, 48000, 44100, 32000, 22050, 16000, 11025, 8000, 6000};

// Finds the resample dialog row for a rate. A rate not in the list, such as 24000, preselects row
// 3, which is 44100.
int ResampleRowOf(int rate) {
    for (int i = 0; i < 10; ++i)
        if (kResampleRates[i] == rate) return i;
    return 3;
}

namespace {

const char* const kSupported[] = {".wav", ".mp3", ".mp2", ".mpga", ".wma", ".ogg", ".cda", ".vox",
                                  ".raw", ".g721", ".g723", ".g726", ".aif", ".aiff", ".aifc", ".mpc"};

QString FolderOf(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + "/";
}

// The extension of a file name with its dot, lower case; "" when none.
QString ExtensionOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.isEmpty() ? QString() : "." + suffix.toLower();
}

}  // namespace

TDocument::TDocument(sw::TAudioEditor2& editor, TGlobalVars& vars, RecentFiles& recent,
                     const ProductIdentity& identity, QWidget* owner)
    : editor_(editor), vars_(vars), recent_(recent), identity_(identity), owner_(owner) {}

// Accepts an extension with or without its dot and in any case, so "MP3" and ".mp3" both match.
bool TDocument::IsSupportedExtension(const QString& extension) {
    QString e = extension.toLower();
    if (!e.startsWith('.')) e.prepend('.');
    for (const char* s : kSupported)
        if (e == QLatin1String(s)) return true;
    return false;
}

void TDocument::stop() {
    if (hooks.stopTransport) hooks.stopTransport();
}

void TDocument::setFileInfo(const QString& text) {
    if (hooks.fileInfoPanel) hooks.fileInfoPanel(text);
}

void TDocument::workFolder() {
    if (hooks.applyWorkFolder) hooks.applyWorkFolder();
}

// The panel shows "Modified" or a single space, and changed fires on every call, even when the
// flag does not change.
void TDocument::SetModified(bool flag) {
    modified_ = flag;
    if (hooks.modifiedPanel) hooks.modifiedPanel(flag ? QStringLiteral("Modified") : QStringLiteral(" "));
    if (hooks.changed) hooks.changed();
}

// Takes over content already in the editor under the given name. It is marked modified so closing
// asks to save it, and fromDisc_ is cleared so a name with an extension saves without a file
// dialog.
void TDocument::AdoptRecovered(const QString& name) {
    fileName_ = name;
    fromDisc_ = false;
    open_ = true;
    if (hooks.clearMarkerLists) hooks.clearMarkerLists();
    setFileInfo(QString("%1 - [ %2 ]").arg(name, QString::fromStdString(editor_.FileInfo().Description())));
    SetModified(true);
}

// Returns true when the current document may be dropped: nothing unsaved, the user answered No, or
// Yes and the save succeeded. Cancel, or a save whose file dialog is cancelled, returns false and
// the caller keeps the document.
bool TDocument::ConfirmDiscard() {
    if (!modified_) return true;
    const sw::MessageAnswer a = sw::AskYesNoCancel(
        QString("Do you want to save the changes you made to \"%1\"?").arg(fileName_), owner_);
    if (a == sw::MessageAnswer::Cancel) return false;
    if (a == sw::MessageAnswer::Yes) return SaveDocument(false, false);
    return true;
}

// If CreateNew throws, the name, tags and flags stay as they were. A new document gets placeholder
// tags, genre 0, the current year and a comment built from the product identity.
bool TDocument::CreateDocument(const QString& name, int sampleRate, int channels) {
    if (!ConfirmDiscard()) return false;
    try {
        editor_.CreateNew(sampleRate, channels);
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), owner_);
        return false;
    }
    fileName_ = name;
    fromDisc_ = false;
    auto& info = editor_.FileInfo();
    info.SetTitle("Untitled");
    info.SetArtist("Unknown Artist");
    info.SetAlbum("Unknown Album");
    info.SetGenre(0);
    info.SetYear(QDate::currentDate().year());
    info.SetComment(QString("Created by %1 (%2)").arg(identity_.displayName, identity_.productPage).toStdString());
    open_ = true;
    workFolder();
    if (hooks.clearMarkerLists) hooks.clearMarkerLists();
    setFileInfo(QString("%1 - [ %2 ]").arg(fileName_, QString::fromStdString(info.Description())));
    SetModified(false);
    return true;
}

bool TDocument::loadIntoEditor(const QString& path) {
    if (!ConfirmDiscard()) return false;
    try {
        // The wait cursor lives only inside the try block, so it is restored before the error box
        // appears.
        sw::WaitCursor wait;
        editor_.OpenFile(path.toStdString(), 0);
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), owner_);
        return false;
    }
    return true;
}

bool TDocument::OpenDocument(const QString& path) {
    // The name, the start folder, the status panel and the recent list change
    // only once the file is open: a failed open leaves the editor as it was
    // (the previous document, or none) under the name that matches it.
    if (!loadIntoEditor(path)) return false;
    fileName_ = path;
    fromDisc_ = false;
    open_ = true;
    workFolder();
    if (hooks.clearMarkerLists) hooks.clearMarkerLists();
    vars_.LastOpenDir = FolderOf(path);
    setFileInfo(QString("%1 - [ %2 ]").arg(path, QString::fromStdString(editor_.FileInfo().Description())));
    SetModified(false);
    recent_.Touch(path);
    if (vars_.OP_PlayAfterOpened && hooks.play) hooks.play();
    return true;
}

bool TDocument::OpenTrack(const QString& path, const QString& title, const TrackTags* tags) {
    if (!loadIntoEditor(path)) return false;
    // The title becomes the document name and fromDisc_ is set, so the next save always asks for a
    // file name. Tags are applied only when given, and the year only when it is positive. Unlike
    // OpenDocument, this changes neither the start folder nor the recent list.
    fileName_ = title;
    fromDisc_ = true;
    open_ = true;
    workFolder();
    if (hooks.clearMarkerLists) hooks.clearMarkerLists();
    if (tags) {
        auto& info = editor_.FileInfo();
        info.SetTitle(tags->title.toStdString());
        info.SetArtist(tags->artist.toStdString());
        info.SetAlbum(tags->album.toStdString());
        if (tags->year > 0) info.SetYear(tags->year);
    }
    setFileInfo(title);
    SetModified(false);
    if (vars_.OP_PlayAfterOpened && hooks.play) hooks.play();
    return true;
}

// Writes the document, or only its selection, in the format named by the target's extension.
// Returns false when the file dialog is cancelled, the type cannot be written, the format dialog
// is cancelled or the editor throws.
bool TDocument::SaveDocument(bool saveAsNew, bool selectionOnly) {
    QString target = fileName_;
    // A track's name is a title, not a file name ("Mr. Jones", "AC/DC"):
    // always ask, proposing the title as a file name.
    if (saveAsNew || fromDisc_ || QFileInfo(fileName_).suffix().isEmpty()) {
        sw::FileDialogRequest r;
        r.kind = sw::FileDialogRequest::Save;
        r.caption = selectionOnly ? "Save Selection As" : "Save As";
        const QFileInfo current(fileName_);
        r.directory = current.isAbsolute() ? current.absolutePath() : vars_.LastOpenDir;
        // Proposed names: a track titled "AC/DC" gives "AC-DC.wav", and "/music/take.mp3" gives
        // "/music/take", with the suffix then supplied by the chosen filter or the default "wav".
        r.fileName = fromDisc_ ? QString(fileName_).replace('/', '-') + ".wav"
            : current.isAbsolute()
            ? current.absolutePath() + "/" + current.completeBaseName()
            : current.completeBaseName();
        if (fromDisc_) r.directory = vars_.LastOpenDir;
        r.filter = sw::QtFilterFromPipes(kSaveDialogFilter);
        r.defaultSuffix = "wav";
        r.confirmOverwrite = true;
        QString chosen = sw::Dialogs().GetFile(r, owner_);
        if (chosen.isEmpty()) return false;
        // A name chosen without a suffix is saved as WAV.
        if (QFileInfo(chosen).suffix().isEmpty()) chosen += ".wav";
        target = QFileInfo(chosen).absoluteFilePath();
        // A selection-only save writes a part into another file; the document
        // keeps its own name, flag and panel.
        if (!selectionOnly) {
            fileName_ = target;
            fromDisc_ = false;
        }
    }
    const QString ext = ExtensionOf(target);
    const int code = sw::FormatCodeForPath(target.toStdString());
    // Code 0 means the target's type cannot be written; the message names that type, or "(none)"
    // when there is no extension.
    if (code == 0) {
        sw::ShowError(QString("\"%1\" cannot be saved: files of the type \"%2\" cannot be written. "
                              "Save as .wav, .mp3, .ogg or .wma instead.")
                          .arg(QFileInfo(target).fileName(), ext.isEmpty() ? QString("(none)") : ext),
                      owner_);
        return false;
    }
    // The format dialog edits vars_. ApplyOutputFormat then copies those settings into the
    // editor's format and the MP3 encoder parameters before the file is written.
    if (!RunOutputFormatDialog(code, vars_, owner_)) return false;
    try {
        ApplyOutputFormat(code, vars_, editor_.FileFormat(), lame_);
        editor_.SaveFile(target.toStdString(), selectionOnly, code);
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), owner_);
        return false;
    }
    if (!selectionOnly) {
        SetModified(false);
        setFileInfo(fileName_);
    }
    // The written file joins the recent list, including a selection saved to another file.
    recent_.Touch(target);
    return true;
}

QString TDocument::askOpenPath() {
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Open;
    r.caption = "Open";
    r.directory = vars_.LastOpenDir;
    r.filter = sw::QtFilterFromPipes(kOpenDialogFilter);
    const QString path = sw::Dialogs().GetFile(r, owner_);
    // Empty when the dialog is cancelled; otherwise the path is made absolute, so the folder and
    // recent entries do not depend on the working directory.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

void TDocument::NewFile() {
    stop();
    // Without the prompt, the rate and channels come straight from the options. With it, the
    // chosen row and channel button are stored as the next defaults before the file is made;
    // button 1 means mono and any other value stereo.
    int rate = vars_.OP_DefSample;
    int channels = vars_.OP_DefChannel;
    if (vars_.OP_PromptNewFile) {
        int index = vars_.DefNewFileSampleRate;
        int button = vars_.DefNewFileChannels;
        if (!document_dialogs::AskNewFile(owner_, index, button)) return;
        vars_.DefNewFileSampleRate = index;
        vars_.DefNewFileChannels = button;
        rate = kNewFileRates[qBound(0, index, 11)];
        channels = button == 1 ? 1 : 2;
    }
    CreateDocument("Untitled", rate, channels);
}

void TDocument::Open() {
    stop();
    const QString path = askOpenPath();
    if (!path.isEmpty()) OpenDocument(path);
}

// Accepts exactly one existing path that is not a folder and has a supported extension; anything
// else returns false with no message.
bool TDocument::DropFiles(const QStringList& paths) {
    sw::WaitCursor wait;
    if (paths.size() != 1 || paths.first().isEmpty()) return false;
    const QFileInfo fi(paths.first());
    if (!fi.exists() || fi.isDir() || !IsSupportedExtension(ExtensionOf(fi.filePath()))) return false;
    return OpenDocument(fi.absoluteFilePath());
}

void TDocument::InsertFile(InsertWhere where) {
    stop();
    const QString path = askOpenPath();
    if (path.isEmpty()) return;
    try {
        // Any selection is cleared so the file goes in at a single point: Begin moves the cursor
        // to 0, End to the length, and Current keeps it where it is.
        auto& pos = editor_.Position();
        pos.SetHasSelection(false);
        if (where == InsertWhere::Begin) pos.SetCurrentPosition(0);
        if (where == InsertWhere::End) pos.SetCurrentPosition(pos.Length());
        editor_.InsertFile(path.toStdString());
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), owner_);
        return;
    }
    vars_.LastOpenDir = FolderOf(path);
    SetModified(true);
    if (vars_.OP_PlayAfterEdit && hooks.play) hooks.play();
}

// The editor is emptied only after the close is confirmed; then the name and panels are cleared
// and SetModified(false) runs, so the panel and the change hook see the closed state.
void TDocument::CloseFile() {
    stop();
    if (!ConfirmDiscard()) return;
    editor_.CloseFile();
    open_ = false;
    fromDisc_ = false;
    fileName_.clear();
    setFileInfo(QString());
    SetModified(false);
    if (hooks.clearMarkerLists) hooks.clearMarkerLists();
}

// Asks the same question as ConfirmDiscard after stopping playback; false keeps the program
// running.
bool TDocument::QueryExit() {
    stop();
    if (!modified_) return true;
    const sw::MessageAnswer a = sw::AskYesNoCancel(
        QString("Do you want to save the changes you made to \"%1\"?").arg(fileName_), owner_);
    if (a == sw::MessageAnswer::Cancel) return false;
    if (a == sw::MessageAnswer::Yes) return SaveDocument(false, false);
    return true;
}

void TDocument::Resample() {
    stop();
    // The dialog opens on the current rate's row and the current channel count; the chosen row is
    // clamped to 0..9 before indexing.
    int row = ResampleRowOf(editor_.FileInfo().SampleRate());
    bool mono = editor_.FileInfo().Channels() == 1;
    if (!document_dialogs::AskSampleRate(owner_, row, mono)) return;
    try {
        sw::WaitCursor wait;
        editor_.Resample(kResampleRates[qBound(0, row, 9)], mono ? 1 : 2);
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), owner_);
        return;
    }
    SetModified(true);
}

void TDocument::EditID3Tags() {
    stop();
    auto& info = editor_.FileInfo();
    QStringList genres;
    // Genre names 0..147 fill the dialog's list. Accepting writes back all six fields and marks
    // the document modified, even when nothing changed.
    for (int i = 0; i <= 147; ++i) genres << QString::fromStdString(info.GenreName(i));
    document_dialogs::TagFields tags;
    tags.title = QString::fromStdString(info.Title());
    tags.artist = QString::fromStdString(info.Artist());
    tags.album = QString::fromStdString(info.Album());
    tags.genre = info.Genre();
    tags.year = info.Year();
    tags.comment = QString::fromStdString(info.Comment());
    if (!document_dialogs::AskTags(owner_, genres, tags)) return;
    info.SetTitle(tags.title.toStdString());
    info.SetArtist(tags.artist.toStdString());
    info.SetAlbum(tags.album.toStdString());
    info.SetGenre(tags.genre);
    info.SetYear(tags.year);
    info.SetComment(tags.comment.toStdString());
    SetModified(true);
}
