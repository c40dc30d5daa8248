/*
 * Produces the download screenshots. It fills Step5 with the addresses from RC_SCREENSHOT_URLS and
 * an output folder inside a temporary directory, then saves that page and the quality dialog. When
 * addresses and RC_VIDEO_SITE are both given, it moves on to Step6 and pumps the event loop until
 * the last address streams. It then saves Step6, aborts the run and saves the summary page. The
 * result is false as soon as any picture fails to save.
 */
#include "DownloadShots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include "DownloadPages.h"
#include "DownloadRun.h"
#include "FormMain.h"
#include "FormYouTubeHQ.h"
#include "RunSettings.h"
#include "Screenshots.h"

namespace rc {

namespace {
// Five rounds of event processing let queued layout and paint events run before a picture is
// taken.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
// Runs the event loop until `done` holds or `ms` passed.
template <typename Done>
void RunUntil(Done done, int ms) {
    QElapsedTimer t;
    t.start();
    // Each round handles events for up to 20 ms and then sleeps 5 ms; `done` is tested before the
    // clock, so a condition that already holds returns at once.
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}
}  // namespace

bool RenderDownloadScreenshots(TFormMain& form, const QString& prefix) {
    TDownloadPages* pages = form.Download();
    const QStringList urls = qEnvironmentVariable("RC_SCREENSHOT_URLS").split(' ', Qt::SkipEmptyParts);
    // Downloads land in this temporary folder, which QTemporaryDir removes by default when the
    // function returns.
    QTemporaryDir folder;
    bool ok = true;
    form.GoToPage(PageStep5);
    pages->LoadStep5();
    pages->EditOutput()->setText(folder.path() + "/");
    pages->AddAddresses(urls.join('\n'));
    Settle();
    ok &= SaveWidgetPicture(&form, prefix + "download_step5.png");

    TPreferenceOrder order = RunSettings().PreferYouTube;
    {
        // The dialog lives in its own scope, so it is gone before the downloads start.
        TFormYouTubeHQ dialog(order, &form);
        dialog.show();
        Settle();
        ok &= SaveWidgetPicture(&dialog, prefix + "youtube_hq.png");
    }
    // Without addresses or a site, only the Step5 and quality pictures are taken.
    if (urls.isEmpty() || qEnvironmentVariableIsEmpty("RC_VIDEO_SITE")) return ok;

    // The downloads: the picture of Step6 once the last address streams.
    form.ButtonNextClick();
    TDownloadRun* run = pages->Run();
    QTreeWidget* list = pages->DownloadList();
    RunUntil(
        [&] {
            // Column 1 holds the status and column 4 the percent text: "45%" becomes 45, which
            // passes the 30 test; a missing item fails it. After 60 seconds the picture is taken
            // regardless.
            QTreeWidgetItem* item = list->topLevelItem(int(urls.size()) - 1);
            return !run->Running() ||
                   (run->CurrentIndex() == urls.size() - 1 && item && item->text(1) == QLatin1String("Downloading...") &&
                    item->text(4).remove('%').toInt() >= 30);
        },
        60000);
    Settle();
    ok &= SaveWidgetPicture(&form, prefix + "download_step6.png");
    // Abort shows the summary with the counts reached, so the next picture is Step7.
    run->Abort();
    Settle();
    ok &= SaveWidgetPicture(&form, prefix + "download_step7.png");
    return ok;
}

}  // namespace rc
