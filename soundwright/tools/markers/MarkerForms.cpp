/*
 * Builds the three small dialogs of the marker lists and maps an export format index to its save
 * code and extension. Each dialog's OK button ends it with result 1, and its callers treat every
 * other result as a cancel. The export dialog writes a chosen folder into the global settings at
 * once, and its settings button opens the output format dialog for the format currently shown in
 * its combo box.
 */
#include "MarkerForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtonRow.h"
#include "DialogService.h"
#include "GlobalVars.h"
#include "MessageService.h"
#include "OutputFormats.h"

// An index outside 1..3, negative ones included, falls back to WAV; e.g. 7 gives code 1 here and
// ".wav" in ExtensionOfIndex, so the two switches must list the same indexes to keep code and
// extension matched.
int FormatCodeOfIndex(int index) {
    switch (index) {
    case 1: return 2;
    case 2: return 6;
    case 3: return 11;
    default: return 1;
    }
}

QString ExtensionOfIndex(int index) {
    switch (index) {
    case 1: return ".mp3";
    case 2: return ".ogg";
    case 3: return ".wma";
    default: return ".wav";
    }
}

TAddRegionOrBookmarkForm::TAddRegionOrBookmarkForm(const QString& prompt, const QString& name, QWidget* parent)
    : QDialog(parent) {
    setObjectName("AddRegionOrBookmarkForm");
    setWindowTitle(prompt);
    auto* layout = new QVBoxLayout(this);
    LabelEnterName = new QLabel(prompt, this);
    LabelEnterName->setObjectName("LabelEnterName");
    EditName = new QLineEdit(name, this);
    EditName->setObjectName("EditName");
    EditName->setMinimumWidth(360);
    // The proposal is fully selected, so typing replaces it at once.
    EditName->selectAll();
    layout->addWidget(LabelEnterName);
    layout->addWidget(EditName);
    layout->addLayout(sw::DialogButtonRow(this, &ButtonOK, &ButtonCancel, nullptr));
    connect(ButtonOK, &QPushButton::clicked, this, &TAddRegionOrBookmarkForm::ButtonOKClick);
}

QString TAddRegionOrBookmarkForm::Name() const { return EditName->text().trimmed(); }

// OK closes the dialog only with a name that is not empty once trimmed; otherwise the field is
// emptied and focused and the dialog stays open behind the error.
void TAddRegionOrBookmarkForm::ButtonOKClick() {
    if (!Name().isEmpty()) {
        done(1);
        return;
    }
    EditName->clear();
    EditName->setFocus();
    sw::ShowError("You must enter a name. Please try again.", this);
}

TSelectToBookmarkForm::TSelectToBookmarkForm(const QStringList& names, QWidget* parent) : QDialog(parent) {
    setObjectName("SelectToBookmarkForm");
    setWindowTitle("Select to Boolmark");
    auto* layout = new QVBoxLayout(this);
    ComboBoxBookmark = new QComboBox(this);
    ComboBoxBookmark->setObjectName("ComboBoxBookmark");
    ComboBoxBookmark->addItems(names);
    ComboBoxBookmark->setMinimumWidth(320);
    // With no names the combo box stays empty at index -1, which SelectToBookmark treats as no
    // choice.
    if (!names.isEmpty()) ComboBoxBookmark->setCurrentIndex(0);
    layout->addWidget(ComboBoxBookmark);
    layout->addLayout(sw::DialogButtonRow(this, &ButtonOK, &ButtonCancel, nullptr));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(1); });
}

TExportRegionForm::TExportRegionForm(TGlobalVars& vars, QWidget* parent) : QDialog(parent), vars_(vars) {
    setObjectName("ExportRegionForm");
    setWindowTitle("Export Region(s)");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Folder:", this), 0, 0);
    EditFolder = new QLineEdit(vars.ExportFolder, this);
    EditFolder->setObjectName("EditFolder");
    // The folder can be changed only through the folder button.
    EditFolder->setReadOnly(true);
    EditFolder->setMinimumWidth(320);
    grid->addWidget(EditFolder, 0, 1);
    ButtonFolder = new QPushButton("...", this);
    ButtonFolder->setObjectName("ButtonFolder");
    ButtonFolder->setAutoDefault(false);
    ButtonFolder->setFixedWidth(32);
    grid->addWidget(ButtonFolder, 0, 2);
    grid->addWidget(new QLabel("Format:", this), 1, 0);
    ComboBoxFormat = new QComboBox(this);
    ComboBoxFormat->setObjectName("ComboBoxFormat");
    ComboBoxFormat->addItems({".wav", ".mp3", ".ogg", ".wma"});
    // A stored format outside 0..3 is clamped, e.g. 5 shows ".wma" and -1 shows ".wav".
    ComboBoxFormat->setCurrentIndex(qBound(0, vars.ExportFormat, 3));
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(ComboBoxFormat);
    ButtonFormatSettings = new QPushButton("Format Settings", this);
    ButtonFormatSettings->setObjectName("ButtonFormatSettings");
    ButtonFormatSettings->setAutoDefault(false);
    formatRow->addWidget(ButtonFormatSettings);
    formatRow->addStretch(1);
    grid->addLayout(formatRow, 1, 1, 1, 2);
    layout->addLayout(grid);
    layout->addLayout(sw::DialogButtonRow(this, &ButtonOK, &ButtonCancel, nullptr));
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonFolder, &QPushButton::clicked, this, &TExportRegionForm::ButtonFolderClick);
    connect(ButtonFormatSettings, &QPushButton::clicked, this, &TExportRegionForm::ButtonFormatSettingsClick);
}

// An empty result, such as a cancelled picker, keeps the folder; a chosen one is stored in vars_
// even if this dialog is cancelled afterwards.
void TExportRegionForm::ButtonFolderClick() {
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Folder;
    r.caption = "Please select a folder";
    r.directory = vars_.ExportFolder;
    const QString folder = sw::Dialogs().GetFile(r, this);
    if (folder.isEmpty()) return;
    vars_.ExportFolder = folder;
    EditFolder->setText(folder);
}

void TExportRegionForm::ButtonFormatSettingsClick() {
    // Uses the format shown in the combo box, not the stored ExportFormat, which is updated only
    // after OK.
    RunOutputFormatDialog(FormatCodeOfIndex(ComboBoxFormat->currentIndex()), vars_, this);
}
