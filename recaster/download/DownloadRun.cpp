/*
 * Downloads a list of video page addresses one after another. For each one it fetches the page and
 * derives an info request from it, picks a stream address from the parsed info, and writes that
 * stream to a hidden partial file that is renamed only once complete. When the page or the info
 * gives nothing usable, an external download program can take over. Moves to the next address or
 * quality are posted through poster_, and pending_ records which move (4 for the next address, 5
 * for the next quality) is awaited, so that stale or repeated posts are ignored. One reply or
 * hand-over process is active at a time, described by kind_, url_, received_ and the stall timer.
 * Failures go through Fail, which retries the next quality, hands over, or marks the item failed
 * and goes on.
 */
#include "DownloadRun.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include "StreamReply.h"
#include "run/UniqueName.h"

namespace rc {

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/5.0 (X11; Linux x86_64) recaster");
const QString kStatusPage = QStringLiteral("Getting YouTube URLs, please wait...");
const QString kStatusAnalyzed = QStringLiteral("Analyzing finished, ready to download...");
const QString kStatusDownloading = QStringLiteral("Downloading...");
const QString kStatusFinished = QStringLiteral("Finish.");
const QString kStatusFailed = QStringLiteral("Failed.");

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QUrl AddressUrl(const QByteArray& address) { return QUrl(QString::fromUtf8(address), QUrl::TolerantMode); }

}  // namespace

TDownloadRun::TDownloadRun(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
    stall_.setSingleShot(true);
    // The single-shot timer is restarted by each arriving chunk, so it fires only when no data has
    // come for StallMilliseconds (30000 gives "30 s").
    connect(&stall_, &QTimer::timeout, this, [this] {
        FailCurrent(QStringLiteral("no data received for %1 s").arg(options_.StallMilliseconds / 1000.0));
    });
    // Installs the default poster until a caller sets its own.
    SetPoster({});
}

TDownloadRun::~TDownloadRun() {
    // Kills the hand-over process, aborts the reply, and removes an unfinished partial file.
    DropHandOver();
    DropReply();
    DropPartial();
}

void TDownloadRun::SetPoster(Poster poster) {
    // The default poster queues the step, so it runs after the current signal handler returns
    // rather than nested inside a reply's finished signal. 4 leads to NextAddress and any other
    // value to NextQuality.
    if (!poster)
        poster = [this](int n) {
            QMetaObject::invokeMethod(
                this, [this, n] { n == 4 ? NextAddress() : NextQuality(); }, Qt::QueuedConnection);
        };
    poster_ = std::move(poster);
}

void TDownloadRun::Post(int n) {
    // pending_ is set before posting, so the slot receiving this very post accepts it.
    pending_ = n;
    poster_(n);
}

// Attempt 1 maps to Order[0] and attempt kLastAttempt to the last entry. Attempt 0, meaning no
// preference, or any other value gives -1, which StartStream turns into the default stream slot.
int TDownloadRun::QualityOfAttempt(int attempt) const {
    if (attempt < 1 || attempt > kLastAttempt) return -1;
    return options_.Order[size_t(attempt - 1)];
}

QString TDownloadRun::RequestName(TRequest kind) {
    switch (kind) {
    case TRequest::Page: return QStringLiteral("page request");
    case TRequest::Info: return QStringLiteral("info request");
    case TRequest::Stream: return QStringLiteral("stream request");
    case TRequest::HandOver: return QStringLiteral("download program");
    default: return QStringLiteral("request");
    }
}

void TDownloadRun::Start(const QStringList& addresses, const TDownloadOptions& options) {
    if (running_) {
        DropReply();
        DropPartial();
    }
    options_ = options;
    // The trust setting is taken fresh for each run, and the connection cache is emptied so that
    // no earlier connection skips it.
    tls_ = TrustedTlsConfiguration();
    // Connections kept from an earlier run hold the trust they were made with.
    nam_->clearConnectionCache();
    addresses_ = addresses;
    saved_.clear();
    reserved_.clear();
    total_ = int(addresses.size());
    current_ = 0;
    succeeded_ = 0;
    attempt_ = 0;
    running_ = true;
    // The first address is started through the poster like every later one.
    Post(4);
}

void TDownloadRun::NextAddress() {
    // Accepts only a next-address post that is still awaited while running.
    if (!running_ || pending_ != 4) return;
    pending_ = 0;
    streams_ = {};
    if (current_ >= total_) return;
    attempt_ = 0;
    caption_ = addresses_[current_];
    emit CurrentFileChanged(caption_);
    // The caption is the address itself until the page title replaces it.
    Fetch(TRequest::Page, QUrl(caption_, QUrl::TolerantMode));
}

