/*
 * Builds the widgets of the three download pages and wires them both to the main window's requests
 * and to a TDownloadRun it owns. Step5 collects addresses in listInput_. Step6 mirrors the run's
 * signals into the rows of listDownload_ and into the status labels. Step7 shows the counts and
 * can hand saved_ to Step1. The run's per-item signals carry only a row index, so StartDownloads
 * fills listDownload_ in the same order as the address list it passes to the run.
 */
#include "DownloadPages.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "DialogService.h"
#include "DownloadRun.h"
#include "FormMain.h"
#include "FormYouTubeHQ.h"
#include "MessageService.h"
#include "RunSettings.h"
#include "Shell.h"
#include "VideoSite.h"
#include "input/Step1Panel.h"

namespace rc {

namespace {

// A null name leaves the label unnamed; the caption labels of the status box and the summary are
// created that way.
QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    // Titles and statuses come from web pages: shown as text, never as markup.
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(place);
    return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    return b;
}

// Placeholder shown in the status labels and in the URL column until the run reports a value.
const QString kNone = QStringLiteral("...");

}  // namespace

TDownloadPages::TDownloadPages(TFormMain* form, QWidget* step5, QWidget* step6, QWidget* step7)
    : QObject(form), form_(form), run_(new TDownloadRun(this)) {
    BuildStep5(step5);
    BuildStep6(step6);
    BuildStep7(step7);

    // The run's step requests go through the form's PostUserMessage instead of the run's default
    // queued call. The form's NextDownloadRequested and NextQualityRequested signals, connected
    // below, lead back to NextAddress and NextQuality.
    run_->SetPoster([form](int n) { form->PostUserMessage(n); });
    connect(form, &TFormMain::NextDownloadRequested, run_, &TDownloadRun::NextAddress);
    connect(form, &TFormMain::NextQualityRequested, run_, &TDownloadRun::NextQuality);
    connect(form, &TFormMain::AbortDownloadsRequested, run_, &TDownloadRun::Abort);
    // Closing the window aborts the run, which drops the open request, the partial file and any
    // hand-over process.
    connect(form, &TFormMain::Closing, run_, &TDownloadRun::Abort);
    connect(form, &TFormMain::LoadDownloadPageRequested, this, &TDownloadPages::LoadStep5);
    connect(form, &TFormMain::StartDownloadsRequested, this, &TDownloadPages::StartDownloads);
    connect(form, &TFormMain::ClearListsRequested, this, &TDownloadPages::ClearLists);
    connect(form, &TFormMain::ClipboardTextChanged, this, &TDownloadPages::SetClipboardHasText);

    // Row i matches the i-th address given to the run; a row that no longer exists, because the
    // lists were cleared in between, is skipped. Column 0 holds the name and column 5 the info
    // address.
    connect(run_, &TDownloadRun::ItemCaptionChanged, this, [this](int i, const QString& caption) {
        if (QTreeWidgetItem* item = listDownload_->topLevelItem(i)) item->setText(0, caption);
    });
    connect(run_, &TDownloadRun::CurrentFileChanged, labelFile_, &QLabel::setText);
    connect(run_, &TDownloadRun::InfoAddressChanged, this, [this](int i, const QString& address) {
        if (QTreeWidgetItem* item = listDownload_->topLevelItem(i)) item->setText(5, address);
    });
    connect(run_, &TDownloadRun::ProgressChanged, this, &TDownloadPages::ApplyCells);
    // A new quality attempt starts its progress from zero.
    connect(run_, &TDownloadRun::ProgressReset, this, [this] {
        bar_->setValue(0);
        labelBar_->setText("0%");
    });
    connect(run_, &TDownloadRun::QualityChanged, labelQuality_, &QLabel::setText);
    connect(run_, &TDownloadRun::LogLine, form, &TFormMain::AppendLog);
    connect(run_, &TDownloadRun::Finished, this, &TDownloadPages::ShowSummary);
}

