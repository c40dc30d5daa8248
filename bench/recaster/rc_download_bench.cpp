// Download benchmark: the download run fetching one address (watch page,
// info, the stream, the rename) from the loopback web server, against curl
// fetching the same stream address, over HTTP and over HTTPS with a test CA
// (SSL_CERT_FILE names it for both sides).
//
//   rc_download_bench FILE [RUNS]   (RC_BENCH_TRACE=1: times of each step)
//
// Prints "BENCH <case> ratio=<ours/peer> target=<t>" plus the peer's command
// line, as the other benchmarks do, and the CPU seconds of both sides (ours:
// this process with Qt's network thread; the peer: sh and curl).
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "LoopbackWebServer.h"
#include "download/DownloadRun.h"

namespace {

using bench::Clock;
using bench::CpuSeconds;
using bench::Median;

QString Encoded(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

int Bench(const QString& file, int runs) {
    QTemporaryDir tmp;
    const QString script = QStringLiteral(RC_WEB_SERVER_SCRIPT);
    if (!swtest::LoopbackWebServer::MakeCertificates(script, tmp.path() + "/certs")) {
        std::fprintf(stderr, "openssl could not make the test certificates\n");
        return 1;
    }
    // The program reads SSL_CERT_FILE; Debian's curl reads CURL_CA_BUNDLE.
    qputenv("SSL_CERT_FILE", (tmp.path() + "/certs/ca.pem").toLocal8Bit());
    qputenv("CURL_CA_BUNDLE", (tmp.path() + "/certs/ca.pem").toLocal8Bit());
    const qint64 size = QFileInfo(file).size();
    for (const bool tls : {false, true}) {
        const QString folder = tmp.path() + (tls ? "/tls" : "/plain");
        QDir().mkpath(folder + "/out");
        swtest::LoopbackWebServer server(script, folder, tls ? tmp.path() + "/certs/server.pem" : QString(),
                                         tls ? tmp.path() + "/certs/server.key" : QString());
        if (!server.Ok()) {
            std::fprintf(stderr, "web server: %s\n", qPrintable(server.Error()));
            return 1;
        }
        const QString stream = server.Base(tls) + "/s/big";
        QJsonObject routes;
        routes["/watch?v=big"] = QJsonObject{{"body", "<meta name=\"title\" content=\"big\">video_id=big&"}};
        routes["/get_video_info?video_id=big&"] = QJsonObject{
            {"body", "status=ok&url_encoded_fmt_stream_map=" + Encoded("url=" + Encoded(stream) + "&itag=18")}};
        routes["/s/big"] = QJsonObject{{"file", file}};
        server.SetRoutes(routes);
        const QString peerOut = folder + "/peer.bin";
        const std::string peer = "curl -s -o '" + peerOut.toStdString() + "' '" + stream.toStdString() + "'";

        std::vector<double> ours, theirs, oursCpu, theirsCpu;
        for (int run = 0; run < runs; ++run) {
            QFile::remove(peerOut);
            const double childBefore = CpuSeconds(RUSAGE_CHILDREN);
            theirs.push_back(bench::RunPeer(peer));
            theirsCpu.push_back(CpuSeconds(RUSAGE_CHILDREN) - childBefore);

            rc::TDownloadRun download;
            rc::TDownloadOptions o;
            o.Folder = folder + "/out/";
            o.Site = {QUrl(server.Base(tls)), "127.0.0.1"};
            QEventLoop loop;
            QObject::connect(&download, &rc::TDownloadRun::Finished, &loop, &QEventLoop::quit);
            QObject::connect(&download, &rc::TDownloadRun::LogLine,
                             [](const QString& l) { std::fprintf(stderr, "%s\n", qPrintable(l)); });
            const double cpuBefore = CpuSeconds(RUSAGE_SELF);
            const auto t0 = Clock::now();
            auto stamp = [t0](const char* what) {
                if (qEnvironmentVariableIsSet("RC_BENCH_TRACE"))
                    std::fprintf(stderr, "%8.3f %s\n", std::chrono::duration<double>(Clock::now() - t0).count(), what);
            };
            QObject::connect(&download, &rc::TDownloadRun::InfoAddressChanged, [&] { stamp("page done"); });
            QObject::connect(&download, &rc::TDownloadRun::ProgressReset, [&] { stamp("info done"); });
            QObject::connect(&download, &rc::TDownloadRun::Finished, [&] { stamp("finished"); });
            download.Start({server.Base(tls) + "/watch?v=big"}, o);
            loop.exec();
            ours.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            oursCpu.push_back(CpuSeconds(RUSAGE_SELF) - cpuBefore);
            if (download.SavedFiles().size() != 1 || QFileInfo(download.SavedFiles().value(0)).size() != size ||
                QFileInfo(peerOut).size() != size) {
                std::fprintf(stderr, "a side did not save the whole stream\n");
                return 1;
            }
            QFile::remove(download.SavedFiles().value(0));
        }
        const double a = Median(ours), b = Median(theirs);
        std::printf("BENCH download_200mb%s ratio=%.3f target=%.2f ours=%.3fs peer=%.3fs\n", tls ? "_tls" : "",
                    b > 0 ? a / b : 0.0, 1.1, a, b);
        std::printf("      peer: CURL_CA_BUNDLE=<test CA> %s\n", peer.c_str());
        // The server shares the machine with both sides: wall figures suffer
        // from other load, CPU figures less.
        std::printf("      cpu: ours=%.3fs peer=%.3fs (cpu ratio %.3f)\n", Median(oursCpu), Median(theirsCpu),
                    Median(theirsCpu) > 0 ? Median(oursCpu) / Median(theirsCpu) : 0.0);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: rc_download_bench FILE [RUNS]\n");
        return 2;
    }
    return Bench(QString::fromLocal8Bit(argv[1]), argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
}
