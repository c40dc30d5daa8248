#pragma once
// The bookmark and region commands: Set Bookmark, Add Region, the two list
// windows (created with the main window, shown on demand) and every action
// of their rows. The lists mirror the editor's markers: they are emptied
// whenever the document is replaced or closed, and their time texts follow
// the markers after every edit, undo, redo and resample (RefreshTimes).
#include <QPointer>
#include <QString>
#include <functional>

#include "MarkerLists.h"

class QWidget;
class TDocument;
struct TGlobalVars;
namespace sw { class TAudioEditor2; }

class TMarkerCommands {
public:
    struct Hooks {
        std::function<void()> stopTransport;   // StopTransport
        std::function<void()> play;            // the Play command
        std::function<void()> focusMain;       // activates the main window
        std::function<void()> refresh;         // redraws the waveform view
    };

    TMarkerCommands(sw::TAudioEditor2& editor, TDocument& document, TGlobalVars& vars, QWidget* mainWindow);
    ~TMarkerCommands();

    Hooks hooks;

    TBookmarkForm* BookmarkForm() const { return bookmarks_; }
    TRegionForm* RegionForm() const { return regions_; }

    // Main window commands.
    void SetBookmark();
    void AddRegion();
    void OpenBookmarkList();
    void OpenRegionList();
    // The document was replaced or closed.
    void ClearLists();
    // Rereads every row's position and time text from its marker.
    void RefreshTimes();

    // Bookmark list actions (on the selected rows).
    void GotoBookmark();
    void SelectToBookmark();
    void RenameBookmark();
    void DeleteBookmarks();
    // Region list actions.
    void SelectRegion();
    void SaveRegion();
    void CopyRegionToNew();
    void RenameRegion();
    void DeleteRegions();
    void ExportRegions();
    // The export itself, without the dialog: the selected regions into
    // `folder` in the format of `formatIndex` (0 .wav .. 3 .wma). Returns
    // the paths written.
    QStringList ExportSelectedRegions(const QString& folder, int formatIndex);

    // A region's name as a file name: \ / : * ? " < > | become "_".
    static QString SafeFileName(const QString& name);
    // The time text of a sample position of the document.
    QString TimeTextOf(qint64 samples) const;

private:
    bool hasAudio() const;
    QString proposalPrefix() const;
    bool askName(const QString& prompt, QString& name, QWidget* owner);
    // Selects the region's marker in the editor; false (and a message) when
    // nothing of the region is left.
    bool selectRegion(const TRegion& r, bool play, const QString& refusal);
    void renumber(int deletedIndex);
    void deleteRows(TMarkerListForm* list, const QString& question);
    void focusMain();

    sw::TAudioEditor2& editor_;
    TDocument& document_;
    TGlobalVars& vars_;
    QWidget* main_;
    QPointer<TBookmarkForm> bookmarks_;
    QPointer<TRegionForm> regions_;
};
