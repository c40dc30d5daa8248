/*
 * Runs the batch converter as a three-page wizard: the file list, the ordered command list, and
 * the output options with a progress panel. Files arrive through the add buttons, the context menu
 * or drag and drop, and all of them go through AddPaths. commands_ holds one record per command
 * row in the same order, so every add, remove and edit changes both together. Finish on the last
 * page hands the file rows, commands_ and a snapshot of the options to run_, whose event callbacks
 * update the progress display and file list until runEnded restores the controls. The output
 * choices live in the shared vars_, which is written as radios change and again by FormClose.
 */
#include "BatchConverterForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "AddCommandForm.h"
#include "DialogService.h"
#include "Document.h"
#include "EditForms.h"
#include "EffectForm.h"
#include "EffectForms.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "Help.h"
#include "MessageService.h"
#include "OutputFormats.h"
#include "WaitCursor.h"

namespace {

// The item data role under column 0 that holds a file's folder. The duplicate check and startRun
// read it instead of the visible column text.
constexpr int kFolderRole = Qt::UserRole;

// Turning off autoDefault keeps a focused button from taking Enter, so Enter goes to the one
// default button, Next.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Builds a flat, read-only, multi-select list whose context menu is left to the form through
// customContextMenuRequested.
QTreeWidget* List(const char* name, const QStringList& columns, const QList<int>& widths, QWidget* parent) {
    auto* l = new QTreeWidget(parent);
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setAllColumnsShowFocus(true);
    l->setUniformRowHeights(true);
    l->setHeaderLabels(columns);
    for (int i = 0; i < widths.size(); ++i) l->setColumnWidth(i, widths[i]);
    l->setContextMenuPolicy(Qt::CustomContextMenu);
    return l;
}

// The effect dialog of a command row by its kind.
const char* EffectAction(BatchKind k) {
    // The silence kinds and Convert Sample Rate And Channel get nullptr; editCommand handles those
    // before it asks here.
    switch (k) {
    case BatchKind::Amplify: return "ActionAmplify";
    case BatchKind::Normalize: return "ActionNormalize";
    case BatchKind::HighPass: return "ActionHighPass";
    case BatchKind::Equalizer: return "ActionEqualizer";
    case BatchKind::Echo: return "ActionEcho";
    case BatchKind::Reverb: return "ActionReverb";
    case BatchKind::NoiseReduction: return "ActionNoiseReduction";
    case BatchKind::SpeedChange: return "ActionSpeedChange";
    case BatchKind::PitchChange: return "ActionPitchChange";
    case BatchKind::Compressor: return "ActionCompressor";
    case BatchKind::MixStereoChannels: return "ActionMixStereo";
    case BatchKind::Phaser: return "ActionPhaser";
    case BatchKind::Flanger: return "ActionFlanger";
    case BatchKind::Chorus: return "ActionChorus";
    default: return nullptr;
    }
}

}  // namespace

