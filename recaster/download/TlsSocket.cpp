/*
 * Runs a client TLS connection over OpenSSL as a sequential, unbuffered QIODevice. A QTcpSocket
 * only makes the TCP connection; Connected then duplicates its descriptor, drops the Qt socket,
 * and puts an SSL object on a custom BIO that calls recv and send on that descriptor. Two
 * QSocketNotifiers drive the non-blocking handshake and later reads, each enabled only for the
 * direction OpenSSL waits on. readData decrypts straight into the caller's memory, while writes
 * collect in pending_ until the handshake is done. The flags handshaken_, ended_ and failed_ gate
 * every entry point, Fail reports at most once, and abort tears everything down so a connection
 * can start over.
 */
#include "TlsSocket.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rc {

namespace {

// The connection's descriptor as an OpenSSL BIO: recv and send, the latter
// without SIGPIPE when the peer is gone (the write fails instead).
int BioWrite(BIO* b, const char* data, int size) {
    // Retry flags from an earlier call are cleared first, so that only this call's EAGAIN makes
    // OpenSSL wait for the descriptor.
    BIO_clear_retry_flags(b);
    ssize_t n;
    // The descriptor is kept as an integer in the BIO's data pointer (set in Connected); a call
    // cut short by a signal is simply repeated.
    do n = ::send(int(reinterpret_cast<intptr_t>(BIO_get_data(b))), data, size_t(size), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    // The descriptor comes from the Qt socket and so does not block; EAGAIN becomes a retry, which
    // SSL_get_error reports as SSL_ERROR_WANT_WRITE, while n stays -1.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_write(b);
    return int(n);
}

int BioRead(BIO* b, char* data, int size) {
    BIO_clear_retry_flags(b);
    ssize_t n;
    // recv giving 0 means the peer closed its side, and that 0 goes to OpenSSL unchanged.
    do n = ::recv(int(reinterpret_cast<intptr_t>(BIO_get_data(b))), data, size_t(size), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) BIO_set_retry_read(b);
    return int(n);
}

// Only flush is answered with success; any other control query gets 0, as the descriptor needs no
// flushing.
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    // The method table is built once per process, on first use, and shared by every connection.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "recaster socket");
        BIO_meth_set_write(m, &BioWrite);
        BIO_meth_set_read(m, &BioRead);
        BIO_meth_set_ctrl(m, &BioCtrl);
        BIO_meth_set_create(m, &BioCreate);
        return m;
    }();
    return method;
}

}  // namespace

TTlsSocket::TTlsSocket(QObject* parent) : QIODevice(parent) {}

TTlsSocket::~TTlsSocket() { abort(); }

void TTlsSocket::connectToHostEncrypted(const QString& host, quint16 port, const QList<QSslCertificate>& roots) {
    // A second connect starts clean: the previous connection, its notifiers and its SSL state are
    // dropped first.
    abort();
    host_ = host;
    roots_ = roots;
    failed_ = ended_ = handshaken_ = false;
    // Unbuffered, so QIODevice keeps no read buffer of its own and read() goes straight to
    // readData.
    open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    tcp_ = new QTcpSocket(this);
    connect(tcp_, &QTcpSocket::connected, this, &TTlsSocket::Connected);
    // tcp_ is null once the connection has been handed over, so a late error from the Qt socket is
    // ignored.
    connect(tcp_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (tcp_) Fail(e, tcp_->errorString());
    });
    tcp_->connectToHost(host, port);
}

void TTlsSocket::abort() {
    if (tcp_) {
        // Disconnected before the abort, so the Qt socket's own teardown sends nothing into this
        // object.
        tcp_->disconnect(this);
        tcp_->abort();
        tcp_->deleteLater();
        tcp_ = nullptr;
    }
    // Later: this may run inside a notifier's own signal.
    for (QSocketNotifier* n : {readNotifier_, writeNotifier_})
        if (n) {
            n->setEnabled(false);
            n->disconnect(this);
            n->deleteLater();
        }
    readNotifier_ = writeNotifier_ = nullptr;
    // SSL_free also frees the BIO that SSL_set_bio handed over; the context goes after the SSL
    // object that uses it.
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    ssl_ = nullptr;
    ctx_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
    // close() is called only when open, so destruction after an earlier abort does not close
    // twice.
    if (isOpen()) close();
}

