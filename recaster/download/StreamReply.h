#pragma once
// One GET of a stream over its own connection, on the thread that reads it:
// HTTP/1.1 on a QTcpSocket, or on our OpenSSL connection for https
// (certificates always verified, the peer named by the host; the records
// are decrypted straight into the reader's buffer). It is a QNetworkReply, so
// the download run reads it like the access manager's replies, but the
// bytes are decrypted where they are written and the body's framing is
// checked by us: a body cut before its end, chunked or not, is an error.
// Redirects (301, 302, 303, 307, 308) are followed up to the request's
// limit, never from https to http.
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "HttpResponse.h"

class QNetworkCookieJar;
class QIODevice;

namespace rc {

class TStreamReply : public QNetworkReply {
    Q_OBJECT
public:
    // Starts from the event loop, so that the caller connects first. The
    // request gives the address, the raw header fields to send, the TLS
    // configuration and the redirect limit; the cookie jar (may be null)
    // gives and takes the cookies of each address on the way.
    TStreamReply(const QNetworkRequest& request, QNetworkCookieJar* cookies, QObject* parent = nullptr);
    ~TStreamReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void Connect(const QUrl& url);
    void SendRequest();
    void SocketReadyRead();
    // Reads what the socket holds into the buffer, through the parser;
    // false when this reply finished or went on to another address.
    bool Pull();
    // Bytes the reader may take straight from the socket: body bytes that
    // need no decoding, once the buffer is empty.
    qint64 DirectBytes() const;
    void SocketEnded();
    void SocketError(int error);
    // The head is complete: attributes set, and a redirect followed; false
    // when this reply finished or went on to another address.
    bool HeadDone();
    void Finish(NetworkError error, const QString& text);
    void DropSocket();

    QPointer<QIODevice> socket_;   // a QTcpSocket, or a TTlsSocket for https
    QNetworkCookieJar* cookies_;
    THttpResponseParser parser_;
    QByteArray buffer_;  // body bytes from begin_ to end_
    qsizetype begin_ = 0, end_ = 0;
    int redirects_ = 0;
    bool tls_ = false;
    bool done_ = false;
};

}  // namespace rc
