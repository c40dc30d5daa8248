/*
 * A modal editor over two in-memory lists, the favourites and the command shortcuts, read from
 * their files when built and written back only on closing. editMode_ drives the controls: empty
 * means browsing, where the list and its buttons work and the property fields are locked; "New" or
 * "Edit" locks the list and opens the fields until Save or Cancel. Picking a key that another
 * favourite or command holds asks first and records a takeover, which Save carries out only if the
 * key still matches. Each change to the favourites list ends by refilling the list widget and
 * recomputing which controls are enabled.
 */
#include "FavoriteForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "Commands.h"
#include "DialogConventions.h"
#include "DialogService.h"
#include "EffectForms.h"
#include "EffectHost.h"
#include "FavoriteEffects.h"
#include "HotKey.h"
#include "ImageSlider.h"
#include "MessageService.h"
#include "ShortcutText.h"

namespace {

// The two values editMode_ takes while editing; an empty editMode_ means browsing, and the code
// compares against these by value.
const QString kNew = QStringLiteral("New");
const QString kEdit = QStringLiteral("Edit");

// Section names as the file matches them.
QString Fold(const QString& name) { return name.trimmed().toCaseFolded(); }

// True only for Yes; No or closing the question counts as refusal.
bool AskOverwrite(const QString& text, QWidget* parent) {
    const sw::Message m{sw::MessageKind::Question, QStringLiteral("Overwrite Shortcut key"), text,
                        sw::MessageButtons::YesNo};
    return sw::Messages().Show(m, parent) == sw::MessageAnswer::Yes;
}

// autoDefault is off so Enter in a field never presses whichever button had focus; only
// CloseButton is made the default.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TFavoriteForm::TFavoriteForm(const QList<QAction*>& actions, QString favoritesPath, QString shortcutsPath,
                             TGlobalVars& vars, TEffectRuntimeValues& runtime, QWidget* parent)
    : QDialog(parent), actions_(actions), favoritesPath_(std::move(favoritesPath)),
      shortcutsPath_(std::move(shortcutsPath)), vars_(vars), runtime_(runtime) {
    setObjectName(QStringLiteral("FavoriteForm"));
    setWindowTitle(QStringLiteral("Favorites"));
    // A fixed-size dialog whose title bar offers only the system menu and the close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    ListBoxFavorite = new QListWidget(this);
    ListBoxFavorite->setObjectName(QStringLiteral("ListBoxFavorite"));
    ListBoxFavorite->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBoxFavorite->setFixedWidth(220);

    ButtonNew = Button(QStringLiteral("&New"), "ButtonNew", this);
    ButtonEdit = Button(QStringLiteral("&Edit"), "ButtonEdit", this);
    ButtonDelete = Button(QStringLiteral("&Delete"), "ButtonDelete", this);
    ButtonUp = Button(QStringLiteral("&Up"), "ButtonUp", this);
    ButtonDown = Button(QStringLiteral("&Down"), "ButtonDown", this);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {ButtonNew, ButtonEdit, ButtonDelete}) listButtons->addWidget(b);
    listButtons->addSpacing(12);
    listButtons->addWidget(ButtonUp);
    listButtons->addWidget(ButtonDown);
    listButtons->addStretch(1);

    GroupBoxProperties = new QGroupBox(QStringLiteral("Properties"), this);
    GroupBoxProperties->setObjectName(QStringLiteral("GroupBoxProperties"));
    auto* nameLabel = new QLabel(QStringLiteral("N&ame"), GroupBoxProperties);
    nameLabel->setObjectName(QStringLiteral("LabelName"));
    NameEdit = new QLineEdit(GroupBoxProperties);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    nameLabel->setBuddy(NameEdit);

    auto* keyGroup = new QGroupBox(QStringLiteral("Press new shortcut key: "), GroupBoxProperties);
    keyGroup->setObjectName(QStringLiteral("GroupBoxShortcutKey"));
    HotKey = new THotKey(keyGroup);
    ButtonClear = Button(QStringLiteral("&Clear"), "ButtonClear", keyGroup);
    auto* keyRow = new QHBoxLayout(keyGroup);
    keyRow->addWidget(HotKey, 1);
    keyRow->addWidget(ButtonClear);

    PageControlFunction = new QTabWidget(GroupBoxProperties);
    PageControlFunction->setObjectName(QStringLiteral("PageControlFunction"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetFunction"));
    auto* effectLabel = new QLabel(QStringLiteral("E&ffect"), page);
    effectLabel->setObjectName(QStringLiteral("LabelEffect"));
    FunctionComboBox = new QComboBox(page);
    FunctionComboBox->setObjectName(QStringLiteral("FunctionComboBox"));
    FunctionComboBox->addItems(FavoriteEffectNames());
    FunctionComboBox->setMaxVisibleItems(15);
    // Starts with no effect chosen, so ChosenEffect gives an empty text until the user picks one.
    FunctionComboBox->setCurrentIndex(-1);
    effectLabel->setBuddy(FunctionComboBox);
    ParamerMemo = new QPlainTextEdit(page);
    ParamerMemo->setObjectName(QStringLiteral("ParamerMemo"));
    // The parameter text changes only through choosing an effect or the effect's own dialog, never
    // by typing.
    ParamerMemo->setReadOnly(true);
    // Room for three text lines plus 12 pixels of frame.
    ParamerMemo->setFixedHeight(ParamerMemo->fontMetrics().lineSpacing() * 3 + 12);
    EditSettingsButton = Button(QStringLiteral("&Edit Settings..."), "EditSettingsButton", page);
    ShowDialogCheckBox = new QCheckBox(QStringLiteral("Show Dialog"), page);
    ShowDialogCheckBox->setObjectName(QStringLiteral("ShowDialogCheckBox"));
    auto* pageGrid = new QGridLayout(page);
    pageGrid->addWidget(effectLabel, 0, 0);
    pageGrid->addWidget(FunctionComboBox, 0, 1);
    pageGrid->addWidget(ParamerMemo, 1, 0, 1, 2);
    pageGrid->addWidget(EditSettingsButton, 2, 0);
    pageGrid->addWidget(ShowDialogCheckBox, 2, 1, Qt::AlignRight);
    pageGrid->setColumnStretch(1, 1);
    PageControlFunction->addTab(page, QStringLiteral("Function"));

    ButtonSave = Button(QStringLiteral("&Save"), "ButtonSave", GroupBoxProperties);
    ButtonCancel = Button(QStringLiteral("&Cancel"), "ButtonCancel", GroupBoxProperties);
    auto* saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(ButtonSave);
    saveRow->addWidget(ButtonCancel);

    auto* propGrid = new QGridLayout(GroupBoxProperties);
    propGrid->addWidget(nameLabel, 0, 0);
    propGrid->addWidget(NameEdit, 0, 1);
    propGrid->addWidget(keyGroup, 1, 0, 1, 2);
    propGrid->addWidget(PageControlFunction, 2, 0, 1, 2);
    propGrid->addLayout(saveRow, 3, 0, 1, 2);
    propGrid->setColumnStretch(1, 1);
    GroupBoxProperties->setFixedWidth(330);

    CloseButton = Button(QStringLiteral("Close"), "CloseButton", this);
    CloseButton->setDefault(true);
    ButtonHelp = Button(QStringLiteral("Help"), "ButtonHelp", this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    bottom->addWidget(ButtonHelp);

    auto* top = new QHBoxLayout;
    top->addWidget(ListBoxFavorite);
    top->addLayout(listButtons);
    top->addWidget(GroupBoxProperties);
    auto* column = new QVBoxLayout(this);
    // The window takes its layout's size and cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(top);
    column->addLayout(bottom);

    // Both signals lead to the same handler: itemClicked also fires for the row already current,
    // currentRowChanged covers keyboard moves, and refilling_ keeps RefillList's own row changes
    // from reloading the fields.
    connect(ListBoxFavorite, &QListWidget::itemClicked, this, [this] { ListBoxFavoriteClick(); });
    connect(ListBoxFavorite, &QListWidget::currentRowChanged, this, [this] {
        if (!refilling_) ListBoxFavoriteClick();
    });
    connect(ButtonNew, &QPushButton::clicked, this, &TFavoriteForm::NewActionExecute);
    connect(ButtonEdit, &QPushButton::clicked, this, &TFavoriteForm::EditActionExecute);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFavoriteForm::DeleteActionExecute);
    connect(ButtonUp, &QPushButton::clicked, this, &TFavoriteForm::UpActionExecute);
    connect(ButtonDown, &QPushButton::clicked, this, &TFavoriteForm::DownActionExecute);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { SaveActionExecute(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TFavoriteForm::CancelActionExecute);
    connect(EditSettingsButton, &QPushButton::clicked, this, &TFavoriteForm::EditFunctionActionExecute);
    // activated fires only for the user's choice, so setCurrentIndex in ShowFields and ResetFields
    // does not replace the shown parameter text.
    connect(FunctionComboBox, &QComboBox::activated, this, [this] { FunctionComboBoxChange(); });
    connect(HotKey, &THotKey::Change, this, &TFavoriteForm::HotKeyChange);
    connect(ButtonClear, &QPushButton::clicked, this, &TFavoriteForm::ButtonClearClick);
    connect(CloseButton, &QPushButton::clicked, this, &TFavoriteForm::CloseButtonClick);
    // Re-enables Save as soon as the name holds more than blanks.
    connect(NameEdit, &QLineEdit::textChanged, this, &TFavoriteForm::ActionListUpdate);

    sw::ApplyHintFont(this);
    // The lists are loaded here in the constructor, so the dialog opens with the files' contents.
    FormShow();
}

// ---- Opening, selecting, enabling -------------------------------------------------

void TFavoriteForm::FormShow() {
    favorites_ = ReadFavorites(favoritesPath_);
    commands_ = CommandShortcuts(shortcutsPath_, actions_);
    // -1 leaves no row selected, matching current_ = -1 below.
    RefillList(-1);
    current_ = -1;
    editMode_.clear();
    takeovers_.clear();
    ResetFields();
    ActionListUpdate();
}

void TFavoriteForm::RefillList(int select) {
    refilling_ = true;   // no click handling while the list is rebuilt
    ListBoxFavorite->clear();
    for (const TFavorite& f : favorites_) ListBoxFavorite->addItem(f.Name);
    // setCurrentRow(-1) clears the selection when there is nothing to select.
    ListBoxFavorite->setCurrentRow(select);
    refilling_ = false;
}

void TFavoriteForm::ListBoxFavoriteClick() {
    // While editing, the fields belong to the edit and must not be replaced by another favourite.
    if (!editMode_.isEmpty()) return;
    const int row = ListBoxFavorite->currentRow();
    if (row < 0 || row >= favorites_.size()) return;
    current_ = row;
    ShowFields(row);
    ActionListUpdate();
}

void TFavoriteForm::ShowFields(int index) {
    // The index must be valid; at() does not accept -1.
    const TFavorite& f = favorites_.at(index);
    ShowDialogCheckBox->setChecked(f.ShowDialog);
    NameEdit->setText(f.Name);
    // The stored text as it stands, an unknown key name included.
    HotKey->SetShortcutText(f.ShortCut);
    // A name that is no effect shows none, so Save cannot pass another one.
    FunctionComboBox->setCurrentIndex(FavoriteEffectNames().indexOf(f.Flag));
    ParamerMemo->setPlainText(f.Effect);
}

void TFavoriteForm::ResetFields() {
    NameEdit->setText(QStringLiteral("Untitled"));
    HotKey->Clear();
    FunctionComboBox->setCurrentIndex(-1);
    ParamerMemo->clear();
    ShowDialogCheckBox->setChecked(false);
}

QString TFavoriteForm::ChosenEffect() const {
    return FunctionComboBox->currentIndex() < 0 ? QString() : FunctionComboBox->currentText();
}

void TFavoriteForm::ActionListUpdate() {
    const bool idle = editMode_.isEmpty();
    // Both the widget and current_ must agree that a favourite is selected.
    const bool selected = ListBoxFavorite->currentRow() >= 0 && current_ >= 0;
    ListBoxFavorite->setEnabled(idle);
    ButtonEdit->setEnabled(selected && idle);
    ButtonDelete->setEnabled(selected && idle);
    ButtonUp->setEnabled(selected && idle && current_ != 0);
    // With the last favourite current Down is off; with an empty list current_ is -1 and selected
    // is false, so the size check never decides alone.
    ButtonDown->setEnabled(selected && idle && current_ != favorites_.size() - 1);
    for (QWidget* w : std::initializer_list<QWidget*>{NameEdit, HotKey, FunctionComboBox, ShowDialogCheckBox,
                                                      ButtonClear, ButtonCancel})
        w->setEnabled(!idle);
    // A name of only blanks keeps Save off, matching the trim in SaveActionExecute.
    ButtonSave->setEnabled(!idle && !NameEdit->text().trimmed().isEmpty());
    EditSettingsButton->setEnabled(!idle && FunctionComboBox->currentIndex() >= 0);
    ButtonNew->setEnabled(true);
    // Window colour when enabled, button face when not.
    for (QWidget* w : std::initializer_list<QWidget*>{NameEdit, FunctionComboBox}) {
        QPalette p = w->palette();
        // Disabled fields take the button face colour so they look locked, not just greyed.
        p.setColor(QPalette::Base, palette().color(w->isEnabled() ? QPalette::Base : QPalette::Button));
        w->setPalette(p);
    }
}

// ---- New, Edit, Save, Cancel ------------------------------------------------------

void TFavoriteForm::NewActionExecute() {
    // Entering New mode starts from blank fields and drops any keys agreed in an earlier edit.
    editMode_ = kNew;
    takeovers_.clear();
    ResetFields();
    ActionListUpdate();
    NameEdit->setFocus();
    NameEdit->selectAll();
}

// Edit keeps the selected favourite's fields as shown and only unlocks them.
void TFavoriteForm::EditActionExecute() {
    if (current_ < 0) return;
    editMode_ = kEdit;
    takeovers_.clear();
    ActionListUpdate();
    NameEdit->setFocus();
}

void TFavoriteForm::FunctionComboBoxChange() {
    const QString effect = ChosenEffect();
    // In Edit mode, picking the favourite's own effect again brings back its saved text; any other
    // effect, or any choice in New mode, shows that effect's stored values, e.g. "500,50".
    if (editMode_ == kEdit && current_ >= 0 && effect == favorites_.at(current_).Flag)
        ParamerMemo->setPlainText(favorites_.at(current_).Effect);
    else
        ParamerMemo->setPlainText(DefaultParameterText(effect, vars_, runtime_));
    ActionListUpdate();
}

bool TFavoriteForm::SaveActionExecute() {
    // Returns false without a message when not editing, when the name is blank, or when the user
    // refuses an overwrite; otherwise false follows a shown message.
    if (editMode_.isEmpty()) return false;
    if (FunctionComboBox->currentIndex() < 0) {
        sw::ShowInformation(QStringLiteral("You must select a function."), this);
        return false;
    }
    const QString name = NameEdit->text().trimmed();
    if (name.isEmpty()) return false;
    // A name holding "]" or a line break is refused before anything changes.
    if (name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))) {
        sw::ShowError(QStringLiteral("The name \"%1\" cannot be used: a favorite's name cannot hold \"]\" or a line "
                                     "break.")
                          .arg(name),
                      this);
        return false;
    }
    // The file matches names trimmed and without regard to case: another
    // favourite of that name would merge with this one.
    int other = -1;
    for (int i = 0; i < favorites_.size(); ++i)
        if ((editMode_ == kNew || i != current_) && Fold(favorites_.at(i).Name) == Fold(name)) other = i;
    if (other >= 0 &&
        !AskOverwrite(QStringLiteral("The specified name is already used. Do you want to overwrite it?"), this))
        return false;

    TFavorite record;
    record.Name = name;
    record.ShortCut = HotKey->ShortcutText();
    record.Effect = ParamerMemo->toPlainText();
    record.Flag = ChosenEffect();
    record.ShowDialog = ShowDialogCheckBox->isChecked();

    // The keys agreed to be taken over move now.
    for (const Takeover& t : takeovers_) {
        // A takeover applies only if the key typed last is still the agreed one: agreeing to take
        // Ctrl+Z and then pressing Ctrl+Y leaves Ctrl+Z with its holder.
        if (!SameShortcut(t.key, record.ShortCut)) continue;
        // The index checks skip a takeover whose index no longer fits the list.
        if (t.favorite >= 0 && t.favorite < favorites_.size()) favorites_[t.favorite].ShortCut.clear();
        if (t.command >= 0 && t.command < commands_.size()) commands_[t.command].Shortcut.clear();
    }
    takeovers_.clear();

    int target = -1;
    if (editMode_ == kNew) {
        if (other >= 0) {
            // A new favourite with a taken name replaces the old record in its place instead of
            // adding a second one.
            favorites_[other] = record;
            target = other;
        } else {
            favorites_.append(record);
            target = int(favorites_.size()) - 1;
        }
    } else {
        favorites_[current_] = record;
        target = current_;
        if (other >= 0) {
            // Edit over another favourite's name keeps the edited one and drops the other; with
            // current_ 3 and other 1 the record ends at index 2.
            favorites_.removeAt(other);
            if (other < target) --target;
        }
    }
    // Leaving edit mode before the update unlocks the list and locks the fields again.
    editMode_.clear();
    RefillList(target);
    current_ = target;
    ShowFields(target);
    ActionListUpdate();
    return true;
}