void TTlsSocket::Connected() {
    // The connection is made; from here on it is ours alone: the descriptor
    // is taken over (the socket object only closes its own copy).
    fd_ = ::dup(int(tcp_->socketDescriptor()));
    // Aborting the Qt socket closes only its own descriptor; the duplicate keeps the connection.
    // If dup failed, the connection is lost here and reported as a failure.
    tcp_->disconnect(this);
    tcp_->abort();
    tcp_->deleteLater();
    tcp_ = nullptr;
    if (fd_ < 0) {
        Fail(QAbstractSocket::UnknownSocketError, QStringLiteral("cannot take over the connection"));
        return;
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
        Fail(QAbstractSocket::SslInternalError, SslReason());
        return;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // A peer closing without the closing alert ends the stream like a
    // close: the body's framing tells whether it was whole.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    // Without a callback, a chain that does not verify fails the handshake, and SslReason then
    // gives the certificate check's reason.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    if (roots_.isEmpty()) {
        SSL_CTX_set_default_verify_paths(ctx_);   // the system's, and SSL_CERT_FILE's
    } else {
        X509_STORE* store = SSL_CTX_get_cert_store(ctx_);
        // Each root goes through DER; one that does not parse is skipped. The store takes its own
        // reference, so this copy is freed at once.
        for (const QSslCertificate& root : roots_) {
            const QByteArray der = root.toDer();
            const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
            if (X509* x = d2i_X509(nullptr, &p, long(der.size()))) {
                X509_STORE_add_cert(store, x);
                X509_free(x);
            }
        }
    }
    ssl_ = SSL_new(ctx_);
    // The BIO is made only when SSL_new succeeded; a failure of either gives SslInternalError.
    BIO* bio = ssl_ ? BIO_new(SocketMethod()) : nullptr;
    if (!bio) {
        Fail(QAbstractSocket::SslInternalError, SslReason());
        return;
    }
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(fd_)));
    // One BIO serves both directions, and ssl_ owns it from here on.
    SSL_set_bio(ssl_, bio, bio);
    const QByteArray name = host_.toUtf8();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // A host that does not parse as an address is a DNS name. It is sent as SNI and checked
    // against the certificate, where a partial wildcard such as "a*.example.com" is not accepted.
    // An IP address is checked against the certificate's addresses and is not sent as SNI.
    if (QHostAddress(host_).isNull()) {
        SSL_set_tlsext_host_name(ssl_, name.constData());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, name.constData(), 0);
    } else {
        X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    }
    SSL_set_connect_state(ssl_);
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    // The write notifier starts disabled; Handshake enables whichever direction OpenSSL waits on.
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this, &TTlsSocket::Readable);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &TTlsSocket::Writable);
    Handshake();
}

void TTlsSocket::Handshake() {
    ERR_clear_error();
    const int r = SSL_connect(ssl_);
    if (r == 1) {
        handshaken_ = true;
        writeNotifier_->setEnabled(false);
        readNotifier_->setEnabled(true);
        emit encrypted();
        // A slot on encrypted may have called abort, which frees ssl_, so FlushPending runs only
        // when ssl_ is still there.
        if (ssl_) FlushPending();
        return;
    }
    const int e = SSL_get_error(ssl_, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
        // Only the awaited direction is watched, so a writable socket does not fire the notifier
        // again and again while the handshake waits to read.
        readNotifier_->setEnabled(e == SSL_ERROR_WANT_READ);
        writeNotifier_->setEnabled(e == SSL_ERROR_WANT_WRITE);
        return;
    }
    Fail(QAbstractSocket::SslHandshakeFailedError, SslReason());
}

void TTlsSocket::Readable() {
    if (!ssl_ || failed_) return;
    if (!handshaken_) {
        Handshake();
        return;
    }
    // One record is taken in (nothing copied out), so that what arrived
    // shows in bytesAvailable, and a close is seen even with nothing to read.
    ERR_clear_error();
    char probe;
    const int r = SSL_peek(ssl_, &probe, 1);
    // readyRead is emitted only when at least one decrypted byte is there; the reader then calls
    // read, which reaches readData.
    if (r > 0) emit readyRead();
    else ReadGaveNothing(r, false);
}

void TTlsSocket::ReadGaveNothing(int r, bool queued) {
    const int e = SSL_get_error(ssl_, r);
    // The record is still incomplete, and the read notifier stays on for the rest.
    if (e == SSL_ERROR_WANT_READ) return;
    // OpenSSL must send something before it can read; Writable later flushes and reads again.
    if (e == SSL_ERROR_WANT_WRITE) {
        writeNotifier_->setEnabled(true);
        return;
    }
    // Any other result ends reading, so a closed descriptor does not keep firing the notifier.
    readNotifier_->setEnabled(false);
    if (e == SSL_ERROR_ZERO_RETURN) {
        // With the option set in Connected, a close without the closing alert also lands here;
        // ended_ makes disconnected come once, whether a peek or a read sees the end first.
        if (ended_) return;
        ended_ = true;
        if (queued) QMetaObject::invokeMethod(this, [this] { emit disconnected(); }, Qt::QueuedConnection);
        else emit disconnected();
        return;
    }
    // The reason is taken now, before the queued call runs, because later OpenSSL calls would
    // change the error queue.
    const QString why = SslReason();
    if (queued)
        QMetaObject::invokeMethod(
            this, [this, why] { Fail(QAbstractSocket::RemoteHostClosedError, why); }, Qt::QueuedConnection);
    else
        Fail(QAbstractSocket::RemoteHostClosedError, why);
}

