#pragma once
// Review pictures of the effect parameter dialogs, each saved as
// "<outDir>/effect_<name>.png" (effect_echo.png, effect_reverb.png, ...),
// filled with the values of a fresh installation.
#include <QString>

class QWidget;

// Placed over `owner` when given, as the commands open them.
void RenderEffectDialogShots(const QString& outDir, QWidget* owner = nullptr);
