#pragma once
// Review pictures of the recording console (ready, recording, paused with a
// stop armed, start armed), its two settings dialogs and the frequency
// analysis window in each view type, saved as "<outDir>/capture_*.png".
#include <QString>

void RenderCaptureShots(const QString& outDir);
