#pragma once
// Review pictures of the bookmark and region lists (beside the main window,
// with the markers it draws), their three small dialogs, and the batch
// converter on each step and during a run, saved as
// "<outDir>/tools_<name>.png".
#include <QString>

class TMainForm;

void RenderMarkerBatchShots(TMainForm& window, const QString& outDir);
