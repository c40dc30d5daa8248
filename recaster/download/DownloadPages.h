#pragma once
// The download road's pages of the main window: Step5 (addresses, download
// folder, quality preference), Step6 (the download list and status of the
// run) and Step7 (the summary and the hand-over to Step1). The work itself
// is the TDownloadRun these pages show.
#include <QObject>
#include <QStringList>

#include "DownloadText.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace rc {

class TDownloadRun;
class TFormMain;

class TDownloadPages : public QObject {
    Q_OBJECT
public:
    TDownloadPages(TFormMain* form, QWidget* step5, QWidget* step6, QWidget* step7);

    TDownloadRun* Run() const { return run_; }
    QTreeWidget* AddressList() const { return listInput_; }
    QTreeWidget* DownloadList() const { return listDownload_; }
    QLineEdit* EditOutput() const { return editOutput_; }
    QCheckBox* CheckQuality() const { return checkQuality_; }
    QAction* PasteAction() const { return actionPaste_; }
    // Files saved by the last run (kept for the hand-over after the summary).
    const QStringList& SavedFiles() const { return saved_; }
    // How long a request may receive nothing before it fails.
    void SetStallMilliseconds(int ms) { stallMs_ = ms; }

    // Entering Step5; the start of the downloads (entering Step6); the summary.
    void LoadStep5();
    void StartDownloads();
    void ShowSummary();
    void ClearLists();
    // Runs the address check for each line of a text; false when cancelled.
    bool AddAddresses(const QString& text);
    void SetClipboardHasText(bool hasText);

    // Handlers.
    void ActionURLPasteExecute();
    void ActionURLRemoveExecute();
    void ButtonURLEmptyClick();
    void ButtonURLSelectClick();
    void CheckBoxYouTubeQualityClick();
    void ButtonYouTubeQualityConfigClick();
    void ListViewInputURLDblClick();
    void LabelURLOpenFolderClick();
    void ButtonConvertDownloadedClick();

private:
    void BuildStep5(QWidget* page);
    void BuildStep6(QWidget* page);
    void BuildStep7(QWidget* page);
    void UpdateAddressActions();
    void UpdatePreferenceText();
    void ApplyCells(int item, const TProgressCells& cells);
    void ResetStatus();

    TFormMain* form_;
    TDownloadRun* run_;
    int stallMs_ = 30000;
    QStringList saved_;

    QTreeWidget* listInput_ = nullptr;
    QAction *actionPaste_ = nullptr, *actionRemove_ = nullptr;
    QPushButton *buttonRemove_ = nullptr, *buttonEmpty_ = nullptr, *buttonConfig_ = nullptr;
    QLineEdit* editOutput_ = nullptr;
    QCheckBox* checkQuality_ = nullptr;
    QLabel* labelQualityText_ = nullptr;

    QTreeWidget* listDownload_ = nullptr;
    QLabel *labelFile_ = nullptr, *labelStatus_ = nullptr, *labelSpeed_ = nullptr, *labelElapsed_ = nullptr,
           *labelLeft_ = nullptr, *labelQuality_ = nullptr, *labelBar_ = nullptr;
    QProgressBar* bar_ = nullptr;

    QLabel *labelTotal_ = nullptr, *labelSucceeded_ = nullptr, *labelFailed_ = nullptr;
};

}  // namespace rc