// The three page builders must run before the settings block below, which reads and wires widgets
// they create. The run_ callbacks are installed once here and serve every later run. showStep(0)
// then sets the header text and button states for the first page.
TBatchConverterForm::TBatchConverterForm(TGlobalVars& vars, const sw::LameEncParams& lame, QWidget* parent)
    : QDialog(parent), vars_(vars), lame_(lame) {
    setObjectName("BatchConverterForm");
    setWindowTitle("Batch Converter");
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    LabelStep = new QLabel(this);
    LabelStep->setObjectName("LabelStep");
    QFont bold = LabelStep->font();
    bold.setBold(true);
    LabelStep->setFont(bold);
    LabelStepHint = new QLabel(this);
    LabelStepHint->setObjectName("LabelStepHint");
    layout->addWidget(LabelStep);
    layout->addWidget(LabelStepHint);
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl, 1);
    buildStep1();
    buildStep2();
    buildStep3();
    auto* row = new QHBoxLayout;
    ButtonHelp = Button("&Help", "ButtonHelp", this);
    ButtonBack = Button("< &Back", "ButtonBack", this);
    ButtonNext = Button("&Next >", "ButtonNext", this);
    ButtonNext->setDefault(true);
    ButtonCancel = Button("&Cancel", "ButtonCancel", this);
    row->addWidget(ButtonHelp);
    row->addStretch(1);
    row->addWidget(ButtonBack);
    row->addWidget(ButtonNext);
    row->addSpacing(8);
    row->addWidget(ButtonCancel);
    layout->addLayout(row);
    connect(ButtonBack, &QPushButton::clicked, this, &TBatchConverterForm::ButtonBackClick);
    connect(ButtonNext, &QPushButton::clicked, this, &TBatchConverterForm::ButtonNextClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TBatchConverterForm::close);
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { sw::ShowHelpTopicGuarded(this, "BatchConverter"); });
    resize(640, 440);

    // FormCreate: step 1, the options of step 3 from the settings.
    RadioButtonutputFormatUseTheSame->setChecked(vars_.BatchFileFormatUseTheSame);
    // Each pair is set from a single stored flag, so one radio of each pair starts checked.
    RadioButtonutputFormatConvertTo->setChecked(!vars_.BatchFileFormatUseTheSame);
    // The stored format index is clamped to the four entries of ComboBoxFormat.
    ComboBoxFormat->setCurrentIndex(qBound(0, vars_.BatchFileFormatIndex, 3));
    RadioButtonOutputFolderUseTheSame->setChecked(vars_.BatchFileSaveFolderUseTheSame);
    RadioButtonOutputFolderSaveTo->setChecked(!vars_.BatchFileSaveFolderUseTheSame);
    EditFolder->setText(vars_.BatchFileSaveFolderpath);
    // A click on any of the four radios writes both choice flags to vars_ at once and re-runs
    // applyEnabling. Each pair is exclusive because its two buttons sit in the same group box.
    for (QRadioButton* r : {RadioButtonutputFormatUseTheSame, RadioButtonutputFormatConvertTo,
                            RadioButtonOutputFolderUseTheSame, RadioButtonOutputFolderSaveTo})
        connect(r, &QRadioButton::clicked, this, [this] {
            vars_.BatchFileFormatUseTheSame = RadioButtonutputFormatUseTheSame->isChecked();
            vars_.BatchFileSaveFolderUseTheSame = RadioButtonOutputFolderUseTheSame->isChecked();
            applyEnabling();
        });
    // An index of -1, meaning no current item, is not stored.
    connect(ComboBoxFormat, &QComboBox::currentIndexChanged, this,
            [this](int i) { if (i >= 0) vars_.BatchFileFormatIndex = i; });
    applyEnabling();

    // The file number is counted from done_ and failed_, not taken from the event's index. For
    // example, after 2 done and 1 failed out of 5 it reads "Working on file 4 of 5".
    run_.events.fileStarted = [this](int, int total, const QString& input) {
        LabelProcessFileName->setText(
            QString("Working on file %1 of %2: \"%3\"").arg(done_ + failed_ + 1).arg(total).arg(input));
    };
    run_.events.fileProgress = [this](int percent) {
        ProgressBar->setValue(percent);
        // The label reads the value back from the bar, so it always matches what the bar shows.
        LabelLabelStatus->setText(QString("Status = %1%").arg(ProgressBar->value()));
    };
    run_.events.fileDone = [this](int index, const TBatchFileResult& r) {
        // index is the file's position at the start of the run. It is looked up in runRows_ rather
        // than in the live list, whose rows shift as finished ones are deleted or moved. An index
        // past runRows_ gives no row.
        QTreeWidgetItem* row = index < runRows_.size() ? runRows_[index] : nullptr;
        if (r.ok) {
            ++done_;
            // A converted file leaves the list; deleting the item removes it from ListViewFiles.
            delete row;
        } else {
            // Every message of a failed file is shown before the failure is counted.
            for (const QString& m : r.messages) sw::ShowError(m, this);
            ++failed_;
            if (row) {
                const int at = ListViewFiles->indexOfTopLevelItem(row);
                // A failed row moves to the end of the list, so failures gather after any rows the
                // run has not reached yet.
                if (at >= 0) ListViewFiles->addTopLevelItem(ListViewFiles->takeTopLevelItem(at));
            }
        }
        ProgressBar->setValue(0);
        LabelProcessFileName->setText("...");
        LabelLabelStatus->setText("Status = 0%");
        // Batch progress counts finished files of either outcome. With total_ 3 and 2 finished,
        // 200/3 = 66.67 rounds to 67. A total_ of 0 gives 0 instead of dividing.
        const int batch = total_ > 0 ? int(std::lround((done_ + failed_) * 100.0 / total_)) : 0;
        ProgressBarBatch->setValue(batch);
        LabelBatch->setText(QString("Batch = %1%").arg(batch));
        // Called last, after every display update for this file.
        run_.Acknowledge();
    };
    run_.events.finished = [this](int done, int failed, bool cancelled) { runEnded(done, failed, cancelled); };
    showStep(0);
}

TBatchConverterForm::~TBatchConverterForm() = default;

