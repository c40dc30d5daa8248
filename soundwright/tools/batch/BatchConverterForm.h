#pragma once
// "Batch Converter": a three-step wizard (files, commands, output format and
// folder). Finish hands the lists to a TBatchRun, whose worker converts the
// files while this window follows its progress; failed files are reported
// here and moved to the end of the list.
#include <QDialog>
#include <QList>
#include <memory>
#include <vector>

#include "BatchCommands.h"
#include "BatchRun.h"
#include "codec/OutputFormat.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
struct TGlobalVars;

class TBatchConverterForm : public QDialog {
    Q_OBJECT
public:
    TBatchConverterForm(TGlobalVars& vars, const sw::LameEncParams& lame, QWidget* parent = nullptr);
    ~TBatchConverterForm() override;

    QStackedWidget* PageControl = nullptr;
    QWidget* TabSheetStep1 = nullptr;
    QWidget* TabSheetStep2 = nullptr;
    QWidget* TabSheetStep3 = nullptr;
    QLabel* LabelStep = nullptr;
    QLabel* LabelStepHint = nullptr;
    QTreeWidget* ListViewFiles = nullptr;
    QPushButton* ButtonAddFile = nullptr;
    QPushButton* ButtonAddFolder = nullptr;
    QPushButton* ButtonRemoveFile = nullptr;
    QTreeWidget* ListViewCommand = nullptr;
    QPushButton* ButtonAddCommand = nullptr;
    QPushButton* ButtonRemoveCommand = nullptr;
    QPushButton* ButtonSettings = nullptr;
    QRadioButton* RadioButtonutputFormatUseTheSame = nullptr;
    QRadioButton* RadioButtonutputFormatConvertTo = nullptr;
    QComboBox* ComboBoxFormat = nullptr;
    QPushButton* ButtonFormatSettings = nullptr;
    QRadioButton* RadioButtonOutputFolderUseTheSame = nullptr;
    QRadioButton* RadioButtonOutputFolderSaveTo = nullptr;
    QLineEdit* EditFolder = nullptr;
    QPushButton* ButtonFolder = nullptr;
    QGroupBox* GroupBoxProcessing = nullptr;
    QLabel* LabelProcessFileName = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* LabelLabelStatus = nullptr;
    QProgressBar* ProgressBarBatch = nullptr;
    QLabel* LabelBatch = nullptr;
    QPushButton* ButtonCancelConverting = nullptr;
    QPushButton* ButtonBack = nullptr;
    QPushButton* ButtonNext = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QMenu* PopupMenuFiles = nullptr;
    QMenu* PopupMenuCommand = nullptr;

    // The commands of the rows, in list order.
    const std::vector<TBatchCommand>& CommandRecords() const { return commands_; }
    TBatchRun& Run() { return run_; }
    bool Running() const { return running_; }

    // Adds candidate files (or folders: their files); returns how many rows were added.
    int AddPaths(const QStringList& paths);
    // Appends a command row for the picker's index.
    void AddCommand(int pickerIndex);
    void ActionAddFileExecute();
    void ActionAddFolderExecute();
    void ActionRemoveFileExecute();
    void ActionAddCommandExecute();
    void ActionRemoveCommandExecute();
    void ActionSettingsExecute();
    void ActionFormatSettingsExecute();
    void ButtonFolderClick();
    void ButtonBackClick();
    void ButtonNextClick();
    void ButtonCancelConvertingClick();
    // Step texts and enabling (the action update).
    void UpdateState();
    // Stores the four options (also done when the window closes).
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStep1();
    void buildStep2();
    void buildStep3();
    void applyEnabling();
    void showStep(int index);
    void removeSelected(QTreeWidget* list, bool commands);
    void startRun();
    void runEnded(int converted, int notConverted, bool cancelled);
    bool editCommand(TBatchCommand& record);

    TGlobalVars& vars_;
    sw::LameEncParams lame_;
    std::vector<TBatchCommand> commands_;
    TBatchRun run_;
    bool running_ = false;
    bool closeWhenStopped_ = false;
    int total_ = 0, done_ = 0, failed_ = 0;
    QList<QTreeWidgetItem*> runRows_;
};
