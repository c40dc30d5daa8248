#pragma once
// The small dialogs of the bookmark and region lists: the name entry, the
// bookmark chooser of Select To Bookmark and the export settings.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TGlobalVars;

// "Enter Bookmark Name" / "Enter Region Name". OK accepts only a name that
// is not empty once trimmed.
class TAddRegionOrBookmarkForm : public QDialog {
    Q_OBJECT
public:
    TAddRegionOrBookmarkForm(const QString& prompt, const QString& name, QWidget* parent = nullptr);
    QString Name() const;

    QLabel* LabelEnterName = nullptr;
    QLineEdit* EditName = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    void ButtonOKClick();
};

// "Select to Boolmark": one bookmark name out of a list.
class TSelectToBookmarkForm : public QDialog {
    Q_OBJECT
public:
    TSelectToBookmarkForm(const QStringList& names, QWidget* parent = nullptr);

    QComboBox* ComboBoxBookmark = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
};

// "Export Region(s)": the folder and the format of the exported files.
// The folder button stores a chosen folder in ExportFolder at once.
class TExportRegionForm : public QDialog {
    Q_OBJECT
public:
    TExportRegionForm(TGlobalVars& vars, QWidget* parent = nullptr);

    QLineEdit* EditFolder = nullptr;
    QPushButton* ButtonFolder = nullptr;
    QComboBox* ComboBoxFormat = nullptr;
    QPushButton* ButtonFormatSettings = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

    void ButtonFolderClick();
    void ButtonFormatSettingsClick();

private:
    TGlobalVars& vars_;
};

// The save format code (1 WAV, 2 MP3, 6 OGG, 11 WMA) and extension of a
// format index (0 .wav, 1 .mp3, 2 .ogg, 3 .wma; other indexes: WAV).
int FormatCodeOfIndex(int index);
QString ExtensionOfIndex(int index);
