// The download run against loopback web servers: the page -> info -> stream
// chain with its quality order, faults of every request, TLS, naming and
// the partial file's life.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QFile>
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/DownloadRun.h"
#include "download/StreamReply.h"
#include "download/VideoSite.h"

using namespace rctest;

namespace {

// Drives TDownloadRun directly, without the window, and records its signals into the lists below.
// Every test then checks those lists, the folder and the servers' request logs.
class DownloadRunTest : public WithDownloadWorld<::testing::Test> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ok_) << world_->error.toStdString();
        ASSERT_TRUE(folder_.isValid());
        // SSL_CERT_FILE is unset so that each test opts in to trusting the test CA. TearDown
        // unsets it again.
        qunsetenv("SSL_CERT_FILE");
        // The request logs of all four servers are cleared, so the request checks see only this
        // test's requests.
        for (auto* s : {world_->plain.get(), world_->tls.get(), world_->otherName.get(), world_->selfSigned.get()})
            s->ClearRequests();
        QObject::connect(&run_, &rc::TDownloadRun::LogLine, [this](const QString& l) { log_ << l; });
        QObject::connect(&run_, &rc::TDownloadRun::QualityChanged, [this](const QString& q) { qualities_ << q; });
        // Keyed by item index. Empty cells are not recorded, so statuses_[i].last() is the last
        // status text item i was given.
        QObject::connect(&run_, &rc::TDownloadRun::ProgressChanged, [this](int item, const rc::TProgressCells& c) {
            if (!c.Status.isEmpty()) statuses_[item] << c.Status;
            if (!c.Percent.isEmpty()) percents_ << c.Percent;
        });
        // Counts Finished signals. Tests reset it to 0 before each RunVideos, because RunVideos
        // waits for it to rise above zero.
        QObject::connect(&run_, &rc::TDownloadRun::Finished, [this] { ++finished_; });
    }
    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

    rc::TDownloadOptions Options(swtest::LoopbackWebServer& server, bool tls, bool prefer = true) {
        rc::TDownloadOptions o;
        o.Folder = folder_.path() + "/";
        o.PreferQuality = prefer;
        o.Site = {QUrl(server.Base(tls)), "127.0.0.1"};
        return o;
    }
    // Publishes the videos and runs their watch pages to the end.
    void RunVideos(swtest::LoopbackWebServer& server, bool tls, const std::vector<Video>& videos,
                   rc::TDownloadOptions options) {
        QJsonObject routes;
        QStringList addresses;
        for (const Video& v : videos) {
            v.AddTo(routes);
            addresses << server.Base(tls) + "/watch?v=" + v.id;
        }
        ASSERT_TRUE(server.SetRoutes(routes));
        run_.Start(addresses, options);
        ASSERT_TRUE(WaitFor([&] { return finished_ > 0; })) << "the run did not end";
    }
    // The stream paths asked for, in order; a request the client sent again
    // at once (Qt resends a GET whose connection dropped) counts once.
    QStringList StreamRequests(swtest::LoopbackWebServer& server) const {
        QStringList out;
        for (const QString& r : server.Requests())
            if (r.startsWith("GET /s/") && (out.isEmpty() || out.last() != r.mid(4))) out << r.mid(4);
        return out;
    }
    QString Log() const { return log_.join("\n"); }

    QTemporaryDir folder_;
    rc::TDownloadRun run_;
    QStringList log_, qualities_, percents_;
    std::map<int, QStringList> statuses_;
    int finished_ = 0;
};