void TDownloadRun::NextQuality() {
    if (!running_ || pending_ != 5) return;
    pending_ = 0;
    // failed keeps the number of the attempt that failed, for the message. For example, when
    // attempt 1 fails the text names attempt 1 as failed and attempt 2 as next.
    const int failed = attempt_++;
    if (attempt_ > kLastAttempt) {
        MarkFailed();
        GoOn();
        return;
    }
    emit QualityChanged(AttemptQuality(failed).ShortName + QStringLiteral(" failed, try next: ") +
                        AttemptQuality(attempt_).ShortName);
    emit ProgressReset(current_);
    StartStream();
}

void TDownloadRun::Abort() {
    if (!running_) return;
    DropHandOver();
    DropReply();
    DropPartial();
    pending_ = 0;
    // Logged only when an item was in progress.
    if (current_ < total_) Log(QStringLiteral("Download cancelled: %1").arg(addresses_[current_]));
    ShowSummary();
}

// Per-request state is reset before anything can fail, so that Fail and Report see this request
// and not the previous one.
void TDownloadRun::Fetch(TRequest kind, const QUrl& url) {
    kind_ = kind;
    url_ = url;
    body_.clear();
    tlsErrors_.clear();
    received_ = 0;
    lastReportMs_ = -1;
    if (!IsWebAddress(url)) {
        Fail(kind, url, QStringLiteral("only http and https addresses are fetched"));
        return;
    }
    if (kind == TRequest::Stream) {
        // The data grows in a hidden file that only gets its name when complete.
        partial_ = std::make_unique<QFile>();
        bool created = false;
        // Up to 100 random 16-hex-digit names are tried. NewOnly refuses an existing file, so a
        // name clash just draws another name.
        for (int tries = 0; tries < 100 && !created; ++tries) {
            partial_->setFileName(options_.Folder + QStringLiteral(".recaster-%1.part")
                                                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0')));
            // Unbuffered writes reach the file immediately, so a write error shows at the write in
            // ReplyReadyRead.
            created = partial_->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        }
        if (!created) {
            const QString error = partial_->errorString();
            partial_.reset();
            Fail(kind, url, QStringLiteral("cannot create a file in %1: %2").arg(options_.Folder, error));
            return;
        }
    }
    QNetworkRequest request(url);
    // Redirects from https to http are refused, and at most 10 hops are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader("Accept", "*/*");
    // Identity encoding keeps the received byte count comparable with Content-Length and the
    // stream bytes unchanged on disk.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setSslConfiguration(tls_);
    clock_.start();
    // The stream, the one large answer, is read on this thread from its own
    // connection (decrypted where it is written, its end checked by us);
    // pages and info answers go through the access manager.
    if (kind == TRequest::Stream) reply_ = new TStreamReply(request, nam_->cookieJar(), this);
    else reply_ = nam_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &TDownloadRun::ReplyReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &TDownloadRun::ReplyFinished);
    connect(reply_, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        // Never ignored: the request fails with these reasons.
        for (const QSslError& e : errors) tlsErrors_ << e.errorString();
    });
    connect(reply_, &QNetworkReply::redirected, this, [this](const QUrl& to) {
        if (!IsWebAddress(to)) FailCurrent(QStringLiteral("redirected to %1, which is not fetched").arg(to.toString()));
    });
    // The stall timer runs from the request on, so a server that never answers also fails.
    stall_.start(options_.StallMilliseconds);
}

void TDownloadRun::StartStream() {
    const int quality = QualityOfAttempt(attempt_);
    // Valid quality q reads slot q + 1; for example, quality 0 reads slot 1. Slot 0 is never
    // reached this way unless kDefaultStreamSlot is 0.
    const int slot = quality >= 0 && quality < kQualityCount ? quality + 1 : kDefaultStreamSlot;
    const QByteArray& address = streams_[size_t(slot)];
    // An empty slot fails this attempt without a request; with the quality preference, Fail then
    // posts the next attempt.
    if (address.isEmpty()) {
        kind_ = TRequest::Stream;
        Fail(TRequest::Stream, QUrl(),
             QStringLiteral("the info lists no stream %1").arg(AttemptQuality(attempt_).StreamId));
        return;
    }
    Fetch(TRequest::Stream, AddressUrl(address));
}

