/*
 * Stores and shows named effect favourites: each one pairs an effect name with fixed parameter
 * text and an optional shortcut. Writes go through WriteAllOrNothing, using one INI section per
 * favourite, and reads parse the same sections back in file order. TFavoriteCommands turns a
 * loaded list into list items and window actions. Each action carries its index into loaded_, so a
 * shortcut or a double click hands that stored record to ApplyFavorite. FavoriteListBox and its
 * delegate draw the rows at a fixed height and select a row on hover.
 */
#include "Favorites.h"

#include <QAction>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <memory>

#include "IniFile.h"
#include "SettingsFileCheck.h"
#include "ShortcutText.h"

namespace {

// Writes one favourite's keys: every key for a section that is new, else
// only the values that differ from the file's, so an unchanged entry keeps
// its bytes (spelling of the keys, blanks, line breaks). False when the file
// cannot take one of them.
bool WriteOne(sw::IniFile& ini, const TFavorite& f) {
    // A section that is missing gets all four keys. For an existing section, a key is written only
    // when its value differs. An absent "Flag" key equals an empty Flag, and an absent
    // "ShowDialog" equals false, so neither is added.
    const bool fresh = !ini.SectionExists(f.Name);
    bool ok = true;
    const struct { const char* key; QString value; } keys[] = {
        {"ShortCut", f.ShortCut}, {"Effect", f.Effect}, {"Flag", f.Flag}};
    for (const auto& k : keys) {
        const QString key = QString::fromLatin1(k.key);
        // The write comes before "&& ok", so every key is still written after an earlier one
        // failed; only the result remembers the failure.
        if (fresh || ini.ReadString(f.Name, key, QString()) != k.value) ok = ini.WriteString(f.Name, key, k.value) && ok;
    }
    const QString key = QStringLiteral("ShowDialog");
    if (fresh || ini.ReadBool(f.Name, key, false) != f.ShowDialog)
        ok = ini.WriteString(f.Name, key, f.ShowDialog ? QStringLiteral("1") : QStringLiteral("0")) && ok;
    return ok;
}

// The section names as the file matches them.
QString Fold(const QString& name) { return name.trimmed().toCaseFolded(); }

// The lambda edits the file through the IniFile it is given. Its false return and *error are
// reported through WriteAllOrNothing.
bool WriteList(const QString& path, const QList<TFavorite>& favorites, QString* error) {
    return WriteAllOrNothing(
        path,
        [&favorites](sw::IniFile& ini) {
            const QStringList sections = ini.ReadSections();
            // Sections and favourites are compared pairwise by trimmed, case-folded name. For
            // example, file ["Fade In", "Radio"] and list ["fade in ", "Radio"] count as the same
            // order, so the sections are updated in place.
            bool sameOrder = sections.size() == favorites.size();
            for (qsizetype i = 0; sameOrder && i < sections.size(); ++i)
                sameOrder = Fold(sections.at(i)) == Fold(favorites.at(i).Name);
            // Removed, added, renamed or moved favourites: the file is written
            // anew in list order. Otherwise the sections are updated where they
            // stand.
            bool ok = true;
            if (!sameOrder)
                for (const QString& s : sections) ok = ini.EraseSection(s) && ok;
            for (const TFavorite& f : favorites) ok = WriteOne(ini, f) && ok;
            return ok;
        },
        error);
}

// Reads "Shortcut" although WriteOne writes "ShortCut". Missing keys read as an empty string, or
// as false for ShowDialog.
TFavorite ReadOne(const sw::IniFile& ini, const QString& section) {
    TFavorite f;
    f.Name = section;
    f.ShortCut = ini.ReadString(section, QStringLiteral("Shortcut"), QString());
    f.Effect = ini.ReadString(section, QStringLiteral("Effect"), QString());
    f.Flag = ini.ReadString(section, QStringLiteral("Flag"), QString());
    f.ShowDialog = ini.ReadBool(section, QStringLiteral("ShowDialog"), false);
    return f;
}

// Paints the rows: white/black, selected grey $808080 with white text, the
// text 8 pixels in and 2 pixels down from the row's top left corner.
class FavoriteItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Drawn by hand instead of by the style, so rows look the same on every platform style.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        // save()/restore() keeps this row's pen and font from reaching the next row painted with
        // the same painter.
        p->save();
        p->fillRect(option.rect, selected ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white));
        p->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        p->setFont(option.font);
        const QRect textRect = option.rect.adjusted(8, 2, 0, 0);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.state = option.state;
            focus.backgroundColor = selected ? QColor(0x80, 0x80, 0x80) : QColor(Qt::white);
            // The focus frame is drawn only when the option names a widget, because the widget's
            // style is needed to draw it.
            if (const QWidget* w = option.widget) w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
        }
        p->restore();
    }

    // The base width is kept and the height is forced to kItemHeight, which matches
    // setUniformItemSizes in the list box.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(FavoriteListBox::kItemHeight);
        return s;
    }
};

}  // namespace