// An 8 MB clip as [HQ18] over HTTP and HTTPS, with Content-Length and
// chunked: saved byte for byte under the title's cleaned name.
TEST_F(DownloadRunTest, SavesTheStreamByteIdenticalOverHttpAndHttps) {
    // The test CA is trusted for the whole test, so the HTTPS rounds can verify world_->tls.
    qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
    for (const bool tls : {false, true}) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(QString("tls %1 chunked %2").arg(tls).arg(chunked).toStdString());
            swtest::LoopbackWebServer& server = tls ? *world_->tls : *world_->plain;
            // Reset for each of the four rounds, so each RunVideos waits for its own Finished.
            finished_ = 0;
            Video v{"clip", "a/b: c?"};
            v.streams = {{18, server.Base(tls) + "/s/clip/18"}};
            v.routes["/s/clip/18"] = FileRoute(world_->big, {{"chunked", chunked}});
            RunVideos(server, tls, {v}, Options(server, tls));
            EXPECT_EQ(run_.Succeeded(), 1) << Log().toStdString();
            // The title "a/b: c?" is saved as "a_b_ c_.mp4": '/', ':' and '?' become '_' while the
            // space stays.
            const QString saved = folder_.path() + "/a_b_ c_.mp4";
            ASSERT_EQ(run_.SavedFiles(), QStringList{saved});
            EXPECT_TRUE(SameBytes(saved, world_->big));
            // A single folder entry also shows that no hidden partial file was left behind.
            EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"a_b_ c_.mp4"});
            EXPECT_EQ(statuses_[0].last(), "Finish.");
            EXPECT_EQ(percents_.last(), "100%");
            // Removed so the next round saves under the same name and not as "a_b_ c_(1).mp4".
            QFile::remove(saved);
        }
    }
}

// One row of the quality-chain table; the video's id and title are both its name.
struct ChainCase {
    const char* name;
    bool prefer;
    // itag -> route of its stream ("ok" serves the small clip).
    std::vector<std::pair<int, QJsonObject>> streams;
    std::vector<StreamEntry> extraEntries;  // listed with a given address
    QString savedExtension;                 // empty: nothing saved
    QStringList expectedRequests;           // stream paths in order
    QString expectedQuality;                // a quality text seen (empty: none checked)
};

// The quality chain: each fault of the stream moves on to the next slot of
// the default order [HQ18] [HQ35] [HQ22] [HQ6] [HQ13] [HQ17] [HQ34] [HQ37].
TEST_F(DownloadRunTest, QualityChainTriesTheNextSlotOnEachFault) {
    // The "ok" marker is turned into a file route serving the small clip when the routes are
    // built.
    const QJsonObject ok{{"ok", true}};
    const QJsonObject notFound{{"status", 404}};
    std::vector<std::pair<int, QJsonObject>> allFail;
    QStringList allPaths;
    // Every slot of the default order answers 404. allPaths is the request list expected when
    // every slot is tried in that order.
    for (int itag : {18, 35, 22, 6, 13, 17, 34, 37}) {
        allFail.push_back({itag, notFound});
        allPaths << QString("/s/%1/%2").arg("allfail").arg(itag);
    }
    const std::vector<ChainCase> cases = {
        {"hq18_404", true, {{18, notFound}, {35, ok}}, {}, ".flv", {"/s/hq18_404/18", "/s/hq18_404/35"},
         "[HQ18] failed, try next: [HQ35]"},
        {"truncated", true, {{18, QJsonObject{{"ok", true}, {"truncate", 20000}}}, {35, ok}}, {}, ".flv",
         {"/s/truncated/18", "/s/truncated/35"}, "[HQ18] failed, try next: [HQ35]"},
        {"redirect", true, {{18, QJsonObject{{"redirect", "/s/redirect/target"}}}}, {}, ".mp4",
         {"/s/redirect/18", "/s/redirect/target"}, {}},
        {"loop", true, {{18, QJsonObject{{"redirect", "/s/loop/18"}}}, {35, ok}}, {}, ".flv", {}, {}},
        {"noaddress", true, {{35, ok}}, {}, ".flv", {"/s/noaddress/35"}, "[HQ18] failed, try next: [HQ35]"},
        {"notweb", true, {{35, ok}}, {{18, "file:///etc/passwd"}}, ".flv", {"/s/notweb/35"}, {}},
        {"allfail", true, allFail, {}, {}, allPaths, "[HQ34] failed, try next: [HQ37]"},
        {"preferoff", false, {{5, ok}, {18, ok}}, {}, ".flv", {"/s/preferoff/5"},
         "[Default Quality - HQ5 - (FLV, 400 x 240, Mono 44KHz MP3)]"},
        {"preferofffails", false, {{5, notFound}, {18, ok}}, {}, {}, {"/s/preferofffails/5"}, {}},
    };
    swtest::LoopbackWebServer& server = *world_->plain;
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        finished_ = 0;
        qualities_.clear();
        statuses_.clear();
        server.ClearRequests();
        Video v{c.name, c.name};
        // The redirect target is published for every case; only the redirect case points a stream
        // at it.
        QJsonObject target{{"file", world_->small}};
        v.routes[QString("/s/%1/target").arg(c.name)] = target;
        for (const auto& [itag, route] : c.streams) {
            const QString path = QString("/s/%1/%2").arg(c.name).arg(itag);
            v.streams.push_back({itag, server.Base(false) + path});
            QJsonObject r = route;
            // The route is copied before the marker is replaced, so the shared ok object keeps no
            // file entry.
            if (r.contains("ok")) r["file"] = world_->small;
            v.routes[path] = r;
        }
        // Extra entries are listed with their own addresses and get no route on the server.
        for (const StreamEntry& e : c.extraEntries) v.streams.push_back(e);
        RunVideos(server, false, {v}, Options(server, false, c.prefer));
        const QStringList files = FolderEntries(folder_.path());
        if (c.savedExtension.isEmpty()) {
            EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
            EXPECT_EQ(run_.Succeeded(), 0);
            EXPECT_EQ(statuses_[0].last(), "Failed.");
        } else {
            // The title equals the id, so the saved name is the case name plus the extension of
            // the quality that won.
            EXPECT_EQ(files, QStringList{QString(c.name) + c.savedExtension}) << Log().toStdString();
            EXPECT_TRUE(SameBytes(folder_.path() + "/" + files.value(0), world_->small));
        }
        // The loop case leaves this empty: resent redirect requests make its exact request list
        // unfixed.
        if (!c.expectedRequests.isEmpty()) {
            EXPECT_EQ(StreamRequests(server), c.expectedRequests);
        }
        if (!c.expectedQuality.isEmpty()) {
            EXPECT_TRUE(qualities_.contains(c.expectedQuality)) << qualities_.join("|").toStdString();
        }
        // Files are removed after each case, so the next case starts with an empty folder and no
        // "(1)" suffix.
        for (const QString& f : files) QFile::remove(folder_.path() + "/" + f);
    }
}

