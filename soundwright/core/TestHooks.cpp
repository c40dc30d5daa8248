/*
 * Drives the program from environment variables, so that a test running it as a child process can
 * script it and read its stdout. AnsweringMessages replaces the message service: it prints each
 * message and answers from a list. StartTestHooks installs that service and, when a script is set,
 * queues the start steps and the script for the event loop. RunStep then parses each step and acts
 * on the main form, and Dump prints the document's state with one chained SampleHash per channel.
 */
#include "TestHooks.h"

#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Document.h"
#include "EditCommands.h"
#include "EffectCommands.h"
#include "MainForm.h"
#include "MessageService.h"
#include "Recovery.h"
#include "ScriptedDialogService.h"
#include "editor/TAudioEditor2.h"

namespace {

// Flushed at once, so the reader sees each line even if the program is stopped later, as during
// hold.
void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

class AnsweringMessages : public sw::MessageService {
public:
    explicit AnsweringMessages(const QStringList& answers) : answers_(answers) {}
    sw::MessageAnswer Show(const sw::Message& m, QWidget*) override {
        Print("message: " + QString(m.text).replace('\n', ' '));
        // Each message uses up one list entry. An unknown word counts as Cancel, and an answer the
        // box does not offer keeps the cancel-most default.
        sw::MessageAnswer a = sw::CancelMostAnswer(m.buttons);
        if (!answers_.isEmpty()) {
            const QString next = answers_.takeFirst().trimmed().toLower();
            const sw::MessageAnswer wanted = next == "yes"  ? sw::MessageAnswer::Yes
                                             : next == "no" ? sw::MessageAnswer::No
                                             : next == "ok" ? sw::MessageAnswer::Ok
                                                            : sw::MessageAnswer::Cancel;
            if (sw::IsOffered(m.buttons, wanted)) a = wanted;
        }
        Print("answer: " + QString(a == sw::MessageAnswer::Yes  ? "yes"
                                   : a == sw::MessageAnswer::No ? "no"
                                   : a == sw::MessageAnswer::Ok ? "ok"
                                                                : "cancel"));
        return a;
    }
    void Beep() override {}

private:
    QStringList answers_;
};

void Dump(TMainForm& w) {
    auto& ed = w.Editor();
    Print("work folder: " + QString::fromStdString(ed.TempDirectory()));
    Print("name: " + w.Document().FileName());
    Print(QString("modified: %1").arg(w.Document().Modified() ? 1 : 0));
    const qint64 length = ed.Position().Length();
    Print(QString("frames: %1").arg(length));
    std::vector<float> buf(1 << 16);
    for (int c = 0; c < ed.FileInfo().Channels(); ++c) {
        // Starting from the hash of nothing, which is the seed, and chaining each block into the
        // next gives the same value as one hash over the whole channel. A failed or empty read
        // ends that channel early.
        quint64 h = SampleHash(nullptr, 0);
        for (qint64 pos = 0; pos < length;) {
            const qint64 n = ed.ReadChannel(c, pos, qint64(buf.size()), buf.data());
            if (n <= 0) break;
            h = SampleHash(buf.data(), n, h);
            pos += n;
        }
        Print(QString("channel %1: %2").arg(c).arg(h, 16, 16, QChar('0')));
    }
}

void RunStep(TMainForm& w, const QString& step) {
    // A step with the wrong number of words falls through to unknown step, so "select 10" prints
    // no done line. Non-numeric arguments read as 0.
    const QStringList a = step.split(' ', Qt::SkipEmptyParts);
    if (a.isEmpty()) return;
    auto& pos = w.Editor().Position();
    const QString& cmd = a[0];
    if (cmd == "select" && a.size() == 3) {
        pos.SetHasSelection(true);
        pos.SetSelStart(a[1].toLongLong());
        pos.SetSelEnd(a[2].toLongLong());
    } else if (cmd == "cursor" && a.size() == 2) {
        pos.SetHasSelection(false);
        pos.SetCurrentPosition(a[1].toLongLong());
    } else if (cmd == "cut") {
        w.Commands().Cut();
    } else if (cmd == "paste") {
        w.Commands().Paste();
    } else if (cmd == "undo") {
        w.Commands().Undo();
    } else if (cmd == "effect" && a.size() >= 2) {
        std::vector<int> values;
        if (a.size() > 2)
            for (const QString& v : a[2].split(',', Qt::SkipEmptyParts)) values.push_back(v.toInt());
        w.Effects().RunWithValues(a[1], values, false);
    } else if (cmd == "save") {
        // The format dialog that comes before saving is accepted as it is.
        sw::ScriptedDialogService dialogs;
        dialogs.ThenAccept();
        sw::ScopedDialogService scoped(dialogs);
        Print(QString("saved: %1").arg(w.Document().SaveFile() ? 1 : 0));
    } else if (cmd == "journal") {
        // Flushing first makes LastError reflect the write of the latest state.
        w.Recovery().Flush();
        const std::string error = w.Recovery().Writer().LastError();
        if (!error.empty()) Print("journal error: " + QString::fromStdString(error));
    } else if (cmd == "dump") {
        Dump(w);
    } else if (cmd == "hold" && a.size() == 2) {
        const int at = a[1].toInt();
        auto& ed = w.Editor();
        // The previous progress callback still runs. Once progress reaches the given percent, the
        // new callback never returns, so the operation stays half done. Each further hold wraps
        // the callback again.
        auto previous = ed.OnBlockOperation;
        ed.OnBlockOperation = [previous, at](int percent) {
            if (previous) previous(percent);
            if (percent >= at) {
                Print(QString("holding at %1").arg(percent));
                for (;;) ::pause();   // until the test kills the program
            }
        };
    } else if (cmd == "quit") {
        w.close();
    } else {
        Print("unknown step: " + step);
        // Unknown steps print no done line.
        return;
    }
    Print("done: " + step);
}

}  // namespace

bool TestScriptRequested() { return qEnvironmentVariableIsSet("SW_TEST_SCRIPT"); }

void StartTestHooks(TMainForm& window) {
    if (qEnvironmentVariableIsSet("SW_TEST_ANSWERS")) {
        // The service is static, so it outlives this call once SetMessageService has its address.
        // The answer list is read only on the first call.
        static AnsweringMessages service(qEnvironmentVariable("SW_TEST_ANSWERS").split(',', Qt::SkipEmptyParts));
        sw::SetMessageService(&service);
    }
    if (!TestScriptRequested()) return;
    // A zero timer fires once the event loop runs. The lambda holds the window by reference. All
    // steps run one after another inside that single callback.
    QTimer::singleShot(0, &window, [&window] {
        window.AfterShow();
        for (const QString& step : qEnvironmentVariable("SW_TEST_SCRIPT").split(';', Qt::SkipEmptyParts))
            RunStep(window, step.trimmed());
    });
}

// The four bytes of each float's bit pattern, lowest first, are each XORed in and then multiplied.
// memcpy reads the bits without aliasing the float, so 0.0 and -0.0 hash differently. A count of 0
// returns the given hash unchanged.
quint64 SampleHash(const float* samples, qint64 count, quint64 hash) {
    for (qint64 i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &samples[i], sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xFFu;
            hash *= 1099511628211ULL;
        }
    }
    return hash;
}
