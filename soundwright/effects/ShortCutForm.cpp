/*
 * Shows the keyboard shortcuts dialog: one row per action, in the order of actions_, with its
 * shortcut text from the shortcuts file. Selecting a row puts its text into the THotKey box and
 * remembers it in previous_. Recording a key writes the new text into the row, asks before taking
 * a key from a favourite, and rebuilds the conflict memo. ClearButton empties the row and rebuilds
 * the memo too. OK is refused while the memo is non-empty. It then writes one shortcut per row,
 * and also writes the favourites file if one of their keys was taken.
 */
#include "ShortCutForm.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Commands.h"
#include "DialogConventions.h"
#include "HotKey.h"
#include "MessageService.h"
#include "ShortcutText.h"

namespace {

// Column indexes of the tree, used for both text and widths.
enum Column { kName, kShortcut };

}  // namespace

TFormShortCut::TFormShortCut(const QList<QAction*>& actions, QString shortcutsPath, QString favoritesPath,
                             QWidget* parent)
    : QDialog(parent), actions_(actions), shortcutsPath_(std::move(shortcutsPath)),
      favoritesPath_(std::move(favoritesPath)) {
    setObjectName(QStringLiteral("FormShortCut"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    // A fixed-size dialog with only a title, system menu and close button; no minimize or
    // maximize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    ShortCutListView = new QTreeWidget(this);
    ShortCutListView->setObjectName(QStringLiteral("ShortCutListView"));
    ShortCutListView->setColumnCount(2);
    ShortCutListView->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Shortcut")});
    ShortCutListView->setRootIsDecorated(false);
    ShortCutListView->setUniformRowHeights(true);
    ShortCutListView->setSortingEnabled(false);
    ShortCutListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ShortCutListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ShortCutListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShortCutListView->header()->setSectionsClickable(false);
    ShortCutListView->header()->setStretchLastSection(false);
    ShortCutListView->setColumnWidth(kName, 280);
    ShortCutListView->setColumnWidth(kShortcut, 100);
    ShortCutListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ShortCutListView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection stays visible while the hot key box has the focus.
    QPalette pal = ShortCutListView->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    ShortCutListView->setPalette(pal);
    const int frame = 2 * ShortCutListView->frameWidth();
    // The column widths 280 + 100 plus frame and the always-on vertical scroll bar give exactly
    // the width the columns need, which is why horizontal scrolling is off.
    ShortCutListView->setFixedWidth(280 + 100 + frame + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    ShortCutListView->setMinimumHeight(260);

    auto* group = new QGroupBox(QStringLiteral("Shortcut key"), this);
    group->setObjectName(QStringLiteral("GroupBoxShortcutKey"));
    auto* label = new QLabel(QStringLiteral("Press new shortcut key:"), group);
    label->setObjectName(QStringLiteral("LabelPressNewShortcutKey"));
    HotKey = new THotKey(group);
    label->setBuddy(HotKey);
    ClearButton = new QPushButton(QStringLiteral("Clear"), group);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    // Not auto-default, so giving ClearButton the focus does not take Enter away from OK as the
    // default button.
    ClearButton->setAutoDefault(false);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(HotKey, 1);
    keyRow->addWidget(ClearButton);
    auto* groupColumn = new QVBoxLayout(group);
    groupColumn->addWidget(label);
    groupColumn->addLayout(keyRow);

    auto* conflictLabel = new QLabel(QStringLiteral("Conflicting keys:"), this);
    conflictLabel->setObjectName(QStringLiteral("LabelConflictingKeys"));
    ConflictMemo = new QPlainTextEdit(this);
    ConflictMemo->setObjectName(QStringLiteral("ConflictMemo"));
    ConflictMemo->setReadOnly(true);
    ConflictMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ConflictMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tall enough for four lines of text plus 12 pixels of frame and margin.
    ConflictMemo->setFixedHeight(ConflictMemo->fontMetrics().lineSpacing() * 4 + 12);

    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);

    auto* column = new QVBoxLayout(this);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(ShortCutListView);
    column->addWidget(group);
    column->addWidget(conflictLabel);
    column->addWidget(ConflictMemo);
    column->addLayout(buttons);

    connect(ShortCutListView, &QTreeWidget::itemSelectionChanged, this, &TFormShortCut::ShortCutListViewSelectItem);
    connect(HotKey, &THotKey::Change, this, &TFormShortCut::HotKeyChange);
    connect(ClearButton, &QPushButton::clicked, this, &TFormShortCut::ClearButtonClick);
    connect(ButtonOK, &QPushButton::clicked, this, &TFormShortCut::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    sw::ApplyHintFont(this);
    // The list is filled from the files when the dialog is built, so it is ready before it is
    // shown.
    FormShow();
}

void TFormShortCut::FormShow() {
    ShortCutListView->clear();
    // The file may give fewer entries than there are actions; the rows left over get an empty
    // shortcut.
    const QList<TShortCut_> texts = CommandShortcuts(shortcutsPath_, actions_);
    for (qsizetype k = 0; k < actions_.size(); ++k) {
        auto* item = new QTreeWidgetItem(ShortCutListView);
        item->setText(kName, StripAmpersands(actions_.at(k)->text()));
        // Row k always belongs to actions_ at k; ButtonOKClick writes rows back in this same
        // order.
        item->setText(kShortcut, k < texts.size() ? texts.at(k).Shortcut : QString());
    }
    favorites_ = ReadFavorites(favoritesPath_);
    favoritesChanged_ = false;
    previous_.clear();
    // Selecting row 0 loads its text into the hot key box; with no actions the box stays empty.
    if (ShortCutListView->topLevelItemCount() > 0) {
        ShortCutListView->setCurrentItem(ShortCutListView->topLevelItem(0));
        ShortCutListViewSelectItem();
    }
    previous_.clear();
    // Duplicates made by hand block OK as typed ones do.
    UpdateConflicts();
}

int TFormShortCut::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = ShortCutListView->selectedItems();
    // -1 when nothing is selected; single selection means at most one row.
    return selected.isEmpty() ? -1 : ShortCutListView->indexOfTopLevelItem(selected.first());
}

void TFormShortCut::SetRowText(int row, const QString& text) {
    ShortCutListView->topLevelItem(row)->setText(kShortcut, text);
}

QStringList TFormShortCut::RowTexts() const {
    QStringList texts;
    for (int i = 0; i < ShortCutListView->topLevelItemCount(); ++i)
        texts << ShortCutListView->topLevelItem(i)->text(kShortcut);
    return texts;
}

void TFormShortCut::ShortCutListViewSelectItem() {
    const int row = SelectedRow();
    if (row < 0) return;
    // Kept so HotKeyChange can give the row its old text back when the user declines to take a
    // favourite's key.
    previous_ = ShortCutListView->topLevelItem(row)->text(kShortcut);
    HotKey->SetShortcutText(previous_);
}

void TFormShortCut::HotKeyChange() {
    const int row = SelectedRow();
    if (row < 0) return;
    const QString t = HotKey->ShortcutText();
    SetRowText(row, t);
    // Only the first favourite with the same key is asked about, because of the break. Yes clears
    // that favourite's key, saved on OK; No restores the row and empties the box.
    for (TFavorite& f : favorites_) {
        if (!SameShortcut(f.ShortCut, t)) continue;
        const QString question = QStringLiteral("The specified shorcut Key is already used by the \"%1\" favorite. "
                                                "Do you want to overwrite it")
                                     .arg(f.Name);
        const sw::Message m{sw::MessageKind::Question, QStringLiteral("Overwrite Shortcut key"), question,
                            sw::MessageButtons::YesNo};
        if (sw::Messages().Show(m, this) == sw::MessageAnswer::Yes) {
            f.ShortCut.clear();
            favoritesChanged_ = true;
        } else {
            SetRowText(row, previous_);
            HotKey->Clear();
        }
        break;
    }
    // Runs on every path, so the memo matches the rows before OK looks at it.
    UpdateConflicts();
}

void TFormShortCut::ClearButtonClick() {
    const int row = SelectedRow();
    if (row < 0) return;
    HotKey->Clear();
    SetRowText(row, QString());
    // A cleared key may end a conflict, and OK must see that.
    UpdateConflicts();
}

// Compares every pair of rows. Each matching row is listed once even when it clashes with several
// others. Example: rows A "Ctrl+S", B "Ctrl+P" and C "Ctrl+S" give "[Ctrl+S]A" and "[Ctrl+S]C".
// names.value gives an empty name when names is shorter than texts.
QStringList TFormShortCut::ConflictLines(const QStringList& names, const QStringList& texts) {
    QStringList lines;
    auto add = [&lines](const QString& line) {
        if (!lines.contains(line)) lines << line;
    };
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (SameShortcut(texts.at(i), texts.at(j))) {
                add(QStringLiteral("[%1]%2").arg(texts.at(i), names.value(i)));
                add(QStringLiteral("[%1]%2").arg(texts.at(j), names.value(j)));
            }
    return lines;
}

void TFormShortCut::UpdateConflicts() {
    QStringList names;
    for (int i = 0; i < ShortCutListView->topLevelItemCount(); ++i)
        names << ShortCutListView->topLevelItem(i)->text(kName);
    // Rebuilt from the rows on each call, one conflict per line; empty text means no conflicts.
    ConflictMemo->setPlainText(ConflictLines(names, RowTexts()).join(QLatin1Char('\n')));
}

void TFormShortCut::ButtonOKClick() {
    // OK goes by the memo text, which every change path keeps current, instead of comparing the
    // rows again.
    if (!ConflictMemo->toPlainText().isEmpty()) {
        sw::ShowInformation(QStringLiteral("You must resolve any keyboard shortcut conflicts bofore continuing."), this);
        return;
    }
    QList<TShortCut_> rows;
    // One entry per row in list order, which is the order of actions_.
    for (const QString& t : RowTexts()) rows.append({t});
    QString error;
    // A failed write keeps the dialog open with everything as it was typed.
    if (!WriteShortcuts(shortcutsPath_, rows, &error)) {
        sw::ShowError(error, this);
        return;
    }
    // Shortcuts are written first. If the favourites write then fails, the shortcuts file is
    // already written while the dialog stays open.
    if (favoritesChanged_ && !WriteFavorites(favoritesPath_, favorites_, &error)) {
        sw::ShowError(error, this);
        return;
    }
    accept();
}
