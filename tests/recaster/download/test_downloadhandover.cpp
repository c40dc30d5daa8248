// The hand-over to yt-dlp when the site's info service gives no stream: the
// generic extractor fetches a page's <video> from the loopback server, with
// progress; an abort leaves no file and no process; its errors and its
// absence are logged.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "DownloadFixture.h"
#include "download/DownloadRun.h"

using namespace rctest;

namespace {

// The suite shares one DownloadWorld and its servers; each test gets its own download folder and
// TDownloadRun, and collects log lines, statuses, percents other than "100%", and the count of
// Finished signals.
class HandOverTest : public WithDownloadWorld<::testing::Test> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ok_) << world_->error.toStdString();
        ASSERT_TRUE(folder_.isValid());
        // The world leaves PATH cut down to its bin folder; here the full PATH returns so yt-dlp
        // can be found, and TearDown cuts it down again.
        world_->RestorePath();
        QObject::connect(&run_, &rc::TDownloadRun::LogLine, [this](const QString& l) { log_ << l; });
        QObject::connect(&run_, &rc::TDownloadRun::ProgressChanged, [this](int, const rc::TProgressCells& c) {
            if (!c.Status.isEmpty()) statuses_ << c.Status;
            if (!c.Percent.isEmpty() && c.Percent != "100%") percents_ << c.Percent;
        });
        QObject::connect(&run_, &rc::TDownloadRun::Finished, [this] { ++finished_; });
    }
    void TearDown() override { world_->LimitPath(); }

    // A watch page without "video_id=" holding a <video> of `media`.
    void Start(const QJsonObject& media) {
        // The plain HTTP server; each test replaces its routes.
        swtest::LoopbackWebServer& server = *world_->plain;
        QJsonObject routes;
        routes["/watch?v=gen"] = QJsonObject{
            {"body", "<html><head><title>Generic clip</title></head><body>"
                     "<video src=\"/media/clip.mp4\"></video></body></html>"}};
        routes["/media/clip.mp4"] = media;
        ASSERT_TRUE(server.SetRoutes(routes));
        rc::TDownloadOptions o;
        o.Folder = folder_.path() + "/";
        o.Site = {QUrl(server.Base(false)), "127.0.0.1"};
        run_.Start({server.Base(false) + "/watch?v=gen"}, o);
    }
    // Processes whose command line names the download folder.
    int ProcessesInFolder() const {
        int n = 0;
        // Scans /proc: numeric entries are processes, and one counts when its command line
        // contains the download folder's path.
        for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile f("/proc/" + pid + "/cmdline");
            if (pid.toInt() > 0 && f.open(QIODevice::ReadOnly) && f.readAll().contains(folder_.path().toUtf8())) ++n;
        }
        return n;
    }
    QString Log() const { return log_.join("\n"); }

    QTemporaryDir folder_;
    rc::TDownloadRun run_;
    QStringList log_, statuses_, percents_;
    int finished_ = 0;
};

TEST_F(HandOverTest, GenericPageIsFetchedByteIdenticalWithProgress) {
    Start(FileRoute(world_->small, {{"trickle", QJsonArray{20000, 0.2}}}));
    // Waits for Finished, at most the default two minutes.
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    ASSERT_EQ(run_.SavedFiles().size(), 1) << Log().toStdString();
    const QString saved = run_.SavedFiles()[0];
    EXPECT_TRUE(saved.endsWith(".mp4"));
    EXPECT_TRUE(QFileInfo(saved).fileName().startsWith("Generic clip")) << saved.toStdString();
    EXPECT_TRUE(SameBytes(saved, world_->small));
    // The folder holds only the saved file, no leftovers.
    EXPECT_EQ(FolderEntries(folder_.path()), QStringList{QFileInfo(saved).fileName()});
    EXPECT_TRUE(statuses_.contains("Downloading..."));
    EXPECT_FALSE(percents_.isEmpty());
    EXPECT_TRUE(Log().contains("yt-dlp 20")) << Log().toStdString();  // its version
    EXPECT_EQ(statuses_.last(), "Finish.");
}

TEST_F(HandOverTest, AbortLeavesNoFileAndNoProcess) {
    Start(FileRoute(world_->big, {{"trickle", QJsonArray{8000, 0.1}}}));
    // Stops waiting at the first intermediate percent or a finish; finished_ must still be 0, so
    // the abort comes mid-transfer.
    ASSERT_TRUE(WaitFor([&] { return !percents_.isEmpty() || finished_ > 0; })) << Log().toStdString();
    ASSERT_EQ(finished_, 0);
    EXPECT_GE(ProcessesInFolder(), 1);
    // Abort is checked to emit Finished before it returns and to leave the folder empty with no
    // process naming it.
    run_.Abort();
    EXPECT_EQ(finished_, 1);
    EXPECT_TRUE(FolderEntries(folder_.path()).isEmpty());
    EXPECT_EQ(ProcessesInFolder(), 0);
}

TEST_F(HandOverTest, MissingMediaFailsWithTheErrorLogged) {
    // The media route answers with status 404.
    Start(QJsonObject{{"status", 404}});
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    EXPECT_EQ(statuses_.last(), "Failed.");
    EXPECT_TRUE(Log().contains("ERROR")) << Log().toStdString();
    EXPECT_TRUE(FolderEntries(folder_.path()).isEmpty());
}

TEST_F(HandOverTest, WithoutTheProgramTheLogSaysWhatEnablesTheSite) {
    // Cuts PATH down before Start, so yt-dlp is not found; the later TearDown doing it again does
    // no harm.
    world_->LimitPath();
    Start(FileRoute(world_->small));
    ASSERT_TRUE(WaitFor([&] { return finished_ > 0; }));
    EXPECT_EQ(statuses_.last(), "Failed.");
    EXPECT_TRUE(Log().contains("installing yt-dlp enables the site")) << Log().toStdString();
    EXPECT_TRUE(FolderEntries(folder_.path()).isEmpty());
}

}  // namespace
