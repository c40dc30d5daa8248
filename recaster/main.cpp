// recaster: the wizard-style media converter. The profile beside the
// executable names the build; the command line is ignored.
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "FormMain.h"
#include "Identity.h"
#include "Profile.h"
#include "Screenshots.h"
#include "Shell.h"
#include "download/VideoSite.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const rc::TProfile profile = rc::TProfile::ReadFrom(rc::ProgramDir());
    QApplication::setApplicationName(profile.Name.isEmpty() ? QStringLiteral("recaster") : profile.Name);
    QApplication::setApplicationDisplayName(profile.Name);
    const QIcon icon(rc::ProgramDir() + "/icons/" + rc::IdentityFor(profile.Name).IconName + ".png");
    if (!icon.isNull()) QApplication::setWindowIcon(icon);

    // Roots named by SSL_CERT_FILE are trusted beside the system's.
    rc::InstallTrustedTlsConfiguration();

    const QString shots = qEnvironmentVariable("RC_SCREENSHOT_DIR");
    if (!shots.isEmpty()) return rc::RenderScreenshots(shots) ? 0 : 1;

    rc::TFormMain form;
    // For the installed-tree test: RC_QUIT_AFTER_MS=<ms> closes the window
    // the normal way (settings written) after that time.
    if (const int ms = qEnvironmentVariableIntValue("RC_QUIT_AFTER_MS"); ms > 0)
        QTimer::singleShot(ms, &form, [&form] { form.close(); });
    return app.exec();
}