void TDownloadPages::BuildStep5(QWidget* page) {
    auto* urls = new QGroupBox(" Input URLs ", page);
    urls->setObjectName("GroupBoxInputURL");
    urls->setGeometry(8, 2, 540, 236);
    listInput_ = new QTreeWidget(urls);
    listInput_->setObjectName("ListViewInputURL");
    listInput_->setHeaderHidden(true);
    listInput_->setColumnCount(1);
    listInput_->setHeaderLabels({"Videos"});
    listInput_->setColumnWidth(0, 390);
    listInput_->setRootIsDecorated(false);
    listInput_->setSelectionMode(QAbstractItemView::SingleSelection);
    listInput_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The menu is shown by the customContextMenuRequested handler below rather than by the
    // widget's own actions.
    listInput_->setContextMenuPolicy(Qt::CustomContextMenu);
    listInput_->setGeometry(10, 22, 420, 204);

    actionPaste_ = new QAction("&Paste", page);
    actionPaste_->setObjectName("ActionURLPaste");
    actionPaste_->setShortcut(QKeySequence("Ctrl+V"));
    // Ctrl+V fires only while focus is inside the Step5 page, so it does not take the shortcut
    // from other pages' widgets.
    actionPaste_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Stays disabled until SetClipboardHasText reports text on the clipboard.
    actionPaste_->setEnabled(false);
    actionRemove_ = new QAction("&Remove", page);
    actionRemove_->setObjectName("ActionURLRemove");
    // Only Paste is added to the page, for its shortcut; Remove is reached through the menu and
    // the button.
    page->addAction(actionPaste_);
    connect(actionPaste_, &QAction::triggered, this, &TDownloadPages::ActionURLPasteExecute);
    connect(actionRemove_, &QAction::triggered, this, &TDownloadPages::ActionURLRemoveExecute);
    auto* popup = new QMenu(listInput_);
    popup->setObjectName("PopupMenuURL");
    popup->addAction(actionPaste_);
    popup->addAction(actionRemove_);
    // The request gives the point in viewport coordinates, so it is mapped from the viewport to
    // place the menu at the cursor.
    connect(listInput_, &QWidget::customContextMenuRequested, popup,
            [this, popup](const QPoint& p) { popup->popup(listInput_->viewport()->mapToGlobal(p)); });

    auto* paste = Button(urls, "ButtonURLPaste", "&Paste", QRect(440, 22, 90, 26));
    paste->setEnabled(false);
    connect(paste, &QPushButton::clicked, actionPaste_, &QAction::trigger);
    // QAction::changed also fires when the enabled state changes, so the Paste button follows the
    // action.
    connect(actionPaste_, &QAction::changed, paste, [paste, this] { paste->setEnabled(actionPaste_->isEnabled()); });
    buttonRemove_ = Button(urls, "ButtonURLRemove", "&Remove", QRect(440, 54, 90, 26));
    connect(buttonRemove_, &QPushButton::clicked, actionRemove_, &QAction::trigger);
    buttonEmpty_ = Button(urls, "ButtonURLEmpty", "&Empty", QRect(440, 86, 90, 26));
    connect(buttonEmpty_, &QPushButton::clicked, this, &TDownloadPages::ButtonURLEmptyClick);
    connect(listInput_, &QTreeWidget::itemSelectionChanged, this, &TDownloadPages::UpdateAddressActions);
    // These model signals, together with the selection signal, cover every way rows can appear or
    // disappear, including clear(), so the Remove and Empty buttons always reflect the list.
    connect(listInput_->model(), &QAbstractItemModel::rowsInserted, this, &TDownloadPages::UpdateAddressActions);
    connect(listInput_->model(), &QAbstractItemModel::rowsRemoved, this, &TDownloadPages::UpdateAddressActions);
    connect(listInput_->model(), &QAbstractItemModel::modelReset, this, &TDownloadPages::UpdateAddressActions);
    connect(listInput_, &QTreeWidget::itemDoubleClicked, this, &TDownloadPages::ListViewInputURLDblClick);

    auto* setup = new QGroupBox(" Setup ", page);
    setup->setObjectName("GroupBoxURLSetup");
    setup->setGeometry(8, 242, 540, 62);
    Label(setup, "LabelURLOutput", "Download folder:", QRect(10, 28, 110, 20));
    editOutput_ = new QLineEdit(setup);
    editOutput_->setObjectName("EditURLOutput");
    editOutput_->setGeometry(120, 26, 310, 24);
    auto* select = Button(setup, "ButtonURLSelect", "Select...", QRect(440, 25, 90, 26));
    connect(select, &QPushButton::clicked, this, &TDownloadPages::ButtonURLSelectClick);

    auto* quality = new QGroupBox(" Quality ", page);
    quality->setObjectName("GroupBoxYouTubeQuality");
    quality->setGeometry(8, 308, 540, 112);
    checkQuality_ = new QCheckBox("Prefer YouTube high quality", quality);
    checkQuality_->setObjectName("CheckBoxYouTubeQuality");
    checkQuality_->setGeometry(10, 24, 400, 22);
    connect(checkQuality_, &QCheckBox::toggled, this, &TDownloadPages::CheckBoxYouTubeQualityClick);
    buttonConfig_ = Button(quality, "ButtonYouTubeQualityConfig", "Config...", QRect(440, 22, 90, 26));
    connect(buttonConfig_, &QPushButton::clicked, this, &TDownloadPages::ButtonYouTubeQualityConfigClick);
    labelQualityText_ = Label(quality, "LabelYouTubeQuality", {}, QRect(10, 52, 520, 52));
    labelQualityText_->setWordWrap(true);
    labelQualityText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Initial values come from the saved settings; LoadStep5 reloads them each time the page is
    // entered.
    const TRunSettings& s = RunSettings();
    editOutput_->setText(s.OutputURLDir);
    checkQuality_->setChecked(s.PreferYouTubeQuality);
    UpdatePreferenceText();
    UpdateAddressActions();
}

