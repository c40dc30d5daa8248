/*
 * Converts between key combinations and the stored shortcut text in both directions.
 * ShortcutToText writes Shift, Ctrl and Alt in that fixed order, then the key name from KeyName.
 * TextToShortcut strips those prefixes in any order and case, then KeyFromName maps the rest back.
 * It tries letters, digits, F-keys, the named table and finally Qt's portable names. SameShortcut
 * compares two texts through their parsed form, and ShortcutKeys widens a shortcut with its keypad
 * twin for binding.
 */
#include "ShortcutText.h"

#include <array>

namespace {

struct NamedKey {
    Qt::Key key;
    const char* name;
};

// Keys with a fixed name of their own (first entry of a key wins when
// writing; Enter is written for both the main and the keypad key).
constexpr std::array<NamedKey, 17> kNamedKeys = {{
    {Qt::Key_Backspace, "BkSp"}, {Qt::Key_Tab, "Tab"},       {Qt::Key_Escape, "Esc"},
    {Qt::Key_Return, "Enter"},   {Qt::Key_Enter, "Enter"},   {Qt::Key_Space, "Space"},
    {Qt::Key_PageUp, "PgUp"},    {Qt::Key_PageDown, "PgDn"}, {Qt::Key_End, "End"},
    {Qt::Key_Home, "Home"},      {Qt::Key_Left, "Left"},     {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},    {Qt::Key_Down, "Down"},     {Qt::Key_Insert, "Ins"},
    {Qt::Key_Delete, "Del"},     {Qt::Key_Backtab, "Tab"},
}};

// Keys that cannot be the main key of a shortcut. Zero and Key_unknown count too, so an empty
// combination yields no text.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R || key == Qt::Key_unknown || key == 0;
}

QString KeyName(int key) {
    // Letters and digits map by offset from Key_A and Key_0, which Qt numbers contiguously. For
    // example, Key_C is Key_A + 2, giving "C".
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(char16_t('A' + (key - Qt::Key_A))));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar(char16_t('0' + (key - Qt::Key_0))));
    // Key_F5 - Key_F1 + 1 = 5 gives "F5". Keys past F24 fall through to Qt's name.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // The table is searched in order, so Key_Backtab, listed last, is also written as "Tab".
    for (const NamedKey& k : kNamedKeys)
        if (k.key == key) return QString::fromLatin1(k.name);
    // Any other key: Qt's portable name of the bare key ("Print", "-", "F25", ...).
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

int KeyFromName(const QString& name) {
    // An empty name gives 0, which TextToShortcut turns into an empty sequence.
    if (name.isEmpty()) return 0;
    if (name.size() == 1) {
        const QChar c = name.at(0).toUpper();
        // The letter is upper-cased first, so "h" and "H" give the same key.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return Qt::Key_A + (c.unicode() - 'A');
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return Qt::Key_0 + (c.unicode() - '0');
    }
    // "F12" reads 12 and gives Key_F1 + 11. A '+' or '0' right after the F is refused, so "F+1"
    // and "F01", which toInt would read as 1, do not become F1. "F25" falls through to Qt's names.
    if (name.size() >= 2 && (name.at(0) == QLatin1Char('F') || name.at(0) == QLatin1Char('f'))) {
        bool ok = false;
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24 && name.at(1) != QLatin1Char('+') && name.at(1) != QLatin1Char('0'))
            return Qt::Key_F1 + (n - 1);
    }
    // Compared without case. "enter" gives Key_Return because that entry comes before Key_Enter.
    for (const NamedKey& k : kNamedKeys)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) return k.key;
    // Qt's own names for the rest; only a single bare key is accepted.
    const QKeySequence seq = QKeySequence::fromString(name, QKeySequence::PortableText);
    // Text naming more than one key is rejected with 0. So is a modifier Qt parsed from the
    // remainder, such as "Meta+X", or a bare modifier.
    if (seq.count() != 1) return 0;
    const QKeyCombination kc = seq[0];
    if (kc.keyboardModifiers() != Qt::NoModifier || IsModifierKey(kc.key())) return 0;
    return kc.key();
}

}  // namespace

QString ShortcutToText(QKeyCombination combination) {
    const int key = combination.key();
    // A lone modifier gives empty text rather than something like "Ctrl+".
    if (IsModifierKey(key)) return {};
    // Only Shift, Ctrl and Alt are written. The Meta and keypad bits are dropped, so Ctrl with
    // keypad 5 reads "Ctrl+5".
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    QString text;
    if (mods & Qt::ShiftModifier) text += QLatin1String("Shift+");
    if (mods & Qt::ControlModifier) text += QLatin1String("Ctrl+");
    if (mods & Qt::AltModifier) text += QLatin1String("Alt+");
    const QString name = KeyName(key);
    // If Qt has no name for the key either, the whole text is empty, not just the modifiers.
    if (name.isEmpty()) return {};
    return text + name;
}

QString ShortcutToText(const QKeySequence& shortcut) {
    if (shortcut.isEmpty()) return {};
    // Only the first key of a multi-key sequence is written.
    return ShortcutToText(shortcut[0]);
}

QKeySequence TextToShortcut(const QString& text) {
    QString rest = text.trimmed();
    Qt::KeyboardModifiers mods;
    // Strip modifier prefixes in any order; "Ctrl++" leaves "+" as the key.
    for (bool found = true; found && rest.size() > 1;) {
        found = false;
        struct { const char* prefix; Qt::KeyboardModifier mod; } prefixes[] = {
            {"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier}};
        for (const auto& p : prefixes) {
            const QLatin1String prefix(p.prefix);
            if (rest.size() > prefix.size() && rest.startsWith(prefix, Qt::CaseInsensitive)) {
                mods |= p.mod;
                rest = rest.mid(prefix.size());
                found = true;
            }
        }
    }
    const int key = KeyFromName(rest);
    // An unknown key name discards any modifiers already read.
    if (key == 0) return {};
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

bool SameShortcut(const QString& a, const QString& b) {
    // An empty parse never matches, so two unknown texts are not the same shortcut.
    const QKeySequence ka = TextToShortcut(a);
    return !ka.isEmpty() && ka == TextToShortcut(b);
}

// Example: Ctrl+5 gives Ctrl+5 and Ctrl+keypad 5, and Return gives Return and keypad Enter. A
// shortcut already carrying the keypad bit is returned alone. Only the first key of the sequence
// is examined.
QList<QKeySequence> ShortcutKeys(const QKeySequence& shortcut) {
    if (shortcut.isEmpty()) return {};
    QList<QKeySequence> keys{shortcut};
    const QKeyCombination k = shortcut[0];
    const Qt::KeyboardModifiers mods = k.keyboardModifiers();
    if (mods & Qt::KeypadModifier) return keys;
    if (k.key() >= Qt::Key_0 && k.key() <= Qt::Key_9)
        keys << QKeySequence(QKeyCombination(mods | Qt::KeypadModifier, k.key()));
    else if (k.key() == Qt::Key_Return)
        keys << QKeySequence(QKeyCombination(mods | Qt::KeypadModifier, Qt::Key_Enter));
    return keys;
}
