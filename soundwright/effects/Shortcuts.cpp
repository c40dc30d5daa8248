/*
 * Stores shortcut texts as INI sections that bind to commands only by position, and binds those
 * texts to QActions. Writes go through WriteAll inside WriteAllOrNothing, which chooses between
 * updating in place and rewriting in order. Reading collects each section's "Shortcut" value in
 * file order. CommandShortcuts trims or pads that list to the number of actions. BindShortcuts
 * turns texts into keys and drops any key an earlier action already holds.
 */
#include "Shortcuts.h"

#include <QAction>
#include <QFile>
#include <algorithm>
#include <memory>
#include <vector>

#include "IniFile.h"
#include "SettingsFileCheck.h"
#include "ShortcutText.h"

namespace {

// The single value name used inside every section.
const QString kKey = QStringLiteral("Shortcut");

bool WriteAll(const QString& path, const QStringList& texts, QString* error) {
    return WriteAllOrNothing(
        path,
        [&texts](sw::IniFile& ini) {
            const QStringList sections = ini.ReadSections();
            const qsizetype n = texts.size();
            // The entries bind by position. While the k-th section is
            // "Action<k>", the values are updated where they stand (only those
            // that changed); a file whose sections were deleted, moved or
            // renamed by hand is written anew with Action1..Action<n> in order,
            // its other sections after them.
            bool inPlace = true;
            // Only the first min(n, sections) sections are checked. With sections Action1 and
            // Action2 and n = 3, the file stays in place and gains Action3. A file whose first
            // section is "Action2" is rewritten.
            for (qsizetype k = 0; inPlace && k < std::min(n, sections.size()); ++k)
                inPlace = sections.at(k).trimmed().compare(QStringLiteral("Action%1").arg(k + 1),
                                                           Qt::CaseInsensitive) == 0;
            bool ok = true;
            if (inPlace) {
                for (qsizetype k = 0; k < n; ++k) {
                    const QString section = QStringLiteral("Action%1").arg(k + 1);
                    // Missing sections are added, and existing ones are written only when their
                    // value differs. A failed write is folded into ok without stopping the
                    // remaining writes.
                    if (k >= sections.size() || ini.ReadString(section, kKey, QString()) != texts.at(k))
                        ok = ini.WriteString(section, kKey, texts.at(k)) && ok;
                }
                return ok;
            }
            // Sections at position n or later are saved with their values before every section is
            // erased. They return after Action1..Action<n>, while sections in the first n
            // positions are replaced.
            std::vector<std::pair<QString, std::vector<sw::IniValue>>> extra;
            for (qsizetype k = n; k < sections.size(); ++k)
                extra.emplace_back(sections.at(k), ini.ReadSectionValues(sections.at(k)));
            for (const QString& s : sections) ok = ini.EraseSection(s) && ok;
            for (qsizetype k = 0; k < n; ++k)
                ok = ini.WriteString(QStringLiteral("Action%1").arg(k + 1), kKey, texts.at(k)) && ok;
            for (const auto& [section, values] : extra)
                for (const sw::IniValue& v : values) ok = ini.WriteString(section, v.key, v.value) && ok;
            return ok;
        },
        error);
}

}  // namespace

bool WriteDefaultShortcuts(const QString& path, const QList<QAction*>& actions, QString* error) {
    // Returns true at once for an existing file, without reading it.
    if (QFile::exists(path)) return true;
    QStringList texts;
    // Each action's current first key becomes its default text.
    for (const QAction* a : actions) texts << ShortcutToText(a->shortcut());
    return WriteAll(path, texts, error);
}

bool WriteShortcuts(const QString& path, const QList<TShortCut_>& shortcuts, QString* error) {
    QStringList texts;
    for (const TShortCut_& s : shortcuts) texts << s.Shortcut;
    return WriteAll(path, texts, error);
}

QList<TShortCut_> ReadShortcuts(const QString& path) {
    QFile f(path);
    // A file that cannot be opened is parsed as no bytes.
    return ParseShortcuts(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

QList<TShortCut_> ParseShortcuts(const QByteArray& bytes) {
    const auto ini = sw::IniFile::FromBytes(bytes);
    QList<TShortCut_> list;
    // Section names are not looked at. A section without the key gives an empty text, which still
    // holds its position.
    for (const QString& section : ini->ReadSections()) list.append({ini->ReadString(section, kKey, QString())});
    return list;
}

QList<TShortCut_> CommandShortcuts(const QString& path, const QList<QAction*>& actions) {
    QList<TShortCut_> list = ReadShortcuts(path);
    // Example: 3 sections and 5 actions give the 3 stored texts followed by the current keys of
    // actions 4 and 5. With 7 sections the list is cut to 5.
    if (list.size() > actions.size()) list.resize(actions.size());
    for (qsizetype k = list.size(); k < actions.size(); ++k) list.append({ShortcutToText(actions.at(k)->shortcut())});
    return list;
}

QList<QKeySequence> BindShortcuts(const QList<TShortCut_>& shortcuts, const QList<QAction*>& actions) {
    QList<QKeySequence> used;
    const qsizetype n = std::min(shortcuts.size(), actions.size());
    for (qsizetype k = 0; k < actions.size(); ++k) {
        // An unknown text parses to an empty key and binds nothing. By contrast, actions beyond n
        // keep their own key.
        QKeySequence key = k < n ? TextToShortcut(shortcuts.at(k).Shortcut) : actions.at(k)->shortcut();
        // The first command holding a key keeps it.
        if (!key.isEmpty() && used.contains(key)) key = QKeySequence();
        if (!key.isEmpty()) used << key;
        // Only the main key goes into used, so duplicates are judged by main keys; the keypad twin
        // is added for binding only.
        const QList<QKeySequence> keys = ShortcutKeys(key);
        // setShortcuts is called only when the bound keys differ from the current ones.
        if (actions.at(k)->shortcuts() != keys) actions.at(k)->setShortcuts(keys);
    }
    return used;
}

QList<QKeySequence> LoadShortcuts(const QString& path, const QList<QAction*>& actions) {
    return BindShortcuts(ReadShortcuts(path), actions);
}