void TDownloadPages::BuildStep6(QWidget* page) {
    listDownload_ = new QTreeWidget(page);
    listDownload_->setObjectName("ListViewURLDownload");
    listDownload_->setHeaderLabels({"Name", "Status", "Size", "Speed", "Progress", "URL"});
    // The six widths add up to 1450 pixels against a 540-pixel list, so the list scrolls sideways
    // to the URL column.
    const int widths[] = {380, 250, 80, 70, 70, 600};
    for (int c = 0; c < 6; ++c) listDownload_->setColumnWidth(c, widths[c]);
    listDownload_->setRootIsDecorated(false);
    listDownload_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listDownload_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listDownload_->setGeometry(8, 4, 540, 214);

    auto* status = new QGroupBox(" Status ", page);
    status->setObjectName("GroupBoxURLStatus");
    status->setGeometry(8, 224, 540, 196);
    const int left = 10, value = 110, width = 420;
    Label(status, nullptr, "Current file:", QRect(left, 24, 96, 18));
    labelFile_ = Label(status, "LabelURLCurrentFile", kNone, QRect(value, 24, width, 18));
    Label(status, nullptr, "Status:", QRect(left, 46, 96, 18));
    labelStatus_ = Label(status, "LabelURLStatus", kNone, QRect(value, 46, width, 18));
    Label(status, nullptr, "Speed:", QRect(left, 68, 96, 18));
    labelSpeed_ = Label(status, "LabelSpeed", kNone, QRect(value, 68, 150, 18));
    Label(status, nullptr, "Elapsed:", QRect(270, 68, 70, 18));
    labelElapsed_ = Label(status, "LabelURLElapsedTime", kNone, QRect(340, 68, 80, 18));
    Label(status, nullptr, "Time left:", QRect(left, 90, 96, 18));
    labelLeft_ = Label(status, "LabelURLTimeLeft", kNone, QRect(value, 90, 150, 18));
    Label(status, nullptr, "Quality:", QRect(left, 112, 96, 18));
    labelQuality_ = Label(status, "LabelQuality", kNone, QRect(value, 112, width, 18));
    bar_ = new QProgressBar(status);
    bar_->setObjectName("ProgressBarDownload");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    bar_->setGeometry(left, 150, 460, 20);
    labelBar_ = Label(status, "LabelProgressBarDownload", "0%", QRect(478, 151, 52, 18));
    for (QLabel* l : {labelFile_, labelStatus_, labelQuality_}) l->setMinimumWidth(0);
}

void TDownloadPages::BuildStep7(QWidget* page) {
    Label(page, nullptr, "Summary", QRect(18, 130, 200, 18));
    Label(page, nullptr, "Total files:", QRect(18, 154, 90, 18));
    labelTotal_ = Label(page, "LabelURLTotalFiles", "0", QRect(110, 154, 80, 18));
    Label(page, nullptr, "Successed:", QRect(18, 174, 90, 18));
    labelSucceeded_ = Label(page, "LabelURLSuccessed", "0", QRect(110, 174, 80, 18));
    Label(page, nullptr, "Failed:", QRect(18, 194, 90, 18));
    labelFailed_ = Label(page, "LabelURLFailed", "0", QRect(110, 194, 80, 18));
    // The link target is only a placeholder; linkActivated opens the download folder from the
    // settings, whatever the href says.
    auto* open = new QLabel("<a href=\"#\">Open folder</a>", page);
    open->setObjectName("LabelURLOpenFolder");
    open->setGeometry(18, 220, 120, 18);
    connect(open, &QLabel::linkActivated, this, &TDownloadPages::LabelURLOpenFolderClick);
    auto* convert = Button(page, "ButtonConvertDownloaded", "Convert the downloaded file(s) now! ",
                           QRect(18, 250, 300, 30));
    connect(convert, &QPushButton::clicked, this, &TDownloadPages::ButtonConvertDownloadedClick);
}