void TBatchConverterForm::buildStep1() {
    TabSheetStep1 = new QWidget(PageControl);
    TabSheetStep1->setObjectName("TabSheetStep1");
    auto* l = new QHBoxLayout(TabSheetStep1);
    ListViewFiles = List("ListViewFiles", {"File", "Path"}, {150, 240}, TabSheetStep1);
    // The form filters this list's key presses for Delete and Select All; see eventFilter.
    ListViewFiles->installEventFilter(this);
    l->addWidget(ListViewFiles, 1);
    auto* buttons = new QVBoxLayout;
    ButtonAddFile = Button("Add File...", "ButtonAddFile", TabSheetStep1);
    ButtonAddFolder = Button("Add Folder...", "ButtonAddFolder", TabSheetStep1);
    ButtonRemoveFile = Button("Remove", "ButtonRemoveFile", TabSheetStep1);
    for (QPushButton* b : {ButtonAddFile, ButtonAddFolder, ButtonRemoveFile}) buttons->addWidget(b);
    buttons->addStretch(1);
    l->addLayout(buttons);
    PageControl->addWidget(TabSheetStep1);
    PopupMenuFiles = new QMenu(this);
    PopupMenuFiles->setObjectName("PopupMenuFiles");
    PopupMenuFiles->addAction("Add File", this, &TBatchConverterForm::ActionAddFileExecute);
    PopupMenuFiles->addAction("Remove", this, &TBatchConverterForm::ActionRemoveFileExecute);
    connect(ListViewFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Action 1 is Remove, by the order the actions were added above. It is enabled only while
        // some row is selected.
        PopupMenuFiles->actions()[1]->setEnabled(!ListViewFiles->selectedItems().isEmpty());
        PopupMenuFiles->popup(ListViewFiles->viewport()->mapToGlobal(p));
    });
    connect(ButtonAddFile, &QPushButton::clicked, this, &TBatchConverterForm::ActionAddFileExecute);
    connect(ButtonAddFolder, &QPushButton::clicked, this, &TBatchConverterForm::ActionAddFolderExecute);
    connect(ButtonRemoveFile, &QPushButton::clicked, this, &TBatchConverterForm::ActionRemoveFileExecute);
    // Selection changes enable or disable the Remove button through UpdateState.
    connect(ListViewFiles, &QTreeWidget::itemSelectionChanged, this, &TBatchConverterForm::UpdateState);
}

void TBatchConverterForm::buildStep2() {
    TabSheetStep2 = new QWidget(PageControl);
    TabSheetStep2->setObjectName("TabSheetStep2");
    auto* l = new QHBoxLayout(TabSheetStep2);
    ListViewCommand = List("ListViewCommand", {"Command", "Settings"}, {150, 350}, TabSheetStep2);
    // Delete on this list removes the selected commands through eventFilter.
    ListViewCommand->installEventFilter(this);
    l->addWidget(ListViewCommand, 1);
    auto* buttons = new QVBoxLayout;
    ButtonAddCommand = Button("Add", "ButtonAdd", TabSheetStep2);
    ButtonRemoveCommand = Button("Remove", "ButtonRemove", TabSheetStep2);
    ButtonSettings = Button("Settings", "ButtonSettings", TabSheetStep2);
    for (QPushButton* b : {ButtonAddCommand, ButtonRemoveCommand, ButtonSettings}) buttons->addWidget(b);
    buttons->addStretch(1);
    l->addLayout(buttons);
    PageControl->addWidget(TabSheetStep2);
    PopupMenuCommand = new QMenu(this);
    PopupMenuCommand->setObjectName("PopupMenuCommand");
    PopupMenuCommand->addAction("Add", this, &TBatchConverterForm::ActionAddCommandExecute);
    PopupMenuCommand->addAction("Remove", this, &TBatchConverterForm::ActionRemoveCommandExecute);
    PopupMenuCommand->addAction("Settings", this, &TBatchConverterForm::ActionSettingsExecute);
    connect(ListViewCommand, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const bool sel = !ListViewCommand->selectedItems().isEmpty();
        // Actions 1 and 2 are Remove and Settings, and both need a selected row.
        PopupMenuCommand->actions()[1]->setEnabled(sel);
        PopupMenuCommand->actions()[2]->setEnabled(sel);
        PopupMenuCommand->popup(ListViewCommand->viewport()->mapToGlobal(p));
    });
    connect(ButtonAddCommand, &QPushButton::clicked, this, &TBatchConverterForm::ActionAddCommandExecute);
    connect(ButtonRemoveCommand, &QPushButton::clicked, this, &TBatchConverterForm::ActionRemoveCommandExecute);
    connect(ButtonSettings, &QPushButton::clicked, this, &TBatchConverterForm::ActionSettingsExecute);
    // A double-click opens the settings of the topmost selected row, which ActionSettingsExecute
    // takes from the selection rather than from the clicked item.
    connect(ListViewCommand, &QTreeWidget::itemDoubleClicked, this, &TBatchConverterForm::ActionSettingsExecute);
    connect(ListViewCommand, &QTreeWidget::itemSelectionChanged, this, &TBatchConverterForm::UpdateState);
}

