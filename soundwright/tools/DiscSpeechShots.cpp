/*
 * Renders review pictures of the CD track dialog, the match dialog and the speech dialog with no
 * drive, database or user involved. The track dialog reads a generated disc image of silent
 * tracks. Its database query goes to a loopback port that never answers, so the query stays under
 * way. A long text keeps the speech dialog busy while its picture is taken. Each picture is named
 * after the widget's objectName.
 */
#include "DiscSpeechShots.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "LoadCDForm.h"
#include "TextToSpeechForm.h"

namespace {

// Pumps events until `ms` have passed or `until`, when given, returns true, whichever comes first.
void Wait(int ms, const std::function<bool()>& until = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(until && until())) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Save(QWidget& w, const QString& outDir) {
    w.grab().save(QDir(outDir).filePath("tools_" + w.objectName() + ".png"));
}

// A disc image of silent tracks (CUE and BIN) in `dir`; its .cue path.
QString WriteSilentDisc(const QString& dir) {
    // Track lengths are in CD sectors of 2352 bytes, at 75 sectors per second; the first track is
    // 1500 sectors, that is 20 seconds.
    const int sectors[] = {1500, 2250, 900, 3000};
    QFile bin(dir + "/disc.bin");
    // An empty path is returned when either file cannot be opened for writing.
    if (!bin.open(QIODevice::WriteOnly)) return {};
    QString cue = "FILE \"disc.bin\" BINARY\n";
    int at = 0;
    for (int t = 0; t < 4; ++t) {
        // INDEX times are minutes:seconds:frames, at 75 frames per second and 4500 per minute;
        // track 4 starts at sector 4650, which is written as 01:02:00.
        cue += QString::asprintf("  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", t + 1, at / 4500, at / 75 % 60,
                                 at % 75);
        bin.write(QByteArray(qsizetype(sectors[t]) * 2352, '\0'));
        at += sectors[t];
    }
    QFile f(dir + "/disc.cue");
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(cue.toUtf8());
    return f.fileName();
}

// A loopback port that takes connections and never answers, so a query
// stays under way while the picture is taken. Closed by the destructor.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, so bind takes any free port and getsockname then reads which one
        // was given.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // Listens without ever accepting, so connections wait in the backlog with nothing read or
        // written; on any failure port stays 0, and an opened descriptor is still closed by the
        // destructor.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

void RenderDiscSpeechShots(const QString& outDir) {
    QDir().mkpath(outDir);
    QTemporaryDir dir;
    if (!dir.isValid()) return;

    {
        const QString cue = WriteSilentDisc(dir.path());
        SilentServer server;
        // The previous SW_CDDB_SERVER value is kept and put back once the form is done, or the
        // variable is unset when that value was empty.
        const QByteArray saved = qgetenv("SW_CDDB_SERVER");
        qputenv("SW_CDDB_SERVER", QString("127.0.0.1:%1").arg(server.port).toLatin1());
        TLoadCDForm form({cue.toStdString()}, "1.0");
        form.show();
        // Waits up to 200 ms for the track rows, because the form reads the disc from a queued
        // call after it is constructed.
        Wait(200, [&] { return form.RowCount() > 0; });
        form.Actionfreecddb->trigger();
        // Gives the query time to start and the caption animation time to advance before the grab.
        Wait(700);
        Save(form, outDir);
        form.ActionCancel->trigger();
        if (saved.isEmpty()) qunsetenv("SW_CDDB_SERVER");
        else qputenv("SW_CDDB_SERVER", saved);
    }
    {
        TMatchForm form({{"rock", "3a0bd105", "The Example Band / Songs in Three Keys"},
                         {"misc", "3a0bd105", "The Example Band / Songs in Three Keys (Remaster)"},
                         {"soundtrack", "3a0bd106", "Various Artists / Songs in Three Keys"}});
        form.show();
        Wait(100);
        Save(form, outDir);
    }
    {
        TTextToSpeechForm form(44100, 2, dir.filePath("speech.wav"));
        QString text;
        // 300 repetitions make the text long enough that synthesis is still under way when the
        // progress bar reaches 40.
        for (int i = 0; i < 300; ++i)
            text += "The quick brown fox jumps over the lazy dog, and the dog does not mind at all. ";
        form.MemoInputString->setPlainText(text);
        form.show();
        form.ButtonSynthesize->click();
        // Stops waiting at 40 percent, when the form closes, or after 30 seconds at most.
        Wait(30000, [&] { return form.ProgressBar->value() >= 40 || !form.isVisible(); });
        Save(form, outDir);
        form.ButtonCancel->click();
    }
}