// Built once, on the first call, as a function-local static; callers get a reference to it, never
// a copy.
const QStringList& FavoriteEffectNames() {
    static const QStringList names = {
        "Echo",        "Vibrato",      "Reverb",     "Amplify",      "Fade",          "Normalize",
        "Compressor",  "Chorus",       "Flanger",    "Phaser",       "Speed Change",  "Pitch Change",
        "PeakEQ",      "Notch Filter", "Band Pass",  "Low Pass",     "High Pass",     "Low Shelf",
        "High Shelf",  "Mix Stereo",   "Invert",     "Reverse",      "Noise Reduction"};
    return names;
}

// Field order is Name, ShortCut, Effect (parameters), Flag (effect name), ShowDialog. For example,
// "Half Volume" uses Ctrl+H, parameters "50" and effect "Amplify".
const QList<TFavorite>& DefaultFavorites() {
    static const QList<TFavorite> list = {
        {"Half Volume", "Ctrl+H", "50", "Amplify", false},
        {"Double Volume", "Ctrl+D", "200", "Amplify", false},
        {"Fade In", "", "0,100", "Fade", false},
        {"Fade Out", "", "100,0", "Fade", false},
        {"Normalize Audio Level", "", "75", "Normalize", false},
        {"Double Speed", "Ctrl+1", "200", "Speed Change", false},
        {"Slow Down Speed", "Ctrl+2", "70", "Speed Change", false},
        {"Many Echoes", "Ctrl+3", "500,50,70", "Echo", false},
        {"Very Large Cavern Effect", "Ctrl+4", "360,35,50", "Echo", false},
        {"Allien Saying Effect", "Ctrl+5", "30,60,60,30,11025,8", "Reverb", false},
        {"Radio", "Ctrl+6", "2000", "High Pass", false},
        {"Cassette Noise Reduce", "Ctrl+7", "-13,99,55", "Noise Reduction", false},
    };
    return list;
}

bool WriteDefaultFavorites(const QString& path, QString* error) {
    // Any existing file counts as done, even an empty one, and is not written.
    if (QFile::exists(path)) return true;
    return WriteList(path, DefaultFavorites(), error);
}

bool WriteFavorites(const QString& path, const QList<TFavorite>& favorites, QString* error) {
    return WriteList(path, favorites, error);
}

