#pragma once
// Shared pieces of the effect tests: a host that records what the dialogs
// ask of it, keys sent to a widget as a user types them, a dialog fixture,
// and reading and selecting a document's samples.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "EffectForm.h"
#include "EffectForms.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"
#include "ImageSlider.h"
#include "ScriptedMessageService.h"
#include "WaitCursor.h"
#include "editor/TAudioEditor2.h"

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

using Samples = std::vector<std::vector<float>>;

// Every sample of the document, channel by channel.
inline Samples ReadAll(sw::TAudioEditor2& e) {
    const sw::SampleCount n = e.Position().Length();
    Samples out(std::size_t(e.FileInfo().Channels()), std::vector<float>(std::size_t(n)));
    for (int ch = 0; ch < int(out.size()); ++ch) EXPECT_EQ(e.ReadChannel(ch, 0, n, out[std::size_t(ch)].data()), n);
    return out;
}

inline void Select(sw::TAudioEditor2& e, sw::SampleCount a, sw::SampleCount b) {
    auto& p = e.Position();
    p.SetHasSelection(true);
    p.SetSelStart(a);
    p.SetSelEnd(b);
}

// A dialog opened as its command opens it, with the stored values, a fake
// host and scripted message boxes.
class DialogTest : public ::testing::Test {
protected:
    // The dialog of an action: loaded and shown.
    std::unique_ptr<TEffectForm> Open(const char* action) {
        auto form = CreateEffectForm(action, vars, runtime, host, nullptr);
        if (!form) return form;
        form->LoadFromSettings();
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }
    static QLineEdit* Edit(QWidget& f, const char* row) { return f.findChild<QLineEdit*>(QString("Edit") + row); }
    static TImageSlider* Slider(QWidget& f, const char* row) {
        return f.findChild<TImageSlider*>(QString("ImageSlider") + row);
    }
    static void ChoosePreset(TEffectForm& f, const QString& name) {
        const int i = f.ComboBoxPreset->findText(name);
        ASSERT_GT(i, 0) << name.toStdString();
        f.ComboBoxPreset->setCurrentIndex(i);
    }
    // Replaces the box's text in one step, as a paste over the selected
    // text does (typing digit by digit would move the slider on the way).
    static void Retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        if (text.isEmpty()) Key(e, Qt::Key_Backspace, "\b");
        else e->insert(text);
    }
    void ExpectScriptsUsed() {
        EXPECT_FALSE(messages.scriptFailed()) << messages.failures().join("\n").toStdString();
        EXPECT_EQ(messages.remaining(), 0);
    }

    TGlobalVars vars;
    TEffectRuntimeValues runtime;
    FakeHost host;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scoped{messages};
};

}  // namespace fxtest
