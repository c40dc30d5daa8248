/*
 * A QNetworkReply for GET that speaks HTTP/1.1 over its own TCP or TLS socket. The constructor
 * queues Connect. The socket's connected or encrypted signal triggers SendRequest, and readyRead
 * drives Pull, which feeds socket bytes through THttpResponseParser into buffer_. HeadDone turns
 * the head into reply attributes, a redirect or an error. Readers get bytes through readData:
 * first from buffer_ between begin_ and end_, then, for plainly framed bodies, straight from the
 * socket. Every ending goes through Finish, which done_ makes one-shot, and each handler returns
 * early once done_ is set.
 */
#include "StreamReply.h"

#include "TlsSocket.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <algorithm>
#include <cstring>

namespace rc {

namespace {

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool IsHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

bool HasLineBreak(const QByteArray& s) { return s.contains('\r') || s.contains('\n') || s.contains('\0'); }

// The error the access manager gives for an HTTP error status.
QNetworkReply::NetworkError StatusError(int status) {
    // Statuses below 400 give NoError, so a non-2xx answer such as 304, or a redirect without
    // Location, finishes without an error.
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 400 && status <= 499) return QNetworkReply::UnknownContentError;
        if (status >= 500) return QNetworkReply::UnknownServerError;
        return QNetworkReply::NoError;
    }
}

}  // namespace

TStreamReply::TStreamReply(const QNetworkRequest& request, QNetworkCookieJar* cookies, QObject* parent)
    : QNetworkReply(parent), cookies_(cookies) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    // With Unbuffered, QIODevice keeps no buffer of its own, so reads reach readData directly.
    // Connect is queued so the creator can connect to the signals before any can be emitted.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QMetaObject::invokeMethod(this, [this] { Connect(url()); }, Qt::QueuedConnection);
}

TStreamReply::~TStreamReply() { DropSocket(); }

void TStreamReply::Connect(const QUrl& address) {
    if (done_) return;
    // Non-web schemes and addresses without a host finish through Finish, so the usual signals
    // still fire.
    if (!IsWebScheme(address) || address.host().isEmpty()) {
        Finish(ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(address.scheme()));
        return;
    }
    // Connect also runs for each redirect, so the parser and buffer indexes are reset for a fresh
    // answer.
    parser_ = {};
    begin_ = end_ = 0;
    tls_ = IsHttps(address);
    const QString host = address.host(QUrl::FullyEncoded);
    if (tls_) {
        auto* socket = new TTlsSocket(this);
        socket_ = socket;
        // Over TLS the request is sent on the socket's encrypted signal rather than on connected.
        connect(socket, &TTlsSocket::encrypted, this, &TStreamReply::SendRequest);
        connect(socket, &TTlsSocket::readyRead, this, &TStreamReply::SocketReadyRead);
        connect(socket, &TTlsSocket::disconnected, this, &TStreamReply::SocketEnded);
        connect(socket, &TTlsSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { SocketError(e); });
        // The request's roots (the system's when it names none).
        socket->connectToHostEncrypted(host, quint16(address.port(443)), request().sslConfiguration().caCertificates());
    } else {
        auto* socket = new QTcpSocket(this);
        socket_ = socket;
        connect(socket, &QTcpSocket::connected, this, &TStreamReply::SendRequest);
        connect(socket, &QTcpSocket::readyRead, this, &TStreamReply::SocketReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &TStreamReply::SocketEnded);
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) { SocketError(e); });
        socket->connectToHost(host, quint16(address.port(80)));
    }
}

void TStreamReply::SendRequest() {
    if (done_ || !socket_) return;
    const QUrl address = url();
    QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
    // An empty path becomes /; the query is appended fully encoded.
    if (target.isEmpty()) target = "/";
    if (address.hasQuery()) target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
    // A host containing ':' is an IPv6 literal and is bracketed. The port is added only when it is
    // not the scheme's default; e.g. http on 8080 gives host:8080.
    if (host.contains(':')) host = '[' + host + ']';
    const int port = address.port(-1);
    if (port >= 0 && port != (tls_ ? 443 : 80)) host += ':' + QByteArray::number(port);

    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // Any CR, LF or NUL in the target, host or a header, a space in the target, or a ':' in a name
    // marks the head unsafe; it is still built but never sent.
    bool unsafe = target.contains(' ') || HasLineBreak(target) || HasLineBreak(host);
    const QNetworkRequest& r = request();
    QList<QByteArray> names = r.rawHeaderList();
    auto add = [&](const QByteArray& name, const QByteArray& value) {
        unsafe = unsafe || HasLineBreak(name) || HasLineBreak(value) || name.contains(':');
        head += name + ": " + value + "\r\n";
    };
    for (const QByteArray& name : names) {
        const QByteArray lower = name.toLower();
        // This method writes Host, Cookie and Connection itself, and a GET carries no
        // Content-Length.
        if (lower == "host" || lower == "connection" || lower == "cookie" || lower == "content-length") continue;
        add(name, r.rawHeader(name));
    }
    // The typed User-Agent header is used only when no raw one was set.
    if (!r.hasRawHeader("User-Agent") && r.header(QNetworkRequest::UserAgentHeader).isValid())
        add("User-Agent", r.header(QNetworkRequest::UserAgentHeader).toByteArray());
    if (cookies_) {
        QList<QByteArray> pairs;
        for (const QNetworkCookie& c : cookies_->cookiesForUrl(address)) pairs << c.toRawForm(QNetworkCookie::NameAndValueOnly);
        if (!pairs.isEmpty()) add("Cookie", pairs.join("; "));
    }
    head += "Connection: close\r\n\r\n";
    if (unsafe) {
        Finish(ProtocolInvalidOperationError, QStringLiteral("the request for %1 would not be well-formed").arg(address.toString()));
        return;
    }
    socket_->write(head);
}

