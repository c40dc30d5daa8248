#pragma once
// What an effect dialog needs from the window that opened it: the effect
// preview of the main window and the help viewer. The main window's effect
// commands provide it; tests provide their own.
#include <QString>

class TEffectHost {
public:
    virtual ~TEffectHost() = default;
    // Copies the selection, runs it through TransformPreviewBuffer (the
    // effect named by "PreviewOperationTypes") and plays it; false when no
    // preview started (the reason has been shown).
    virtual bool StartPreview() = 0;
    virtual void StopPreview() = 0;
    virtual bool PreviewActive() const = 0;
    // True from the buffer transform's first progress report to its end.
    virtual bool TransformRunning() const = 0;
    // The help topic through the help viewer ("Effects").
    virtual void ShowHelpTopic(const QString& topic) = 0;
};

// A host without preview or help (pictures of the dialogs).
class TQuietEffectHost : public TEffectHost {
public:
    bool StartPreview() override { return false; }
    void StopPreview() override {}
    bool PreviewActive() const override { return false; }
    bool TransformRunning() const override { return false; }
    void ShowHelpTopic(const QString&) override {}
};
