/*
 * Implements the dialog that lists the audio tracks of a CD drive, and the dialog for choosing
 * among several disc database matches. The track dialog reads the table of contents on its first
 * start, and again on a drive change, on Refresh or when the disc signature changes; items_ and
 * the tree rows are kept in step. The freecddb action starts a query on TCddbWorker, which leads
 * to a read, with a TMatchForm choice first when there are several matches. The entry that is read
 * renames the rows and supplies the tags. Buttons only mirror their actions, so enabling or
 * relabelling an action shows on its button.
 */
#include "LoadCDForm.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogConventions.h"
#include "DialogService.h"
#include "MessageService.h"

namespace {

const char kNoAudioDisc[] =
    "No Audio Disc have been detected. If you do have an Audio-CD inserted but see this message please read "
    "the Help topic relating to Loading CD Tracks.";
const char kServerUnreachable[] =
    "The operation failed when trying to access the freeDB Internet server. Please try again later.";
const char kReadFailed[] = "Reading CDDB information failed.";

// Makes a button that triggers `action` and then follows its enabled state and text; the animated
// freecddb caption reaches its button this way.
QPushButton* ButtonFor(QAction* action, QWidget* parent, const char* name) {
    auto* b = new QPushButton(action->text(), parent);
    b->setObjectName(name);
    // Not auto-default, so Enter goes to the button marked as default rather than to whichever
    // button has focus.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, b, [b, action] {
        b->setEnabled(action->isEnabled());
        b->setText(action->text());
    });
    return b;
}

}  // namespace

// ---- TMatchForm -------------------------------------------------------------