// A stream cut short over HTTPS (the connection closed after part of the
// announced length) fails and the next quality runs.
TEST_F(DownloadRunTest, CutStreamOverHttpsFails) {
    qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
    swtest::LoopbackWebServer& server = *world_->tls;
    Video v{"cut", "cut"};
    v.streams = {{18, server.Base(true) + "/s/cut/18"}, {35, server.Base(true) + "/s/cut/35"}};
    // The cut route serves part of the clip; the 35 route serves it whole, so the chain ends with
    // cut.flv.
    v.routes["/s/cut/18"] = FileRoute(world_->small, {{"truncate", 20000}});
    v.routes["/s/cut/35"] = FileRoute(world_->small);
    RunVideos(server, true, {v}, Options(server, true));
    EXPECT_TRUE(qualities_.contains("[HQ18] failed, try next: [HQ35]")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("/s/cut/18")) << Log().toStdString();
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"cut.flv"}) << Log().toStdString();
    EXPECT_TRUE(SameBytes(folder_.path() + "/cut.flv", world_->small));
}

// A chunked stream closed before its end fails every time, over HTTP and
// HTTPS, wherever the cut falls: inside a chunk, between chunks, before the
// zero chunk or before the empty line that closes the body. Nothing is
// saved (the access manager let such cuts pass as complete now and then).
TEST_F(DownloadRunTest, CutChunkedStreamFailsAndSavesNothing) {
    qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
    for (const bool tls : {false, true}) {
        swtest::LoopbackWebServer& server = tls ? *world_->tls : *world_->plain;
        for (const char* cut : {"inside", "between", "last", "closing"}) {
            // Each cut is tried three times, so an answer that passes as complete only now and
            // then still fails the test.
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(QString("tls %1 cut %2 round %3").arg(tls).arg(cut).arg(round).toStdString());
                finished_ = 0;
                log_.clear();
                statuses_.clear();
                Video v{"chunks", "chunks"};
                // With preference off only itag 5 is asked for, so the cut stream's failure fails
                // the whole item.
                v.streams = {{5, server.Base(tls) + "/s/chunks/5"}};
                v.routes["/s/chunks/5"] = FileRoute(world_->small, {{"chunk_cut", cut}});
                RunVideos(server, tls, {v}, Options(server, tls, false));
                EXPECT_EQ(statuses_[0].last(), "Failed.");
                EXPECT_EQ(run_.Succeeded(), 0);
                EXPECT_TRUE(FolderEntries(folder_.path()).isEmpty()) << FolderEntries(folder_.path()).join(",").toStdString();
                EXPECT_TRUE(Log().contains("Connection closed: the chunked answer ended")) << Log().toStdString();
            }
        }
    }
}

