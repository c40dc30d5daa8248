/*
 * Implements the shared effect dialog. Build lays out the preset box, the parameter rows (grouped
 * into grids or group boxes) and the button bar, and wires every control to a handler that takes
 * the row index. In a slider row, the slider and the edit box keep each other in step through
 * ImageSliderChange and EditChange; EditExit clamps the box to the slider range when focus leaves
 * it. The event filter feeds focus-out and, for signed rows, key presses into those handlers.
 * Preview runs through the host: the boxes are checked, the values stored and the preview started,
 * and then the monitor timer polls the host until the transform and the preview end.
 */
#include "EffectForm.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "DialogConventions.h"
#include "EditCommands.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "MessageService.h"
#include "WaitCursor.h"

namespace {

const char* const kPreviewCaption = "&Preview";
const char* const kStopCaption = "&Stop";
// At 50 ms, the host is polled twenty times a second while a preview runs.
const int kMonitorInterval = 50;   // ms

// A whole decimal integer, as the boxes are read; ok is false otherwise.
int ParseInteger(const QString& text, bool* ok) {
    // A leading sign is accepted. Empty text, spaces or a "." leave ok false and return 0.
    return text.toInt(ok, 10);
}

void DigitsOnly(QLineEdit* e) {
    // FormShow calls this on every show, so the check keeps validators from stacking. The pattern
    // accepts empty text.
    if (!e->validator()) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

// Only the window look is set here; the rows, presets and buttons come from Build, which a
// subclass calls.
TEffectForm::TEffectForm(TGlobalVars& vars, TEffectRuntimeValues& runtime, TEffectHost& host, QWidget* parent)
    : QDialog(parent), vars_(vars), runtime_(runtime), host_(host) {
    // A fixed single border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont("Tahoma", font().pointSize()));
}

TEffectForm::~TEffectForm() = default;

// Rows are appended to rows_ in the order given, so each index captured by the lambdas below is
// the row's position in rows_, and preset values line up with it.
void TEffectForm::Build(const QString& caption, const char* formName, const std::vector<TParamRowDef>& rows,
                        std::vector<TEffectPreset> presets, int previewCode) {
    setObjectName(formName);
    setWindowTitle(caption);
    previewCode_ = previewCode;
    presets_ = std::move(presets);

    auto* column = new QVBoxLayout(this);
    // The dialog's size follows the layout's size hint, in keeping with the fixed-size window
    // flag.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    // Presets on top.
    auto* presetRow = new QHBoxLayout;
    LabelPreset = MakeLabel(this, "LabelPreset", "&Presets:");
    ComboBoxPreset = new QComboBox(this);
    ComboBoxPreset->setObjectName("ComboBoxPreset");
    ComboBoxPreset->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The placeholder takes index 0, so preset i sits at combo index i+1, which
    // ComboBoxPresetChange undoes.
    ComboBoxPreset->addItem("Select Preset");
    for (const TEffectPreset& p : presets_) ComboBoxPreset->addItem(p.name);
    ComboBoxPreset->setCurrentIndex(0);
    LabelPreset->setBuddy(ComboBoxPreset);
    presetRow->addWidget(LabelPreset);
    presetRow->addWidget(ComboBoxPreset, 1);
    column->addLayout(presetRow);
    labels_.push_back(LabelPreset);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    // The rows: label, edit box, and the slider with its range labels under
    // its two ends.
    QGridLayout* grid = nullptr;
    const char* group = nullptr;
    // Opens a grid for a run of rows. Groups null, "Delay", "Delay", null give three grids: a bare
    // one, one group box holding two rows, and another bare one.
    auto newGrid = [&](const TParamRowDef& s) {
        grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(0);
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(3, 1);
        group = s.group;
        if (!group) {
            column->addLayout(grid);
            return;
        }
        auto* box = new QGroupBox(QString::fromUtf8(group), this);
        if (s.groupName) box->setObjectName(s.groupName);
        box->setLayout(grid);
        column->addWidget(box);
    };
    int editWidth = 0;
    bool anySlider = false;
    for (const TParamRowDef& s : rows) {
        const int chars = s.maxLength + 2;
        // One width for all boxes: the widest maxLength plus two zeros, plus 12 px. With maxLength
        // 3, that is the width of "00000" plus 12, so every box lines up.
        editWidth = std::max(editWidth, fontMetrics().horizontalAdvance(QString(chars, '0')) + 12);
        anySlider = anySlider || s.slider;
    }
    int gridRow = 0;
    for (const TParamRowDef& s : rows) {
        // The first row, or any change of group caption, starts a new grid, and gridRow restarts
        // at 0 inside it.
        if (!grid || QLatin1String(s.group) != QLatin1String(group)) {
            newGrid(s);
            gridRow = 0;
        }
        const int index = int(rows_.size());
        TParamRow r;
        r.def = s;
        const QString name = QString::fromLatin1(s.name);
        r.Label = MakeLabel(this, "Label" + name, s.caption);
        r.Edit = new QLineEdit(this);
        r.Edit->setObjectName("Edit" + name);
        r.Edit->setMaxLength(s.maxLength);
        r.Edit->setFixedWidth(editWidth);
        r.Edit->setAlignment(Qt::AlignRight);
        // The filter sees focus-out for the clamp rule and, on signed rows, key presses.
        r.Edit->installEventFilter(this);
        r.Label->setBuddy(r.Edit);
        labels_.push_back(r.Label);
        // Adds an 8 px gap row between rows. A first slider row uses grid rows 0 and 1, so the
        // second row gets the gap at 2 and its controls at 3.
        if (gridRow > 0) grid->setRowMinimumHeight(gridRow++, 8);
        grid->addWidget(r.Label, gridRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(r.Edit, gridRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (s.slider) {
            r.Slider = new TImageSlider(this);
            r.Slider->setObjectName("ImageSlider" + name);
            r.Slider->SetRange(s.min, s.max);
            r.Slider->SetIncrement(1);
            r.Slider->SetOptions(TImageSlider::soSmooth);
            r.Slider->setMinimumWidth(240);
            r.LabelMin = MakeLabel(this, s.minLabelName ? QString::fromLatin1(s.minLabelName) : "Label" + name + "Min",
                                   s.minText);
            r.LabelMax = MakeLabel(this, "Label" + name + "Max", s.maxText);
            // The range ends read a little smaller than the row captions.
            QFont small = font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            for (QLabel* l : {r.LabelMin, r.LabelMax}) {
                l->setFont(small);
                labels_.push_back(l);
            }
            // The slider spans columns 2 and 3, so the min label sits left under its start and the
            // max label right under its end.
            grid->addWidget(r.Slider, gridRow, 2, 1, 2);
            ++gridRow;
            grid->addWidget(r.LabelMin, gridRow, 2, Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(r.LabelMax, gridRow, 3, Qt::AlignRight | Qt::AlignTop);
            connect(r.Slider, &TImageSlider::Change, this, [this, index] { ImageSliderChange(index); });
        } else {
            // With no slider anywhere, an 80 px spacer keeps the dialog from shrinking to the
            // boxes alone.
            grid->addItem(new QSpacerItem(anySlider ? 0 : 80, 0, QSizePolicy::Expanding), gridRow, 2, 1, 2);
        }
        ++gridRow;
        connect(r.Edit, &QLineEdit::textChanged, this, [this, index] { EditChange(index); });
        rows_.push_back(r);
    }
    // A dialog with no rows still gets an empty grid between the two lines.
    if (!grid) column->addLayout(new QGridLayout);

    auto* line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    line2->setFrameShadow(QFrame::Sunken);
    column->addWidget(line2);

    // Preview on the left; OK, Cancel and Help on the right.
    auto* buttons = new QHBoxLayout;
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // With autoDefault off, Enter in any box presses OK, the only default button.
        b->setAutoDefault(false);
        return b;
    };
    // A preview code of 0 or less creates neither the preview button nor the timer, and HasPreview
    // reports that through ButtonPreview.
    if (previewCode_ > 0) {
        ButtonPreview = button("ButtonPreview", kPreviewCaption);
        // Wide enough for either caption.
        ButtonPreview->setMinimumWidth(ButtonPreview->sizeHint().width() + 12);
        buttons->addWidget(ButtonPreview);
        TimerMonitor = new QTimer(this);
        TimerMonitor->setObjectName("TimerMonitor");
        TimerMonitor->setInterval(kMonitorInterval);
        connect(ButtonPreview, &QPushButton::clicked, this, &TEffectForm::ButtonPreviewClick);
        connect(TimerMonitor, &QTimer::timeout, this, &TEffectForm::TimerMonitorTimer);
    }
    buttons->addStretch(1);
    ButtonOK = button("ButtonOK", "&OK");
    ButtonOK->setDefault(true);
    ButtonCancel = button("ButtonCancel", "&Cancel");
    ButtonHelp = button("ButtonHelp", "&Help");
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    buttons->addWidget(ButtonHelp);
    column->addLayout(buttons);

    connect(ComboBoxPreset, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPresetChange(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    // The pointer to QDialog::reject still dispatches virtually, so Cancel goes through the
    // override that waits for a running transform.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonHelp, &QPushButton::clicked, this, &TEffectForm::ButtonHelpClick);
}

// ---- Stored values ------------------------------------------------------------

void TEffectForm::LoadFromSettings() {
    for (int i = 0; i < int(rows_.size()); ++i) {
        const TParamRow& r = rows_[i];
        // Rows bound to no stored value keep whatever text or slider position they have.
        if (!r.def.value) continue;
        if (r.Slider) {
            r.Slider->SetValue(*r.def.value);
            // This copies the value into the box even when the slider already stood there and so
            // may not signal a change.
            ImageSliderChange(i);
        } else {
            r.Edit->setText(QString::number(*r.def.value));
        }
    }
}

void TEffectForm::StoreToSettings() {
    // Everything is converted before anything is stored: a box that does not
    // convert leaves all stored values as they were.
    std::vector<int> values;
    // Slider rows take the slider's value rather than the box text, so red text in a slider box is
    // never stored. StrToInt throws for a plain box that does not convert.
    for (const TParamRow& r : rows_) values.push_back(r.Slider ? r.Slider->Value() : StrToInt(r.Edit->text()));
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].def.value) *rows_[i].def.value = values[i];
    if (previewCode_ > 0) vars_.PreviewOperationTypes = previewCode_;
}

void TEffectForm::SetControlsEnabled(bool enabled) {
    for (QLabel* l : labels_) l->setEnabled(enabled);
    for (const TParamRow& r : rows_) {
        if (r.Slider) r.Slider->setEnabled(enabled);
        r.Edit->setReadOnly(!enabled);
    }
    ComboBoxPreset->setEnabled(enabled);
    // ButtonPreview is null without a preview and is skipped.
    for (QPushButton* b : {ButtonPreview, ButtonOK, ButtonCancel, ButtonHelp})
        if (b) b->setEnabled(enabled);
}

int TEffectForm::RowIndex(const QString& name) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (name == QLatin1String(rows_[i].def.name)) return i;
    return -1;
}

int TEffectForm::RowOfEdit(const QObject* edit) const {
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].Edit == edit) return i;
    return -1;
}

std::pair<int, int> TEffectForm::AcceptedRange(int row) const {
    const TParamRowDef& d = rows_.at(size_t(row)).def;
    if (d.slider) return {d.min, d.max};
    int max = 0;
    // Builds a run of nines from the box length, stopping past eight digits so that it fits in
    // int. maxLength 3 gives 0..999; a length of 12 stops at 999999999.
    for (int i = 0; i < d.maxLength && max < 100000000; ++i) max = max * 10 + 9;
    return {0, max};
}

void TEffectForm::SetRowValues(const std::vector<int>& values) {
    for (int i = 0; i < int(rows_.size()) && i < int(values.size()); ++i) {
        const TParamRow& r = rows_[i];
        if (r.Slider) {
            r.Slider->SetValue(values[i]);
            ImageSliderChange(i);   // also when the slider already stood there
        } else {
            r.Edit->setText(QString::number(values[i]));
        }
    }
}

bool TEffectForm::CheckPlainBoxes() {
    for (const TParamRow& r : rows_) {
        if (r.Slider) continue;
        try {
            // Only plain boxes can fail, because slider rows are read from the slider.
            StrToInt(r.Edit->text());
        } catch (const std::exception& e) {
            sw::ShowError(QString::fromUtf8(e.what()), this);
            r.Edit->setFocus();
            return false;
        }
    }
    return true;
}

void TEffectForm::LeaveEditing() {
    // The row is read first, because after the focus moves, focusWidget is OK.
    const int row = RowOfEdit(focusWidget());
    ButtonOK->setFocus();
    // An inactive window gets no focus-out event; the rule runs either way
    // and a second run changes nothing.
    if (row >= 0) EditExit(row);
}

// ---- Handlers -------------------------------------------------------------------

void TEffectForm::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, such as a restore, so only a show by the
    // program reinitialises the boxes.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TEffectForm::hideEvent(QHideEvent* event) {
    // Stopping here keeps a hidden dialog from polling the host.
    if (TimerMonitor) TimerMonitor->stop();
    QDialog::hideEvent(event);
}

