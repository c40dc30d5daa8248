/*
 * Turns an effect name from the favourites list into its command name, builds that effect's dialog
 * without showing it to read each row's caption, accepted range, unit and stored value, and checks
 * or repairs a favourite's comma-separated parameter text against those rows. FavoriteEffectRows
 * is where the dialog is built; DefaultParameterText and CheckFavorite work from the rows it
 * returns, in row order, and RepairedParameters takes such rows from its caller.
 */
#include "FavoriteEffects.h"

#include <QLineEdit>
#include <algorithm>
#include <memory>

#include "EffectForms.h"
#include "EffectHost.h"
#include "Favorites.h"
#include "GlobalVars.h"
#include "ImageSlider.h"

namespace {

// Splits a parameter text; an empty text holds no values.
QStringList Parts(const QString& text) {
    // Splitting keeps empty parts: "10,,5" gives three parts with an empty middle one, which ToInt
    // then rejects.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

// Surrounding blanks are allowed, so " 12" reads as 12; on failure *v is still written (toInt
// gives 0), so a caller wanting a fallback must set it again.
bool ToInt(const QString& part, int* v) {
    bool ok = false;
    *v = part.trimmed().toInt(&ok, 10);
    return ok;
}

QString Quoted(const QString& s) { return QStringLiteral("\"%1\"").arg(s); }

// Count wording for messages: 0 gives "none", 1 gives "1 value", 3 gives "3 values".
QString Values(qsizetype n) {
    if (n == 0) return QStringLiteral("none");
    return n == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(n);
}

}  // namespace

QString FavoriteEffectAction(const QString& effectName) {
    if (!FavoriteEffectNames().contains(effectName)) return {};
    QString name = effectName;
    // Only listed names pass; spaces are dropped, so a name "A B" becomes "ActionAB".
    return QStringLiteral("Action") + name.remove(QLatin1Char(' '));
}

std::vector<TFavoriteRow> FavoriteEffectRows(const QString& effectName, TGlobalVars& vars,
                                             TEffectRuntimeValues& runtime) {
    std::vector<TFavoriteRow> rows;
    const QString action = FavoriteEffectAction(effectName);
    if (action.isEmpty()) return rows;
    // The form gets a quiet host and no parent because it is only read, never shown; a command
    // with no dialog yields a null form and so no rows.
    TQuietEffectHost host;
    const std::unique_ptr<TEffectForm> form = CreateEffectForm(action, vars, runtime, host, nullptr);
    if (!form) return rows;
    // Fills the controls with the stored values, which the loop below reads back as each row's
    // stored value.
    form->LoadFromSettings();
    for (int i = 0; i < int(form->Rows().size()); ++i) {
        const TEffectForm::TParamRow& r = form->Rows()[size_t(i)];
        TFavoriteRow row;
        // A caption "&Delay:" becomes "Delay" after this line and the next.
        row.caption = QString::fromUtf8(r.def.caption).remove(QLatin1Char('&')).trimmed();
        if (row.caption.endsWith(QLatin1Char(':'))) row.caption.chop(1);
        const auto [min, max] = form->AcceptedRange(i);
        row.min = min;
        row.max = max;
        if (r.Slider) {
            const QString maxText = QString::fromUtf8(r.def.maxText);
            // The unit is the max label from its first blank on: "1000 ms" gives " ms"; a label
            // without a blank, or a row without a slider, leaves the unit empty.
            const qsizetype blank = maxText.indexOf(QLatin1Char(' '));
            if (blank >= 0) row.unit = maxText.mid(blank);
        }
        // An edit row whose text is not a number gives 0.
        row.stored = r.Slider ? r.Slider->Value() : r.Edit->text().toInt();
        rows.push_back(row);
    }
    return rows;
}

QString DefaultParameterText(const QString& effectName, TGlobalVars& vars, TEffectRuntimeValues& runtime) {
    QStringList parts;
    for (const TFavoriteRow& r : FavoriteEffectRows(effectName, vars, runtime))
        parts << QString::asprintf("%d", r.stored);
    return parts.join(QLatin1Char(','));
}

TFavoriteCheck CheckFavorite(const TFavorite& favorite, TGlobalVars& vars, TEffectRuntimeValues& runtime) {
    TFavoriteCheck check;
    const QString lead = QStringLiteral("The favorite %1 cannot be applied: ").arg(Quoted(favorite.Name));
    if (FavoriteEffectAction(favorite.Flag).isEmpty()) {
        check.message = lead + QStringLiteral("its effect %1 is unknown.").arg(Quoted(favorite.Flag));
        return check;
    }
    const std::vector<TFavoriteRow> rows = FavoriteEffectRows(favorite.Flag, vars, runtime);
    const QStringList parts = Parts(favorite.Effect);
    // Counts must match exactly: an empty text has no parts, so it passes only for an effect
    // without rows; with two rows the text "10" fails as "... takes 2 values, "10" holds 1
    // value.".
    if (parts.size() != qsizetype(rows.size())) {
        check.message = lead + QStringLiteral("%1 takes %2, %3 holds %4.")
                                   .arg(favorite.Flag, Values(qsizetype(rows.size())), Quoted(favorite.Effect),
                                        Values(parts.size()));
        return check;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TFavoriteRow& r = rows[i];
        int v = 0;
        if (!ToInt(parts.at(qsizetype(i)), &v)) {
            check.message = lead + QStringLiteral("%1 is not a whole number in %2.")
                                       .arg(Quoted(parts.at(qsizetype(i))), Quoted(favorite.Effect));
            return check;
        }
        // Both ends are allowed; the message names the row, the value and the range with its unit.
        if (v < r.min || v > r.max) {
            check.message = lead + QStringLiteral("%1 %2 is outside %3 to %4%5.")
                                       .arg(r.caption).arg(v).arg(r.min).arg(r.max).arg(r.unit);
            return check;
        }
        check.values.push_back(v);
    }
    // Reached only when every row passed, so values holds one number per row.
    check.ok = true;
    return check;
}

std::vector<int> RepairedParameters(const QString& text, const std::vector<TFavoriteRow>& rows) {
    const QStringList parts = Parts(text);
    std::vector<int> values;
    for (size_t i = 0; i < rows.size(); ++i) {
        const TFavoriteRow& r = rows[i];
        int v = r.stored;
        // A present but non-numeric part falls back to the stored value because ToInt has already
        // overwritten v; a missing part keeps it; parts beyond the rows are never read. Rows
        // stored 500 (0 to 1000) and 50 (0 to 100) with text "2000,x,7" give {1000, 50}.
        if (qsizetype(i) < parts.size() && !ToInt(parts.at(qsizetype(i)), &v)) v = r.stored;
        values.push_back(std::clamp(v, r.min, r.max));
    }
    return values;
}
