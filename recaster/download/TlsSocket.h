#pragma once
// A client TLS connection on OpenSSL, for the long reads of a stream: the
// records are read from the connection's descriptor and decrypted straight
// into the reader's buffer (no copies through socket buffers on the way).
// The certificate chain is always verified, against the given roots (the
// system's and SSL_CERT_FILE's when none are given), and must name the host
// (a DNS name or an IP address); TLS 1.2 or later.
//
// A sequential, unbuffered QIODevice: read() decrypts what has arrived and
// returns 0 when nothing more is there yet; readyRead says more arrived.
#include <QAbstractSocket>
#include <QIODevice>
#include <QList>
#include <QSslCertificate>
#include <QString>

class QSocketNotifier;
class QTcpSocket;
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace rc {

class TTlsSocket : public QIODevice {
    Q_OBJECT
public:
    explicit TTlsSocket(QObject* parent = nullptr);
    ~TTlsSocket() override;

    // Connects and shakes hands; `encrypted` or `errorOccurred` follows.
    void connectToHostEncrypted(const QString& host, quint16 port, const QList<QSslCertificate>& roots);
    // Closes the connection at once; no signal follows.
    void abort();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

signals:
    void encrypted();
    // The peer closed the connection (after what was read).
    void disconnected();
    void errorOccurred(QAbstractSocket::SocketError error);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void Connected();
    void Handshake();
    void Readable();
    void Writable();
    // A read or peek gave nothing: waits for more, or reports the end or
    // the failure (queued when `queued`).
    void ReadGaveNothing(int result, bool queued);
    void Fail(QAbstractSocket::SocketError error, const QString& text);
    void FlushPending();
    // The reason of the last OpenSSL failure, with the certificate check's.
    QString SslReason() const;

    QTcpSocket* tcp_ = nullptr;   // only until connected
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QString host_;
    QList<QSslCertificate> roots_;
    QByteArray pending_;   // written before the handshake ended, or not taken yet
    bool handshaken_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace rc