QList<TFavorite> ReadFavorites(const QString& path) {
    QFile f(path);
    // A file that cannot be opened is parsed as no bytes, so it reads the same as an empty file.
    return ParseFavorites(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

QList<TFavorite> ParseFavorites(const QByteArray& bytes) {
    const auto ini = sw::IniFile::FromBytes(bytes);
    QList<TFavorite> list;
    for (const QString& section : ini->ReadSections()) list.append(ReadOne(*ini, section));
    return list;
}

QString FavoriteItemText(const TFavorite& f) {
    // For example, "Half Volume" with "Ctrl+H" gives "Half Volume (Ctrl+H)", and "Fade In" gives
    // just "Fade In".
    return f.ShortCut.isEmpty() ? f.Name : QStringLiteral("%1 (%2)").arg(f.Name, f.ShortCut);
}

std::optional<TFavorite> FindFavoriteByShortcut(const QList<TFavorite>& favorites, const QString& text) {
    // Matching is done by SameShortcut, not by string equality. The first match in list order
    // wins, so a later favourite with the same key is never found.
    for (const TFavorite& f : favorites)
        if (SameShortcut(f.ShortCut, text)) return f;
    return std::nullopt;
}

void ParseEffectParameters(const QString& text, TEffectParameters& params) {
    // Splitting an empty text still gives one empty part, which fails toInt and throws.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > kMaxEffectParameters)
        throw EffectParameterError(
            QStringLiteral("'%1' holds more than %2 effect parameters").arg(text).arg(kMaxEffectParameters).toStdString());
    // Values are filled into a copy, so a throw at any part leaves params untouched. For example,
    // "-13,99,55" sets params[0..2] and keeps params[3..5].
    TEffectParameters values = params;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        bool ok = false;
        const int v = part.toInt(&ok, 10);
        if (!ok) throw EffectParameterError(QStringLiteral("'%1' is not a valid integer value").arg(parts.at(i)).toStdString());
        values[static_cast<size_t>(i)] = v;
    }
    params = values;
}

// Paints white with black text whatever the application palette is, matching the colours the
// delegate draws.
FavoriteListBox::FavoriteListBox(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("FavoriteListBox"));
    setItemDelegate(new FavoriteItemDelegate(this));
    setUniformItemSizes(true);
    // Without mouse tracking, mouseMoveEvent fires only while a button is held, and hover
    // selection would not work.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

void FavoriteListBox::mouseMoveEvent(QMouseEvent* event) {
    const int row = indexAt(event->position().toPoint()).row();
    // Below the last item, indexAt gives an invalid index (row -1), which is ignored. The row is
    // set only when it changes, so currentRowChanged is not sent again on every move.
    if (row >= 0 && row != currentRow()) setCurrentRow(row);
    QListWidget::mouseMoveEvent(event);
}

TFavoriteCommands::TFavoriteCommands(QWidget* window, FavoriteListBox* listBox, QObject* parent)
    : QObject(parent), window_(window), listBox_(listBox) {
    if (listBox_)
        connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] { FavoriteListBoxDblClick(); });
}

void TFavoriteCommands::SetFavorites(const QList<TFavorite>& favorites, const QList<QKeySequence>& taken) {
    if (listBox_) listBox_->clear();
    delete actionList_;  // its actions leave the window with it
    // The new holder is parented to the window, or to this object, so Qt frees it and its actions
    // with that parent.
    actionList_ = new QObject(window_ ? static_cast<QObject*>(window_) : this);
    actionList_->setObjectName(QStringLiteral("ActionListFavorite"));
    loaded_ = favorites;
    // Qt runs neither of two actions on one key: the first holder keeps it
    // (the commands, then the favourites in file order); the others stay
    // stored but unbound.
    QList<QKeySequence> used = taken;
    for (qsizetype i = 0; i < loaded_.size(); ++i) {
        const TFavorite& f = loaded_.at(i);
        if (listBox_) listBox_->addItem(FavoriteItemText(f));
        auto* a = new QAction(f.Name, actionList_);
        // The action stores the index into loaded_. Both are replaced together here, so the index
        // stays valid until the next SetFavorites.
        a->setData(int(i));
        const QKeySequence key = TextToShortcut(f.ShortCut);
        // For example, if `taken` holds Ctrl+H, "Half Volume" keeps its item text "(Ctrl+H)" but
        // its action gets no shortcut.
        if (!key.isEmpty() && !used.contains(key)) {
            a->setShortcuts(ShortcutKeys(key));
            used << key;
        }
        // With WindowShortcut, a key fires only while the window holding the action is active.
        // That is why each action is added to window_.
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, a] { RunFavoriteShortcut(a); });
        if (window_) window_->addAction(a);
    }
}

QList<QAction*> TFavoriteCommands::FavoriteActions() const {
    if (!actionList_) return {};
    // Only direct children are returned, which are the actions created in SetFavorites.
    return actionList_->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly);
}

void TFavoriteCommands::RunFavoriteShortcut(QAction* action) {
    if (!action) return;
    // The record the action was made from, whatever the file holds now.
    bool ok = false;
    const int i = action->data().toInt(&ok);
    // An index that is out of range or not a number, or an unset ApplyFavorite, results in nothing
    // being run.
    if (ok && i >= 0 && i < loaded_.size() && ApplyFavorite) ApplyFavorite(loaded_.at(i));
}

void TFavoriteCommands::FavoriteListBoxDblClick() {
    if (!listBox_) return;
    const int row = listBox_->currentRow();
    if (row < 0 || !listBox_->item(row)->isSelected()) return;
    // List rows follow loaded_ order because SetFavorites adds one item per record. That lets the
    // row index into loaded_.
    if (row < loaded_.size() && ApplyFavorite) ApplyFavorite(loaded_.at(row));
}