// The stream request names the host with its port, asks for the data as
// it is, for one answer only, and carries the cookie the watch page set.
TEST_F(DownloadRunTest, StreamRequestHeadCarriesHostIdentityAndCookie) {
    qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        swtest::LoopbackWebServer& server = tls ? *world_->tls : *world_->plain;
        finished_ = 0;
        Video v{"echo", "echo"};
        v.streams = {{5, server.Base(tls) + "/s/echo/5?a=b%20c"}};
        // The watch page's route is replaced to add a cookie. The echo route returns the request
        // head as the body, so the saved file holds that head.
        v.routes["/watch?v=echo"] = QJsonObject{{"body", WatchPage("echo", "echo")}, {"cookie", "visit=1"}};
        v.routes["/s/echo/5?a=b%20c"] = QJsonObject{{"echo", true}};
        RunVideos(server, tls, {v}, Options(server, tls, false));
        QFile saved(folder_.path() + "/echo.flv");
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << Log().toStdString();
        const QList<QByteArray> lines = saved.readAll().split('\n');
        // Splitting on '\n' keeps each line's '\r'. The query's %20 is sent as it stands.
        EXPECT_EQ(lines.value(0), "GET /s/echo/5?a=b%20c HTTP/1.1\r");
        for (const QByteArray& expected :
             {"Host: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r",
              QByteArray("User-Agent: Mozilla/5.0 (X11; Linux x86_64) recaster\r"), QByteArray("Accept: */*\r"),
              QByteArray("Accept-Encoding: identity\r"), QByteArray("Connection: close\r"),
              QByteArray("Cookie: visit=1\r")})
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << " in\n" << lines.join('\n').toStdString();
        // Removed so the next round saves under the same name.
        saved.remove();
    }
}

// A redirect loop ends (Qt follows at most ten redirects) and goes on.
TEST_F(DownloadRunTest, RedirectLoopStopsAndMovesOn) {
    swtest::LoopbackWebServer& server = *world_->plain;
    Video v{"loop", "loop"};
    v.streams = {{18, server.Base(false) + "/s/loop/18"}, {35, server.Base(false) + "/s/loop/35"}};
    v.routes["/s/loop/18"] = QJsonObject{{"redirect", "/s/loop/18"}};
    v.routes["/s/loop/35"] = FileRoute(world_->small);
    RunVideos(server, false, {v}, Options(server, false));
    // The request log shows 18 once, because adjacent repeats are collapsed, and then the 35 that
    // was saved.
    EXPECT_EQ(StreamRequests(server), (QStringList{"/s/loop/18", "/s/loop/35"}));
    EXPECT_TRUE(Log().contains("redirect")) << Log().toStdString();
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"loop.flv"});
}

// Failures of the page and of the info: the item fails, the reason is
// logged and the next address runs.
TEST_F(DownloadRunTest, PageAndInfoFailuresFailTheItemAndGoOn) {
    swtest::LoopbackWebServer& server = *world_->plain;
    // AddTo publishes this page, then the assignment after the loop replaces it with a 404.
    Video missing{"missing", "missing"};  // its page is replaced by a 404 below
    Video refused{"refused", "refused"};
    // The reason is form-encoded; the log is expected to hold it decoded, with spaces for the '+'
    // signs.
    refused.info = "status=fail&errorcode=150&reason=This+video+is+private";
    Video good{"good", "good"};
    good.streams = {{18, server.Base(false) + "/s/good/18"}};
    good.routes["/s/good/18"] = FileRoute(world_->small);
    QJsonObject routes;
    for (const Video* v : {&missing, &refused, &good}) v->AddTo(routes);
    routes["/watch?v=missing"] = QJsonObject{{"status", 404}};
    ASSERT_TRUE(server.SetRoutes(routes));
    run_.Start({server.Base(false) + "/watch?v=missing", server.Base(false) + "/watch?v=refused",
                server.Base(false) + "/watch?v=good"},
               Options(server, false));
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    EXPECT_EQ(statuses_[0].last(), "Failed.");
    EXPECT_EQ(statuses_[1].last(), "Failed.");
    EXPECT_EQ(statuses_[2].last(), "Finish.");
    // Total counts all three addresses, failed ones included.
    EXPECT_EQ(run_.Total(), 3);
    EXPECT_EQ(run_.Succeeded(), 1);
    EXPECT_TRUE(Log().contains("This video is private")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("/watch?v=missing")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("page request")) << Log().toStdString();
    // No stream was asked of the refused video.
    EXPECT_EQ(StreamRequests(server), QStringList{"/s/good/18"});
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"good.mp4"});
}

