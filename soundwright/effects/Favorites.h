#pragma once
// Favourites: named effects with fixed parameters and an optional shortcut,
// kept in Favorite8pre.dat (one section per favourite, keys "ShortCut",
// "Effect", "Flag", "ShowDialog").
#include <QKeySequence>
#include <QListWidget>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

class QAction;

struct TFavorite {
    QString Name;        // section name, shown in the lists
    QString ShortCut;    // shortcut text, empty for none
    QString Effect;      // parameter text "v1,v2,..." (empty for Invert and Reverse)
    QString Flag;        // effect name, one of FavoriteEffectNames()
    bool ShowDialog = false;
    bool operator==(const TFavorite&) const = default;
};

// The 23 effect names a favourite can carry, in the favourites editor's order.
const QStringList& FavoriteEffectNames();

// The twelve favourites written on first start, in order.
const QList<TFavorite>& DefaultFavorites();

// When the file does not exist, writes the default favourites. An existing
// file is left alone. False (and *error set) when the write fails.
bool WriteDefaultFavorites(const QString& path, QString* error = nullptr);

// Writes the favourites in list order. When the file holds the same names
// in the same order, only the values that changed are rewritten (an
// unchanged file keeps its bytes); otherwise every section is written anew.
// False (and *error set) when the write fails.
bool WriteFavorites(const QString& path, const QList<TFavorite>& favorites, QString* error = nullptr);

// The favourites of the file in file order ("Shortcut" matched without regard
// to case; a missing "ShowDialog" reads as false, other missing keys empty).
QList<TFavorite> ReadFavorites(const QString& path);
// The same from a file's bytes.
QList<TFavorite> ParseFavorites(const QByteArray& bytes);

// "Name (Shortcut)", or the name alone without a shortcut.
QString FavoriteItemText(const TFavorite& favorite);

// The first favourite whose shortcut denotes the same key as `text`; none
// for an empty or unknown text.
std::optional<TFavorite> FindFavoriteByShortcut(const QList<TFavorite>& favorites, const QString& text);

// Effect parameter values handed to the appliers. Six values is the longest
// parameter text an effect uses (reverb, chorus, flanger).
constexpr int kMaxEffectParameters = 6;
using TEffectParameters = std::array<qint32, kMaxEffectParameters>;

class EffectParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits the text at "," and converts each part to a decimal integer into
// params[0], params[1], ...; elements beyond those filled keep their values.
// An empty or non-numeric part, or more than kMaxEffectParameters parts,
// throws EffectParameterError (with the text to show) and leaves params as
// they were.
void ParseEffectParameters(const QString& text, TEffectParameters& params);

// The list of favourites on the command list: owner-drawn rows of 18 pixels,
// white with black text, the selected row grey with white text; hovering
// selects the row under the mouse.
class FavoriteListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 18;
    explicit FavoriteListBox(QWidget* parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// Keeps the favourites' list items and shortcut actions of the main window.
// The shortcut actions are children of the object named "ActionListFavorite",
// which SetFavorites frees and creates anew; the actions are added to the
// window so that their shortcuts work there.
class TFavoriteCommands : public QObject {
    Q_OBJECT
public:
    TFavoriteCommands(QWidget* window, FavoriteListBox* listBox, QObject* parent = nullptr);

    // Rebuilds the list items and the shortcut actions from the favourites
    // (read from the file, or the defaults when the file could not be
    // replaced). A key in `taken` (held by a command) or held by an earlier
    // favourite is not bound again.
    void SetFavorites(const QList<TFavorite>& favorites, const QList<QKeySequence>& taken = {});
    // The records the items and actions were made from, in list order.
    const QList<TFavorite>& Loaded() const { return loaded_; }
    QObject* ActionListFavorite() const { return actionList_; }
    QList<QAction*> FavoriteActions() const;

    // A favourite's shortcut was pressed: the record the action was loaded
    // from goes to ApplyFavorite.
    void RunFavoriteShortcut(QAction* action);
    // Double click on the list: the record of the selected item goes to
    // ApplyFavorite.
    void FavoriteListBoxDblClick();

    // Set by the main window: applies one favourite.
    std::function<void(const TFavorite&)> ApplyFavorite;

private:
    QWidget* window_;
    FavoriteListBox* listBox_;
    QObject* actionList_ = nullptr;
    QList<TFavorite> loaded_;
};
