#pragma once
// Shared pieces of the download tests: the loopback web servers (plain
// HTTP, and HTTPS with a test CA, with a certificate for another name and a
// self-signed one), the test media, and helpers that publish a video (watch
// page, info answer, streams) on a server.
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "LoopbackWebServer.h"
#include "TestSupport.h"

namespace rctest {

inline QString WebServerScript() { return swtest::SourceDir() + "/tests/support/web_server.py"; }

inline bool MakeClip(const QString& path, int seconds, const QString& videoRate) {
    QProcess p;
    p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                       QString("testsrc2=size=640x360:rate=25:duration=%1").arg(seconds), "-f", "lavfi", "-i",
                       QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-c:v", "libx264",
                       "-preset", "ultrafast", "-b:v", videoRate, "-maxrate", videoRate, "-bufsize", "1M",
                       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
    return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           QFile::exists(path);
}

// What one suite shares: media, certificates and four servers.
struct DownloadWorld {
    QTemporaryDir dir;
    QString big, small;  // an 8 MB and a small MP4
    std::unique_ptr<swtest::LoopbackWebServer> plain, tls, otherName, selfSigned;
    QString error;

    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    QString CaFile() const { return Path("certs/ca.pem"); }

    bool Make() {
        if (!MakeClip(Path("big.mp4"), 10, "6400k") || !MakeClip(Path("small.mp4"), 2, "600k")) {
            error = "ffmpeg could not make the test clips";
            return false;
        }
        big = Path("big.mp4");
        small = Path("small.mp4");
        if (!swtest::LoopbackWebServer::MakeCertificates(WebServerScript(), Path("certs"))) {
            error = "openssl could not make the test certificates";
            return false;
        }
        auto start = [&](const char* name, const QString& cert) {
            QDir().mkpath(Path(name));
            auto s = std::make_unique<swtest::LoopbackWebServer>(
                WebServerScript(), Path(name), cert.isEmpty() ? QString() : Path("certs/" + cert + ".pem"),
                cert.isEmpty() ? QString() : Path("certs/" + cert + ".key"));
            if (!s->Ok()) error += QString("server %1: %2\n").arg(name, s->Error());
            return s;
        };
        plain = start("plain", {});
        tls = start("tls", "server");
        otherName = start("other", "other");
        selfSigned = start("self", "self");
        LimitPath();
        return error.isEmpty();
    }
    ~DownloadWorld() { RestorePath(); }

    // The chain's tests run without the download program on PATH: only the
    // tools the tests use stay reachable.
    void LimitPath() {
        QDir().mkpath(Path("bin"));
        for (const char* tool : {"cmp", "ffprobe", "ffmpeg"})
            QFile::link(QStandardPaths::findExecutable(tool), Path(QString("bin/") + tool));
        if (savedPath.isNull()) savedPath = qgetenv("PATH");
        qputenv("PATH", Path("bin").toLocal8Bit());
    }
    void RestorePath() {
        if (!savedPath.isNull()) qputenv("PATH", savedPath);
    }
    QByteArray savedPath;
};

// A test base with one world per suite: made before the suite's first test,
// gone (servers stopped) after its last.
template <typename Base>
class WithDownloadWorld : public Base {
protected:
    static void SetUpTestSuite() {
        world_ = new DownloadWorld;
        ok_ = world_->Make();
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static inline DownloadWorld* world_ = nullptr;
    static inline bool ok_ = false;
};

// A stream entry of an info answer.
struct StreamEntry {
    int itag;
    QString address;
};

// The info answer's form: url_encoded_fmt_stream_map of "url=...&itag=N".
inline QString InfoAnswer(const std::vector<StreamEntry>& entries) {
    QStringList list;
    for (const StreamEntry& e : entries)
        list << "url=" + QString::fromLatin1(QUrl::toPercentEncoding(e.address)) + "&itag=" + QString::number(e.itag);
    return "status=ok&title=x&url_encoded_fmt_stream_map=" +
           QString::fromLatin1(QUrl::toPercentEncoding(list.join(','))) + "&fmt_list=x";
}

inline QString WatchPage(const QString& id, const QString& title) {
    QString page = "<html><head>\n";
    if (!title.isNull()) page += "<meta name=\"title\" content=\"" + title + "\">\n";
    page += "</head><body><script>var swf = \"&video_id=" + id + "&t=abc&hl=en\";</script></body></html>\n";
    return page;
}

// Routes of one video: its watch page "/watch?v=ID", its info answer and
// the given stream routes.
struct Video {
    Video(const QString& videoId, const QString& videoTitle) : id(videoId), title(videoTitle) {}
    QString id, title;
    std::vector<StreamEntry> streams;        // what the info lists
    std::map<QString, QJsonObject> routes;   // path -> route (streams and faults)
    QString info;                            // replaces the info answer when set

    void AddTo(QJsonObject& all) const {
        all["/watch?v=" + id] = QJsonObject{{"body", WatchPage(id, title)}};
        all["/get_video_info?video_id=" + id + "&"] = QJsonObject{{"body", info.isNull() ? InfoAnswer(streams) : info}};
        for (const auto& [path, route] : routes) all[path] = route;
    }
};

inline QJsonObject FileRoute(const QString& file, QJsonObject extra = {}) {
    extra["file"] = file;
    return extra;
}

// Runs the event loop until `done` holds or `limitMs` passed (a guard
// against a hang, not a measurement); returns whether it holds.
template <typename Done>
bool WaitFor(Done done, int limitMs = 120000) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(limitMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    if (!done()) loop.exec();
    return done();
}

// Every entry of a folder, hidden ones included.
inline QStringList FolderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

inline bool SameBytes(const QString& a, const QString& b) { return swtest::Run("cmp", {"-s", a, b}) == 0; }

}  // namespace rctest
