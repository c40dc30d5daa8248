#pragma once
// What a favourite's effect name stands for: the command that applies it,
// the rows of its dialog (their captions, accepted ranges and stored
// values), and the checks and repairs of a parameter text against them.
// The dialogs are the one source of the rows: they are built (not shown) to
// read them.
#include <QString>
#include <QStringList>
#include <vector>

struct TFavorite;
struct TGlobalVars;
struct TEffectRuntimeValues;

// The command of an effect name ("Echo" -> "ActionEcho"); empty for a name
// that is none of FavoriteEffectNames() (compared exactly).
QString FavoriteEffectAction(const QString& effectName);

struct TFavoriteRow {
    QString caption;     // the row's label without "&" and ":"
    int min = 0, max = 0;
    QString unit;        // " ms", " %", ... from the range labels; may be empty
    int stored = 0;      // the stored value the dialog would start with
};

// The rows of the effect's dialog in order; none for "Invert", "Reverse" and
// unknown names.
std::vector<TFavoriteRow> FavoriteEffectRows(const QString& effectName, TGlobalVars& vars,
                                             TEffectRuntimeValues& runtime);

// The stored values of the effect joined by "," ("%d" each); empty for
// effects without values.
QString DefaultParameterText(const QString& effectName, TGlobalVars& vars, TEffectRuntimeValues& runtime);

struct TFavoriteCheck {
    bool ok = false;
    std::vector<int> values;   // the values in row order when ok
    QString message;           // names the favourite and the fault otherwise
};

// A favourite is applied only when its effect name is known and its
// parameter text holds exactly the effect's number of whole numbers, each
// within the range its dialog accepts.
TFavoriteCheck CheckFavorite(const TFavorite& favorite, TGlobalVars& vars, TEffectRuntimeValues& runtime);

// The values a dialog opens with for a parameter text that may be faulty:
// a missing part, or one that is no whole number, takes the stored value;
// each value is clamped to its row's range; extra values are dropped.
std::vector<int> RepairedParameters(const QString& text, const std::vector<TFavoriteRow>& rows);
