#pragma once
// Pictures of the download road for the screenshot mode: Step5 with the
// addresses of RC_SCREENSHOT_URLS (separated by blanks) and the preference
// text, the quality window, and, when RC_VIDEO_SITE names a site serving
// them, Step6 during the downloads and Step7 after them.
#include <QString>

namespace rc {

class TFormMain;

bool RenderDownloadScreenshots(TFormMain& form, const QString& prefix);

}  // namespace rc
