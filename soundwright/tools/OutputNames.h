#pragma once
// Output file names for batch conversion and region export: "<name><ext>" in
// a folder, or the first free "<name>(n)<ext>" for n = 1 .. 32767. What
// "taken" means is the caller's: a batch run counts files on disk and the
// names it already chose; a region export only the names it already chose
// (an older file of that name is overwritten).
#include <QSet>
#include <QString>
#include <functional>

constexpr int kMaxOutputNameSuffix = 32767;

// `folder` with a trailing slash (added when missing).
QString WithTrailingSlash(const QString& folder);

// The first candidate that `taken` does not claim; an empty text when every
// candidate up to (kMaxOutputNameSuffix) is taken.
QString FreeOutputPath(const QString& folder, const QString& baseName, const QString& extension,
                       const std::function<bool(const QString& path)>& taken);

// Names chosen during one run, so that two outputs of the run never share
// a name even before either file exists.
class OutputNameReservations {
public:
    bool Reserved(const QString& path) const { return reserved_.contains(path); }
    void Reserve(const QString& path) { reserved_.insert(path); }
    void Release(const QString& path) { reserved_.remove(path); }
private:
    QSet<QString> reserved_;
};
