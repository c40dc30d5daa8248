/*
 * Finds the first damaged line in a settings file and sets damaged files aside, and applies file
 * changes only after they have succeeded on a copy. CheckSettingsFile reads the bytes, and
 * FindDamage decodes them with Decode and walks the lines until the first fault.
 * SetDamagedFileAside calls CheckSettingsFile, renames a damaged file to the first free ".damaged"
 * name and builds the user message. WriteAllOrNothing first runs the caller's changes on an
 * in-memory copy of the current bytes, then runs them again on the real file inside an IniUpdate.
 */
#include "SettingsFileCheck.h"

#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

// The text as the readers decode it: a byte order mark chooses UTF-8 or
// UTF-16, otherwise UTF-8, and bytes that are no valid UTF-8 are Latin-1.
QString Decode(const QByteArray& bytes) {
    // Decodes the bytes after the skipped prefix with a fresh stateless decoder; ok is true only
    // when no invalid sequence was met.
    auto decode = [&](QStringConverter::Encoding enc, qsizetype skip, bool* ok) {
        QStringDecoder dec(enc, QStringConverter::Flag::Stateless);
        const QString text = dec.decode(QByteArrayView(bytes).sliced(skip));
        *ok = !dec.hasError();
        return text;
    };
    bool ok = false;
    QString text;
    // The prefix is skipped by its length, 3 or 2 bytes. UTF-16 files are decoded first, so their
    // many zero bytes do not show up as NUL characters later.
    if (bytes.startsWith("\xEF\xBB\xBF")) text = decode(QStringConverter::Utf8, 3, &ok);
    else if (bytes.startsWith("\xFF\xFE")) text = decode(QStringConverter::Utf16LE, 2, &ok);
    else if (bytes.startsWith("\xFE\xFF")) text = decode(QStringConverter::Utf16BE, 2, &ok);
    else text = decode(QStringConverter::Utf8, 0, &ok);
    // Latin-1 maps every byte to one character, so this fallback always yields text.
    return ok ? text : QString::fromLatin1(bytes);
}

QString Quoted(const QString& s) { return QStringLiteral("\"%1\"").arg(s); }

}  // namespace

std::optional<TFileDamage> FindDamage(const QByteArray& bytes) {
    const QString text = Decode(bytes);
    QSet<QString> sections;
    // Splitting on '\n' alone and chopping trailing '\r' lets CRLF files pass; a '\r' left in the
    // middle of a line is reported below.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const int number = int(i) + 1;
        if (line.contains(QChar(0)))
            return TFileDamage{number, line, QStringLiteral("holds binary data")};
        if (line.contains(QLatin1Char('\r')))
            return TFileDamage{number, line, QStringLiteral("holds a carriage return inside the line")};
        const QString t = line.trimmed();
        // Lines are trimmed first, so blank lines and indented ";" comments are skipped too.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) continue;
        if (t.startsWith(QLatin1Char('['))) {
            // Text after the first ']' is ignored: "[ Main ] x" names the section "Main".
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            if (close < 0) return TFileDamage{number, line, QStringLiteral("is a section header without \"]\"")};
            const QString name = t.mid(1, close - 1).trimmed();
            if (name.isEmpty()) return TFileDamage{number, line, QStringLiteral("is a section without a name")};
            // Names are compared case-folded and trimmed: "[Main]" followed later by "[ main ]"
            // reports the second one as a repeat.
            const QString fold = name.toCaseFolded();
            if (sections.contains(fold))
                return TFileDamage{number, line, QStringLiteral("repeats the section %1").arg(Quoted(name))};
            sections.insert(fold);
            continue;
        }
        // The line is trimmed, so a positive eq means a non-blank key. "=5" or "text" is damage,
        // while "key=" with an empty value passes.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0 || t.left(eq).trimmed().isEmpty())
            return TFileDamage{number, line,
                               QStringLiteral("is neither a section header, a comment nor a key=value line")};
    }
    return std::nullopt;
}

std::optional<TFileDamage> CheckSettingsFile(const QString& path) {
    const QFileInfo info(path);
    // A missing file is no damage. A dangling symlink is still checked and ends as "cannot be
    // read" when the open fails.
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    if (info.isDir()) return TFileDamage{0, {}, QStringLiteral("is a folder")};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return TFileDamage{0, {}, QStringLiteral("cannot be read (%1)").arg(f.errorString())};
    const QByteArray bytes = f.readAll();
    // Catches read errors that happen after a successful open.
    if (f.error() != QFileDevice::NoError)
        return TFileDamage{0, {}, QStringLiteral("cannot be read (%1)").arg(f.errorString())};
    return FindDamage(bytes);
}

TSetAside SetDamagedFileAside(const QString& path, const QString& what) {
    TSetAside r;
    const std::optional<TFileDamage> damage = CheckSettingsFile(path);
    if (!damage) return r;
    r.damaged = true;
    QString fault = QStringLiteral("The file %1 ").arg(Quoted(QDir::toNativeSeparators(path)));
    if (damage->line > 0)
        fault += QStringLiteral("is damaged: line %1 %2 %3.").arg(damage->line).arg(Quoted(damage->text), damage->reason);
    else
        fault += damage->reason + QLatin1Char('.');
    QString candidate = path + QStringLiteral(".damaged");
    // Tries ".damaged", then ".damaged2", ".damaged3" and so on; a dangling symlink under a name
    // also counts as taken.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = path + QStringLiteral(".damaged%1").arg(n);
    // QDir::rename moves files and folders alike.
    if (QDir().rename(path, candidate)) {
        r.renamed = true;
        r.newPath = candidate;
        r.message = fault + QStringLiteral(" It was kept as %1 and %2 were written in its place.")
                                .arg(Quoted(QDir::toNativeSeparators(candidate)), what);
    } else {
        // renamed stays false and newPath empty, so the caller can tell a failed rename from a
        // successful one.
        r.message = fault + QStringLiteral(" It could not be renamed to %1, so %2 are used until the program ends.")
                                .arg(Quoted(QDir::toNativeSeparators(candidate)), what);
    }
    return r;
}

bool WriteAllOrNothing(const QString& path, const std::function<bool(sw::IniFile&)>& changes, QString* error) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, so the copy starts as an empty file.
    const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    f.close();
    const std::unique_ptr<sw::IniFile> copy = sw::IniFile::FromBytes(bytes);
    // The dry run on the copy decides first; if it fails, the real file is never opened for the
    // update, and the error comes from the copy.
    if (!changes(*copy)) {
        if (error) *error = QStringLiteral("Cannot write settings file \"%1\": %2").arg(path, copy->errorString());
        return false;
    }
    sw::IniFile ini(path);
    sw::IniUpdate update(ini);
    // changes runs a second time here, so it must give the same calls on the real file as on the
    // copy.
    const bool applied = changes(ini);
    // Both the finish of the update and changes' own result must succeed; otherwise the error
    // comes from the real file's object.
    if (update.finish() && applied) return true;
    if (error) *error = ini.errorString();
    return false;
}
