#pragma once
// Shared pieces of the effect dialog tests: a host that records what the
// dialogs ask of it, and keys sent to a widget as a user types them.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include "EffectHost.h"
#include "WaitCursor.h"

namespace fxtest {

// A preview host whose preview "runs" until the test ends it.
class FakeHost : public TEffectHost {
public:
    bool StartPreview() override {
        calls << "StartPreview";
        waitDepthAtStart = sw::WaitDepth();
        previewActive = startSucceeds;
        transformRunning = startSucceeds;
        return startSucceeds;
    }
    void StopPreview() override {
        calls << "StopPreview";
        previewActive = false;
    }
    bool PreviewActive() const override { return previewActive; }
    bool TransformRunning() const override { return transformRunning; }
    void ShowHelpTopic(const QString& topic) override { calls << "Help " + topic; }

    QStringList calls;
    bool previewActive = false;
    bool transformRunning = false;
    bool startSucceeds = true;
    int waitDepthAtStart = -1;
};

inline int KeyOf(QChar c) {
    if (c.isDigit()) return Qt::Key_0 + c.digitValue();
    if (c == '-') return Qt::Key_Minus;
    if (c == '.') return Qt::Key_Period;
    if (c.isLetter()) return Qt::Key_A + (c.toUpper().unicode() - 'A');
    return Qt::Key_unknown;
}

inline void Key(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

inline void Type(QWidget* w, const QString& text) {
    for (QChar c : text) Key(w, KeyOf(c), QString(c));
}

}  // namespace fxtest