// Whatever the page says around "video_id=", the info goes to the site's
// own host and path; the match only becomes the query.
TEST_F(DownloadRunTest, PageTextOnlyEverBecomesTheInfoQuery) {
    swtest::LoopbackWebServer& server = *world_->plain;
    QJsonObject routes;
    // The page offers text after "video_id=" that holds path, fragment, user-info and port
    // characters.
    routes["/watch?v=evil"] = QJsonObject{{"body", "<meta name=\"title\" content=\"t\">"
                                                   "video_id=x/../../etc/passwd#@other.example:1/?a=b&"}};
    ASSERT_TRUE(server.SetRoutes(routes));
    QString infoAddress;
    QObject::connect(&run_, &rc::TDownloadRun::InfoAddressChanged, [&](int, const QString& a) { infoAddress = a; });
    run_.Start({server.Base(false) + "/watch?v=evil"}, Options(server, false));
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    const QUrl info(infoAddress);
    EXPECT_EQ(info.host(), "127.0.0.1");
    EXPECT_EQ(info.port(), server.Port());
    EXPECT_EQ(info.path(), "/get_video_info");
    const QStringList requests = server.Requests();
    // Exactly two requests reach the server, the page and the info. No route answers the info, so
    // no stream is asked for and the item fails.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].startsWith("GET /get_video_info?video_id=")) << requests[1].toStdString();
    EXPECT_EQ(statuses_[0].last(), "Failed.");
}

// The info request uses the site's scheme: over HTTPS when the site is.
TEST_F(DownloadRunTest, InfoRequestUsesTheSitesScheme) {
    qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
    swtest::LoopbackWebServer& server = *world_->tls;
    Video v{"secure", "secure"};
    v.streams = {{18, server.Base(true) + "/s/secure/18"}};
    v.routes["/s/secure/18"] = FileRoute(world_->small);
    QString infoAddress;
    QObject::connect(&run_, &rc::TDownloadRun::InfoAddressChanged, [&](int, const QString& a) { infoAddress = a; });
    RunVideos(server, true, {v}, Options(server, true));
    // The info request goes to the HTTPS base of the same host.
    EXPECT_TRUE(infoAddress.startsWith("https://127.0.0.1:")) << infoAddress.toStdString();
    EXPECT_EQ(run_.Succeeded(), 1) << Log().toStdString();
}

struct TlsCase {
    const char* name;
    swtest::LoopbackWebServer* DownloadWorld::*server;
    bool trustCa;
    bool redirectToHttp;
    bool saved;
};

// Certificates are verified: an untrusted or misnamed certificate and a
// redirect from https to http are refused with the host logged; the test CA
// named by SSL_CERT_FILE is trusted.
TEST_F(DownloadRunTest, TlsTable) {
    // Each case's server is taken from the servers array at the same index.
    const TlsCase cases[] = {
        {"self-signed", nullptr, true, false, false},
        {"other name", nullptr, true, false, false},
        {"test CA without SSL_CERT_FILE", nullptr, false, false, false},
        {"test CA via SSL_CERT_FILE", nullptr, true, false, true},
        {"https to http redirect", nullptr, true, true, false},
    };
    swtest::LoopbackWebServer* servers[] = {world_->selfSigned.get(), world_->otherName.get(), world_->tls.get(),
                                            world_->tls.get(), world_->tls.get()};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TlsCase& c = cases[i];
        SCOPED_TRACE(c.name);
        swtest::LoopbackWebServer& server = *servers[i];
        finished_ = 0;
        log_.clear();
        statuses_.clear();
        // SSL_CERT_FILE is set or unset per case, because the cases need different trust.
        if (c.trustCa) qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
        else qunsetenv("SSL_CERT_FILE");
        Video v{"tls", "tls"};
        v.streams = {{5, server.Base(true) + "/s/tls/5"}};
        if (c.redirectToHttp)
            v.routes["/s/tls/5"] = QJsonObject{{"redirect", world_->plain->Base(false) + "/s/tls/5"}};
        else
            v.routes["/s/tls/5"] = FileRoute(world_->small);
        world_->plain->ClearRequests();
        RunVideos(server, true, {v}, Options(server, true, false));
        if (c.saved) {
            EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"tls.flv"}) << Log().toStdString();
            QFile::remove(folder_.path() + "/tls.flv");
        } else {
            EXPECT_EQ(statuses_[0].last(), "Failed.");
            EXPECT_TRUE(FolderEntries(folder_.path()).isEmpty());
            // Each refusal must log the host it came from.
            EXPECT_TRUE(Log().contains("127.0.0.1")) << Log().toStdString();
            EXPECT_TRUE(world_->plain->Requests().isEmpty());
        }
    }
}