void TDownloadRun::ReplyReadyRead() {
    if (!reply_) return;
    stall_.start(options_.StallMilliseconds);
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Bodies of non-2xx answers are discarded; ReplyFinished reports their status.
    if (status < 200 || status > 299) {
        reply_->skip(reply_->bytesAvailable());  // an error body is never kept
        return;
    }
    if (kind_ == TRequest::Stream) {
        // Straight to the file through one reused buffer.
        if (streamBuffer_.isEmpty()) streamBuffer_.resize(1 << 20);
        qint64 n;
        while ((n = reply_->read(streamBuffer_.data(), streamBuffer_.size())) > 0) {
            received_ += n;
            if (partial_->write(streamBuffer_.constData(), n) != n) {
                FailCurrent(QStringLiteral("cannot write %1: %2").arg(partial_->fileName(), partial_->errorString()));
                return;
            }
        }
    } else {
        const QByteArray data = reply_->readAll();
        received_ += data.size();
        body_ += data;
        // Page and info answers are held in memory, so they are capped; limit >> 20 turns the byte
        // limit into MiB for the message.
        const qint64 limit = kind_ == TRequest::Page ? kMaxPageBytes : kMaxInfoBytes;
        if (body_.size() > limit) {
            FailCurrent(QStringLiteral("the answer is larger than %1 MiB").arg(limit >> 20));
            return;
        }
    }
    Report(false);
}

void TDownloadRun::Report(bool final) {
    const qint64 ms = clock_.elapsed();
    // Reports are thinned to one per kReportIntervalMs; the final report is always sent.
    if (!final && lastReportMs_ >= 0 && ms - lastReportMs_ < kReportIntervalMs) return;
    lastReportMs_ = ms;
    TProgressReport r;
    r.Status = kind_ == TRequest::Page ? kStatusPage : kind_ == TRequest::Stream ? kStatusDownloading : QString();
    r.BytesRead = received_;
    r.ElapsedSeconds = double(ms) / 1000.0;
    const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    // Percent and time left need a known length. Example: 250000 of 1000000 bytes after 5 s gives
    // 25%, a rate of 50000 B/s, and 15 s left.
    const qint64 expected = length.isValid() ? length.toLongLong() : 0;
    if (expected > 0) {
        r.DataSize = expected;
        r.Percent = int(std::min<qint64>(100, received_ * 100 / expected));
        const double rate = r.ElapsedSeconds > 0 ? double(received_) / r.ElapsedSeconds : 0;
        if (rate > 0) r.TimeLeftSeconds = qint64(double(std::max<qint64>(0, expected - received_)) / rate + 0.5);
    }
    if (kind_ == TRequest::Stream) emit QualityChanged(AttemptQuality(attempt_).Description);
    emit ProgressChanged(current_, ProgressCellsFor(r));
}