void TEffectForm::FormShow() {
    sw::ApplyHintFont(this);
    for (int i = 0; i < int(rows_.size()); ++i) {
        const TParamRow& r = rows_[i];
        // Signed boxes are watched by the key filter instead.
        if (!r.def.isSigned) DigitsOnly(r.Edit);
        // Each show rewrites slider boxes from their sliders, dropping leftover typed text.
        if (r.Slider) r.Edit->setText(QString::asprintf("%d", r.Slider->Value()));
    }
    if (HasPreview()) {
        // A preview flag left over from before belongs to no dialog.
        if (host_.PreviewActive()) host_.StopPreview();
        TimerMonitor->stop();
    }
}

void TEffectForm::ComboBoxPresetChange() {
    const int index = ComboBoxPreset->currentIndex();
    // Index 0 (the placeholder) and -1 (no selection) do nothing. Index 2 applies presets_[1].
    if (index <= 0 || index > int(presets_.size())) return;
    SetRowValues(presets_[index - 1].values);
}

void TEffectForm::ButtonPreviewClick() {
    if (!ButtonPreview) return;
    // The same button stops a running preview; the controls come back through the timer.
    if (host_.PreviewActive()) {
        sw::WaitCursor wait;
        ButtonPreview->setText(kPreviewCaption);
        host_.StopPreview();
        return;
    }
    // A box without slider that does not convert is reported before anything
    // is disabled, so the dialog stays usable.
    if (!CheckPlainBoxes()) return;
    sw::WaitCursor wait;
    // The dialog is disabled and shows Stop before storing and starting. On an exception, both are
    // undone and the timer never starts.
    SetControlsEnabled(false);
    ButtonPreview->setText(kStopCaption);
    try {
        StoreToSettings();
        host_.StartPreview();
    } catch (const std::exception& e) {
        SetControlsEnabled(true);
        ButtonPreview->setText(kPreviewCaption);
        sw::ShowError(QString::fromUtf8(e.what()), this);
        return;
    }
    // Polling starts only after a successful start.
    TimerMonitor->start();
}

