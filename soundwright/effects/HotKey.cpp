/*
 * Records one key combination from the keyboard and shows it as shortcut text. event() swallows
 * every key, including the dialog's shortcuts and mnemonics. Each press goes through RecordedText;
 * a non-empty result is stored by SetShortcutText and announced with Change. RecordedText drops
 * lone modifiers and refuses Meta. It keeps only Shift, Ctrl and Alt, adds Alt to keys not taken
 * bare, and formats the result with ShortcutToText.
 */
#include "HotKey.h"

#include <QKeyEvent>

#include "MessageService.h"
#include "ShortcutText.h"

namespace {

// Also counts 0 and Key_unknown, so a press that brings no usable key records nothing instead of a
// nameless shortcut.
bool IsModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == 0 ||
           key == Qt::Key_unknown;
}

// Keys that make a sensible shortcut on their own.
bool TakenBare(int key) {
    // Relies on Qt's F-key codes being consecutive, so one range test covers F1 to F24.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return true;
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

}  // namespace

THotKey::THotKey(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("HotKey"));
    // Only keys change the text: no typing, pasting or dropping into it.
    setReadOnly(true);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setPlaceholderText(QStringLiteral("None"));
}

void THotKey::SetShortcutText(const QString& text) {
    text_ = text;
    setText(text);
}

QString THotKey::RecordedText(QKeyCombination key) {
    int k = key.key();
    Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (IsModifier(k)) return {};
    // An empty result here is what makes event() beep; lone modifiers return empty too but stay
    // silent.
    if (mods & Qt::MetaModifier) return {};
    // Shift+Tab arrives as Backtab.
    if (k == Qt::Key_Backtab) k = Qt::Key_Tab;
    // Drops every other flag, such as the keypad flag, so a keypad key records like its
    // main-keyboard twin.
    mods &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // Example: a bare B becomes Alt+B, F5 stays F5, and Shift+B stays Shift+B because a modifier
    // is already there.
    if (!mods && !TakenBare(k)) mods = Qt::AltModifier;
    return ShortcutToText(QKeyCombination(mods, Qt::Key(k)));
}

bool THotKey::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // The box takes every key, shortcuts and mnemonics included.
        e->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString t = RecordedText(key->keyCombination());
        if (!t.isEmpty()) {
            SetShortcutText(t);
            emit Change();
        } else if (key->modifiers() & Qt::MetaModifier && !IsModifier(key->key())) {
            sw::Beep();
        }
        // Every press is consumed, even an unrecorded one, so QLineEdit's handling (such as Tab
        // moving the focus) never runs.
        return true;
    }
    case QEvent::KeyRelease: return true;
    default: return QLineEdit::event(e);
    }
}
