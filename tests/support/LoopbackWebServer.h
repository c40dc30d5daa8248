#pragma once
// Starts tests/support/web_server.py on 127.0.0.1 (plain or TLS) and talks
// to it: its routes file, its request log and its port. Header-only, so the
// benchmarks use it as the tests do.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace swtest {

class LoopbackWebServer {
public:
    // `script` is web_server.py; `cert`/`key` empty for plain HTTP.
    LoopbackWebServer(const QString& script, const QString& folder, const QString& cert = {},
                      const QString& key = {})
        : routes_(folder + "/routes.json"), log_(folder + "/requests.log") {
        SetRoutes({});
        QStringList args{script, "serve", routes_, log_};
        if (!cert.isEmpty()) args << cert << key;
        process_.setProgram("python3");
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) {
            error_ = "python3 did not start: " + process_.errorString();
            return;
        }
        QByteArray line;
        while (!line.contains('\n')) {
            if (!process_.waitForReadyRead(15000)) {
                error_ = "the web server printed no port";
                return;
            }
            line += process_.readAllStandardOutput();
        }
        if (line.startsWith("PORT ")) port_ = line.mid(5).trimmed().toInt();
        if (port_ <= 0) error_ = "the web server printed " + QString::fromUtf8(line);
    }
    ~LoopbackWebServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    bool Ok() const { return port_ > 0; }
    QString Error() const { return error_; }
    int Port() const { return port_; }
    // "http://127.0.0.1:port" (or https).
    QString Base(bool tls) const { return QString("%1://127.0.0.1:%2").arg(tls ? "https" : "http").arg(port_); }

    // Replaces every route (read by the server on each request).
    bool SetRoutes(const QJsonObject& routes) {
        QFile f(routes_ + ".new");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(QJsonDocument(routes).toJson());
        f.close();
        // Replaced in one step: the server never reads a half-written file.
        return std::rename(QFile::encodeName(routes_ + ".new").constData(), QFile::encodeName(routes_).constData()) == 0;
    }
    // The requests served so far ("GET /path?query"), oldest first.
    QStringList Requests() const {
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void ClearRequests() {
        QFile f(log_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }

    // Makes the test certificates in `folder` (see web_server.py); false
    // when openssl failed.
    static bool MakeCertificates(const QString& script, const QString& folder) {
        QProcess p;
        p.start("python3", {script, "certs", folder});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
               QFile::exists(folder + "/ca.pem");
    }

private:
    QString routes_, log_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

}  // namespace swtest