void TDownloadPages::UpdateAddressActions() {
    // The list's model reports its rows' removal also while the list itself
    // is being destroyed; there is nothing to update then.
    if (!qobject_cast<QTreeWidget*>(listInput_)) return;
    const bool selected = !listInput_->selectedItems().isEmpty();
    actionRemove_->setEnabled(selected);
    buttonRemove_->setEnabled(selected);
    // Empty is enabled while the list holds any row; Remove needs a selection.
    buttonEmpty_->setEnabled(listInput_->topLevelItemCount() > 0);
}

void TDownloadPages::UpdatePreferenceText() {
    // Config is usable only while the preference is checked; the text reflects both the checkbox
    // and the stored order.
    labelQualityText_->setText(PreferenceText(checkQuality_->isChecked(), RunSettings().PreferYouTube));
    buttonConfig_->setEnabled(checkQuality_->isChecked());
}

void TDownloadPages::SetClipboardHasText(bool hasText) { actionPaste_->setEnabled(hasText); }

void TDownloadPages::LoadStep5() {
    const TRunSettings& s = RunSettings();
    editOutput_->setText(s.OutputURLDir);
    checkQuality_->setChecked(s.PreferYouTubeQuality);
    UpdatePreferenceText();
}

// For each line of the text, an address the site check rejects, or one already listed, raises an
// OK/Cancel box. OK skips that line and Cancel stops at once, returning false; lines added before
// the cancel stay in the list. Example: pasting "a", "a", "b" adds "a" and asks about the second
// "a"; OK then adds "b".
bool TDownloadPages::AddAddresses(const QString& text) {
    const QString domain = VideoSiteFor(form_->Identity()).Domain;
    auto ask = [this](const QString& address, const QString& why) {
        sw::Message m;
        m.kind = sw::MessageKind::Information;
        m.caption = sw::MessageCaption();
        m.text = address + QStringLiteral("\n\n") + why;
        m.buttons = sw::MessageButtons::OkCancel;
        return sw::Messages().Show(m, form_) == sw::MessageAnswer::Ok;
    };
    for (const QString& address : ClipboardLines(text)) {
        if (!AddressAccepted(address, domain)) {
            if (!ask(address, QStringLiteral("This is not a YouTube video link."))) return false;
            continue;
        }
        bool listed = false;
        // Exact text comparison against column 0, stopping at the first match.
        for (int i = 0; i < listInput_->topLevelItemCount() && !listed; ++i)
            listed = listInput_->topLevelItem(i)->text(0) == address;
        if (listed) {
            if (!ask(address, QStringLiteral("This video is already in the download list."))) return false;
            continue;
        }
        listInput_->addTopLevelItem(new QTreeWidgetItem(QStringList{address}));
    }
    return true;
}

void TDownloadPages::ActionURLPasteExecute() {
    // Guards calls made while the clipboard holds no text, since the slot can also be invoked
    // directly.
    if (!actionPaste_->isEnabled()) return;
    AddAddresses(QGuiApplication::clipboard()->text());
}

void TDownloadPages::ActionURLRemoveExecute() {
    const QList<QTreeWidgetItem*> selected = listInput_->selectedItems();
    if (selected.isEmpty()) return;
    // Remembers the smallest row index among the selected items so that the selection can move to
    // the row that takes its place.
    int lowest = listInput_->topLevelItemCount();
    for (QTreeWidgetItem* item : selected) lowest = std::min(lowest, listInput_->indexOfTopLevelItem(item));
    // Deleting a QTreeWidgetItem removes it from its tree, so topLevelItemCount below already
    // reflects the removal.
    qDeleteAll(selected);
    const int count = listInput_->topLevelItemCount();
    if (count > 0) {
        // Example: rows 0 to 4, with rows 3 and 4 removed, give lowest 3 and count 3, so row 2,
        // the new last row, is selected.
        QTreeWidgetItem* next = listInput_->topLevelItem(std::min(lowest, count - 1));
        listInput_->setCurrentItem(next);
        next->setSelected(true);
    }
    listInput_->setFocus();
    UpdateAddressActions();
}

void TDownloadPages::ButtonURLEmptyClick() {
    listInput_->clear();
    UpdateAddressActions();
}

