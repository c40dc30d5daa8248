#pragma once
// Shortcut8pre.dat: one section per command ("Action1".."Action130" when
// written), each with the key "Shortcut". Entries bind to the commands by
// position; the section names are never looked at when reading.
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;

// The stored form of one command's shortcut.
struct TShortCut_ {
    QString Shortcut;
};

// When the file does not exist, writes one section "Action<n>" per action in
// order with "Shortcut" = the action's current shortcut text. An existing file
// is left alone. False (and *error set) when the file cannot be written.
bool WriteDefaultShortcuts(const QString& path, const QList<QAction*>& actions, QString* error = nullptr);

// Writes the given shortcut texts so that the k-th text is the k-th
// section "Action<k>". A file already in that shape is updated in place,
// only where a value differs (an unchanged file keeps its bytes); any other
// file is written anew with Action1.. in order, its further sections after
// them. False (and *error set) when the write fails.
bool WriteShortcuts(const QString& path, const QList<TShortCut_>& shortcuts, QString* error = nullptr);

// The "Shortcut" values of the file's sections in file order.
QList<TShortCut_> ReadShortcuts(const QString& path);
// The same from a file's bytes.
QList<TShortCut_> ParseShortcuts(const QByteArray& bytes);

// One text per action: the k-th section's value as stored (an unknown key
// name kept as it stands), or, for actions beyond the file's sections, the
// key the action has now.
QList<TShortCut_> CommandShortcuts(const QString& path, const QList<QAction*>& actions);

// Gives the k-th action the key of the k-th text; actions beyond the texts
// keep their key; an unknown key name binds nothing. A key already bound to
// an earlier action is not bound again. Returns the keys bound.
QList<QKeySequence> BindShortcuts(const QList<TShortCut_>& shortcuts, const QList<QAction*>& actions);

// BindShortcuts with the file's sections (extra sections are ignored).
QList<QKeySequence> LoadShortcuts(const QString& path, const QList<QAction*>& actions);