void TBatchConverterForm::buildStep3() {
    TabSheetStep3 = new QWidget(PageControl);
    TabSheetStep3->setObjectName("TabSheetStep3");
    auto* l = new QVBoxLayout(TabSheetStep3);
    RadioButtonutputFormatUseTheSame = new QRadioButton(
        "Use the &same file format that was used to load the files (use .mp3 for default)", TabSheetStep3);
    RadioButtonutputFormatUseTheSame->setObjectName("RadioButtonutputFormatUseTheSame");
    RadioButtonutputFormatConvertTo = new QRadioButton("&Convert to file format", TabSheetStep3);
    RadioButtonutputFormatConvertTo->setObjectName("RadioButtonutputFormatConvertTo");
    ComboBoxFormat = new QComboBox(TabSheetStep3);
    ComboBoxFormat->setObjectName("ComboBoxFormat");
    // The entry order matches the codes table in ActionFormatSettingsExecute and the 0..3 clamp on
    // the stored index.
    ComboBoxFormat->addItems({".wav", ".mp3", ".ogg", ".wma"});
    ButtonFormatSettings = Button("Format Settings", "ButtonFormatSettings", TabSheetStep3);
    auto* formatBox = new QGroupBox(TabSheetStep3);
    auto* fl = new QGridLayout(formatBox);
    fl->addWidget(RadioButtonutputFormatUseTheSame, 0, 0, 1, 3);
    fl->addWidget(RadioButtonutputFormatConvertTo, 1, 0);
    fl->addWidget(ComboBoxFormat, 1, 1);
    fl->addWidget(ButtonFormatSettings, 1, 2);
    fl->setColumnStretch(3, 1);
    l->addWidget(formatBox);
    RadioButtonOutputFolderUseTheSame = new QRadioButton(
        "Use the sa&me folder that the files were loaded from (rename files if format is the same)", TabSheetStep3);
    RadioButtonOutputFolderUseTheSame->setObjectName("RadioButtonOutputFolderUseTheSame");
    RadioButtonOutputFolderSaveTo = new QRadioButton("S&ave to this folder", TabSheetStep3);
    RadioButtonOutputFolderSaveTo->setObjectName("RadioButtonOutputFolderSaveTo");
    EditFolder = new QLineEdit(TabSheetStep3);
    EditFolder->setObjectName("EditFolder");
    // Read-only, so the folder changes only through ButtonFolder.
    EditFolder->setReadOnly(true);
    ButtonFolder = Button("...", "ButtonFolder", TabSheetStep3);
    ButtonFolder->setFixedWidth(32);
    auto* folderBox = new QGroupBox(TabSheetStep3);
    auto* gl = new QGridLayout(folderBox);
    gl->addWidget(RadioButtonOutputFolderUseTheSame, 0, 0, 1, 3);
    gl->addWidget(RadioButtonOutputFolderSaveTo, 1, 0);
    gl->addWidget(EditFolder, 1, 1);
    gl->addWidget(ButtonFolder, 1, 2);
    gl->setColumnStretch(1, 1);
    l->addWidget(folderBox);
    // Two exclusive pairs.
    for (auto* box : {formatBox, folderBox}) box->setFlat(true);

    GroupBoxProcessing = new QGroupBox("&Processing Files", TabSheetStep3);
    GroupBoxProcessing->setObjectName("GroupBoxProcessing");
    auto* pl = new QGridLayout(GroupBoxProcessing);
    LabelProcessFileName = new QLabel("...", GroupBoxProcessing);
    LabelProcessFileName->setObjectName("LabelProcessFileName");
    LabelProcessFileName->setMinimumWidth(100);
    // Ignoring the width hint lets long file names be cut off instead of widening the dialog.
    LabelProcessFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ProgressBar = new QProgressBar(GroupBoxProcessing);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    LabelLabelStatus = new QLabel("Status = 0%", GroupBoxProcessing);
    LabelLabelStatus->setObjectName("LabelLabelStatus");
    ProgressBarBatch = new QProgressBar(GroupBoxProcessing);
    ProgressBarBatch->setObjectName("ProgressBarBatch");
    ProgressBarBatch->setRange(0, 100);
    ProgressBarBatch->setTextVisible(false);
    LabelBatch = new QLabel("Batch = 0%", GroupBoxProcessing);
    LabelBatch->setObjectName("LabelBatch");
    ButtonCancelConverting = Button("&Cancel", "ButtonCancelConverting", GroupBoxProcessing);
    pl->addWidget(LabelProcessFileName, 0, 0, 1, 3);
    pl->addWidget(ProgressBar, 1, 0, 1, 2);
    pl->addWidget(LabelLabelStatus, 1, 2);
    pl->addWidget(ProgressBarBatch, 2, 0, 1, 2);
    pl->addWidget(LabelBatch, 2, 2);
    pl->addWidget(ButtonCancelConverting, 3, 2);
    pl->setColumnStretch(0, 1);
    l->addWidget(GroupBoxProcessing);
    // Shown only while a run is active; startRun shows it and runEnded hides it.
    GroupBoxProcessing->hide();
    l->addStretch(1);
    PageControl->addWidget(TabSheetStep3);
    connect(ButtonFormatSettings, &QPushButton::clicked, this, &TBatchConverterForm::ActionFormatSettingsExecute);
    connect(ButtonFolder, &QPushButton::clicked, this, &TBatchConverterForm::ButtonFolderClick);
    connect(ButtonCancelConverting, &QPushButton::clicked, this, &TBatchConverterForm::ButtonCancelConvertingClick);
}

