/*
 * Builds a fixed-size dialog with a one-choice list of batch commands, an Add button, a Cancel
 * button and a Help button. Add stays disabled until a row is selected. Add or a double-click on a
 * row accepts the dialog, and the caller reads the choice through ItemIndex after exec returns.
 * Help, by button or by F1, goes through the replaceable showHelp callback.
 */
#include "AddCommandForm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogConventions.h"
#include "Help.h"

const QStringList& TAddCommandForm::CommandItems() {
    // Built once on first call and shared by every dialog; ItemIndex reports positions in this
    // order, so reordering the rows changes the index returned for each command.
    static const QStringList items = {
        "  Insert Silence At The Start", "  Insert Silence At The End", "  Amplify", "  Normalize",
        "  High-Pass Filter", "  Equalizer", "  Echo", "  Reverb", "  Noise Reduction", "  Speed Change",
        "  Pitch Change", "  Dynamic Range Compressor", "  Convert Sample Rate And Channel",
        "  Mix Stereo Channels", "  Phaser", "  Flanger", "  Chorus"};
    return items;
}

TAddCommandForm::TAddCommandForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AddCommandForm");
    setWindowTitle("Add Command");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Default help opener; ButtonHelpClick reads showHelp at click time, so another function
    // assigned after construction takes its place.
    showHelp = [this](const QString& topic) { sw::ShowHelpTopicGuarded(this, topic); };

    auto* column = new QVBoxLayout(this);
    LabelCommand = new QLabel("Select command(s) to add to the Command list.", this);
    LabelCommand->setObjectName("LabelCommand");
    column->addWidget(LabelCommand);

    ListBoxCommand = new QListWidget(this);
    ListBoxCommand->setObjectName("ListBoxCommand");
    ListBoxCommand->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxCommand->addItems(CommandItems());
    // Starts with no current row, so nothing is chosen and Add stays disabled until the user picks
    // one.
    ListBoxCommand->setCurrentRow(-1);
    // Tall enough for all 17 rows without scrolling: one row's height times 17 plus the frame at
    // top and bottom. For example, 20 px rows with a 1 px frame give 20*17 + 2 = 342 px.
    ListBoxCommand->setMinimumSize(300, ListBoxCommand->sizeHintForRow(0) * 17 + 2 * ListBoxCommand->frameWidth());
    LabelCommand->setBuddy(ListBoxCommand);
    column->addWidget(ListBoxCommand, 1);

    auto* row = new QHBoxLayout;
    ButtonHelp = new QPushButton("Help", this);
    ButtonHelp->setObjectName("ButtonHelp");
    ButtonHelp->setAutoDefault(false);
    row->addWidget(ButtonHelp);
    row->addStretch(1);
    ButtonAdd = new QPushButton("Add", this);
    ButtonAdd->setObjectName("ButtonAdd");
    ButtonAdd->setDefault(true);
    ButtonAdd->setEnabled(false);
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    row->addWidget(ButtonAdd);
    row->addWidget(ButtonCancel);
    column->addLayout(row);

    connect(ListBoxCommand, &QListWidget::itemSelectionChanged, this, &TAddCommandForm::ListBoxCommandClick);
    connect(ListBoxCommand, &QListWidget::itemDoubleClicked, this, &TAddCommandForm::ListBoxCommandDblClick);
    connect(ButtonAdd, &QPushButton::clicked, this, &TAddCommandForm::ButtonAddClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, &TAddCommandForm::ButtonHelpClick);
    setFont(QFont("Tahoma", font().pointSize()));
}

int TAddCommandForm::ItemIndex() const {
    const QList<QListWidgetItem*> selected = ListBoxCommand->selectedItems();
    // Goes by the selection, not the current row, so a focused but unselected row still counts as
    // none (-1).
    return selected.isEmpty() ? -1 : ListBoxCommand->row(selected.first());
}

void TAddCommandForm::ListBoxCommandClick() { ButtonAdd->setEnabled(ItemIndex() >= 0); }

void TAddCommandForm::ListBoxCommandDblClick() {
    // Accepts only when a row is still selected after the double-click.
    if (ItemIndex() >= 0) accept();
}

void TAddCommandForm::ButtonAddClick() {
    if (ItemIndex() >= 0) accept();
}

void TAddCommandForm::ButtonHelpClick() {
    if (showHelp) showHelp("Effects");
}

void TAddCommandForm::keyPressEvent(QKeyEvent* event) {
    // Only a bare F1 opens help; with Shift or another modifier the key is passed on to QDialog.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ButtonHelpClick();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAddCommandForm::showEvent(QShowEvent* event) {
    sw::ApplyHintFont(this);
    // Brings Add's enabled state into line with whatever selection exists when the dialog appears.
    ListBoxCommandClick();
    QDialog::showEvent(event);
}