// The stream's own TLS connection, alone: it verifies the chain against the
// roots and the name against the address, and reads the body whole.
TEST_F(DownloadRunTest, StreamConnectionVerifiesItsPeer) {
    struct Case {
        const char* name;
        swtest::LoopbackWebServer* server;
        bool trustCa;
        bool saved;
    };
    // The stream reply is used without the run, with the TLS configuration from
    // TrustedTlsConfiguration.
    const Case cases[] = {
        {"test CA via SSL_CERT_FILE", world_->tls.get(), true, true},
        {"test CA, not trusted", world_->tls.get(), false, false},
        {"self-signed", world_->selfSigned.get(), true, false},
        {"other name", world_->otherName.get(), true, false},
    };
    QFile small(world_->small);
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    const QByteArray want = small.readAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trustCa) qputenv("SSL_CERT_FILE", world_->CaFile().toLocal8Bit());
        else qunsetenv("SSL_CERT_FILE");
        QJsonObject routes;
        routes["/s/alone"] = FileRoute(world_->small);
        ASSERT_TRUE(c.server->SetRoutes(routes));
        QNetworkRequest request(QUrl(c.server->Base(true) + "/s/alone"));
        request.setSslConfiguration(rc::TrustedTlsConfiguration());
        rc::TStreamReply reply(request, nullptr);
        QByteArray got;
        bool finished = false;
        // Data is collected on each readyRead, and once more after finished, so bytes left unread
        // at the end are not lost.
        QObject::connect(&reply, &QNetworkReply::readyRead, [&] { got += reply.readAll(); });
        QObject::connect(&reply, &QNetworkReply::finished, [&] { finished = true; });
        ASSERT_TRUE(WaitFor([&] { return finished; }));
        got += reply.readAll();
        if (c.saved) {
            EXPECT_EQ(reply.error(), QNetworkReply::NoError) << reply.errorString().toStdString();
            EXPECT_TRUE(got == want) << got.size() << " of " << want.size() << " bytes";
        } else {
            // A refused peer fails the handshake and hands over no bytes.
            EXPECT_EQ(reply.error(), QNetworkReply::SslHandshakeFailedError) << reply.errorString().toStdString();
            EXPECT_TRUE(got.isEmpty());
        }
    }
}

// Mid-stream the folder holds one growing hidden file; an abort removes it
// and ends with the counts reached.
TEST_F(DownloadRunTest, AbortMidStreamLeavesNoFile) {
    swtest::LoopbackWebServer& server = *world_->plain;
    Video first{"first", "first"};
    first.streams = {{18, server.Base(false) + "/s/first/18"}};
    first.routes["/s/first/18"] = FileRoute(world_->small);
    Video slow{"slow", "slow"};
    slow.streams = {{18, server.Base(false) + "/s/slow/18"}};
    // A big file trickled, so the run is still on item 1 while the test looks at the folder. The
    // third address, never, has no published route.
    slow.routes["/s/slow/18"] = FileRoute(world_->big, {{"trickle", QJsonArray{16384, 0.05}}});
    QJsonObject routes;
    first.AddTo(routes);
    slow.AddTo(routes);
    ASSERT_TRUE(server.SetRoutes(routes));
    run_.Start({server.Base(false) + "/watch?v=first", server.Base(false) + "/watch?v=slow",
                server.Base(false) + "/watch?v=never"},
               Options(server, false));
    QStringList during;
    ASSERT_TRUE(WaitFor([&] {
        during = FolderEntries(folder_.path());
        during.removeAll("first.mp4");
        // The wait requires more than two percent texts and a partial file with data, so the abort
        // lands mid-stream; the timeout is raised to 20000 ms.
        return run_.CurrentIndex() == 1 && percents_.size() > 2 && !during.isEmpty() &&
               QFileInfo(folder_.path() + "/" + during.value(0)).size() > 0;
    }, 20000)) << run_.CurrentIndex() << " " << percents_.join(",").toStdString() << " " << during.join(",").toStdString() << Log().toStdString();
    ASSERT_EQ(during.size(), 1) << during.join(",").toStdString();
    EXPECT_TRUE(during[0].startsWith('.')) << during[0].toStdString();
    run_.Abort();
    // Finished has already been counted straight after Abort, with no event processing in between.
    EXPECT_EQ(finished_, 1);
    EXPECT_EQ(run_.Total(), 3);
    EXPECT_EQ(run_.Succeeded(), 1);
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"first.mp4"});
    // Events are processed before Running is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(run_.Running());
}