void TEffectForm::ButtonOKClick() {
    // Values are not stored here; the caller runs StoreToSettings after accept. LeaveEditing first
    // clamps the slider box being edited.
    if (!CheckPlainBoxes()) return;
    LeaveEditing();
    accept();
}

void TEffectForm::ButtonHelpClick() {
    host_.ShowHelpTopic("Effects");
}

void TEffectForm::TimerMonitorTimer() {
    // Controls return as soon as the transform ends, even while the preview still plays; the
    // caption and the timer reset only once the preview ends.
    if (!host_.TransformRunning()) SetControlsEnabled(true);
    if (!host_.PreviewActive()) {
        if (ButtonPreview) ButtonPreview->setText(kPreviewCaption);
        if (TimerMonitor) TimerMonitor->stop();
    }
}

void TEffectForm::reject() {
    if (host_.TransformRunning()) return;
    QDialog::reject();
}

// ---- Rows ---------------------------------------------------------------------------

void TEffectForm::ImageSliderChange(int row) {
    const TParamRow& r = rows_[row];
    if (!r.Slider) return;
    const int v = r.Slider->Value();
    // A box already holding this number (a typed "05") is left as typed.
    bool ok = false;
    // The ok check matters: text "x" parses to 0 with ok false, so a slider at 0 still rewrites
    // the box.
    if (ParseInteger(r.Edit->text(), &ok) == v && ok) {
        SetEditInvalid(row, false);
        return;
    }
    // setText fires EditChange, which finds the value in range, clears the red mark and sets the
    // slider to the value it already holds.
    r.Edit->setText(QString::asprintf("%d", v));
}