void TDownloadPages::ButtonURLSelectClick() {
    const QString dir = SelectFolder(editOutput_->text(), form_);
    // An empty result, such as from a cancelled dialog, leaves the field unchanged.
    if (!dir.isEmpty()) editOutput_->setText(IncludeTrailingBackslash(dir));
}

void TDownloadPages::CheckBoxYouTubeQualityClick() { UpdatePreferenceText(); }

void TDownloadPages::ButtonYouTubeQualityConfigClick() {
    TFormYouTubeHQ dialog(RunSettings().PreferYouTube, form_);
    sw::ExecDialog(dialog, form_);
    // Default and Best Available change the order also when cancelled.
    UpdatePreferenceText();
}

void TDownloadPages::ListViewInputURLDblClick() {
    if (QTreeWidgetItem* item = listInput_->currentItem()) ShellOpen(item->text(0));
}

// saved_ is cleared first, so that Convert on Step7 cannot pick up files from an earlier run.
void TDownloadPages::StartDownloads() {
    saved_.clear();
    listDownload_->clear();
    QStringList addresses;
    for (int i = 0; i < listInput_->topLevelItemCount(); ++i) {
        const QString address = listInput_->topLevelItem(i)->text(0);
        addresses << address;
        listDownload_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{address, "Waiting...", "0 KB", "0 KB/s", "0%", kNone}));
    }
    // The folder and preferences are read from the saved settings, not from the Step5 widgets.
    const TRunSettings& s = RunSettings();
    TDownloadOptions o;
    o.Folder = IncludeTrailingBackslash(s.OutputURLDir);
    o.PreferQuality = s.PreferYouTubeQuality;
    o.Order = s.PreferYouTube;
    o.Site = VideoSiteFor(form_->Identity());
    // Defaults to 30000 ms unless SetStallMilliseconds was called.
    o.StallMilliseconds = stallMs_;
    run_->Start(addresses, o);
}

// An empty cell means "no change". For example, a report carrying only Status leaves size, speed
// and percent as they were. The status labels and the bar are updated even when the row is
// missing.
void TDownloadPages::ApplyCells(int i, const TProgressCells& c) {
    QTreeWidgetItem* item = listDownload_->topLevelItem(i);
    if (!c.Status.isEmpty()) {
        if (item) item->setText(1, c.Status);
        labelStatus_->setText(c.Status);
    }
    if (!c.Size.isEmpty() && item) item->setText(2, c.Size);
    if (!c.Speed.isEmpty()) {
        if (item) item->setText(3, c.Speed);
        labelSpeed_->setText(c.Speed);
    }
    if (!c.Percent.isEmpty()) {
        if (item) item->setText(4, c.Percent);
        // PercentValue drives the bar, while the text cell and label show the formatted Percent.
        bar_->setValue(c.PercentValue);
        labelBar_->setText(c.Percent);
    }
    if (!c.Elapsed.isEmpty()) labelElapsed_->setText(c.Elapsed);
    if (!c.TimeLeft.isEmpty()) labelLeft_->setText(c.TimeLeft);
}

void TDownloadPages::ResetStatus() {
    for (QLabel* l : {labelFile_, labelStatus_, labelSpeed_, labelElapsed_, labelLeft_, labelQuality_}) l->setText(kNone);
    bar_->setValue(0);
    labelBar_->setText("0%");
}

void TDownloadPages::ShowSummary() {
    // The saved files are copied before anything else is reset, so that Convert can hand them over
    // after the lists are emptied.
    saved_ = run_->SavedFiles();
    listInput_->clear();
    listDownload_->clear();
    ResetStatus();
    labelTotal_->setText(QString::number(run_->Total()));
    labelSucceeded_->setText(QString::number(run_->Succeeded()));
    // Example: 5 addresses with 3 saved give Failed 2.
    labelFailed_->setText(QString::number(run_->Total() - run_->Succeeded()));
    form_->GoToPage(PageStep7);
}

void TDownloadPages::ClearLists() {
    listInput_->clear();
    listDownload_->clear();
}

void TDownloadPages::LabelURLOpenFolderClick() { ShellOpen(RunSettings().OutputURLDir); }

void TDownloadPages::ButtonConvertDownloadedClick() {
    // saved_ is empty when no download of the last run was saved, or before any run.
    if (saved_.isEmpty()) {
        sw::ShowInformation("No file downloaded! Please try again.", form_);
        return;
    }
    // The page is switched before the files are added to Step1's list.
    form_->GoToPage(PageStep1);
    form_->Step1()->AddFiles(saved_);
}

}  // namespace rc