// A stream that stops sending fails after the run's stall time; the run goes on.
TEST_F(DownloadRunTest, StalledStreamFailsAndTheRunGoesOn) {
    swtest::LoopbackWebServer& server = *world_->plain;
    Video stalled{"stalled", "stalled"};
    stalled.streams = {{5, server.Base(false) + "/s/stalled/5"}};
    stalled.routes["/s/stalled/5"] = FileRoute(world_->small, {{"stall", 5000}});
    Video good{"good", "good"};
    good.streams = {{5, server.Base(false) + "/s/good/5"}};
    good.routes["/s/good/5"] = FileRoute(world_->small);
    rc::TDownloadOptions o = Options(server, false, false);
    // Set below the route's stall option, so the run gives up on the stalled stream and goes on to
    // the next video.
    o.StallMilliseconds = 1000;
    RunVideos(server, false, {stalled, good}, o);
    EXPECT_EQ(statuses_[0].last(), "Failed.");
    EXPECT_EQ(statuses_[1].last(), "Finish.");
    EXPECT_TRUE(Log().contains("no data")) << Log().toStdString();
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{"good.flv"});
}

// Oversized answers fail with a log line instead of filling memory.
TEST_F(DownloadRunTest, OversizedPageFails) {
    swtest::LoopbackWebServer& server = *world_->plain;
    // Written next to the download folder, not inside it. (8 << 20) + 100 is 8,388,708 bytes, 100
    // bytes above 8 MiB.
    const QString bigPage = folder_.path() + "/../bigpage.html";
    {
        QFile f(bigPage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray((8 << 20) + 100, 'a'));
    }
    QJsonObject routes;
    routes["/watch?v=big"] = FileRoute(bigPage);
    ASSERT_TRUE(server.SetRoutes(routes));
    run_.Start({server.Base(false) + "/watch?v=big"}, Options(server, false));
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    // Removed after the run has ended.
    QFile::remove(bigPage);
    EXPECT_EQ(statuses_[0].last(), "Failed.");
    EXPECT_TRUE(Log().contains("larger than 8 MiB")) << Log().toStdString();
}

// Names: no title gives "_.flv", then "_(1).flv"; an existing file is never
// overwritten.
TEST_F(DownloadRunTest, NamesNeverOverwrite) {
    swtest::LoopbackWebServer& server = *world_->plain;
    {
        QFile f(folder_.path() + "/kept.flv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // a and b have empty titles and share the name "_"; kept collides with the file written above.
    Video a{"a", QString()}, b{"b", QString()}, kept{"kept", "kept"};
    for (Video* v : {&a, &b, &kept}) {
        v->streams = {{5, server.Base(false) + "/s/" + v->id + "/5"}};
        v->routes["/s/" + v->id + "/5"] = FileRoute(world_->small);
    }
    RunVideos(server, false, {a, b, kept}, Options(server, false, false));
    // The second untitled video gets "_(1).flv". kept's download goes to "kept(1).flv", leaving
    // the existing file as it was.
    EXPECT_EQ(FolderEntries(folder_.path()), (QStringList{"_(1).flv", "_.flv", "kept(1).flv", "kept.flv"}));
    QFile f(folder_.path() + "/kept.flv");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep me");
}

}  // namespace