// While running_ is set, every option control is off. Otherwise the format list and its settings
// button follow the Convert radio, and the folder field and its button follow the Save To radio.
void TBatchConverterForm::applyEnabling() {
    const bool options = !running_;
    const bool convert = RadioButtonutputFormatConvertTo->isChecked();
    const bool saveTo = RadioButtonOutputFolderSaveTo->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(RadioButtonutputFormatUseTheSame),
                       static_cast<QWidget*>(RadioButtonutputFormatConvertTo),
                       static_cast<QWidget*>(RadioButtonOutputFolderUseTheSame),
                       static_cast<QWidget*>(RadioButtonOutputFolderSaveTo)})
        w->setEnabled(options);
    ComboBoxFormat->setEnabled(options && convert);
    ButtonFormatSettings->setEnabled(options && convert);
    EditFolder->setEnabled(options && saveTo);
    ButtonFolder->setEnabled(options && saveTo);
}

// Recomputes the header and buttons from the current page, running_ and the two list selections.
// Next stays disabled on the first page while no file is listed, and it reads Finish on the last
// page.
void TBatchConverterForm::UpdateState() {
    const int step = PageControl->currentIndex();
    static const char* const hints[] = {
        "Click on the Add File or Add Folder button to select the files or folder you want to process.",
        "Click Add to select the commands you want to apply to files.",
        "Select the output format and folder then click Finish."};
    LabelStep->setText(QString("Step %1:").arg(step + 1));
    // The clamp keeps the hint lookup inside the three-entry table whatever index the stack
    // reports.
    LabelStepHint->setText(hints[qBound(0, step, 2)]);
    ButtonNext->setText(step == 2 ? "&Finish" : "&Next >");
    ButtonNext->setEnabled(!running_ && (step != 0 || ListViewFiles->topLevelItemCount() > 0));
    ButtonBack->setEnabled(!running_ && step > 0);
    ButtonCancel->setEnabled(!running_);
    ButtonRemoveFile->setEnabled(!ListViewFiles->selectedItems().isEmpty());
    const bool command = !ListViewCommand->selectedItems().isEmpty();
    ButtonRemoveCommand->setEnabled(command);
    ButtonSettings->setEnabled(command);
}

void TBatchConverterForm::showStep(int index) {
    PageControl->setCurrentIndex(index);
    UpdateState();
    if (index == 0) ListViewFiles->setFocus();
    if (index == 1) ListViewCommand->setFocus();
    // On the last page, focus goes to whichever format radio is checked.
    if (index == 2) (RadioButtonutputFormatUseTheSame->isChecked() ? RadioButtonutputFormatUseTheSame
                                                                   : RadioButtonutputFormatConvertTo)->setFocus();
}

