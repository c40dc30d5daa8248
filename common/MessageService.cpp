/*
 * Routes every message box through one replaceable service. The free helpers build a Message whose
 * caption is the application's display name and pass it to Messages(), which returns the installed
 * service or else a function-local QtMessageService. SetMessageService swaps a file-local pointer
 * and hands back the previous one, so installs nest when they are undone in reverse order.
 * QtMessageService maps the kind and the button set onto a QMessageBox and runs it modally. It
 * then turns the clicked button back into a MessageAnswer, falling back to CancelMostAnswer when
 * exec() gives none of the mapped buttons.
 */
#include "MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace sw {

// Picks the answer that does least for each button set: OkCancel and YesNoCancel give Cancel and
// YesNo gives No. Ok, or a value outside the switch, falls through to Ok.
MessageAnswer CancelMostAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
}

// True only when the answer is a button of the set. For YesNoCancel everything except Ok
// qualifies, which leaves Yes, No and Cancel. A button value outside the switch gives false.
bool IsOffered(MessageButtons buttons, MessageAnswer answer) {
    switch (buttons) {
    case MessageButtons::Ok: return answer == MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
    case MessageButtons::YesNo: return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
    case MessageButtons::YesNoCancel: return answer != MessageAnswer::Ok;
    }
    return false;
}

void MessageService::Beep() {
    QApplication::beep();
}

MessageAnswer QtMessageService::Show(const Message& m, QWidget* parent) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (m.kind) {
    case MessageKind::Error: icon = QMessageBox::Critical; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Question: icon = QMessageBox::Question; break;
    case MessageKind::Information: icon = QMessageBox::Information; break;
    }
    // Ok alone with Ok as escape is the starting point, and it stays unchanged for
    // MessageButtons::Ok.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (m.buttons) {
    case MessageButtons::Ok: break;
    case MessageButtons::OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MessageButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case MessageButtons::YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    }
    // A null parent falls back to the active window; when no window is active that is null too,
    // and the box then has no parent.
    QMessageBox box(icon, m.caption, m.text, buttons, parent ? parent : QApplication::activeWindow());
    // Esc chooses the cancel-most button of the set, which is the same answer CancelMostAnswer
    // gives for an unmapped result.
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    // Any other exec() result is reported as the least-doing answer of the set, so callers only
    // ever see an answer their button set could give.
    default: return CancelMostAnswer(m.buttons);
    }
}

namespace {
// The installed service, which this file does not own. While it is null, Messages() returns the
// static default.
MessageService* g_installed = nullptr;

MessageAnswer Ask(MessageKind kind, MessageButtons buttons, const QString& text, QWidget* parent) {
    // The service is looked up on every call, so a service installed later is used by the next
    // box.
    return Messages().Show(Message{kind, MessageCaption(), text, buttons}, parent);
}
}  // namespace

MessageService& Messages() {
    // Built on first use and kept until exit; it is returned whenever nothing is installed.
    static QtMessageService standard;
    return g_installed ? *g_installed : standard;
}

MessageService* SetMessageService(MessageService* service) {
    MessageService* previous = g_installed;
    g_installed = service;
    return previous;
}

QString MessageCaption() {
    return QGuiApplication::applicationDisplayName();
}

void ShowError(const QString& text, QWidget* parent) {
    Ask(MessageKind::Error, MessageButtons::Ok, text, parent);
}

void ShowWarning(const QString& text, QWidget* parent) {
    Ask(MessageKind::Warning, MessageButtons::Ok, text, parent);
}

void ShowInformation(const QString& text, QWidget* parent) {
    Ask(MessageKind::Information, MessageButtons::Ok, text, parent);
}

bool AskYesNo(const QString& text, QWidget* parent) {
    return Ask(MessageKind::Question, MessageButtons::YesNo, text, parent) == MessageAnswer::Yes;
}

MessageAnswer AskYesNoCancel(const QString& text, QWidget* parent) {
    return Ask(MessageKind::Question, MessageButtons::YesNoCancel, text, parent);
}

bool AskOkCancel(const QString& text, QWidget* parent) {
    return Ask(MessageKind::Question, MessageButtons::OkCancel, text, parent) == MessageAnswer::Ok;
}

void Beep() {
    Messages().Beep();
}

}  // namespace sw
