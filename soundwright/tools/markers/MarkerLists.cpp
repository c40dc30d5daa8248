/*
 * Shows bookmarks or regions as rows of a tool window. Each row is a TRecordItem that holds its
 * own record and shows the fields as column texts, with the marker index in a hidden column.
 * TMarkerListForm builds the tree view and popup menu and keeps every action added through
 * addListAction, each paired with a flag saying whether it needs a selected row. UpdateActions
 * re-evaluates those flags when the selection changes, when the menu opens, when rows are added
 * and when the list is cleared. A header click re-sorts the rows itself and keeps the selection
 * and current row; closing passes the window rectangle to OnClosed.
 */
#include "MarkerLists.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

// Column 0 gets the name, 1 the time text and 2 the marker index; TBookmarkForm hides column 2, so
// the index stays with the row without being shown. Calling this again replaces both the stored
// record and all three texts.
template <>
void TRecordItem<TBookmark>::SetRecord(const TBookmark& r) {
    record_ = r;
    setText(0, r.Name);
    setText(1, r.TimeText);
    setText(2, QString::number(r.MarkerIndex));
}

// Region rows put the file name in column 2 and the index in column 3, which TRegionForm passes as
// its hidden column.
template <>
void TRecordItem<TRegion>::SetRecord(const TRegion& r) {
    record_ = r;
    setText(0, r.Name);
    setText(1, r.TimeText);
    setText(2, r.FileName);
    setText(3, QString::number(r.MarkerIndex));
}

// For "" against "x" this returns 1, so the empty text orders after "x" in an ascending sort; two
// empty texts, or texts that differ only in case such as "abc" and "ABC", compare as 0 and keep
// their order under the stable sort.
int CompareListTexts(const QString& a, const QString& b) {
    if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? 1 : -1;
    return QString::compare(a, b, Qt::CaseInsensitive);
}

TMarkerListForm::TMarkerListForm(const QString& objectName, const QString& caption, const QStringList& columns,
                                 int indexColumn, QWidget* owner)
    : QWidget(owner, Qt::Tool) {
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setRootIsDecorated(false);
    // Several rows can be selected at once, always as whole rows; SelectedRows collects them for
    // the actions.
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Texts change only through SetRecord, never by editing in place.
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setAllColumnsShowFocus(true);
    ListView->setUniformRowHeights(true);
    ListView->setHeaderLabels(columns);
    ListView->setColumnHidden(indexColumn, true);
    ListView->setColumnWidth(0, 220);
    ListView->setColumnWidth(1, 180);
    // Sorting is not turned on in the tree widget; ordering comes only from SortByColumn, which
    // this clickable header reaches through sectionClicked.
    ListView->header()->setSectionsClickable(true);
    // Without the custom policy, customContextMenuRequested would not be emitted and the popup
    // menu would never open.
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(ListView);
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    connect(ListView->header(), &QHeaderView::sectionClicked, this, &TMarkerListForm::SortByColumn);
    // Enabled states are refreshed just before the menu shows. The click point is relative to the
    // viewport, so it is mapped through the viewport and not the tree widget.
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        PopupMenu->popup(ListView->viewport()->mapToGlobal(at));
    });
    connect(ListView, &QTreeWidget::itemSelectionChanged, this, &TMarkerListForm::UpdateActions);
    resize(550, 200);
}

int TMarkerListForm::RowCount() const { return ListView->topLevelItemCount(); }
QTreeWidgetItem* TMarkerListForm::Row(int i) const { return ListView->topLevelItem(i); }

QList<QTreeWidgetItem*> TMarkerListForm::SelectedRows() const {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < RowCount(); ++i)
        if (Row(i)->isSelected()) rows << Row(i);
    return rows;
}

// The current item counts only while it is selected; otherwise the topmost selected row is used,
// and null comes back when nothing is selected even if a current item exists.
QTreeWidgetItem* TMarkerListForm::FocusedRow() const {
    QTreeWidgetItem* c = ListView->currentItem();
    if (c && c->isSelected()) return c;
    const auto rows = SelectedRows();
    return rows.isEmpty() ? nullptr : rows.first();
}

void TMarkerListForm::Clear() {
    ListView->clear();
    UpdateActions();
}

// The first click on a column sorts it ascending, a second click on the same column sorts
// descending, and a click on another column starts that column ascending. sortColumn_ starts at
// -1, so the very first click always ascends.
void TMarkerListForm::SortByColumn(int column) {
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    // The current item and the selection are saved first, because every row is taken out of the
    // view below and must be re-selected after it is put back.
    QTreeWidgetItem* current = ListView->currentItem();
    QList<QTreeWidgetItem*> selected = SelectedRows();
    QList<QTreeWidgetItem*> items;
    while (ListView->topLevelItemCount() > 0) items << ListView->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const int c = CompareListTexts(a->text(column), b->text(column));
        return ascending_ ? c < 0 : c > 0;
    });
    ListView->addTopLevelItems(items);
    for (QTreeWidgetItem* i : selected) i->setSelected(true);
    // NoUpdate restores the current row without disturbing the selection that was just rebuilt.
    if (current) ListView->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void TMarkerListForm::Open(const QRect& geometry) {
    // A default QRect has zero size, so it keeps the window's present geometry and only shows and
    // raises it.
    if (geometry.width() > 0 && geometry.height() > 0) setGeometry(geometry);
    show();
    raise();
}

