#pragma once
// The damage check of the favourites and shortcuts files, and how a damaged
// file is put aside at start-up so that the defaults can take its place.
//
// A file is damaged when it cannot be read (a folder in its place, no read
// permission), when its decoded text holds a NUL character (a UTF-16 file
// with a byte order mark is fine), when a line is neither blank, a comment
// (";"), a section header ("[name]") nor a key=value line, when a carriage
// return stands inside a line (not at its end), or when a section
// name occurs twice (names compared trimmed and without regard to case, as
// the readers match them). An empty file is an empty list, not damage.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace sw { class IniFile; }

struct TFileDamage {
    int line = 0;       // 1-based line of the fault; 0 for the file as a whole
    QString text;       // that line as it stands
    QString reason;     // what is wrong, as a clause for the message
};

// The first fault in a file's bytes; none for a sound text.
std::optional<TFileDamage> FindDamage(const QByteArray& bytes);

// The first fault of the file at `path`; none when it is missing or sound.
std::optional<TFileDamage> CheckSettingsFile(const QString& path);

struct TSetAside {
    bool damaged = false;   // the file was damaged
    bool renamed = false;   // and now lives under `newPath`
    QString newPath;
    QString message;        // what to tell the user (empty when not damaged)
};

// When the file is damaged, renames it to "<path>.damaged" (or the next
// free name "<path>.damaged2", ...) and says so; `what` names the defaults
// that take its place ("the default favorites"). When the rename fails the
// message says that the defaults are used for this run only.
TSetAside SetDamagedFileAside(const QString& path, const QString& what);

// Writes a file in one atomic step, all or nothing: `changes` runs first on
// a copy in memory, and when the file cannot take one of them (a name or
// value it cannot hold) nothing is written and *error says why. `changes`
// returns false when one of its calls failed.
bool WriteAllOrNothing(const QString& path, const std::function<bool(sw::IniFile&)>& changes, QString* error);