TMatchForm::TMatchForm(const std::vector<sw::cddb::Match>& matches, QWidget* parent) : QDialog(parent) {
    setObjectName("MatchForm");
    setWindowTitle("Multiple matches found");
    auto* column = new QVBoxLayout(this);
    LstMatches = new QListWidget(this);
    LstMatches->setObjectName("LstMatches");
    for (const auto& m : matches)
        LstMatches->addItem(QString("%1 - %2").arg(QString::fromStdString(m.title), QString::fromStdString(m.category)));
    // The first row is preselected, so pressing OK without a click picks it.
    if (LstMatches->count() > 0) LstMatches->setCurrentRow(0);
    column->addWidget(LstMatches, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ButtonOK = new QPushButton("&OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton("&I don't like any of them", this);
    ButtonCancel->setObjectName("ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    row->addWidget(ButtonOK);
    row->addWidget(ButtonCancel);
    column->addLayout(row);
    // Results are 1 for a choice, by OK or by double-click, and 2 for none.
    connect(ButtonOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(LstMatches, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    resize(420, 220);
    sw::ApplyHintFont(this);
}

// Gives the current row only after a result of 1; otherwise -1, and also -1 when the list is
// empty.
int TMatchForm::Chosen() const { return result() == 1 ? LstMatches->currentRow() : -1; }

// ---- TLoadCDForm ------------------------------------------------------------

const QStringList& TLoadCDForm::AnimationCaptions() {
    // Four frames, cycled by TimerTimer at one every 300 ms.
    static const QStringList captions = {"- freecddb -", "\\ freecddb \\", "| freecddb |", "/ freecddb /"};
    return captions;
}

TLoadCDForm::TLoadCDForm(const std::vector<std::string>& drives, const QString& version, QWidget* parent)
    : QDialog(parent), drives_(drives), version_(version), cddb_(this) {
    setObjectName("LoadCDForm");
    setWindowTitle("Load Audio CD Track(s)");

    ActionRefresh = new QAction("&Refresh", this);
    ActionRefresh->setObjectName("ActionRefresh");
    Actionfreecddb = new QAction("freecddb", this);
    Actionfreecddb->setObjectName("Actionfreecddb");
    ActionLoad = new QAction("&Load", this);
    ActionLoad->setObjectName("ActionLoad");
    ActionCancel = new QAction("&Cancel", this);
    ActionCancel->setObjectName("ActionCancel");

    auto* column = new QVBoxLayout(this);
    auto* driveBox = new QGroupBox("CD-ROM &Drive", this);
    driveBox->setObjectName("GroupBoxDrive");
    auto* driveRow = new QHBoxLayout(driveBox);
    ComboBoxCDROM = new QComboBox(driveBox);
    ComboBoxCDROM->setObjectName("ComboBoxCDROM");
    ButtonRefresh = ButtonFor(ActionRefresh, driveBox, "ButtonRefresh");
    driveRow->addWidget(ComboBoxCDROM, 1);
    driveRow->addWidget(ButtonRefresh);
    column->addWidget(driveBox);

    auto* trackBox = new QGroupBox("Select &Track(s)", this);
    trackBox->setObjectName("GroupBoxTracks");
    auto* trackColumn = new QVBoxLayout(trackBox);
    ListViewTracks = new QTreeWidget(trackBox);
    ListViewTracks->setObjectName("ListViewTracks");
    ListViewTracks->setHeaderLabels({"Track"});
    ListViewTracks->setRootIsDecorated(false);
    ListViewTracks->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewTracks->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewTracks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trackColumn->addWidget(ListViewTracks, 1);
    auto* cddbRow = new QHBoxLayout;
    ButtonFreeCDDB = ButtonFor(Actionfreecddb, trackBox, "ButtonFreeCDDB");
    ButtonFreeCDDB->setMinimumWidth(110);
    // Hidden until a database call starts; startAnimation shows it and stopAnimation hides it.
    LabelConnect = new QLabel("Connected to freedb server...", trackBox);
    LabelConnect->setObjectName("LabelConnect");
    LabelConnect->setVisible(false);
    cddbRow->addWidget(ButtonFreeCDDB, 0, Qt::AlignTop);
    cddbRow->addWidget(LabelConnect, 1);
    trackColumn->addLayout(cddbRow);
    column->addWidget(trackBox, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonLoad = ButtonFor(ActionLoad, this, "ButtonLoad");
    ButtonLoad->setDefault(true);
    ButtonCancel = ButtonFor(ActionCancel, this, "ButtonCancel");
    buttons->addWidget(ButtonLoad);
    buttons->addWidget(ButtonCancel);
    column->addLayout(buttons);
    resize(440, 400);

    Timer = new QTimer(this);
    Timer->setObjectName("Timer");
    // Timer drives the caption animation every 300 ms; TimerDisc checks the drive's disc signature
    // every second once FormStart has run.
    Timer->setInterval(300);
    TimerDisc = new QTimer(this);
    TimerDisc->setObjectName("TimerDisc");
    TimerDisc->setInterval(1000);

    connect(ActionRefresh, &QAction::triggered, this, &TLoadCDForm::ActionRefreshExecute);
    connect(Actionfreecddb, &QAction::triggered, this, &TLoadCDForm::ActionfreecddbExecute);
    connect(ActionLoad, &QAction::triggered, this, &TLoadCDForm::ActionLoadExecute);
    connect(ActionCancel, &QAction::triggered, this, &TLoadCDForm::ActionCancelExecute);
    connect(Timer, &QTimer::timeout, this, &TLoadCDForm::TimerTimer);
    connect(TimerDisc, &QTimer::timeout, this, &TLoadCDForm::TimerDiscTimer);
    connect(ListViewTracks, &QTreeWidget::itemSelectionChanged, this, &TLoadCDForm::updateActions);
    connect(ListViewTracks, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedItem()) ActionLoad->trigger();
    });

    // Items are added before the change signal is connected, so filling the list does not start a
    // read.
    for (std::size_t i = 0; i < drives_.size(); ++i) ComboBoxCDROM->addItem(QString("CD-ROM %1").arg(i + 1));
    connect(ComboBoxCDROM, &QComboBox::currentIndexChanged, this, &TLoadCDForm::ComboBoxCDROMChange);
    updateActions();
    sw::ApplyHintFont(this);
    // Without drives, FormStart is never queued, so no tracks are read and no disc is watched.
    if (ComboBoxCDROM->count() > 0) {
        ComboBoxCDROM->setCurrentIndex(0);
        // Queued so that the first read and the disc polling begin from the event loop after the
        // constructor has returned.
        QMetaObject::invokeMethod(this, &TLoadCDForm::FormStart, Qt::QueuedConnection);
    }
}

TLoadCDForm::~TLoadCDForm() = default;

void TLoadCDForm::showEvent(QShowEvent* event) {
    sw::ApplyHintFont(this);
    QDialog::showEvent(event);
}

std::string TLoadCDForm::drive() const {
    const int i = ComboBoxCDROM->currentIndex();
    // An empty string when no drive is selected or the index is past the end of the list.
    return i >= 0 && i < int(drives_.size()) ? drives_[std::size_t(i)] : std::string();
}

int TLoadCDForm::RowCount() const { return int(items_.size()); }

// A row out of range gives a default TCDItem.
TCDItem TLoadCDForm::Item(int row) const { return items_.value(row); }

std::optional<TCDItem> TLoadCDForm::SelectedItem() const {
    const QList<QTreeWidgetItem*> selected = ListViewTracks->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // ReadTracks appends tree rows and items_ together, so the row index picks the matching item.
    const int row = ListViewTracks->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= items_.size()) return std::nullopt;
    return items_[row];
}

std::optional<TDocument::TrackTags> TLoadCDForm::SelectedTags() const {
    const auto item = SelectedItem();
    // Tags need both a selection and an entry read from the database; the title is the row's own,
    // which fillTitles may have replaced.
    if (!item || !entry_) return std::nullopt;
    TDocument::TrackTags tags;
    tags.title = item->Title;
    tags.artist = QString::fromStdString(entry_->artist);
    tags.album = QString::fromStdString(entry_->title);
    tags.year = entry_->year;
    return tags;
}

// Load is enabled only while a listed track is selected.
void TLoadCDForm::updateActions() { ActionLoad->setEnabled(SelectedItem().has_value()); }

void TLoadCDForm::FormStart() {
    show();
    ReadTracks();
    TimerDisc->start();
}

void TLoadCDForm::ReadTracks() {
    // Titles being fetched belong to the disc that was there.
    if (cddb_.Running()) {
        cddb_.Cancel();
        stopAnimation();
    }
    ListViewTracks->clear();
    items_.clear();
    entry_.reset();
    const std::string d = drive();
    // The signature is kept for TimerDiscTimer to compare against.
    signature_ = sw::cd::DiscSignature(d);
    toc_ = sw::cd::ReadToc(d);
    updateActions();
    // A disc with no audio tracks leaves toc_ empty, which makes startRead refuse and keeps the
    // list empty.
    if (!toc_ || !toc_->HasAudio()) {
        toc_.reset();
        sw::ShowError(kNoAudioDisc, this);
        return;
    }
    for (const sw::cd::Track& t : toc_->tracks) {
        // Data tracks are skipped, so row numbers and track numbers can differ; fillTitles maps
        // back through the track path.
        if (!t.audio) continue;
        TCDItem item;
        item.Path = QString::fromStdString(sw::cd::TrackPath(d, t.number));
        // The track number is zero-padded to two digits, so 3 gives "Track - 03".
        item.Title = QString("Track - %1").arg(t.number, 2, 10, QChar('0'));
        items_.append(item);
        ListViewTracks->addTopLevelItem(new QTreeWidgetItem(QStringList{item.Title}));
    }
    updateActions();
}

void TLoadCDForm::ComboBoxCDROMChange() {
    // Before the dialog is shown, FormStart does the first read instead.
    if (isVisible()) ReadTracks();
}

void TLoadCDForm::ActionRefreshExecute() { ReadTracks(); }

void TLoadCDForm::TimerDiscTimer() {
    if (!isVisible()) return;
    const std::string now = sw::cd::DiscSignature(drive());
    // Polled every second: an unchanged signature keeps the list, while a new disc or an emptied
    // drive rereads it.
    if (now == signature_) return;
    ReadTracks();
}

void TLoadCDForm::ActionLoadExecute() {
    // Closes with 1 only while a track is selected; LoadCD treats 1 as accepted.
    if (SelectedItem()) done(1);
}

void TLoadCDForm::ActionCancelExecute() {
    // Cancelling first keeps a late database answer from reaching the closing dialog.
    cddb_.Cancel();
    done(2);
}

// ---- Disc database ----------------------------------------------------------

void TLoadCDForm::showStatus(const QString& status) {
    // The status is lowercased, so "Reading the disc entry" shows as "Status: reading the disc
    // entry ...".
    LabelConnect->setText("Connected to freedb server, please wait ... \n\rStatus: " + status.toLower() + " ...");
}

void TLoadCDForm::startAnimation() {
    LabelConnect->setVisible(true);
    Timer->start();
}

void TLoadCDForm::stopAnimation() {
    Actionfreecddb->setText("freecddb");
    Timer->stop();
    // frame_ goes back to -1, so the next animation starts with the first caption.
    frame_ = -1;
    LabelConnect->setVisible(false);
}

void TLoadCDForm::TimerTimer() {
    // Steps frame_ round the four captions: -1, 0, 1, 2, 3, 0 and so on.
    frame_ = (frame_ + 1) % int(AnimationCaptions().size());
    Actionfreecddb->setText(AnimationCaptions()[frame_]);
}

void TLoadCDForm::ActionfreecddbExecute() {
    // Only for an audio disc that is still in the drive.
    const auto toc = sw::cd::ReadToc(drive());
    if (!toc || !toc->HasAudio()) return;
    toc_ = toc;
    // A call still running is dropped before the new query, so only this query's answer arrives.
    cddb_.Cancel();
    stopAnimation();
    showStatus("Querying the disc database");
    startAnimation();
    sw::cddb::Server server = sw::cddb::DefaultServer();
    // The client version sent to the server is the dialog's version label.
    server.clientVersion = version_.toStdString();
    cddb_.Query(server, *toc_, [this](const sw::cddb::QueryResult& r) { queryDone(r); });
}

void TLoadCDForm::queryDone(const sw::cddb::QueryResult& r) {
    // Arrives on the dialog's thread; an unreachable server and any other failure get different
    // messages, and both end the animation.
    if (r.outcome == sw::cddb::Outcome::Unreachable) {
        stopAnimation();
        sw::ShowError(kServerUnreachable, this);
        return;
    }
    if (r.outcome != sw::cddb::Outcome::Ok) {
        stopAnimation();
        sw::ShowError(kReadFailed, this);
        return;
    }
    // No match ends quietly; a single match goes straight to the read with the animation still
    // running.
    if (r.matches.empty()) {
        stopAnimation();
        return;
    }
    if (r.matches.size() == 1) {
        startRead(r.matches.front());
        return;
    }
    TMatchForm form(r.matches, this);
    sw::PlaceCentredOver(&form, this);
    // The match dialog is modal here; a cancelled choice gives -1 and ends the animation.
    sw::ExecDialog(form, this);
    const int chosen = form.Chosen();
    if (chosen < 0 || chosen >= int(r.matches.size())) {
        stopAnimation();
        return;
    }
    const sw::cddb::Match match = r.matches[std::size_t(chosen)];
    // The match is copied and the read queued, so it starts from the event loop once this answer
    // has been handled.
    QMetaObject::invokeMethod(this, [this, match] { startRead(match); }, Qt::QueuedConnection);
}

void TLoadCDForm::startRead(const sw::cddb::Match& match) {
    // Refused without an audio TOC, or while another call is under way.
    if (!toc_ || cddb_.Running()) return;
    showStatus("Reading the disc entry");
    sw::cddb::Server server = sw::cddb::DefaultServer();
    server.clientVersion = version_.toStdString();
    cddb_.Read(server, *toc_, match, [this](const sw::cddb::ReadResult& r) { readDone(r); });
}

void TLoadCDForm::readDone(const sw::cddb::ReadResult& r) {
    // The animation ends whatever the outcome of the read.
    stopAnimation();
    if (r.outcome == sw::cddb::Outcome::Unreachable) {
        sw::ShowError(kServerUnreachable, this);
        return;
    }
    if (r.outcome != sw::cddb::Outcome::Ok) {
        sw::ShowError(kReadFailed, this);
        return;
    }
    entry_ = r.entry;
    // The titles are filled from a queued call, after this answer has returned.
    QMetaObject::invokeMethod(this, &TLoadCDForm::fillTitles, Qt::QueuedConnection);
}

void TLoadCDForm::fillTitles() {
    if (!entry_ || !toc_) return;
    // By track number: an entry with fewer titles than tracks leaves the
    // generated title on the rows it has none for.
    for (int row = 0; row < items_.size(); ++row) {
        std::string d;
        int number = 0;
        if (!sw::cd::SplitTrackPath(items_[row].Path.toStdString(), d, number)) continue;
        // Entry titles are indexed from the disc's first track: with firstTrack 1, track 3 takes
        // trackTitles[2].
        const int index = number - toc_->firstTrack;
        if (index < 0 || index >= int(entry_->trackTitles.size())) continue;
        const QString title = QString::fromStdString(entry_->trackTitles[std::size_t(index)]);
        // An empty title keeps the generated one.
        if (title.isEmpty()) continue;
        items_[row] = TCDItem{items_[row].Path, title};
        // The tree row is renamed as well, so the list and items_ stay the same.
        if (QTreeWidgetItem* it = ListViewTracks->topLevelItem(row)) it->setText(0, title);
    }
}