QAction* TMarkerListForm::addListAction(const char* name, const QString& text, const QKeySequence& key,
                                        bool needsSelection) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    // An empty key sequence leaves the action without a shortcut. WidgetWithChildrenShortcut
    // limits keys such as F2 or Delete to this window and its children.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // Adding the action to the widget as well as the menu lets its shortcut work while the menu is
    // closed.
    addAction(a);
    PopupMenu->addAction(a);
    actions_ << qMakePair(a, needsSelection);
    // Actions start disabled until the first UpdateActions call.
    a->setEnabled(false);
    return a;
}

void TMarkerListForm::UpdateActions() {
    // For example, with three rows and none selected, only actions added with needsSelection
    // false, such as Select All, are enabled.
    const bool any = RowCount() > 0;
    const bool selected = !SelectedRows().isEmpty();
    for (const auto& [a, needsSelection] : actions_) {
        // Help needs a selected row as every other action; Select All any row.
        a->setEnabled(needsSelection ? selected : any);
    }
}

void TMarkerListForm::closeEvent(QCloseEvent* event) {
    // OnClosed may be empty. When set, it gets the rectangle before the base class closes the
    // window.
    if (OnClosed) OnClosed(geometry());
    QWidget::closeEvent(event);
}

TBookmarkForm::TBookmarkForm(QWidget* owner)
    : TMarkerListForm("BookmarkForm", "Bookmark List", {"Name", "Time", "Index"}, 2, owner) {
    ActionGotoBookmark = addListAction("ActionGotoBookmark", "&Goto Bookmark", {}, true);
    ActionSelectToBookmark = addListAction("ActionSelectToBookmark", "Select To Bookmark", {}, true);
    ActionRename = addListAction("ActionRename", "&Rename", QKeySequence(Qt::Key_F2), true);
    ActionDelete = addListAction("ActionDelete", "&Delete", QKeySequence(Qt::Key_Delete), true);
    ActionSelectAll = addListAction("ActionSelectAll", "Select All", QKeySequence("Ctrl+A"), false);
    ActionHelp = addListAction("ActionHelp", "Help", QKeySequence(Qt::Key_F1), true);
    ListView->setObjectName("ListViewBookmark");
    // A double-click runs Goto Bookmark only while that action is enabled, so the same rule as the
    // menu applies.
    connect(ListView, &QTreeWidget::itemDoubleClicked, ActionGotoBookmark, [this] {
        if (ActionGotoBookmark->isEnabled()) ActionGotoBookmark->trigger();
    });
    // selectAll changes the selection, which re-runs UpdateActions through itemSelectionChanged.
    connect(ActionSelectAll, &QAction::triggered, ListView, &QTreeWidget::selectAll);
}

// The row is appended at the end whatever the current sort order, and the tree widget takes
// ownership of it.
TBookmarkItem* TBookmarkForm::AddRow(const TBookmark& b) {
    auto* item = new TBookmarkItem(b);
    ListView->addTopLevelItem(item);
    UpdateActions();
    return item;
}

TRegionForm::TRegionForm(QWidget* owner)
    : TMarkerListForm("RegionForm", "Region List", {"Name", "Time", "File", "Index"}, 3, owner) {
    ActionSelect = addListAction("ActionSelect", "Select", {}, true);
    ActionRename = addListAction("ActionRename", "&Rename", QKeySequence(Qt::Key_F2), true);
    ActionSave = addListAction("ActionSave", "&Save", {}, true);
    ActionCopyToNew = addListAction("ActionCopyToNew", "Copy To &New", {}, true);
    ActionDelete = addListAction("ActionDelete", "Delete", QKeySequence(Qt::Key_Delete), true);
    ActionSelectAll = addListAction("ActionSelectAll", "Select All", QKeySequence("Ctrl+A"), false);
    ActionExport = addListAction("ActionExport", "&Export Region(s) to Folder...", {}, true);
    ActionHelp = addListAction("ActionHelp", "Help", QKeySequence(Qt::Key_F1), true);
    ListView->setObjectName("ListViewRegion");
    // These widths replace the 220 and 180 set by the base constructor and add one for the file
    // column.
    ListView->setColumnWidth(0, 170);
    ListView->setColumnWidth(1, 190);
    ListView->setColumnWidth(2, 150);
    connect(ListView, &QTreeWidget::itemDoubleClicked, ActionSelect, [this] {
        if (ActionSelect->isEnabled()) ActionSelect->trigger();
    });
    connect(ActionSelectAll, &QAction::triggered, ListView, &QTreeWidget::selectAll);
}

// The row is appended unsorted, and the actions are re-evaluated for the new row count.
TRegionItem* TRegionForm::AddRow(const TRegion& r) {
    auto* item = new TRegionItem(r);
    ListView->addTopLevelItem(item);
    UpdateActions();
    return item;
}
