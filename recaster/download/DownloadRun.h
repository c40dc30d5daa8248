#pragma once
// The download run of Step6: for each watch-page address the page, the
// site's video info and one stream, tried in the user's quality order, saved
// in the download folder. One web request is active at a time; each answer
// starts the next step. The run owns no widget: it reports through signals,
// and the next address and the next quality are deferred through the
// poster (WM_USER+4 and WM_USER+5 of the main window).
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "DownloadText.h"
#include "Qualities.h"
#include "VideoSite.h"

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;
class QTemporaryDir;
class QFile;

namespace rc {

struct TDownloadOptions {
    QString Folder;  // ends with a separator
    bool PreferQuality = true;
    TPreferenceOrder Order = kDefaultOrder;
    TVideoSite Site;
    int StallMilliseconds = 30000;  // a request that receives nothing this long fails
    // The program the site's pages go to when the info service gives no
    // stream: looked up on PATH when the hand-over happens.
    QString HandOverProgram = QStringLiteral("yt-dlp");
};

class TDownloadRun : public QObject {
    Q_OBJECT
public:
    // Posts message WM_USER+n (4: next address, 5: next quality).
    using Poster = std::function<void(int)>;

    static constexpr qint64 kMaxPageBytes = 8 << 20;
    static constexpr qint64 kMaxInfoBytes = 1 << 20;
    static constexpr int kReportIntervalMs = 250;
    // The last attempt: the eighth preference slot.
    static constexpr int kLastAttempt = kQualityCount;

    explicit TDownloadRun(QObject* parent = nullptr);
    ~TDownloadRun() override;

    // The default poster queues the call on this object.
    void SetPoster(Poster poster);

    void Start(const QStringList& addresses, const TDownloadOptions& options);
    void NextAddress();  // WM_USER+4
    void NextQuality();  // WM_USER+5
    // Cancels the running request, removes its partial data and shows the
    // summary with the counts reached.
    void Abort();

    bool Running() const { return running_; }
    int Total() const { return total_; }
    int CurrentIndex() const { return current_; }
    int Succeeded() const { return succeeded_; }
    // 0: the default quality; 1..8: the preference slot tried.
    int Attempt() const { return attempt_; }
    const QStringList& SavedFiles() const { return saved_; }
    const TStreamAddresses& StreamAddresses() const { return streams_; }
    const TDownloadOptions& Options() const { return options_; }

    // The quality an attempt fetches (attempt 0 and slots outside 0..7:
    // the default quality).
    int QualityOfAttempt(int attempt) const;
    const TQuality& AttemptQuality(int attempt) const { return QualityAt(QualityOfAttempt(attempt)); }

signals:
    void ItemCaptionChanged(int item, const QString& caption);
    void CurrentFileChanged(const QString& text);
    void InfoAddressChanged(int item, const QString& address);
    void ProgressChanged(int item, const rc::TProgressCells& cells);
    // The bar back at 0 and "0%".
    void ProgressReset(int item);
    void QualityChanged(const QString& text);
    void LogLine(const QString& line);
    // All addresses done, or aborted: the summary.
    void Finished();

private:
    enum class TRequest { None, Page, Info, Stream, HandOver };

    void Post(int n);
    void Fetch(TRequest kind, const QUrl& url);
    void StartStream();
    void ReplyReadyRead();
    void ReplyFinished();
    void Report(bool final);
    void PageDone();
    void InfoDone();
    void StreamDone();
    // Moves a complete download to its unique name in the folder; false
    // (with the reason) when it cannot.
    bool SaveAs(const QString& from, const QString& name, QString* reason);
    void Saved(const QString& path);
    // The hand-over of the current address to the download program: true
    // when it started (it reports like a stream request), false when the
    // program is not installed (the log says so).
    bool HandOver(const QString& why);
    void HandOverOutput();
    void HandOverFinished(int exitCode);
    void DropHandOver();
    QStringList HandOverFormats() const;
    // Ends the running request (if any) as failed.
    void FailCurrent(const QString& reason);
    void Fail(TRequest kind, const QUrl& url, const QString& reason);
    void MarkFailed();
    void GoOn();
    void ShowSummary();
    void DropReply();
    void DropPartial();
    void Log(const QString& line) { emit LogLine(line); }
    static QString RequestName(TRequest kind);

    QNetworkAccessManager* nam_;
    Poster poster_;
    TDownloadOptions options_;
    QSslConfiguration tls_;
    QStringList addresses_;
    bool running_ = false;
    int pending_ = 0;  // the message posted and not yet handled
    int total_ = 0, current_ = 0, succeeded_ = 0, attempt_ = 0;
    QStringList saved_;
    QSet<QString> reserved_;
    TStreamAddresses streams_;
    QString caption_;

    QProcess* handOver_ = nullptr;
    std::unique_ptr<QTemporaryDir> handOverDir_;
    QByteArray handOverLine_;
    QString handOverFile_, handOverError_;

    QPointer<QNetworkReply> reply_;
    TRequest kind_ = TRequest::None;
    QUrl url_;
    QByteArray body_;
    QByteArray streamBuffer_;
    QStringList tlsErrors_;
    std::unique_ptr<QFile> partial_;  // the hidden file the stream grows in
    qint64 received_ = 0;
    QElapsedTimer clock_;
    qint64 lastReportMs_ = -1;
    QTimer stall_;
};

}  // namespace rc
