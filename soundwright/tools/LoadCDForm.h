#pragma once
// "Load Audio CD Track(s)": the CD drives, the audio tracks of the disc in
// the chosen one, and the disc database's titles for them; and "Multiple
// matches found", the choice among several database entries.
#include <QDialog>
#include <QList>
#include <optional>
#include <string>
#include <vector>

#include "CddbWorker.h"
#include "Document.h"
#include "codec/CDTracks.h"
#include "codec/CddbClient.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QTreeWidget;

// One listed track: the path the editor opens and the title shown and used
// as the document name.
struct TCDItem {
    QString Path;
    QString Title;
};

class TMatchForm : public QDialog {
    Q_OBJECT
public:
    explicit TMatchForm(const std::vector<sw::cddb::Match>& matches, QWidget* parent = nullptr);
    // The chosen row, -1 for none.
    int Chosen() const;

    QListWidget* LstMatches = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
};

class TLoadCDForm : public QDialog {
    Q_OBJECT
public:
    // `drives` as sw::cd::Drives() gives them (at least one); `version` is
    // the program's version label for the database's hello.
    TLoadCDForm(const std::vector<std::string>& drives, const QString& version, QWidget* parent = nullptr);
    ~TLoadCDForm() override;

    // The selected row's item, if a row is selected.
    std::optional<TCDItem> SelectedItem() const;
    // The tags for the selected track once titles were fetched.
    std::optional<TDocument::TrackTags> SelectedTags() const;
    int RowCount() const;
    TCDItem Item(int row) const;
    bool QueryRunning() const { return cddb_.Running(); }
    // The texts the animation shows on ButtonFreeCDDB, in order.
    static const QStringList& AnimationCaptions();

    QComboBox* ComboBoxCDROM = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QTreeWidget* ListViewTracks = nullptr;
    QPushButton* ButtonFreeCDDB = nullptr;
    QLabel* LabelConnect = nullptr;
    QPushButton* ButtonLoad = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QAction* ActionRefresh = nullptr;
    QAction* Actionfreecddb = nullptr;
    QAction* ActionLoad = nullptr;
    QAction* ActionCancel = nullptr;
    QTimer* Timer = nullptr;        // caption animation, 300 ms
    QTimer* TimerDisc = nullptr;    // disc arrival and removal, 1 s

    // Handlers.
    void FormStart();
    void ReadTracks();
    void ActionRefreshExecute();
    void ActionfreecddbExecute();
    void ActionLoadExecute();
    void ActionCancelExecute();
    void TimerTimer();
    void TimerDiscTimer();
    void ComboBoxCDROMChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string drive() const;
    void showStatus(const QString& status);
    void startAnimation();
    void stopAnimation();
    void queryDone(const sw::cddb::QueryResult& r);
    void startRead(const sw::cddb::Match& match);
    void readDone(const sw::cddb::ReadResult& r);
    void fillTitles();
    void updateActions();

    std::vector<std::string> drives_;
    QString version_;
    QList<TCDItem> items_;
    std::optional<sw::cd::Toc> toc_;
    std::string signature_;
    std::optional<sw::cddb::Entry> entry_;
    int frame_ = -1;   // animation step; -1 when not animating
    TCddbWorker cddb_;
};
