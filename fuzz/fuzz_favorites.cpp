// Fuzz target for the favourites and shortcuts files and the texts in them:
// whatever the bytes, the damage check, both readers, the writers, the
// shortcut texts and the parameter texts never crash, and
//  - a file without damage holds no two sections of one name;
//  - writing back what was read from a file without damage leaves its
//    favourites' bytes alone and keeps its shortcut texts at their places;
//  - a shortcut text that names a key reads back as the same key from the
//    text it is written as;
//  - a parameter text gives at most six values or an error, and a repaired
//    one gives one value per row within the row's range.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QSet>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "FavoriteEffects.h"
#include "Favorites.h"
#include "HotKey.h"
#include "SettingsFileCheck.h"
#include "ShortcutText.h"
#include "Shortcuts.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_favorites: invariant broken: %s\n", what);
    std::abort();
}

QString Scratch(const char* name) {
    static const QString dir = [] {
        QString d = QDir::tempPath() + QStringLiteral("/fuzz_favorites.%1").arg(QString::number(qint64(::getpid())));
        QDir().mkpath(d);
        return d;
    }();
    return dir + QLatin1Char('/') + QLatin1String(name);
}

QByteArray Store(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
    f.write(bytes);
    f.close();
    return bytes;
}

QByteArray Load(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Files(const QByteArray& bytes) {
    const bool damaged = FindDamage(bytes).has_value();
    const QList<TFavorite> favorites = ParseFavorites(bytes);
    const QList<TShortCut_> shortcuts = ParseShortcuts(bytes);
    Check(favorites.size() == shortcuts.size(), "both readers see the same sections");
    if (damaged) return;
    QSet<QString> names;
    for (const TFavorite& f : favorites) names.insert(f.Name.trimmed().toCaseFolded());
    Check(names.size() == favorites.size(), "no section twice in a sound file");

    const QString favPath = Scratch("Favorite8pre.dat");
    Store(favPath, bytes);
    if (WriteFavorites(favPath, favorites)) Check(Load(favPath) == bytes, "writing back what was read changes nothing");

    const QString keyPath = Scratch("Shortcut8pre.dat");
    Store(keyPath, bytes);
    if (WriteShortcuts(keyPath, shortcuts)) {
        const QList<TShortCut_> again = ReadShortcuts(keyPath);
        Check(again.size() >= shortcuts.size(), "no entry lost");
        for (qsizetype k = 0; k < shortcuts.size(); ++k)
            Check(again.at(k).Shortcut == shortcuts.at(k).Shortcut, "every text stays at its place");
    }
}

void Texts(const QString& line) {
    const QKeySequence key = TextToShortcut(line);
    if (!key.isEmpty()) {
        const QString written = ShortcutToText(key);
        Check(!written.isEmpty(), "a key has a text");
        Check(TextToShortcut(written) == key, "the written text names the same key");
        Check(SameShortcut(line, written), "a text and its written form are the same key");
        Check(!ShortcutKeys(key).isEmpty(), "a key binds");
        (void)THotKey::RecordedText(key[0]);
    }

    TEffectParameters params{};
    try {
        ParseEffectParameters(line, params);
        Check(line.count(QLatin1Char(',')) < kMaxEffectParameters, "at most six values");
    } catch (const EffectParameterError&) {
    }
    const std::vector<TFavoriteRow> rows = {{"a", 0, 5000, " ms", 200}, {"b", -96, 10, " dB", -13},
                                            {"c", 1, 10, "", 8}};
    const std::vector<int> repaired = RepairedParameters(line, rows);
    Check(repaired.size() == rows.size(), "one value per row");
    for (size_t i = 0; i < rows.size(); ++i)
        Check(repaired[i] >= rows[i].min && repaired[i] <= rows[i].max, "each value within its row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Files(bytes);
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) Texts(line);
    return 0;
}
