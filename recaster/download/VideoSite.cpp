#include "VideoSite.h"

#include <QSslCertificate>

#include "Identity.h"

namespace rc {

TVideoSite VideoSiteFor(const TIdentity& identity) {
    const QString hook = qEnvironmentVariable("RC_VIDEO_SITE");
    if (!hook.isEmpty()) {
        const QUrl url(hook, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) return {url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery), url.host()};
    }
    return {QUrl(identity.VideoSite), identity.VideoDomain};
}

QSslConfiguration TrustedTlsConfiguration() {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    if (!file.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(file, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (!extra.isEmpty()) {
            // Roots set explicitly stop Qt's loading of the system's on demand,
            // so the system's come along.
            // Reading the system's roots takes a while: once per process.
            static const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
            QList<QSslCertificate> roots = system;
            roots += extra;
            config.setCaCertificates(roots);
        }
    }
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

void InstallTrustedTlsConfiguration() { QSslConfiguration::setDefaultConfiguration(TrustedTlsConfiguration()); }

}  // namespace rc
