#pragma once
// What every effect parameter dialog shares: parameter rows (a label, an
// edit box and usually an image slider with its two range labels), the
// preset list, the preview with its monitor timer, OK, Cancel and Help.
//
// A dialog describes its rows and presets once (Build); the rows are bound to
// the stored values they load from and store into. The caller creates the
// dialog, runs LoadFromSettings (or SetRowValues), shows it modally and, after
// OK, runs StoreToSettings.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TEffectHost;
class TImageSlider;
struct TEffectRuntimeValues;
struct TGlobalVars;

// One parameter row as a dialog describes it. The controls are named after
// `name`: Label<name>, Edit<name>, ImageSlider<name>, Label<name>Min and
// Label<name>Max.
struct TParamRowDef {
    const char* name = "";
    const char* caption = "";        // the row's label
    int maxLength = 3;               // characters the edit box takes
    bool slider = true;              // false: a plain number box
    int min = 0, max = 100;          // slider range
    const char* minText = "0 %";     // range labels
    const char* maxText = "100 %";
    bool isSigned = false;           // key filter instead of digits only
    int* value = nullptr;            // the stored value the row loads and stores
    const char* minLabelName = nullptr;   // a name other than Label<name>Min
    // Consecutive rows with the same group caption sit in one group box
    // named groupName; null: no group box.
    const char* group = nullptr;
    const char* groupName = nullptr;
};

// A 0..100 % row with a slider.
TParamRowDef PercentRow(const char* name, const char* caption, int* value, int maxLength = 3);
// A row with a slider over min..max and its range labels.
TParamRowDef RangedRow(const char* name, const char* caption, int maxLength, int min, int max, const char* minText,
                        const char* maxText, int* value);
// A plain number box without slider (3 characters).
TParamRowDef PlainRow(const char* name, const char* caption, int* value);

struct TEffectPreset {
    QString name;
    std::vector<int> values;   // in row order
};

class TEffectForm : public QDialog {
    Q_OBJECT
public:
    TEffectForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent = nullptr);
    ~TEffectForm() override;

    struct TParamRow {
        TParamRowDef def;
        QLabel* Label = nullptr;
        QLineEdit* Edit = nullptr;
        TImageSlider* Slider = nullptr;   // null for a plain number box
        QLabel* LabelMin = nullptr;
        QLabel* LabelMax = nullptr;
    };

    QLabel* LabelPreset = nullptr;
    QComboBox* ComboBoxPreset = nullptr;
    QPushButton* ButtonPreview = nullptr;   // null in dialogs without preview
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QTimer* TimerMonitor = nullptr;         // null in dialogs without preview

    // The stored values into the sliders (or the boxes without slider).
    virtual void LoadFromSettings();
    // The sliders (or the boxes without slider, converted as integers; a
    // failed conversion throws) into the stored values; the preview
    // operation type becomes the dialog's code.
    virtual void StoreToSettings();
    // Labels, sliders, the preset box and the buttons are enabled or
    // disabled; edit boxes become read-only instead.
    virtual void SetControlsEnabled(bool enabled);

    bool HasPreview() const { return ButtonPreview != nullptr; }
    // The preview operation type StoreToSettings sets; 0 for none.
    int PreviewCode() const { return previewCode_; }

    const std::vector<TParamRow>& Rows() const { return rows_; }
    // The row whose controls are named after `name`; -1 when none.
    int RowIndex(const QString& name) const;
    // Sets the rows in row order as a preset does: sliders take the values,
    // boxes without slider take them as decimal text. Extra values are
    // ignored, missing ones leave their rows alone.
    void SetRowValues(const std::vector<int>& values);
    const std::vector<TEffectPreset>& Presets() const { return presets_; }
    // The values the dialog accepts in a row: the slider's range; for a box
    // without slider, what its digits hold unless the dialog says more.
    virtual std::pair<int, int> AcceptedRange(int row) const;

    // Handlers.
    void FormShow();
    void ComboBoxPresetChange();
    void ButtonPreviewClick();
    virtual void ButtonOKClick();
    void ButtonHelpClick();
    void TimerMonitorTimer();
    // Per row: ImageSlider<Row>Change, Edit<Row>Change, Edit<Row>Exit and,
    // for signed rows, Edit<Row>KeyPress (true when the key is discarded).
    void ImageSliderChange(int row);
    void EditChange(int row);
    void EditExit(int row);
    bool EditKeyPress(int row, QKeyEvent* key);

    // Whether a slider-coupled box shows its text as invalid (red).
    bool EditMarkedInvalid(int row) const;

    // Escape and the close box wait while the preview's transform runs: the
    // dialog would otherwise go away under the running transform.
    void reject() override;

protected:
    // Lays the dialog out: caption, rows top to bottom, presets in list order
    // after "Select Preset", preview code (0: no preview button and timer).
    void Build(const QString& caption, const char* formName, const std::vector<TParamRowDef>& rows,
               std::vector<TEffectPreset> presets, int previewCode);

    // The first box without slider whose text is not an integer: its
    // conversion error is shown, it gets the focus and false is returned.
    bool CheckPlainBoxes();
    // Runs the leave rule of the box being edited by moving the focus to OK.
    void LeaveEditing();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TGlobalVars& vars_;
    TEffectRuntimeValues& runtime_;
    TEffectHost& host_;

private:
    void SetEditInvalid(int row, bool invalid);
    int RowOfEdit(const QObject* edit) const;

    std::vector<TParamRow> rows_;
    std::vector<TEffectPreset> presets_;
    std::vector<QLabel*> labels_;
    int previewCode_ = 0;
};

// Named handlers of a dialog's rows, each forwarding to the shared handler
// with the row's index.
#define SW_EFFECT_ROW_HANDLERS(Row, index)                           \
    void ImageSlider##Row##Change() { ImageSliderChange(index); }   \
    void Edit##Row##Change() { EditChange(index); }                 \
    void Edit##Row##Exit() { EditExit(index); }

// One entry of an effect dialog factory: the command's action name and how
// to make its dialog.
struct TEffectFormEntry {
    const char* action;
    std::unique_ptr<TEffectForm> (*make)(TGlobalVars&, TEffectRuntimeValues&, TEffectHost&, QWidget*);
};

template <class Form>
std::unique_ptr<TEffectForm> MakeEffectForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                            QWidget* parent) {
    return std::make_unique<Form>(vars, runtime, host, parent);
}

// The dialog of `actionName` from a factory table; null when it has none.
template <std::size_t N>
std::unique_ptr<TEffectForm> MakeEffectFormFrom(const TEffectFormEntry (&table)[N], const QString& actionName,
                                                TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host,
                                                QWidget* parent) {
    for (const auto& f : table)
        if (actionName == QLatin1String(f.action)) return f.make(vars, runtime, host, parent);
    return nullptr;
}
