#pragma once
// Shared pieces of the favourites and shortcuts tests: file bytes, a key
// pressed on a widget as the keyboard delivers it (shortcut override first),
// and a main window on a private folder with scripted boxes and dialogs.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <memory>

#include "../core/ScriptChecks.h"
#include "MainForm.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"

namespace sctest {

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent over(QEvent::ShortcutOverride, key, mods);
    QCoreApplication::sendEvent(w, &over);
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QCoreApplication::sendEvent(w, &release);
}

// Message boxes and dialogs answered from scripts, and the window they run over.
class ScriptedTest : public ::testing::Test {
protected:
    void ExpectScriptsUsed() { ExpectAllScriptsUsed(messages, dialogs); }

    QTemporaryDir home;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
    std::unique_ptr<TMainForm> form;
};

}  // namespace sctest