void TFavoriteForm::CancelActionExecute() {
    // Drops the edit and any agreed keys; the lists are untouched, and a selected favourite's
    // saved fields are shown again.
    editMode_.clear();
    takeovers_.clear();
    if (current_ >= 0 && current_ < favorites_.size()) {
        RefillList(current_);
        ShowFields(current_);
    }
    ActionListUpdate();
}

// ---- Delete and order ---------------------------------------------------------------

void TFavoriteForm::DeleteActionExecute() {
    if (current_ < 0 || current_ >= favorites_.size()) return;
    // Deleting always asks first; anything but Yes keeps the favourite.
    const sw::Message m{sw::MessageKind::Question, QStringLiteral("Confirm Favorite Delete"),
                        QStringLiteral("Are you sure you want to delete this favorite?"), sw::MessageButtons::YesNo};
    if (sw::Messages().Show(m, this) != sw::MessageAnswer::Yes) return;
    favorites_.removeAt(current_);
    // The previous favourite becomes current; deleting the first selects the new first, and
    // deleting the only one leaves none and blanks the fields.
    if (current_ - 1 >= 0) current_ = current_ - 1;
    else current_ = favorites_.isEmpty() ? -1 : 0;
    RefillList(current_);
    if (current_ < 0) ResetFields();
    else ShowFields(current_);
    ActionListUpdate();
}

