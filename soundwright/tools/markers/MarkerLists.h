#pragma once
// The bookmark list and the region list: tool windows of the main window
// that mirror the editor's markers. Each row carries its record; records
// are values (a change replaces the row's record). Clicking a column header
// sorts by that column's text without regard to case, empty texts last;
// the same header again reverses the order, a third click ascends again.
#include <QString>
#include <QTreeWidgetItem>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QTreeWidget;

struct TBookmark {
    QString Name;
    QString TimeText;
    qint64 Position = 0;
    int MarkerIndex = 0;
};

struct TRegion {
    QString Name;
    QString TimeText;
    QString FileName;
    int MarkerIndex = 0;
    qint64 StartSample = 0;
    qint64 EndSample = 0;
};

// A list row and its record.
template <class Record>
class TRecordItem : public QTreeWidgetItem {
public:
    explicit TRecordItem(const Record& r) { SetRecord(r); }
    const Record& Get() const { return record_; }
    void SetRecord(const Record& r);
private:
    Record record_;
};
template <> void TRecordItem<TBookmark>::SetRecord(const TBookmark& r);
template <> void TRecordItem<TRegion>::SetRecord(const TRegion& r);
using TBookmarkItem = TRecordItem<TBookmark>;
using TRegionItem = TRecordItem<TRegion>;

class TMarkerListForm : public QWidget {
    Q_OBJECT
public:
    TMarkerListForm(const QString& objectName, const QString& caption, const QStringList& columns,
                    int indexColumn, QWidget* owner);

    QTreeWidget* ListView = nullptr;
    QMenu* PopupMenu = nullptr;

    int RowCount() const;
    QTreeWidgetItem* Row(int i) const;
    // The selected rows, top to bottom.
    QList<QTreeWidgetItem*> SelectedRows() const;
    QTreeWidgetItem* FocusedRow() const;
    void Clear();
    // A header click on `column`.
    void SortByColumn(int column);
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }
    // Sets the window's rectangle and shows it (not modal).
    void Open(const QRect& geometry);
    // Enables each action by whether it needs a selected row or any row.
    void UpdateActions();

    // Closing the window hands its rectangle over.
    std::function<void(const QRect&)> OnClosed;

protected:
    QAction* addListAction(const char* name, const QString& text, const QKeySequence& key, bool needsSelection);
    void closeEvent(QCloseEvent* event) override;

private:
    QList<QPair<QAction*, bool>> actions_;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

class TBookmarkForm : public TMarkerListForm {
    Q_OBJECT
public:
    explicit TBookmarkForm(QWidget* owner);

    QAction* ActionGotoBookmark = nullptr;
    QAction* ActionSelectToBookmark = nullptr;
    QAction* ActionRename = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionSelectAll = nullptr;
    QAction* ActionHelp = nullptr;

    TBookmarkItem* AddRow(const TBookmark& b);
    static TBookmarkItem* ItemOf(QTreeWidgetItem* row) { return static_cast<TBookmarkItem*>(row); }
};

class TRegionForm : public TMarkerListForm {
    Q_OBJECT
public:
    explicit TRegionForm(QWidget* owner);

    QAction* ActionSelect = nullptr;
    QAction* ActionRename = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionCopyToNew = nullptr;
    QAction* ActionDelete = nullptr;
    QAction* ActionSelectAll = nullptr;
    QAction* ActionExport = nullptr;
    QAction* ActionHelp = nullptr;

    TRegionItem* AddRow(const TRegion& r);
    static TRegionItem* ItemOf(QTreeWidgetItem* row) { return static_cast<TRegionItem*>(row); }
};

// Orders two texts as the lists sort: case-insensitive, empty texts after
// the others. Returns <0, 0 or >0.
int CompareListTexts(const QString& a, const QString& b);
