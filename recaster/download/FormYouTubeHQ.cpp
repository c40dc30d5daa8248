/*
 * Dialog that shows the preference order as one row per quality and lets the user move the
 * selected row up or down. It holds a reference to the caller's order. Fill rebuilds the rows from
 * that order. Default and Best Available overwrite the order and refill at once, so Cancel after
 * them keeps their change. Moves made with Up and Down reach the order only through OK, which maps
 * each row's short name back to a quality number.
 */
#include "FormYouTubeHQ.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rc {

TFormYouTubeHQ::TFormYouTubeHQ(TPreferenceOrder& order, QWidget* parent) : QDialog(parent), order_(order) {
    setObjectName("FormYouTubeHQ");
    setWindowTitle("Prefer YouTube high quality");
    list_ = new QTreeWidget(this);
    list_->setObjectName("ListViewYouTubeHQ");
    list_->setHeaderLabels({"Type", "Format", "Video", "Audio"});
    for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, 80);
    list_->header()->setStretchLastSection(true);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumSize(420, 200);

    // Creates a button owned by the dialog and wires its click to handler. Auto-default is off, so
    // Enter goes to OK, which is then made the default button.
    auto button = [&](const char* name, const QString& text, void (TFormYouTubeHQ::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(button("ButtonUp", "&Up", &TFormYouTubeHQ::ButtonUpClick));
    side->addWidget(button("ButtonDown", "&Down", &TFormYouTubeHQ::ButtonDownClick));
    side->addSpacing(12);
    side->addWidget(button("ButtonDefault", "&Default", &TFormYouTubeHQ::ButtonDefaultClick));
    side->addWidget(button("ButtonBestAvailable", "&Best Available", &TFormYouTubeHQ::ButtonBestAvailableClick));
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);
    auto* ok = button("ButtonOK", "&OK", &TFormYouTubeHQ::ButtonOKClick);
    ok->setDefault(true);
    auto* cancel = button("ButtonCancel", "&Cancel", &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);
    Fill();
    resize(560, 300);
}

void TFormYouTubeHQ::Fill() {
    list_->clear();
    for (int q : order_) {
        const TQuality& quality = QualityAt(q);
        list_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{quality.ShortName, quality.Format, quality.Video, quality.Audio}));
    }
    // Selects the first row, so Up and Down have a row to move right after opening or after a
    // reset.
    list_->setCurrentItem(list_->topLevelItem(0));
}

void TFormYouTubeHQ::MoveSelected(int by) {
    QTreeWidgetItem* item = list_->currentItem();
    if (!item) return;
    const int row = list_->indexOfTopLevelItem(item);
    // E.g. row 0 with by -1 gives -1 and nothing moves; row 2 with by 1 gives 3, which moves only
    // when there are at least four rows.
    const int to = row + by;
    if (to < 0 || to >= list_->topLevelItemCount()) return;
    list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(to, item);
    // The item is taken out and reinserted, then made current again, so repeated clicks keep
    // moving the same row.
    list_->setCurrentItem(item);
    list_->scrollToItem(item);
    list_->setFocus();
}

void TFormYouTubeHQ::ButtonUpClick() { MoveSelected(-1); }
void TFormYouTubeHQ::ButtonDownClick() { MoveSelected(1); }

void TFormYouTubeHQ::ButtonDefaultClick() {
    order_ = kDefaultOrder;
    Fill();
}

void TFormYouTubeHQ::ButtonBestAvailableClick() {
    order_ = kBestAvailableOrder;
    Fill();
}

void TFormYouTubeHQ::ButtonOKClick() {
    // Rows are capped at kQualityCount so the write stays inside the array; a row whose name
    // matches no quality stores 0.
    for (int row = 0; row < list_->topLevelItemCount() && row < kQualityCount; ++row)
        order_[size_t(row)] = QualityOfShortName(list_->topLevelItem(row)->text(0));
    accept();
}

}  // namespace rc