void TFavoriteForm::UpActionExecute() {
    if (current_ <= 0 || current_ >= favorites_.size()) return;
    // The swap and the index move together so the same favourite stays selected one row higher.
    favorites_.swapItemsAt(current_, current_ - 1);
    --current_;
    RefillList(current_);
    ShowFields(current_);
    ActionListUpdate();
}

void TFavoriteForm::DownActionExecute() {
    // For an empty list size() - 1 is -1, so current_ < 0 already returns.
    if (current_ < 0 || current_ >= favorites_.size() - 1) return;
    favorites_.swapItemsAt(current_, current_ + 1);
    ++current_;
    RefillList(current_);
    ShowFields(current_);
    ActionListUpdate();
}

// ---- Values and keys ---------------------------------------------------------------

void TFavoriteForm::EditFunctionActionExecute() {
    const QString effect = ChosenEffect();
    if (effect.isEmpty()) return;
    const QString action = FavoriteEffectAction(effect);
    TQuietEffectHost host;
    // The dialog belongs to this window and is built fresh each time.
    std::unique_ptr<TEffectForm> form = CreateEffectForm(action, vars_, runtime_, host, this);
    if (!form) {
        sw::ShowInformation(QStringLiteral("No options in this command."), this);
        return;
    }
    // An empty or non-numeric value fails with the conversion's message and
    // the dialog stays closed. Missing values come from the stored ones and
    // every value is put within its row's range, so a text with values out
    // of range is repaired here.
    try {
        TEffectParameters parsed{};
        // The parse only validates the text; its result is discarded and the values used come from
        // RepairedParameters.
        ParseEffectParameters(ParamerMemo->toPlainText(), parsed);
    } catch (const EffectParameterError& e) {
        sw::ShowError(QString::fromStdString(e.what()), this);
        return;
    }
    form->SetRowValues(RepairedParameters(ParamerMemo->toPlainText(), FavoriteEffectRows(effect, vars_, runtime_)));
    // The preview button is hidden because no sound is changed here.
    if (form->ButtonPreview) form->ButtonPreview->hide();
    form->adjustSize();
    sw::PlaceCentredOver(form.get(), this);
    // The dialog's values go to the memo only; nothing is stored.
    if (sw::ExecDialog(*form, this) != QDialog::Accepted) return;
    QStringList parts;
    for (const TEffectForm::TParamRow& r : form->Rows())
        parts << QString::asprintf("%d", r.Slider ? r.Slider->Value() : r.Edit->text().trimmed().toInt());
    ParamerMemo->setPlainText(parts.join(QLatin1Char(',')));
}