void TDownloadRun::ReplyFinished() {
    // A local copy is kept because ReplyReadyRead may drop reply_ through FailCurrent.
    QNetworkReply* reply = reply_;
    if (!reply) return;
    stall_.stop();
    // Whatever arrived with the end.
    if (reply->bytesAvailable() > 0) {
        ReplyReadyRead();
        // The read already failed the request and moved on.
        if (!reply_) return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    QString reason;
    // The checks run in order: network error (with the TLS reasons or host added), HTTP status,
    // final address after redirects, then a length mismatch.
    if (reply->error() != QNetworkReply::NoError) {
        reason = reply->errorString();
        if (!tlsErrors_.isEmpty())
            reason = QStringLiteral("host %1: %2 (%3)").arg(reply->url().host(), reason, tlsErrors_.join("; "));
        else if (reply->error() == QNetworkReply::SslHandshakeFailedError ||
                 reply->error() == QNetworkReply::InsecureRedirectError)
            reason = QStringLiteral("host %1: %2").arg(reply->url().host(), reason);
    } else if (status < 200 || status > 299) {
        reason = QStringLiteral("the server answered %1").arg(status);
    } else if (!IsWebAddress(reply->url())) {
        reason = QStringLiteral("the answer came from %1, which is not fetched").arg(reply->url().toString());
    } else if (length.isValid() && length.toLongLong() != received_) {
        reason = QStringLiteral("the answer ended after %1 of %2 bytes").arg(received_).arg(length.toLongLong());
    }
    if (!reason.isEmpty()) {
        FailCurrent(reason);
        return;
    }
    // The final report is made before DropReply, while the reply's Content-Length can still be
    // read.
    Report(true);
    DropReply();
    switch (kind_) {
    case TRequest::Page: PageDone(); break;
    case TRequest::Info: InfoDone(); break;
    case TRequest::Stream: StreamDone(); break;
    default: break;
    }
}

void TDownloadRun::PageDone() {
    const QString page = QString::fromUtf8(body_);
    caption_ = PageTitle(page);
    emit ItemCaptionChanged(current_, caption_);
    emit CurrentFileChanged(caption_);
    // The info goes to the site itself, over the site's scheme; the page's
    // text only ever becomes the query.
    QUrl info = options_.Site.Base;
    info.setPath(QStringLiteral("/get_video_info"));
    const QString query = VideoIdQuery(page);
    // With no video id and the program installed, the item is handed over. Otherwise the info
    // request is still made, without a query.
    if (query.isEmpty() && !QStandardPaths::findExecutable(options_.HandOverProgram).isEmpty() &&
        HandOver(QStringLiteral("the page gives no video id")))
        return;
    if (!query.isEmpty())
        info.setQuery(QString::fromLatin1(QUrl::toPercentEncoding(query, "=&")), QUrl::StrictMode);
    emit InfoAddressChanged(current_, info.toString());
    Fetch(TRequest::Info, info);
}

void TDownloadRun::InfoDone() {
    // A failure reason in the info is only logged; whether any stream address was parsed decides
    // what follows.
    if (const auto reason = InfoFailure(body_))
        Log(QStringLiteral("Download: the site gives no video for %1: %2").arg(addresses_[current_], *reason));
    streams_ = ParseStreamMap(body_);
    // When all slots are empty and no hand-over starts, StartStream fails with the missing stream.
    if (streams_ == TStreamAddresses{} && HandOver(QStringLiteral("the info lists no stream"))) return;
    TProgressCells cells;
    cells.Status = kStatusAnalyzed;
    emit ProgressChanged(current_, cells);
    emit ProgressReset(current_);
    // Attempt 0 takes the default stream; attempt 1 starts the preferred order.
    attempt_ = options_.PreferQuality ? 1 : 0;
    emit QualityChanged(AttemptQuality(attempt_).Description);
    StartStream();
}

void TDownloadRun::StreamDone() {
    // Closing flushes the file, so that a write error still pending shows in error() below.
    partial_->close();
    if (partial_->error() != QFileDevice::NoError) {
        Fail(TRequest::Stream, url_, QStringLiteral("cannot write %1: %2").arg(partial_->fileName(), partial_->errorString()));
        return;
    }
    const QString name = DownloadFileName(caption_, AttemptQuality(attempt_).Extension);
    QString reason;
    const QString from = partial_->fileName();
    // Releasing the handle before the rename leaves no open file on it.
    partial_.reset();
    if (!SaveAs(from, name, &reason)) {
        // partial_ is already released, so Fail's DropPartial would not remove this file; it is
        // removed here.
        QFile::remove(from);
        Fail(TRequest::Stream, url_, reason);
    }
}

bool TDownloadRun::SaveAs(const QString& from, const QString& name, QString* reason) {
    // The name is chosen when the data is complete; a name that appeared
    // meanwhile is never overwritten (rename refuses), the next one is taken.
    for (;;) {
        // reserved_ is cleared by Start and shared by every SaveAs call of the run.
        const QString unique = UniqueFileName(options_.Folder, name, &reserved_);
        if (unique.isEmpty()) {
            *reason = QStringLiteral("no free file name for %1 in %2").arg(name, options_.Folder);
            return false;
        }
        const QString candidate = options_.Folder + unique;
        if (QFile::rename(from, candidate)) {
            Saved(candidate);
            return true;
        }
        // The rename failed, and no file took the name, so the loop cannot move on to another
        // name.
        if (!QFileInfo::exists(candidate)) {
            *reason = QStringLiteral("cannot rename the download to %1").arg(candidate);
            return false;
        }
    }
}

void TDownloadRun::Saved(const QString& path) {
    saved_ << path;
    TProgressCells cells;
    cells.Status = kStatusFinished;
    emit ProgressChanged(current_, cells);
    ++succeeded_;
    GoOn();
}

// Collects the stream ids in attempt order without repeats, followed by "b". Joined with '/', this
// becomes the program's fallback list; for example, ids 7, 3, 3 give "7/3/b".
QStringList TDownloadRun::HandOverFormats() const {
    QStringList ids;
    if (options_.PreferQuality) {
        for (int attempt = 1; attempt <= kLastAttempt; ++attempt) {
            const QString id = QString::number(AttemptQuality(attempt).StreamId);
            if (!ids.contains(id)) ids << id;
        }
    } else {
        ids << QString::number(kDefaultStreamId);
    }
    ids << QStringLiteral("b");
    return ids;
}

// Returns false when the program or the temporary folder is missing, so that the caller continues
// with its own failure path.
bool TDownloadRun::HandOver(const QString& why) {
    const QString address = addresses_.value(current_);
    const QString program = QStandardPaths::findExecutable(options_.HandOverProgram);
    if (program.isEmpty()) {
        Log(QStringLiteral("Download: %1 for %2; installing %3 enables the site").arg(why, address, options_.HandOverProgram));
        return false;
    }
    // The temporary folder is deleted with handOverDir_ when DropHandOver resets it.
    handOverDir_ = std::make_unique<QTemporaryDir>(options_.Folder + QStringLiteral(".recaster-get-XXXXXX"));
    if (!handOverDir_->isValid()) {
        Log(QStringLiteral("Download: cannot make a folder in %1: %2").arg(options_.Folder, handOverDir_->errorString()));
        handOverDir_.reset();
        return false;
    }
    {
        // The version query blocks for up to 10 s and only feeds the log line.
        QProcess version;
        version.start(program, {QStringLiteral("--version")});
        const QString v = version.waitForFinished(10000) ? QString::fromUtf8(version.readAllStandardOutput()).trimmed()
                                                         : QStringLiteral("of unknown version");
        Log(QStringLiteral("Download: %1 for %2; handing it to %3 %4").arg(why, address, program, v));
    }
    kind_ = TRequest::HandOver;
    url_ = QUrl(address);
    received_ = 0;
    lastReportMs_ = -1;
    handOverLine_.clear();
    handOverFile_.clear();
    handOverError_.clear();
    handOver_ = new QProcess(this);
    handOver_->setProgram(program);
    // The progress template and the two --print options make the program write the RCPROGRESS,
    // RCTITLE and RCFILE lines that HandOverOutput parses.
    handOver_->setArguments({"--ignore-config", "--no-playlist", "--newline", "--progress", "--no-simulate",
                             "--no-colors", "-f", HandOverFormats().join('/'), "--progress-template",
                             "download:RCPROGRESS %(progress.downloaded_bytes)s %(progress.total_bytes)s "
                             "%(progress.total_bytes_estimate)s %(progress.elapsed)s %(progress.eta)s",
                             "--print", "video:RCTITLE %(title)s", "--print", "after_move:RCFILE %(filepath)s",
                             "-o", handOverDir_->path() + "/media.%(ext)s", "--", address});
    // Its own process group, so that an abort ends whatever it started too.
    handOver_->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(handOver_, &QProcess::readyReadStandardOutput, this, &TDownloadRun::HandOverOutput);
    connect(handOver_, &QProcess::readyReadStandardError, this, [this] {
        const QStringList lines = QString::fromUtf8(handOver_->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        // The last non-warning line of standard error is kept as the reason for a non-zero exit.
        for (const QString& line : lines)
            if (!line.startsWith(QLatin1String("WARNING"))) handOverError_ = line.trimmed();
    });
    connect(handOver_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // A crash is reported as exit code -1, so it always counts as a failure.
        HandOverFinished(status == QProcess::NormalExit ? code : -1);
    });
    clock_.start();
    handOver_->start();
    return true;
}

void TDownloadRun::HandOverOutput() {
    // Output may end mid-line, so the remainder stays in handOverLine_ until its newline arrives.
    handOverLine_ += handOver_->readAllStandardOutput();
    qsizetype end;
    while ((end = handOverLine_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(handOverLine_.left(end)).trimmed();
        handOverLine_.remove(0, end + 1);
        if (line.startsWith(QLatin1String("RCTITLE "))) {
            caption_ = line.mid(8);
            emit ItemCaptionChanged(current_, caption_);
            emit CurrentFileChanged(caption_);
        } else if (line.startsWith(QLatin1String("RCFILE "))) {
            handOverFile_ = line.mid(7);
        } else if (line.startsWith(QLatin1String("RCPROGRESS "))) {
            const QStringList v = line.split(' ');
            auto number = [&](int i) { return v.value(i).toDouble(); };  // "NA" reads as 0
            // The byte count is updated on every line, even when the report itself is skipped by
            // the interval check.
            received_ = qint64(number(1));
            const qint64 ms = clock_.elapsed();
            if (lastReportMs_ >= 0 && ms - lastReportMs_ < kReportIntervalMs) continue;
            lastReportMs_ = ms;
            TProgressReport r;
            r.Status = kStatusDownloading;
            r.BytesRead = received_;
            // The exact total is used when known, the estimate otherwise.
            r.DataSize = qint64(number(2) > 0 ? number(2) : number(3));
            r.ElapsedSeconds = number(4) > 0 ? number(4) : double(ms) / 1000.0;
            r.TimeLeftSeconds = qint64(number(5));
            if (r.DataSize > 0) r.Percent = int(std::min<qint64>(100, r.BytesRead * 100 / r.DataSize));
            emit ProgressChanged(current_, ProgressCellsFor(r));
        }
    }
}

void TDownloadRun::HandOverFinished(int exitCode) {
    // Remaining output is read first, so that a last RCFILE line is not lost.
    HandOverOutput();
    const QString program = handOver_->program();
    const QString file = handOverFile_;
    const QString error = handOverError_;
    QString reason;
    if (exitCode != 0) {
        reason = QStringLiteral("%1 ended with %2: %3").arg(program).arg(exitCode).arg(error);
    } else if (file.isEmpty() || !QFileInfo(file).isFile()) {
        reason = QStringLiteral("%1 saved no file").arg(program);
    } else {
        // The extension comes from the file the program saved.
        const QString name = DownloadFileName(caption_, '.' + QFileInfo(file).suffix());
        if (SaveAs(file, name, &reason)) {
            DropHandOver();
            return;
        }
    }
    DropHandOver();
    Fail(TRequest::HandOver, url_, reason);
}

void TDownloadRun::DropHandOver() {
    if (QProcess* p = handOver_) {
        handOver_ = nullptr;
        p->disconnect(this);
        if (p->state() != QProcess::NotRunning) {
            // The negative pid kills the whole process group that setpgid created, including the
            // program's children.
            if (p->processId() > 0) ::kill(-pid_t(p->processId()), SIGKILL);
            p->kill();
            p->waitForFinished(5000);
        }
        p->deleteLater();
    }
    handOverDir_.reset();
}

void TDownloadRun::FailCurrent(const QString& reason) {
    // kind_ is read first so the failure names the request that was running.
    const TRequest kind = kind_;
    DropReply();
    Fail(kind, url_, reason);
}

void TDownloadRun::Fail(TRequest kind, const QUrl& url, const QString& reason) {
    DropPartial();
    QString what = RequestName(kind);
    if (kind == TRequest::Stream) what += ' ' + AttemptQuality(attempt_).ShortName;
    if (!url.isEmpty()) what += ' ' + url.toDisplayString();
    Log(QStringLiteral("Download failed: %1: %2: %3").arg(addresses_.value(current_), what.simplified(), reason));
    // With the quality preference, a failed stream attempt posts the next quality; without it,
    // attempt_ is 0 and the item fails.
    if (kind == TRequest::Stream && options_.PreferQuality && attempt_ >= 1) {
        Post(5);
        return;
    }
    // A failed info request still gets a chance through the external program.
    if (kind == TRequest::Info && HandOver(QStringLiteral("the info request failed"))) return;
    MarkFailed();
    GoOn();
}

void TDownloadRun::MarkFailed() {
    TProgressCells cells;
    cells.Status = kStatusFailed;
    emit ProgressChanged(current_, cells);
}

void TDownloadRun::GoOn() {
    // Either the summary or the next address; there is no other exit from an item.
    ++current_;
    if (current_ >= total_) ShowSummary();
    else Post(4);
}

void TDownloadRun::ShowSummary() {
    running_ = false;
    streams_ = {};
    emit Finished();
}

void TDownloadRun::DropReply() {
    // Disconnecting before abort() keeps the finished signal that abort emits away from
    // ReplyFinished. deleteLater is used because this may run inside one of the reply's own
    // signals.
    stall_.stop();
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TDownloadRun::DropPartial() {
    if (partial_) {
        // The partial file is deleted, not kept, whenever it is dropped before StreamDone has
        // renamed it.
        partial_->close();
        partial_->remove();
        partial_.reset();
    }
}

}  // namespace rc