void TStreamReply::SocketReadyRead() {
    if (done_ || !socket_) return;
    // The head, chunked bodies and whatever follows bytes still buffered go
    // through the buffer; a plain body is read straight from the socket.
    if ((parser_.PlainBodyLeft() == 0 || begin_ != end_) && !Pull()) return;
    // bytesAvailable also counts body bytes still in the socket, so readyRead fires for them too.
    // A slot may call abort, hence the done_ check after it.
    if (bytesAvailable() > 0) {
        emit downloadProgress(parser_.BodyBytes(), parser_.ContentLength());
        emit readyRead();
        if (done_) return;
    }
    // Completion happens here only when the parser reached Done during Pull; direct reads in
    // readData queue their own completion.
    if (parser_.State() == THttpResponseParser::TState::Done) Finish(NoError, {});
}

bool TStreamReply::Pull() {
    // Returns false once the reply has finished, or when HeadDone took over with a redirect or an
    // error.
    while (socket_ && (parser_.State() == THttpResponseParser::TState::Head ||
                       parser_.State() == THttpResponseParser::TState::Body)) {
        const qint64 available = socket_->bytesAvailable();
        if (available <= 0) break;
        // An emptied buffer is rewound to its start, so buffer_ grows only to the largest unread
        // backlog plus one socket read.
        if (begin_ == end_) begin_ = end_ = 0;
        if (buffer_.size() < end_ + available) buffer_.resize(end_ + available);
        const qint64 n = socket_->read(buffer_.data() + end_, available);
        if (n <= 0) break;
        const bool headBefore = parser_.HeadComplete();
        // Feed works on the region just read and leaves only body bytes at its front, so end_
        // advances by their count and the framing bytes behind them are overwritten by the next
        // read.
        const qsizetype body = parser_.Feed(buffer_.data() + end_, n);
        if (parser_.State() == THttpResponseParser::TState::Failed) {
            Finish(ProtocolFailure, QStringLiteral("Protocol error: %1").arg(parser_.Error()));
            return false;
        }
        // HeadDone runs once per answer, on the read that completes the head. When it redirects or
        // finishes, the bytes just read are dropped.
        if (!headBefore && parser_.HeadComplete() && !HeadDone()) return false;
        end_ += body;
    }
    return !done_;
}

qint64 TStreamReply::DirectBytes() const {
    // Offers socket bytes as body only once buffer_ is drained, so order is kept. The count is
    // capped by PlainBodyLeft, so bytes past a Content-Length are never reported.
    if (done_ || !socket_ || begin_ != end_) return 0;
    const qint64 left = parser_.PlainBodyLeft();
    if (left == 0) return 0;
    const qint64 n = socket_->bytesAvailable();
    return left < 0 ? n : std::min(n, left);
}

bool TStreamReply::HeadDone() {
    const int status = parser_.Status();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(parser_.Reason()));
    QList<QPair<QByteArray, QByteArray>> merged;
    for (const auto& [name, value] : parser_.Fields()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) continue;  // set below, when it frames
        // Each Set-Cookie field goes to the jar on its own, before merging joins duplicate names
        // with a comma.
        if (cookies_ && name.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
            cookies_->setCookiesFromUrl(QNetworkCookie::parseCookies(value), url());
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == merged.end()) merged.append({name, value});
        else same->second += ", " + value;
    }
    for (const auto& [name, value] : merged) setRawHeader(name, value);
    // Content-Length is exposed only when it frames the body, so a chunked answer's length field
    // stays hidden.
    if (parser_.Framing() == THttpResponseParser::TFraming::Length) {
        setRawHeader("Content-Length", QByteArray::number(parser_.ContentLength()));
        setHeader(QNetworkRequest::ContentLengthHeader, parser_.ContentLength());
    }
    // A slot of metaDataChanged may abort the reply, which sets done_.
    emit metaDataChanged();
    if (done_) return false;

    const QByteArray location = parser_.Field("Location");
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    // A redirect status without Location falls through to the status check below. The checks run
    // in order: unparsable address, non-web scheme, HTTPS to HTTP, then the request's redirect
    // limit.
    if (redirect && !location.isNull()) {
        const QUrl target = url().resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        if (!target.isValid()) {
            Finish(ProtocolFailure, QStringLiteral("Protocol error: the redirect address is not valid"));
        } else if (!IsWebScheme(target)) {
            Finish(ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(target.scheme()));
        } else if (IsHttps(url()) && !IsHttps(target)) {
            Finish(InsecureRedirectError, QStringLiteral("Insecure redirect"));
        } else if (redirects_ >= request().maximumRedirectsAllowed()) {
            Finish(TooManyRedirectsError, QStringLiteral("Too many redirects"));
        } else {
            ++redirects_;
            emit redirected(target);
            if (done_) return false;
            // The old socket is dropped before setUrl, so its late signals cannot reach the new
            // request; Connect then starts over on target.
            DropSocket();
            setUrl(target);
            Connect(target);
        }
        return false;
    }
    if (status < 200 || status > 299) {
        // An error body is never wanted.
        parser_.SkipBody();
        const NetworkError error = StatusError(status);
        Finish(error, error == NoError ? QString()
                                       : QStringLiteral("Error transferring %1 - server replied: %2")
                                             .arg(url().toString(), QString::fromLatin1(parser_.Reason())));
        return false;
    }
    return true;
}