// Adds files and folders and returns how many new rows were made. A folder contributes the files
// directly inside it, sorted by name, through one recursive call; subfolders are not entered,
// because only files are listed. A file is skipped when it does not exist, when TDocument rejects
// its lowercased extension, or when a row with the same name and folder is already listed. For
// example, a folder of three supported files, one of them already listed, returns 2.
int TBatchConverterForm::AddPaths(const QStringList& paths) {
    sw::WaitCursor wait;
    int added = 0;
    for (const QString& p : paths) {
        const QFileInfo fi(p);
        if (fi.isDir()) {
            QStringList files;
            for (const QFileInfo& f : QDir(fi.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name))
                files << f.absoluteFilePath();
            added += AddPaths(files);
            continue;
        }
        if (!fi.exists() || !TDocument::IsSupportedExtension("." + fi.suffix().toLower())) continue;
        // The folder goes through WithTrailingSlash before both the duplicate check and storage,
        // so stored and new values are compared in the same form.
        const QString name = fi.fileName(), folder = WithTrailingSlash(fi.absolutePath());
        bool listed = false;
        for (int i = 0; i < ListViewFiles->topLevelItemCount() && !listed; ++i) {
            const QTreeWidgetItem* row = ListViewFiles->topLevelItem(i);
            listed = row->text(0) == name && row->data(0, kFolderRole).toString() == folder;
        }
        if (listed) continue;
        auto* row = new QTreeWidgetItem({name, folder});
        // The folder is stored under kFolderRole as well as shown in column 1.
        row->setData(0, kFolderRole, folder);
        ListViewFiles->addTopLevelItem(row);
        ++added;
    }
    // Runs once per call level, including the recursive call for each folder.
    UpdateState();
    return added;
}

void TBatchConverterForm::ActionAddFileExecute() {
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Open;
    r.caption = "Add File";
    r.directory = vars_.LastOpenDir;
    r.filter = sw::QtFilterFromPipes(kOpenDialogFilter);
    r.multiSelect = true;
    // With multiSelect, the dialog result is split at newlines. An empty result leaves the list
    // and LastOpenDir unchanged.
    const QStringList chosen = sw::Dialogs().GetFile(r, this).split('\n', Qt::SkipEmptyParts);
    if (chosen.isEmpty()) return;
    // The next Add File dialog starts in the folder of the first chosen file.
    vars_.LastOpenDir = WithTrailingSlash(QFileInfo(chosen.first()).absolutePath());
    AddPaths(chosen);
}

void TBatchConverterForm::ActionAddFolderExecute() {
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Folder;
    r.caption = "Please select a folder";
    r.directory = vars_.LastOpenDir;
    const QString folder = sw::Dialogs().GetFile(r, this);
    // The folder itself goes to AddPaths, which lists its files. LastOpenDir is not updated on
    // this path.
    if (!folder.isEmpty()) AddPaths({folder});
}

// Rows are visited from the bottom, so removing one never shifts the rows still to be checked.
// commands_ is erased at the same index so it stays parallel with the command list. Afterwards the
// row now at the lowest removed position becomes current, or the last row if that position is past
// the end. For example, removing rows 1 and 4 of five leaves three rows and selects row 1, which
// was row 2.
void TBatchConverterForm::removeSelected(QTreeWidget* list, bool commands) {
    int lowest = -1;
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        if (!list->topLevelItem(i)->isSelected()) continue;
        delete list->takeTopLevelItem(i);
        if (commands) commands_.erase(commands_.begin() + i);
        lowest = i;
    }
    if (lowest >= 0 && list->topLevelItemCount() > 0) {
        QTreeWidgetItem* next = list->topLevelItem(qMin(lowest, list->topLevelItemCount() - 1));
        list->setCurrentItem(next);
        list->scrollToItem(next);
    }
    UpdateState();
}

void TBatchConverterForm::ActionRemoveFileExecute() { removeSelected(ListViewFiles, false); }
void TBatchConverterForm::ActionRemoveCommandExecute() { removeSelected(ListViewCommand, true); }

// The record and its row are appended together, so row i always describes commands_[i]. The record
// takes its starting values from vars_.
void TBatchConverterForm::AddCommand(int pickerIndex) {
    commands_.push_back(NewBatchCommand(pickerIndex, vars_));
    const TBatchCommand& c = commands_.back();
    ListViewCommand->addTopLevelItem(new QTreeWidgetItem({c.Caption(), c.SettingsText()}));
    UpdateState();
}

void TBatchConverterForm::ActionAddCommandExecute() {
    // The picker is parented to the form's own parent when there is one, otherwise to the form.
    TAddCommandForm picker(parentWidget() ? parentWidget() : this);
    if (sw::ExecDialog(picker, parentWidget() ? parentWidget() : this) != QDialog::Accepted) return;
    // A negative index means nothing was picked.
    const int index = picker.ItemIndex();
    if (index >= 0) AddCommand(index);
}