void TFavoriteForm::HotKeyChange() {
    QString t = HotKey->ShortcutText();
    if (t.isEmpty()) return;
    for (int i = 0; i < favorites_.size(); ++i) {
        // Only the first favourite with the key is asked about; the favourite being edited may
        // keep its own key.
        if (!SameShortcut(favorites_.at(i).ShortCut, t)) continue;
        if (i == current_ && editMode_ == kEdit) continue;
        const QString q = QStringLiteral("The specified shortcut key is already used by the \"%1\" favorite. Do "
                                         "you want to overwrite it?")
                              .arg(favorites_.at(i).Name);
        if (AskOverwrite(q, this)) {
            takeovers_.append({i, -1, t});
        } else {
            // Refusing clears the typed key, so the command search below finds nothing to ask
            // about.
            HotKey->Clear();
        }
        break;
    }
    // Read again because the answer above may have cleared the key.
    t = HotKey->ShortcutText();
    if (t.isEmpty()) return;
    for (int k = 0; k < commands_.size(); ++k) {
        if (!SameShortcut(commands_.at(k).Shortcut, t)) continue;
        // A command's caption comes from the action at the same index; with no such action the
        // question names an empty caption.
        const QString caption = k < actions_.size() ? StripAmpersands(actions_.at(k)->text()) : QString();
        const QString q = QStringLiteral("The specified shortcut key is already used by the \"%1\" command. Do "
                                         "you want to overwrite it?")
                              .arg(caption);
        if (AskOverwrite(q, this)) takeovers_.append({-1, k, t});
        else HotKey->Clear();
        break;
    }
}