void TEffectForm::EditChange(int row) {
    const TParamRow& r = rows_[row];
    if (!r.Slider) return;
    bool ok = false;
    const int v = ParseInteger(r.Edit->text(), &ok);
    // Out of range or not a number, the text turns red and the slider stays put. With range
    // 0..100, typing "150" leaves the slider where it was.
    if (ok && v >= r.Slider->Min() && v <= r.Slider->Max()) {
        SetEditInvalid(row, false);
        r.Slider->SetValue(v);
    } else {
        SetEditInvalid(row, true);
    }
}

void TEffectForm::EditExit(int row) {
    const TParamRow& r = rows_[row];
    if (!r.Slider) return;
    bool ok = false;
    const int v = ParseInteger(r.Edit->text(), &ok);
    int fixed = v;
    // With range 1..50, empty text or "-3" becomes 1 and "70" becomes 50. "05" parses to 5 and is
    // not rewritten.
    if (!ok || v < r.Slider->Min()) fixed = r.Slider->Min();
    else if (v > r.Slider->Max()) fixed = r.Slider->Max();
    if (!ok || fixed != v) r.Edit->setText(QString::asprintf("%d", fixed));
}

bool TEffectForm::EditKeyPress(int row, QKeyEvent* key) {
    QLineEdit* e = rows_[row].Edit;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Keys that type no character: focus moves, closing, caret and deletion.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete: return false;
    default: break;
    }
    const QString text = key->text();
    // Keys that type nothing, and Ctrl, Alt or Meta chords such as copy and paste, pass through.
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = text.at(0);
    // A "." goes in and leaves the text invalid until the box is left.
    if ((c >= '0' && c <= '9') || c == '.') return false;
    if (c == '-') {
        // A minus is allowed only to replace the whole text, or at the start when none exists yet.
        // "12" with the caret at 0 becomes "-12"; with the caret at 1, the key beeps and is
        // discarded.
        const bool wholeSelected = e->hasSelectedText() && e->selectedText() == e->text();
        if (wholeSelected || (!e->text().contains('-') && e->cursorPosition() == 0)) return false;
    }
    // Every other character beeps and is eaten.
    sw::Beep();
    return true;
}

