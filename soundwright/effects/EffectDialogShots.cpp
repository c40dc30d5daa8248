#include "EffectDialogShots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <memory>

#include "DialogConventions.h"
#include "EffectForms.h"
#include "EnvelopeForm.h"
#include "FilterForms.h"
#include "LevelForms.h"
#include "EffectHost.h"
#include "EffectValues.h"
#include "GlobalVars.h"

namespace {

// No preview and no help while the pictures are taken.
class TQuietHost : public TEffectHost {
public:
    bool StartPreview() override { return false; }
    void StopPreview() override {}
    bool PreviewActive() const override { return false; }
    bool TransformRunning() const override { return false; }
    void ShowHelpTopic(const QString&) override {}
};

}  // namespace

void RenderEffectDialogShots(const QString& outDir, QWidget* owner) {
    QDir().mkpath(outDir);
    TGlobalVars vars;
    TEffectRuntimeValues runtime;
    TQuietHost host;
    const struct {
        const char* action;
        const char* file;
    } shots[] = {
        {"ActionAmplify", "effect_amplify"},   {"ActionNormalize", "effect_normalize"},
        {"ActionCompressor", "effect_compressor"}, {"ActionEcho", "effect_echo"},
        {"ActionReverb", "effect_reverb"},     {"ActionChorus", "effect_chorus"},
        {"ActionFlanger", "effect_flanger"},   {"ActionPhaser", "effect_phaser"},
        {"ActionVibrato", "effect_vibrato"},
    };
    for (const auto& s : shots) {
        std::unique_ptr<TEffectForm> form = CreateEffectForm(s.action, vars, runtime, host, owner);
        if (!form) continue;
        form->LoadFromSettings();
        form->adjustSize();
        if (owner) sw::PlaceCentredOver(form.get(), owner);
        form->show();
        QApplication::processEvents();
        form->grab().save(QDir(outDir).filePath(QString::fromLatin1(s.file) + ".png"));
        form->hide();
    }
    RenderFilterDialogShots(outDir, owner);
    RenderLevelDialogShots(outDir, owner);
    RenderEnvelopeDialogShot(outDir, owner);
}
