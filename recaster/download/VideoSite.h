#pragma once
// Where the download road fetches from, and whom it trusts on the way.
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace rc {

struct TIdentity;

struct TVideoSite {
    QUrl Base;        // scheme, host and port of the site
    QString Domain;   // what an accepted address must name
};

// The identity's site, or the one RC_VIDEO_SITE names ("scheme://host:port",
// a test hook: its host becomes the domain).
TVideoSite VideoSiteFor(const TIdentity& identity);

// The TLS configuration of every request: the default one, with the
// certificates of the file SSL_CERT_FILE names added to the system's roots.
// Peers are always verified.
QSslConfiguration TrustedTlsConfiguration();
// Makes that configuration the process default (at start of the program).
void InstallTrustedTlsConfiguration();

}  // namespace rc