bool TEffectForm::EditMarkedInvalid(int row) const {
    return rows_[row].Edit->palette().color(QPalette::Text) == QColor(Qt::red);
}

void TEffectForm::SetEditInvalid(int row, bool invalid) {
    QLineEdit* e = rows_[row].Edit;
    QPalette p = e->palette();
    // The valid colour comes from the application palette for this widget. The early return skips
    // setPalette when nothing changes.
    const QColor colour = invalid ? QColor(Qt::red) : QApplication::palette(e).color(QPalette::Text);
    if (p.color(QPalette::Text) == colour) return;
    p.setColor(QPalette::Text, colour);
    e->setPalette(p);
}

bool TEffectForm::eventFilter(QObject* watched, QEvent* event) {
    // Objects other than row edit boxes pass straight to the base filter.
    const int row = RowOfEdit(watched);
    if (row >= 0) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the window (another window, a popup) is no leaving of
            // the box.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditExit(row);
        } else if (event->type() == QEvent::KeyPress && rows_[row].def.isSigned) {
            if (EditKeyPress(row, static_cast<QKeyEvent*>(event))) return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TParamRowDef PercentRow(const char* name, const char* caption, int* value, int maxLength) {
    TParamRowDef s;
    s.name = name;
    s.caption = caption;
    s.maxLength = maxLength;
    s.value = value;
    return s;
}

TParamRowDef RangedRow(const char* name, const char* caption, int maxLength, int min, int max, const char* minText,
                        const char* maxText, int* value) {
    // Starts from the percent defaults and overrides the range and its labels.
    TParamRowDef s = PercentRow(name, caption, value, maxLength);
    s.min = min;
    s.max = max;
    s.minText = minText;
    s.maxText = maxText;
    return s;
}

TParamRowDef PlainRow(const char* name, const char* caption, int* value) {
    TParamRowDef s = PercentRow(name, caption, value, 3);
    s.slider = false;
    // min and max stay 0..100 from the defaults, but AcceptedRange ignores them for rows without a
    // slider.
    s.minText = s.maxText = "";
    return s;
}