void TFavoriteForm::ButtonClearClick() { HotKey->Clear(); }

// ---- Closing ----------------------------------------------------------------------

bool TFavoriteForm::WriteFiles() {
    QString error;
    // The shortcuts file is written only after the favourites file succeeds; either failure leaves
    // its text in error for the message.
    if (!WriteFavorites(favoritesPath_, favorites_, &error) || !WriteShortcuts(shortcutsPath_, commands_, &error)) {
        sw::ShowError(error, this);
        return false;
    }
    return true;
}

bool TFavoriteForm::FormCloseQuery(bool closeButton) {
    if (!editMode_.isEmpty()) {
        const QString q = QStringLiteral("You are currently editing the \"%1\". Do you want to save your changes "
                                         "before continuing?")
                              .arg(NameEdit->text());
        // Yes saves then writes, and a failed save keeps the window open; No drops the edit then
        // writes; Cancel or closing the question keeps the window open.
        switch (sw::AskYesNoCancel(q, this)) {
        case sw::MessageAnswer::Yes:
            if (!SaveActionExecute()) return false;
            return WriteFiles();
        case sw::MessageAnswer::No:
            CancelActionExecute();
            return WriteFiles();
        default: return false;
        }
    }
    // Not editing: Close writes the files, while the close box and Escape close without writing.
    return closeButton ? WriteFiles() : true;
}

void TFavoriteForm::CloseButtonClick() {
    // Closes as accepted only once the files were written or the user's answer allowed it.
    if (FormCloseQuery(true)) done(QDialog::Accepted);
}

void TFavoriteForm::reject() {
    // Taken before FormCloseQuery, which leaves edit mode by saving or cancelling.
    const bool editing = !editMode_.isEmpty();
    if (!FormCloseQuery(false)) return;
    // Closed while editing: the files were written, the caller reloads.
    done(editing ? QDialog::Accepted : QDialog::Rejected);
}

void TFavoriteForm::closeEvent(QCloseEvent* event) {
    // The event is always refused; reject() decides and closes through done().
    event->ignore();
    reject();
}