// Edits record in place and returns true only when the new values were stored; every false return
// leaves the record unchanged. Silence kinds use a text prompt, Convert Sample Rate And Channel
// uses the rate prompt, and each other kind opens its effect dialog.
bool TBatchConverterForm::editCommand(TBatchCommand& record) {
    if (record.Kind == BatchKind::InsertSilenceAtTheStart || record.Kind == BatchKind::InsertSilenceAtTheEnd) {
        QString text;
        if (!edit_dialogs::AskInsertSilence(this, record.Value(0), text)) return false;
        bool ok = false;
        // The text is trimmed and must be a non-negative whole number. " 250 " gives 250, while
        // "-5" or "1.5" is rejected with a message.
        const int ms = text.trimmed().toInt(&ok);
        if (!ok || ms < 0) {
            sw::ShowError(QString("\"%1\" is not a valid number of milliseconds.").arg(text), this);
            return false;
        }
        record.Values = {ms};
        return true;
    }
    if (record.Kind == BatchKind::ConvertSampleType) {
        // The stored rate index is clamped to the ten rates before the prompt, and the channel
        // choice is stored back as 1 for mono and 0 for stereo.
        int row = qBound(0, record.Value(0), 9);
        bool mono = record.Value(1) == 1;
        if (!document_dialogs::AskSampleRate(this, row, mono)) return false;
        record.Values = {row, mono ? 1 : 0};
        return true;
    }
    const char* action = EffectAction(record.Kind);
    // A kind with no effect dialog leaves the record unchanged.
    if (!action) return false;
    // The dialog works on a copy of the settings: the stored effect values
    // and the preview type stay as they are; only the row changes.
    TGlobalVars copy = vars_;
    TEffectRuntimeValues runtime;
    TQuietEffectHost host;
    // A null form also leaves the record unchanged.
    std::unique_ptr<TEffectForm> form = CreateEffectForm(action, copy, runtime, host, this);
    if (!form) return false;
    form->SetRowValues(record.Values);
    // The preview button is hidden, so the dialog only collects values for the row.
    if (form->ButtonPreview) form->ButtonPreview->hide();
    if (sw::ExecDialog(*form, this) != QDialog::Accepted) return false;
    // This stores into the copy, not vars_; the new values are then read back from the form's
    // rows.
    form->StoreToSettings();
    std::vector<int> values;
    for (const auto& r : form->Rows())
        if (r.def.value) values.push_back(*r.def.value);
    // Only rows that carry a value are collected. If their count differs from the record's field
    // count, the edit is dropped.
    if (values.size() != record.Values.size()) return false;
    record.Values = values;
    return true;
}

void TBatchConverterForm::ActionSettingsExecute() {
    const QList<QTreeWidgetItem*> selected = ListViewCommand->selectedItems();
    if (selected.isEmpty()) return;
    int first = ListViewCommand->topLevelItemCount();
    // The topmost selected row is edited, even when several rows are selected.
    for (QTreeWidgetItem* i : selected) first = qMin(first, ListViewCommand->indexOfTopLevelItem(i));
    // Stops when no record matches the row's position.
    if (first < 0 || first >= int(commands_.size())) return;
    // The edit works on a copy, so a cancelled dialog, or one that throws, leaves commands_ and
    // the row text as they were.
    TBatchCommand record = commands_[std::size_t(first)];
    try {
        if (!editCommand(record)) return;
    } catch (const std::exception& e) {
        sw::ShowError(QString::fromUtf8(e.what()), this);
        return;
    }
    commands_[std::size_t(first)] = record;
    // Only the Settings column changes; the caption stays the same.
    ListViewCommand->topLevelItem(first)->setText(1, record.SettingsText());
}

void TBatchConverterForm::ActionFormatSettingsExecute() {
    // Codes by ComboBoxFormat position, in the same order as the combo entries.
    static const int codes[] = {1, 2, 6, 11};
    RunOutputFormatDialog(codes[qBound(0, ComboBoxFormat->currentIndex(), 3)], vars_, this);
}

void TBatchConverterForm::ButtonFolderClick() {
    sw::FileDialogRequest r;
    r.kind = sw::FileDialogRequest::Folder;
    r.caption = "Please select a folder";
    // The dialog starts in the current save folder, and an empty result keeps that folder.
    r.directory = vars_.BatchFileSaveFolderpath;
    const QString folder = sw::Dialogs().GetFile(r, this);
    if (folder.isEmpty()) return;
    vars_.BatchFileSaveFolderpath = folder;
    EditFolder->setText(folder);
}

void TBatchConverterForm::ButtonBackClick() {
    if (PageControl->currentIndex() > 0) showStep(PageControl->currentIndex() - 1);
}

// Next moves forward through the first two pages and will not leave the file page while it is
// empty. On the last page it reads Finish and starts the run.
void TBatchConverterForm::ButtonNextClick() {
    const int step = PageControl->currentIndex();
    if (step < 2) {
        if (step == 0 && ListViewFiles->topLevelItemCount() == 0) return;
        showStep(step + 1);
        return;
    }
    startRun();
}