void TTlsSocket::Writable() {
    if (!ssl_ || failed_) return;
    // The notifier is switched off first; Handshake or FlushPending switch it on again when a
    // write still waits.
    writeNotifier_->setEnabled(false);
    if (!handshaken_) {
        Handshake();
        return;
    }
    FlushPending();
    Readable();   // a read may have waited for the connection to take data
}

qint64 TTlsSocket::bytesAvailable() const {
    if (!ssl_ || !handshaken_ || failed_) return 0;
    // Decrypted bytes of the current record, and at most what is still on
    // its way in (records carry a few bytes more than they hold).
    int raw = 0;
    // Example: 100 decrypted bytes pending and 1000 raw bytes in the kernel give 1100, although
    // somewhat fewer will decrypt from those raw bytes.
    if (::ioctl(fd_, FIONREAD, &raw) != 0) raw = 0;
    return qint64(SSL_pending(ssl_)) + raw;
}

qint64 TTlsSocket::readData(char* data, qint64 maxSize) {
    // Before the handshake or after a failure this gives 0 (nothing yet), or -1 once the peer has
    // ended.
    if (!ssl_ || !handshaken_ || failed_) return ended_ ? -1 : 0;
    qint64 got = 0;
    while (got < maxSize) {
        ERR_clear_error();
        // SSL_read takes an int, so a large read is made in pieces of at most 1 << 30 bytes; the
        // loop goes on until maxSize is filled or nothing more has arrived.
        const int r = SSL_read(ssl_, data + got, int(std::min<qint64>(maxSize - got, 1 << 30)));
        if (r <= 0) {
            ReadGaveNothing(r, true);   // inside the reader's call: news is queued
            break;
        }
        got += r;
    }
    // Bytes read before the end are returned first; -1 comes only from a call that read nothing
    // after the peer ended.
    return got > 0 || !ended_ ? got : -1;
}

qint64 TTlsSocket::writeData(const char* data, qint64 size) {
    if (failed_) return -1;
    // The whole size is always accepted; the bytes stay in pending_ until SSL_write takes them,
    // which before the handshake means after encrypted.
    pending_.append(data, size);
    if (ssl_ && handshaken_) FlushPending();
    return size;
}

void TTlsSocket::FlushPending() {
    while (!pending_.isEmpty() && ssl_ && !failed_) {
        ERR_clear_error();
        const int r = SSL_write(ssl_, pending_.constData(), int(std::min<qsizetype>(pending_.size(), 1 << 30)));
        if (r > 0) {
            // Only what SSL_write took is dropped, so a retry passes the same leading bytes again.
            pending_.remove(0, r);
            continue;
        }
        const int e = SSL_get_error(ssl_, r);
        if (e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ) {
            // On WANT_WRITE the write notifier is enabled, and Writable flushes again once the
            // socket takes data.
            writeNotifier_->setEnabled(e == SSL_ERROR_WANT_WRITE);
            return;
        }
        const QString why = SslReason();
        // The failure is queued, so the write() or handshake call that is flushing returns before
        // errorOccurred reaches its slots.
        QMetaObject::invokeMethod(
            this, [this, why] { Fail(QAbstractSocket::RemoteHostClosedError, why); }, Qt::QueuedConnection);
        return;
    }
}

void TTlsSocket::Fail(QAbstractSocket::SocketError error, const QString& text) {
    // Only the first failure is reported; the notifiers stop, and every entry point then sees
    // failed_.
    if (failed_) return;
    failed_ = true;
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    setErrorString(text);
    emit errorOccurred(error);
}

QString TTlsSocket::SslReason() const {
    QString reason;
    if (ssl_) {
        // The certificate check's result comes first, as it names the cause more precisely than
        // the generic handshake error in OpenSSL's queue.
        const long verify = SSL_get_verify_result(ssl_);
        if (verify != X509_V_OK) reason = QString::fromUtf8(X509_verify_cert_error_string(verify));
    }
    if (reason.isEmpty()) {
        if (const unsigned long e = ERR_peek_last_error()) {
            char text[256];
            ERR_error_string_n(e, text, sizeof text);
            reason = QString::fromUtf8(text);
        }
    }
    // Last come the system error and then a fixed text, so the reason is never empty.
    if (reason.isEmpty()) reason = errno ? QString::fromLocal8Bit(strerror(errno)) : QStringLiteral("the connection failed");
    return reason;
}

}  // namespace rc
