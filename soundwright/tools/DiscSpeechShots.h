#pragma once
// Review pictures of the CD and speech dialogs, each saved as
// "<outDir>/tools_<objectName>.png": the track list of a small disc image
// with a database query under way, a choice among three matches, and the
// speech dialog halfway through a text.
#include <QString>

void RenderDiscSpeechShots(const QString& outDir);