void TStreamReply::SocketEnded() {
    if (done_) return;
    // What the socket still holds goes to the buffer before it closes.
    if (!Pull()) return;
    if (bytesAvailable() > 0) {
        emit readyRead();
        if (done_) return;
    }
    // Only now can a Close-framed body count as complete; otherwise the parser's reason tells
    // where the answer was cut.
    parser_.End();
    if (parser_.State() == THttpResponseParser::TState::Done) Finish(NoError, {});
    else Finish(RemoteHostClosedError, QStringLiteral("Connection closed: %1").arg(parser_.Error()));
}

void TStreamReply::SocketError(int error) {
    if (done_ || !socket_) return;
    const QString text = socket_->errorString();
    switch (QAbstractSocket::SocketError(error)) {
    // A close by the peer is handled like the disconnected signal, so a Close-framed body can
    // still complete.
    case QAbstractSocket::RemoteHostClosedError: SocketEnded(); break;
    case QAbstractSocket::ConnectionRefusedError: Finish(ConnectionRefusedError, text); break;
    case QAbstractSocket::HostNotFoundError: Finish(HostNotFoundError, text); break;
    case QAbstractSocket::SocketTimeoutError: Finish(TimeoutError, text); break;
    case QAbstractSocket::SslHandshakeFailedError:
        Finish(SslHandshakeFailedError, QStringLiteral("SSL handshake failed: %1").arg(text));
        break;
    default: Finish(UnknownNetworkError, text); break;
    }
}

void TStreamReply::Finish(NetworkError error, const QString& text) {
    // Runs once. The socket is dropped before any signal so no more bytes arrive; the error is set
    // before finished, and errorOccurred is emitted before finished.
    if (done_) return;
    done_ = true;
    DropSocket();
    if (error != NoError) setError(error, text);
    setFinished(true);
    if (error != NoError) emit errorOccurred(error);
    emit finished();
}

void TStreamReply::abort() {
    if (done_) return;
    Finish(OperationCanceledError, QStringLiteral("Operation canceled"));
    // Emptying the buffer afterwards removes buffered data from bytesAvailable.
    begin_ = end_ = 0;
}

void TStreamReply::DropSocket() {
    if (QIODevice* socket = socket_) {
        socket_ = nullptr;
        // Disconnects before aborting so the socket's own signals cannot re-enter this reply;
        // deleteLater is used because this may run inside one of the socket's signals.
        socket->disconnect(this);
        if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) tcp->abort();
        else if (auto* tls = qobject_cast<TTlsSocket*>(socket)) tls->abort();
        socket->deleteLater();
    }
}

qint64 TStreamReply::bytesAvailable() const {
    return (end_ - begin_) + DirectBytes() + QNetworkReply::bytesAvailable();
}

qint64 TStreamReply::readData(char* data, qint64 maxSize) {
    // Buffered bytes are served first. With the buffer empty, plain body bytes are read from the
    // socket into the caller's memory, and Feed counts them without moving them. A Done parser
    // finishes through a queued call rather than inside the read. The method returns -1, end of
    // data, only after the reply has finished.
    if (begin_ < end_) {
        const qint64 n = std::min<qint64>(maxSize, end_ - begin_);
        std::memcpy(data, buffer_.constData() + begin_, size_t(n));
        begin_ += n;
        if (begin_ == end_) begin_ = end_ = 0;
        return n;
    }
    const qint64 direct = std::min(maxSize, DirectBytes());
    if (direct > 0) {
        const qint64 n = socket_->read(data, direct);
        if (n <= 0) return 0;
        // Plain body bytes stay where they are; the parser counts them.
        const qsizetype body = parser_.Feed(data, n);
        if (parser_.State() == THttpResponseParser::TState::Done)
            QMetaObject::invokeMethod(this, [this] { Finish(NoError, {}); }, Qt::QueuedConnection);
        return body;
    }
    return done_ ? -1 : 0;
}

}  // namespace rc
