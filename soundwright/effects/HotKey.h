#pragma once
// The hot key box of the shortcuts dialog and the favourites editor: it
// records one key combination when a key is pressed and shows it in the
// stored text form ("Shift+Ctrl+B", not Qt's "Ctrl+Shift+B").
//
// Every key goes to the box while it has the focus: Tab, Esc, Enter, Space
// and the mnemonics of the dialog's buttons (Alt+O) are recorded, not acted
// on. A lone modifier records nothing; a combination with the Meta (Windows)
// key is refused. A key without Ctrl, Alt or Shift is taken with Alt added,
// except F1 to F24, Esc, Space, Ins, Del, Home, End, PgUp and PgDn, which
// are taken bare.
#include <QKeyCombination>
#include <QLineEdit>
#include <QString>

class THotKey : public QLineEdit {
    Q_OBJECT
public:
    explicit THotKey(QWidget* parent = nullptr);

    // The text the box holds: the last recorded combination, or the text
    // given to SetShortcutText as it was given.
    QString ShortcutText() const { return text_; }
    // Shows a stored text as it stands (an unknown key name too); no Change.
    void SetShortcutText(const QString& text);
    // No shortcut; no Change.
    void Clear() { SetShortcutText(QString()); }

    // What the box records for a key press; empty when it records nothing.
    static QString RecordedText(QKeyCombination key);

signals:
    // A combination was recorded from the keyboard.
    void Change();

protected:
    bool event(QEvent* event) override;

private:
    QString text_;
};