void TBatchConverterForm::startRun() {
    // Ignored while a run is active or when no file is listed.
    if (running_ || ListViewFiles->topLevelItemCount() == 0) return;
    // The on-screen choices are written to vars_ first, because the options below are read from
    // vars_.
    FormClose();
    running_ = true;
    applyEnabling();
    UpdateState();
    GroupBoxProcessing->show();
    total_ = ListViewFiles->topLevelItemCount();
    done_ = failed_ = 0;
    // runRows_ records each file row by its position at start, so fileDone can find the row by
    // index after earlier rows are deleted or moved.
    runRows_.clear();
    QList<TBatchFileItem> files;
    for (int i = 0; i < total_; ++i) {
        QTreeWidgetItem* row = ListViewFiles->topLevelItem(i);
        runRows_ << row;
        files << TBatchFileItem{row->text(0), row->data(0, kFolderRole).toString()};
    }
    TBatchOptions o;
    o.formatUseTheSame = vars_.BatchFileFormatUseTheSame;
    o.formatIndex = vars_.BatchFileFormatIndex;
    o.folderUseTheSame = vars_.BatchFileSaveFolderUseTheSame;
    o.saveFolder = vars_.BatchFileSaveFolderpath;
    // The options carry the settings and the encoder parameters as they are when the run starts.
    o.vars = vars_;
    o.lame = lame_;
    run_.Start(files, commands_, o);
}

void TBatchConverterForm::runEnded(int converted, int notConverted, bool cancelled) {
    // Called from the finished event. run_.Wait() comes before running_ is cleared and the
    // controls are enabled again.
    run_.Wait();
    running_ = false;
    applyEnabling();
    GroupBoxProcessing->hide();
    ProgressBarBatch->setValue(0);
    LabelBatch->setText("Batch = 0%");
    UpdateState();
    // A close that was asked for during the run happens now, and the result messages are skipped.
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        close();
        return;
    }
    // A cancelled run, or one whose counts do not cover every file, ends silently and leaves the
    // remaining rows in the list.
    if (cancelled || converted + notConverted != total_) return;
    if (notConverted > 0) {
        sw::ShowInformation(QString("Encoding finished. %1 file(s) not been encoded.").arg(notConverted), this);
        // Returns to the first page, where only the unconverted files are left.
        showStep(0);
        return;
    }
    FormClose();
    // Every file was converted, so the options are saved and the dialog ends with result 1.
    done(1);
}

void TBatchConverterForm::ButtonCancelConvertingClick() {
    // Cancel only asks run_ to stop; runEnded resets the controls later.
    if (running_ && sw::AskYesNo("Really want to stop convertion?", this)) run_.Cancel();
}

// Copies the last page's controls into vars_. It is called when a run starts, when a run finishes
// with no failures, and on close and reject.
void TBatchConverterForm::FormClose() {
    vars_.BatchFileFormatUseTheSame = RadioButtonutputFormatUseTheSame->isChecked();
    vars_.BatchFileFormatIndex = ComboBoxFormat->currentIndex();
    vars_.BatchFileSaveFolderUseTheSame = RadioButtonOutputFolderUseTheSame->isChecked();
    vars_.BatchFileSaveFolderpath = EditFolder->text();
}

void TBatchConverterForm::closeEvent(QCloseEvent* event) {
    // Closing during a run is refused. After one confirmed stop request, further close attempts
    // neither ask again nor close, and runEnded closes the form once the run stops.
    if (running_) {
        event->ignore();
        if (!closeWhenStopped_ && sw::AskYesNo("Really want to stop convertion?", this)) {
            closeWhenStopped_ = true;
            run_.Cancel();
        }
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

void TBatchConverterForm::reject() {
    // Escape while running goes through closeEvent's confirmation instead of ending the dialog.
    if (running_) {
        close();
        return;
    }
    FormClose();
    QDialog::reject();
}

void TBatchConverterForm::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries URLs and no run is active.
    if (!running_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TBatchConverterForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Only local-file URLs are kept, and AddPaths expands any folders among them.
    for (const QUrl& u : event->mimeData()->urls())
        if (u.isLocalFile()) paths << u.toLocalFile();
    AddPaths(paths);
    event->acceptProposedAction();
}

// Only key presses outside a run are handled here. Delete removes the selected rows of the watched
// list, and Select All selects every file row; those keys are consumed. All other events go on to
// QDialog.
bool TBatchConverterForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && !running_) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == ListViewFiles && k->key() == Qt::Key_Delete) {
            ActionRemoveFileExecute();
            return true;
        }
        if (watched == ListViewCommand && k->key() == Qt::Key_Delete) {
            ActionRemoveCommandExecute();
            return true;
        }
        if (watched == ListViewFiles && k->matches(QKeySequence::SelectAll)) {
            ListViewFiles->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
